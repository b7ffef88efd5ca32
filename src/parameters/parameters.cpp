/*
 * Turns the parameter text into the SParameter record. The text comes from the embedded buffer, up
 * to its first zero byte, or from the built-in default lines when the buffer is empty or starts
 * with zero. Each field is looked up by section and key and falls back to its own default when no
 * line is found. Free-form sections are copied whole as line lists. The same default lines can be
 * written out as a parameter file.
 */
#include "parameters/parameters.h"

#include <algorithm>

namespace yfs {

const TLineList& DefaultParameterLines() {
  // Built once, on first use, and kept for the life of the program, so the returned reference
  // stays valid for every caller.
  static const TLineList lines = {
      "[Main]",
      "Updater=0",
      "ShowCaption=1",
      "ProgramName=Yaro Flash YFS3 Utility",
      "ShowVersion=1",
      "ShowDate=1",
      "[Argument default value]",
      "s=0",
      "i=0",
      "n=-1",
      "k=0",
      "u=0",
      "a=1",
      "y=0",
      "d=0",
      "g=0",
      "r=0",
      "Disable98AutoInsertNotification=1",
      "[Argument enabled]",
      "s=1",
      "c=1",
      "b=1",
      "h=1",
      "v=1",
      "e=1",
      "i=1",
      "n=1",
      "k=1",
      "u=1",
      "a=1",
      "p=1",
      "m=1",
      "o=1",
      "f=1",
      "t=1",
      "y=1",
      "d=1",
      "g=1",
      "r=1",
      "Disable98AutoInsertNotification=1",
      "[Other settings]",
      "CheckSum=0",
      "HardwareID=0",
      "ModelName=0",
      "Version=0",
      "AvailableModel=0",
      "FlashProcess=1",
      "Verify=1",
      "ImmediateAtapi=1",
      "WriteNewCode=1",
      "ErasePadRandom=0",
      "ErasePadChar=0",
      "Timer=1",
      "[AvailableModelNames]",
      "YARO    KVD-M227Q4      ",
      "YARO    ZTP-5081        ",
      "[Title]",
      "       -- Compatible with Yaro YFS3 Utility v1.08. 2004/11/11",
      "       -- Compatible with Yaro Merge Utility v1.05. 2004/07/19",
  };
  return lines;
}

std::string ParameterBufferText(std::span<const uint8_t> dataArea) {
  const auto end = std::find(dataArea.begin(), dataArea.end(), uint8_t{0});
  return std::string(dataArea.begin(), end);
}

// With the default lines, every key of the first four sections is present, so the text's values
// win over the fallbacks below. For example, CheckSum reads false although its fallback is true,
// and ImmediateAtapi reads true although its fallback is false.
void ReadParameterLines(SParameter& p, const TLineList& l) {
  const std::string main = "Main";
  // A boolean is any nonzero decimal number; text such as "yes" reads as 0 and gives false.
  p.Main.Updater = GetBoolValue(l, main, "Updater", false);
  p.Main.ShowCaption = GetBoolValue(l, main, "ShowCaption", true);
  p.Main.ProgramName = GetStringValue(l, main, "ProgramName", "Yaro Flash YFS3 Utility");
  p.Main.ShowVersion = GetBoolValue(l, main, "ShowVersion", true);
  p.Main.ShowDate = GetBoolValue(l, main, "ShowDate", true);

  const std::string def = "Argument default value";
  auto& d = p.ArgumentDefault;
  d.s = GetBoolValue(l, def, "s", false);
  d.k = GetBoolValue(l, def, "k", false);
  d.u = GetBoolValue(l, def, "u", false);
  d.i = GetBoolValue(l, def, "i", false);
  // Read as a signed number, so the default text's n=-1 gives -1.
  d.n = GetIntValue(l, def, "n", -1);
  d.a = GetIntValue(l, def, "a", 1);
  d.y = GetBoolValue(l, def, "y", false);
  d.Disable98AutoInsertNotification = GetBoolValue(l, def, "Disable98AutoInsertNotification", false);
  // The fallback here is true, while the default text says d=0, so only a text without any
  // matching d line gives true.
  d.d = GetBoolValue(l, def, "d", true);
  d.g = GetBoolValue(l, def, "g", false);
  d.r = GetBoolValue(l, def, "r", false);

  const std::string en = "Argument enabled";
  auto& e = p.ArgumentEnabled;
  e.s = GetBoolValue(l, en, "s", true);
  e.c = GetBoolValue(l, en, "c", true);
  e.b = GetBoolValue(l, en, "b", true);
  e.h = GetBoolValue(l, en, "h", true);
  e.v = GetBoolValue(l, en, "v", true);
  e.e = GetBoolValue(l, en, "e", true);
  e.k = GetBoolValue(l, en, "k", true);
  e.u = GetBoolValue(l, en, "u", true);
  e.i = GetBoolValue(l, en, "i", true);
  e.n = GetBoolValue(l, en, "n", true);
  e.a = GetBoolValue(l, en, "a", true);
  e.p = GetBoolValue(l, en, "p", true);
  e.m = GetBoolValue(l, en, "m", true);
  e.o = GetBoolValue(l, en, "o", true);
  e.f = GetBoolValue(l, en, "f", true);
  e.t = GetBoolValue(l, en, "t", true);
  e.y = GetBoolValue(l, en, "y", true);
  e.Disable98AutoInsertNotification = GetBoolValue(l, en, "Disable98AutoInsertNotification", true);
  e.d = GetBoolValue(l, en, "d", true);
  e.g = GetBoolValue(l, en, "g", false);
  e.r = GetBoolValue(l, en, "r", true);

  const std::string other = "Other settings";
  auto& o = p.OtherSettings;
  o.CheckSum = GetBoolValue(l, other, "CheckSum", true);
  o.HardwareID = GetBoolValue(l, other, "HardwareID", true);
  o.ModelName = GetBoolValue(l, other, "ModelName", false);
  o.Version = GetBoolValue(l, other, "Version", false);
  o.AvailableModel = GetBoolValue(l, other, "AvailableModel", false);
  o.FlashProcess = GetBoolValue(l, other, "FlashProcess", true);
  o.Verify = GetBoolValue(l, other, "Verify", true);
  o.ImmediateAtapi = GetBoolValue(l, other, "ImmediateAtapi", false);
  o.WriteNewCode = GetBoolValue(l, other, "WriteNewCode", true);
  o.ErasePadRandom = GetBoolValue(l, other, "ErasePadRandom", false);
  // Only the low byte is kept: 300 gives 44, and -1 gives 255.
  o.ErasePadChar = static_cast<uint8_t>(GetIntValue(l, other, "ErasePadChar", 0) & 0xFF);
  o.Timer = GetBoolValue(l, other, "Timer", true);

  // Each list runs up to the next line starting with '['. The default lines have no Flash Help or
  // Updater Help section, so those two lists come out empty.
  p.AvailableModelNames = GetSectionLines(l, "AvailableModelNames");
  p.Title = GetSectionLines(l, "Title");
  p.FlashHelp = GetSectionLines(l, "Flash Help");
  p.UpdaterHelp = GetSectionLines(l, "Updater Help");
}

void ReadParameters(SParameter& param, std::span<const uint8_t> parameterBuffer) {
  // A zero first byte counts as no text, just as an empty buffer does.
  if (parameterBuffer.empty() || parameterBuffer[0] == 0) {
    ReadParameterLines(param, DefaultParameterLines());
    return;
  }
  const std::string text = ParameterBufferText(parameterBuffer);
  TLineList lines;
  // Only CR LF ends a line. A text with bare LF ends becomes one long line, and then every lookup
  // falls back to its default.
  SplitLines(text.data(), text.size(), lines);
  ReadParameterLines(param, lines);
}

// WriteTextFile returns the byte count, or 0 on failure. The default lines are never empty, so 0
// here can only mean a failed write.
bool WriteDefaultParameterFile(const std::string& path) { return WriteTextFile(path, DefaultParameterLines()) != 0; }

}  // namespace yfs

/*
 * Builds the window caption from the main parameters, and the table of eighteen menu commands.
 * Each entry holds the command's object name and caption, its visibility from ArgumentEnabled and,
 * for the six entries with a check mark, its initial state from ArgumentDefault.
 */
#include "app/caption.h"

#include "app/mainflash.h"

namespace yfs {

std::string BuildCaption(const SMainParameter& main) {
  // When ShowCaption is off, the caption is empty and ShowVersion and ShowDate are not consulted.
  if (!main.ShowCaption) return {};
  // The caption is the name, a space, the version text, a space, then the release date; without
  // the date it ends with a space.
  std::string caption = main.ProgramName + " ";
  if (main.ShowVersion) caption += std::string(kVersionText) + " ";
  if (main.ShowDate) caption += kReleaseDate;
  return caption;
}

std::vector<SMenuSetting> MenuSettings(const SParameter& p) {
  // Each menu entry reads the one-letter field of the same name in both sets; entries without a
  // check mark always carry checked as false.
  const auto& e = p.ArgumentEnabled;
  const auto& d = p.ArgumentDefault;
  return {
      {EMenu::Silent1, "Silent1", "Silent", e.s, true, d.s},
      {EMenu::CheckYFSFile1, "CheckYFSFile1", "Check YFS File", e.c, false, false},
      {EMenu::CheckYFSBuffer1, "CheckYFSBuffer1", "Check YFS Buffer", e.b, false, false},
      {EMenu::Help1, "Help1", "Help", e.h, false, false},
      {EMenu::VersionInformation1, "VersionInformation1", "Version Information", e.v, false, false},
      {EMenu::EraseFlashROM1, "EraseFlashROM1", "Erase Flash ROM", e.e, false, false},
      {EMenu::IDEFlash1, "IDEFlash1", "IDE Flash", e.i, true, d.i},
      {EMenu::Drive1, "Drive1", "Drive", e.n, false, false},
      {EMenu::OverwriteReservedBlocks1, "OverwriteReservedBlocks1", "Overwrite Reserved Blocks", e.k, true, d.k},
      {EMenu::KeepUnusedBlocks1, "KeepUnusedBlocks1", "Keep Unused Blocks", e.u, true, d.u},
      {EMenu::RepeatIDEFlashTimes1, "RepeatIDEFlashTimes1", "Repeat IDE Flash Times", e.a, false, false},
      {EMenu::OutputDefaultParameterFile1, "OutputDefaultParameterFile1", "Output Default Parameter File", e.p, false,
       false},
      {EMenu::OutputParameterBuffer1, "OutputParameterBuffer1", "Output Parameter Buffer", e.m, false, false},
      {EMenu::OutputYFSBuffer1, "OutputYFSBuffer1", "Output YFS Buffer", e.o, false, false},
      {EMenu::GetFixDataCheckSum1, "GetFixDataCheckSum1", "Get Fix Data Check Sum", e.f, false, false},
      {EMenu::GetTestParameterFile1, "GetTestParameterFile1", "Get Test Parameter File", e.t, false, false},
      {EMenu::IgnoreAskingQuestions1, "IgnoreAskingQuestions1", "Ignore Asking Questions", e.y, true, d.y},
      {EMenu::Disable98MEAutoDetectDrive1, "Disable98MEAutoDetectDrive1", "Disable 98 ME Auto Detect Drive",
       e.Disable98AutoInsertNotification, true, d.Disable98AutoInsertNotification},
  };
}

}  // namespace yfs

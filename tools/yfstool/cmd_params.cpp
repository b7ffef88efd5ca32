/*
 * Implements the params command: writing the built-in default parameter lines to a file, or
 * parsing a parameter text into an SParameter and printing it section by section. Registration
 * only stores closures. A subcommand's callback puts a lambda into the shared runner, and main
 * calls that lambda after parsing. The parent's callback stands aside when show was parsed, so the
 * show runner is kept.
 */
#include <iostream>
#include <memory>

#include "commands.h"
#include "container_file.h"
#include "parameters/parameters.h"
#include "system/files.h"

namespace yfs::tool {

namespace {

// Prints booleans as 1 or 0 under bracketed section headers, with each key named after its field.
void PrintParameters(const SParameter& p) {
  auto flag = [](bool b) { return b ? "1" : "0"; };
  std::cout << "[Main]\n"
            << "Updater=" << flag(p.Main.Updater) << "\nShowCaption=" << flag(p.Main.ShowCaption)
            << "\nProgramName=" << p.Main.ProgramName << "\nShowVersion=" << flag(p.Main.ShowVersion)
            << "\nShowDate=" << flag(p.Main.ShowDate) << '\n';
  // In the defaults section, n and a are printed as their values, not as flags.
  const auto& d = p.ArgumentDefault;
  std::cout << "[Argument default value]\n"
            << "s=" << flag(d.s) << "\nk=" << flag(d.k) << "\nu=" << flag(d.u) << "\ni=" << flag(d.i) << "\nn=" << d.n
            << "\na=" << d.a << "\ny=" << flag(d.y)
            << "\nDisable98AutoInsertNotification=" << flag(d.Disable98AutoInsertNotification) << "\nd=" << flag(d.d)
            << "\ng=" << flag(d.g) << "\nr=" << flag(d.r) << '\n';
  const auto& e = p.ArgumentEnabled;
  std::cout << "[Argument enabled]\n"
            << "s=" << flag(e.s) << "\nc=" << flag(e.c) << "\nb=" << flag(e.b) << "\nh=" << flag(e.h)
            << "\nv=" << flag(e.v) << "\ne=" << flag(e.e) << "\nk=" << flag(e.k) << "\nu=" << flag(e.u)
            << "\ni=" << flag(e.i) << "\nn=" << flag(e.n) << "\na=" << flag(e.a) << "\np=" << flag(e.p)
            << "\nm=" << flag(e.m) << "\no=" << flag(e.o) << "\nf=" << flag(e.f) << "\nt=" << flag(e.t)
            << "\ny=" << flag(e.y) << "\nDisable98AutoInsertNotification=" << flag(e.Disable98AutoInsertNotification)
            << "\nd=" << flag(e.d) << "\ng=" << flag(e.g) << "\nr=" << flag(e.r) << '\n';
  // ErasePadChar is cast to int so that it prints as a number rather than as a raw character.
  const auto& o = p.OtherSettings;
  std::cout << "[Other settings]\n"
            << "CheckSum=" << flag(o.CheckSum) << "\nHardwareID=" << flag(o.HardwareID)
            << "\nModelName=" << flag(o.ModelName) << "\nVersion=" << flag(o.Version)
            << "\nAvailableModel=" << flag(o.AvailableModel) << "\nFlashProcess=" << flag(o.FlashProcess)
            << "\nVerify=" << flag(o.Verify) << "\nImmediateAtapi=" << flag(o.ImmediateAtapi)
            << "\nWriteNewCode=" << flag(o.WriteNewCode) << "\nErasePadRandom=" << flag(o.ErasePadRandom)
            << "\nErasePadChar=" << int(o.ErasePadChar) << "\nTimer=" << flag(o.Timer) << '\n';
  // Quoting each line keeps leading and trailing spaces visible. An empty list prints only its
  // header.
  auto list = [](const char* name, const TLineList& lines) {
    std::cout << '[' << name << "]\n";
    for (const auto& l : lines) std::cout << '"' << l << "\"\n";
  };
  list("AvailableModelNames", p.AvailableModelNames);
  list("Title", p.Title);
  list("Flash Help", p.FlashHelp);
  list("Updater Help", p.UpdaterHelp);
}

int RunShow(const std::string& path) {
  SParameter p;
  // With no FILE, ReadParameters gets an empty text; the help text of show calls that the built-in
  // lines.
  if (path.empty()) {
    ReadParameters(p, {});
  } else {
    // Shown as packaging would store it, so the preview is what the updater reads.
    std::vector<uint8_t> text;
    std::string error;
    // An unreadable file, one holding a zero byte, or one too long for the buffer ends here with
    // exit code 1, before any parsing.
    if (!ReadParameterTextFile(path, text, error)) return Fail(error);
    ReadParameters(p, text);
  }
  PrintParameters(p);
  return 0;
}

int RunDefault(const std::string& out) {
  const std::string text = JoinLines(DefaultParameterLines());
  std::string error;
  // The file gets mode 0644. On failure the error goes to standard error and the exit code is 1.
  if (!WriteFileAtomic(out, reinterpret_cast<const uint8_t*>(text.data()), text.size(), 0644, error)) {
    return Fail(error);
  }
  return 0;
}

}  // namespace

void AddParamsCommands(CLI::App& app, TRunner& runner) {
  auto* cmd = app.add_subcommand("params", "Write the default parameter file, or show what a parameter text yields");
  // The option values live in shared_ptrs so that they outlive this function for the callbacks and
  // the runner that use them later.
  auto writeDefault = std::make_shared<bool>(false);
  auto out = std::make_shared<std::string>();
  cmd->add_flag("--default", *writeDefault, "Write the default parameter file");
  cmd->add_option("-o,--output", *out, "File to write with --default");
  auto* show = cmd->add_subcommand("show", "Print the parameter set a text yields (default: the built-in lines)");
  auto file = std::make_shared<std::string>();
  show->add_option("FILE", *file, "Parameter text file");
  show->callback([&runner, file] { runner = [file] { return RunShow(*file); }; });
  cmd->callback([&runner, writeDefault, out, show] {
    // When show was parsed, its own callback has already set the runner, so the parent leaves it
    // alone.
    if (show->parsed()) return;
    runner = [writeDefault, out] {
      // Either half missing, or both, gives this message through Fail, which means exit code 1
      // rather than the usage code 2.
      if (!*writeDefault || out->empty()) return Fail("params: use --default -o FILE, or params show [FILE]");
      return RunDefault(*out);
    };
  });
}

}  // namespace yfs::tool

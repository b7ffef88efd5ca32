/*
 * Entry point: commands register on a CLI11 app, the command line is parsed, the optional trace
 * file is opened, and the runner of the chosen command is run. Parse errors and a missing runner
 * give exit code 2, and exceptions that reach main give 1.
 */
#include <exception>
#include <iostream>

#include "commands.h"
#include "container_file.h"
#include "session.h"
#include "yfs_version.h"

namespace {

int Run(int argc, char** argv) {
  CLI::App app{"yfstool: inspect firmware containers and update ATAPI optical drives"};
  // Exactly one subcommand must be given.
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("yfstool ") + YFS_VERSION_TEXT);
  yfs::tool::TRunner runner;
  std::string trace;
  app.add_option("--trace", trace, "Write every command sent to a drive, and what became of it, into this file");
  yfs::tool::AddDrivesCommand(app, runner);
  yfs::tool::AddContainerCommands(app, runner);
  yfs::tool::AddPackageCommands(app, runner);
  yfs::tool::AddParamsCommands(app, runner);
  yfs::tool::AddFlashCommands(app, runner);
  yfs::tool::AddDemoCommand(app, runner);
  yfs::tool::AddSetupCommand(app, runner);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // app.exit prints help, version or the error. A return of 0 covers --help and --version; every
    // other parse error maps to 2.
    return app.exit(e) == 0 ? 0 : 2;
  }
  // The trace file is opened before the runner runs, so the drive sessions it opens write into it.
  if (!trace.empty()) {
    std::string error;
    if (!yfs::tool::OpenTraceFile(trace, error)) return yfs::tool::Fail("--trace: " + error);
  }
  // An empty runner means no callback chose a command.
  return runner ? runner() : 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    // Nothing should throw this far; if something does, say what instead of aborting.
    std::cerr << "yfstool: " << e.what() << '\n';
  } catch (...) {
    std::cerr << "yfstool: unexpected failure\n";
  }
  return 1;
}

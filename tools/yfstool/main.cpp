#include <exception>
#include <iostream>

#include "commands.h"
#include "yfs_version.h"

namespace {

int Run(int argc, char** argv) {
  CLI::App app{"yfstool: inspect firmware containers and update ATAPI optical drives"};
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("yfstool ") + YFS_VERSION_TEXT);
  yfs::tool::TRunner runner;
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
    return app.exit(e) == 0 ? 0 : 2;
  }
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

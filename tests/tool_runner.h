/*
 * Runs the built yfstool through the shell with a test folder's drives.ini as the simulated drive
 * file and a virtual clock, sending its standard output and standard error to files in that folder
 * and reading them back with the exit code.
 */
#pragma once
// Runs the real yfstool as a user would, against the drive file of a test folder.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "system/files.h"

namespace yfs::test {

struct SToolRun {
  int code;
  std::string out, err;
};

inline SToolRun RunTool(const std::filesystem::path& dir, const std::string& args) {
  const std::string out = (dir / "stdout.txt").string();
  const std::string err = (dir / "stderr.txt").string();
  const std::string command = "YFSFLASH_SIMULATE='" + (dir / "drives.ini").string() +
                              "' YFSFLASH_VIRTUAL_CLOCK=1 '" YFSTOOL_EXECUTABLE "' " + args + " >'" + out + "' 2>'" +
                              err + "' </dev/null";
  const int status = std::system(command.c_str());
  auto read = [](const std::string& path) {
    std::vector<uint8_t> text;
    std::string error;
    ReadWholeFile(path, 1 << 20, text, error);
    return std::string(text.begin(), text.end());
  };
  // A tool ended by a signal gives code -1 instead of an exit status.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(out), read(err)};
}

}  // namespace yfs::test

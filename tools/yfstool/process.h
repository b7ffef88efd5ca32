#pragma once
// Starting another program: with an argument vector, never through a shell.

#include <string>
#include <vector>

namespace yfs::tool {

// Runs args[0] (a path) with the environment of this process plus extraEnv ("NAME=value", each
// replacing a variable of that name); its exit code, or -1 when it could not run or was killed.
int Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv);

// The path of a system program in the system's own folders, whatever PATH says; empty when it is
// not installed.
std::string SystemProgram(const std::string& name);

}  // namespace yfs::tool

/*
 * Starts a program directly with posix_spawn and waits for it, passing a merged environment, and
 * finds system tools in fixed folders.
 */
#include "process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>

extern char** environ;

namespace yfs::tool {

int Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    // Each inherited entry is dropped when it begins with the NAME= part of an extra entry; for
    // example, LANG=C drops LANG=en_US.UTF-8. An extra entry without '=' gives an empty prefix,
    // which matches every inherited entry.
    for (const auto& x : extraEnv) replaced = replaced || entry.rfind(x.substr(0, x.find('=') + 1), 0) == 0;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // Flushing first stops this process's buffered output from appearing after the child's output.
  std::cout.flush();
  pid_t pid;
  // posix_spawn does not search PATH, so args[0] must be a path. A spawn failure returns -1.
  if (posix_spawn(&pid, args[0].c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal also gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string SystemProgram(const std::string& name) {
  // The sbin folders are checked before the bin folders, and the first executable match wins.
  for (const char* dir : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"}) {
    std::string path = dir + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

}  // namespace yfs::tool

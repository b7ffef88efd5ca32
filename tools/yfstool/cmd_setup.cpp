// setup-permissions: the one explicit step that lets chosen users flash without running as root.
// Installing the programs grants nothing; an administrator runs this, and only members of the
// group it names may then start the two programs that carry the capability.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <memory>

#include "commands.h"
#include "container_file.h"
#include "process.h"

namespace yfs::tool {

namespace {

namespace fs = std::filesystem;

struct SSetupArgs {
  std::string group = "yfsflash";
  bool dryRun = false;
  bool remove = false;
};

// A group name as groupadd takes it; anything else is refused before a command runs.
bool ValidGroupName(const std::string& name) {
  if (name.empty() || name.size() > 32 || name[0] == '-') return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// The two programs: this executable and the window program beside it, when installed.
std::vector<fs::path> Programs() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  std::vector<fs::path> programs;
  if (ec) return programs;
  const fs::path window = self.parent_path() / "yfsflash";
  if (fs::exists(window, ec)) programs.push_back(window);
  programs.push_back(self);
  return programs;
}

int Step(bool dryRun, const std::vector<std::string>& command) {
  std::string shown;
  for (const auto& a : command) shown += (shown.empty() ? "" : " ") + a;
  std::cout << (dryRun ? "would run: " : "running: ") << shown << std::endl;
  if (dryRun) return 0;
  return Spawn(command, {});
}

int RunSetup(const SSetupArgs& a) {
  if (!ValidGroupName(a.group)) return Usage("--group: a group name of lower-case letters, digits, _ and -");
  if (!a.dryRun && ::geteuid() != 0) return Fail("setup-permissions changes system files: run it as root");
  const auto programs = Programs();
  if (programs.empty()) return Fail("cannot find the installed programs");

  const std::string setcap = SystemProgram("setcap");
  const std::string groupadd = SystemProgram("groupadd");
  if (!a.dryRun && setcap.empty()) return Fail("setcap is not installed (Debian package libcap2-bin)");

  if (a.remove) {
    for (const auto& p : programs) {
      if (Step(a.dryRun, {setcap.empty() ? "setcap" : setcap, "-r", p.string()}) != 0) {
        std::cout << p.string() << " carried no capability" << std::endl;
      }
      if (!a.dryRun && (::chown(p.c_str(), 0, 0) != 0 || ::chmod(p.c_str(), 0755) != 0)) {
        return Fail(p.string() + ": cannot give it back to root with mode 0755");
      }
      std::cout << p.string() << ": root:root 0755, no capability" << std::endl;
    }
    return 0;
  }

  if (::getgrnam(a.group.c_str()) == nullptr) {
    if (!a.dryRun && groupadd.empty()) return Fail("groupadd is not installed (Debian package passwd)");
    if (Step(a.dryRun, {groupadd.empty() ? "groupadd" : groupadd, "--system", a.group}) != 0) {
      return Fail("creating the group " + a.group + " failed");
    }
  }
  const struct group* g = ::getgrnam(a.group.c_str());
  if (!a.dryRun && g == nullptr) return Fail("the group " + a.group + " does not exist");
  for (const auto& p : programs) {
    // Group and mode first: there must be no moment in which anyone may run a program that
    // already carries the capability.
    std::cout << (a.dryRun ? "would set " : "setting ") << p.string() << " to root:" << a.group << " 0750" << std::endl;
    if (!a.dryRun && (::chown(p.c_str(), 0, g->gr_gid) != 0 || ::chmod(p.c_str(), 0750) != 0)) {
      return Fail(p.string() + ": cannot set its group and mode");
    }
    if (Step(a.dryRun, {setcap.empty() ? "setcap" : setcap, "cap_sys_rawio+ep", p.string()}) != 0) {
      return Fail(p.string() + ": setcap failed");
    }
  }
  std::cout << "Members of the group " << a.group
            << " may now flash the drives they may open. Add a user with: usermod -aG " << a.group
            << ",cdrom USER (the user logs in again). Undo with: yfstool setup-permissions --remove" << std::endl;
  return 0;
}

}  // namespace

void AddSetupCommand(CLI::App& app, TRunner& runner) {
  auto* cmd = app.add_subcommand(
      "setup-permissions", "As root: let the members of one group flash without root (group, mode 0750, capability)");
  auto a = std::make_shared<SSetupArgs>();
  cmd->add_option("--group", a->group, "The group whose members may run the programs (default: yfsflash)");
  cmd->add_flag("--dry-run", a->dryRun, "Print what would be done, change nothing");
  cmd->add_flag("--remove", a->remove, "Take the capability away again (root:root, mode 0755)");
  cmd->callback([&runner, a] { runner = [a] { return RunSetup(*a); }; });
}

}  // namespace yfs::tool

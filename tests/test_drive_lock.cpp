#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include <filesystem>
#include <fstream>

#include "app/texts.h"
#include "app_fixture.h"
#include "drive/passthrough.h"
#include "system/drive_locks.h"
#include "system/linux_platform.h"

namespace yfs {
namespace {

std::string UniqueKey() { return "test-" + std::to_string(::getpid()) + "-" + std::to_string(::time(nullptr)); }

void Name(TLinuxPlatform& p, const std::string& key) {
  p.SetDriveNames([](uint8_t) { return std::string("/dev/sr9"); }, [key](uint8_t) { return key; });
}

TEST(DriveLock, SecondHolderIsToldWhoHasTheDriveUntilItsProcessEnds) {
  const std::string key = UniqueKey();
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::ostringstream quiet;
    TLinuxPlatform holder(true, quiet, PlatformTexts());
    Name(holder, key);
    const bool got = !holder.LockDrive(0);
    char c = got ? 'y' : 'n';
    if (::write(ready[1], &c, 1) != 1) ::_exit(2);
    if (::read(release[0], &c, 1) < 0) ::_exit(2);  // hold until told, or until killed
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');

  std::ostringstream out;
  TLinuxPlatform second(true, out, PlatformTexts());
  Name(second, key);
  const auto refused = second.LockDrive(0);
  ASSERT_TRUE(refused);
  EXPECT_EQ(*refused, "Drive 0 (/dev/sr9) is in use by process " + std::to_string(child) +
                          ", which is updating or reading it. Try again when it has finished.");

  // The holder dies without letting go: its lock goes with it.
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_FALSE(second.LockDrive(0));
  EXPECT_FALSE(second.LockDrive(0));  // taking it again is allowed
  second.UnlockDrive(0);
  ::unlink(DriveLockPath(key).c_str());
}

using DriveLockRun = test::AppFixture;

TEST_F(DriveLockRun, RunOnADriveHeldElsewhereSendsNothing) {
  Add(test::DriveLike("YARO", "DVDRW YR-1633S", "B7"));
  TMainForm& f = Start();
  ASSERT_TRUE(
      f.LoadFile(WriteFile("f.yfs", test::Container(test::IdentityImage(65536, test::kModel, "1.10", "B7"), 1))));
  adapter.Drive(0).ClearLog();
  platform.driveHeldElsewhere = true;
  f.BitBtn2Click();
  EXPECT_EQ(f.LastRun(), ERunOutcome::Failed);
  EXPECT_EQ(view.messages, std::vector<std::string>{"Drive 0 is in use by process 4242"});
  EXPECT_TRUE(adapter.Drive(0).Log().empty());
  EXPECT_TRUE(view.enabled[EControl::BitBtn2]);

  platform.driveHeldElsewhere = false;
  f.BitBtn2Click();
  EXPECT_EQ(f.LastRun(), ERunOutcome::Completed);
  EXPECT_EQ(platform.locked, std::vector<uint8_t>{0});
  EXPECT_EQ(platform.unlocked, std::vector<uint8_t>{0});
}

// A child process that holds a drive's lock the given way until it is killed.
pid_t HoldInChild(const std::string& key, bool exclusive) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    const bool got = !TDriveLocks::Instance().Acquire(key, exclusive);
    const char c = got ? 'y' : 'n';
    if (::write(ready[1], &c, 1) != 1) ::_exit(2);
    for (;;) ::pause();
  }
  char c = 0;
  if (::read(ready[0], &c, 1) != 1 || c != 'y') return -1;
  return child;
}

void EndChild(pid_t child) {
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

// Readers share a drive; a holder alone keeps every other process out, and this process's own
// readers are its own.
TEST(DriveLocks, ReadersShareAndAnUpdateHoldsAlone) {
  const std::string key = UniqueKey() + "-share";
  TDriveLocks& locks = TDriveLocks::Instance();

  const pid_t reader = HoldInChild(key, false);
  ASSERT_GT(reader, 0);
  EXPECT_FALSE(locks.Acquire(key, false));  // another reader is welcome
  locks.ReleaseShared(key);
  EndChild(reader);

  const pid_t updater = HoldInChild(key, true);
  ASSERT_GT(updater, 0);
  const auto refused = locks.Acquire(key, false);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->process, std::to_string(updater));
  EXPECT_EQ(DriveHolder(key).process, std::to_string(updater));
  EndChild(updater);

  // Shared, then alone, then shared again within one process: one lock file description.
  ASSERT_FALSE(locks.Acquire(key, false));
  ASSERT_FALSE(locks.Acquire(key, true));
  EXPECT_TRUE(locks.HeldExclusively(key));
  EXPECT_FALSE(locks.Acquire(key, false));
  locks.ReleaseShared(key);
  locks.ReleaseExclusive(key);
  EXPECT_FALSE(locks.HeldExclusively(key));
  const pid_t other = HoldInChild(key, false);  // still shared by this process: readers fit
  EXPECT_GT(other, 0);
  EndChild(other);
  locks.ReleaseShared(key);
  EXPECT_EQ(DriveHolder(key).process, "");  // nobody named: the number is gone
  ::unlink(DriveLockPath(key).c_str());
}

// A holder that wrote no number is still named to the user, both where an update is refused and
// where a scan passes the drive by.
TEST(DriveLocks, AHolderWithoutANumberIsAnotherProcess) {
  EXPECT_EQ(PlatformTexts().driveInUse(1, "/dev/sr1", SDriveHolder{}),
            "Drive 1 (/dev/sr1) is in use by another process, which is updating or reading it. Try again when it has "
            "finished.");
  EXPECT_EQ(PassThroughTexts().heldElsewhere("/dev/sr1", SDriveHolder{}),
            "/dev/sr1 is in use by another process, which is updating or reading it: not opened");
}

// While a real drive is held alone, the kernel does not poll it; the old value comes back after,
// also when the run before ended without restoring it.
TEST(DriveLocks, MediaPollingPausesWhileTheDriveIsHeldAlone) {
  const auto root = std::filesystem::temp_directory_path() / ("yfs-sysfs-" + std::to_string(::getpid()));
  const std::string key = "sr" + std::to_string(90 + ::getpid() % 9);
  std::filesystem::create_directories(root / "block" / key);
  const auto poll = root / "block" / key / "events_poll_msecs";
  const auto read = [&poll] {
    std::string v;
    std::ifstream(poll) >> v;
    return v;
  };
  std::ofstream(poll) << "2000\n";
  TDriveLocks& locks = TDriveLocks::Instance();
  locks.SetSysfsRoot(root.string());
  const std::string saved = DriveLockPath(key) + ".poll";
  ::unlink(saved.c_str());

  ASSERT_FALSE(locks.Acquire(key, true));
  EXPECT_EQ(read(), "0");
  locks.ReleaseExclusive(key);
  EXPECT_EQ(read(), "2000");
  EXPECT_FALSE(std::filesystem::exists(saved));

  // A run killed while it held the drive left 0 behind and its note of the value before.
  std::ofstream(poll) << "0\n";
  std::ofstream(saved) << "-1\n";
  ASSERT_FALSE(locks.Acquire(key, true));
  EXPECT_EQ(read(), "0");
  locks.ReleaseExclusive(key);
  EXPECT_EQ(read(), "-1");

  locks.SetSysfsRoot("/sys");
  std::filesystem::remove_all(root);
  ::unlink(DriveLockPath(key).c_str());
}

// Every open of a device asks the lock first: a drive another process holds alone is neither
// opened nor probed (an open alone makes the kernel send commands to it); a drive this process
// holds alone is opened exclusively.
TEST(DriveLocks, DevicesAreOpenedOnlyWithTheirLock) {
  struct SOps : IDeviceOps {
    bool IsCdromDevice(const std::string& path) override { return path == "/dev/sr0" || path == "/dev/sr1"; }
    int Open(const std::string& path, bool, bool exclusive, int&) override {
      opens.push_back(path + (exclusive ? " exclusive" : ""));
      return 3;
    }
    int SgIo(int, sg_io_hdr_t&, int& err) override { return ++commands, err = 0, 0; }
    void Close(int) override {}
    std::vector<std::string> opens;
    int commands = 0;
  } ops;
  // The keys are the machine's device names: its media polling settings stay untouched.
  const auto root = std::filesystem::temp_directory_path() / ("yfs-nosysfs-" + std::to_string(::getpid()));
  TDriveLocks::Instance().SetSysfsRoot(root.string());
  const pid_t updater = HoldInChild("sr1", true);
  ASSERT_GT(updater, 0);
  TVirtualClock clock;
  std::ostringstream err;
  {
    TPassThrough pt(ops, clock, err, PassThroughTexts());
    EXPECT_EQ(pt.ScanDriveLetters(), 1);
    EXPECT_EQ(ops.opens, std::vector<std::string>{"/dev/sr0"});
    EXPECT_NE(err.str().find("/dev/sr1 is in use by process " + std::to_string(updater)), std::string::npos)
        << err.str();

    TAtapiImp atapi(BindPassThrough(&pt), clock);
    const uint8_t tur[12] = {};
    ASSERT_TRUE(atapi.SendAtapiCommand(0, tur, nullptr, 0, SRB_DIR_NONE));
    ASSERT_FALSE(TDriveLocks::Instance().Acquire("sr0", true));
    ASSERT_TRUE(atapi.SendAtapiCommand(0, tur, nullptr, 0, SRB_DIR_NONE));
    TDriveLocks::Instance().ReleaseExclusive("sr0");
    ASSERT_TRUE(atapi.SendAtapiCommand(0, tur, nullptr, 0, SRB_DIR_NONE));
    EXPECT_EQ(ops.opens, (std::vector<std::string>{"/dev/sr0", "/dev/sr0", "/dev/sr0 exclusive", "/dev/sr0"}));

    // Between commands the drive is free: another process may take it, and then nothing more
    // is sent to it from here.
    const pid_t second = HoldInChild("sr0", true);
    ASSERT_GT(second, 0);
    const int sent = ops.commands;
    EXPECT_FALSE(atapi.SendAtapiCommand(0, tur, nullptr, 0, SRB_DIR_NONE));
    EXPECT_EQ(ops.commands, sent);
    EndChild(second);
    BindPassThrough(nullptr);
  }
  EndChild(updater);
  TDriveLocks::Instance().SetSysfsRoot("/sys");
}

}  // namespace
}  // namespace yfs

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "app_fixture.h"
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
    TLinuxPlatform holder(true, quiet);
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
  TLinuxPlatform second(true, out);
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

}  // namespace
}  // namespace yfs

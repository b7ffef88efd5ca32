// Every test process keeps its drive lock files in a folder of its own: test processes run side
// by side, and one that holds "sr0" alone must not make another one's commands to its fake
// "sr0" fail. Forked children inherit the folder, so the tests between processes still meet.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "system/linux_platform.h"

namespace {

class TLockFolder : public ::testing::Environment {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/yfs-test-locks-XXXXXX";
    if (const char* made = ::mkdtemp(pattern)) folder_ = made;
    ASSERT_FALSE(folder_.empty()) << "no folder for the drive locks";
    yfs::SetDriveLockDirectory(folder_);
  }
  void TearDown() override {
    yfs::SetDriveLockDirectory("");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

 private:
  std::string folder_;
};

[[maybe_unused]] ::testing::Environment* const kLockFolder = ::testing::AddGlobalTestEnvironment(new TLockFolder);

}  // namespace

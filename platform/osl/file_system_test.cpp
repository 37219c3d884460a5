#include "platform/osl/file_system.h"
#include "test_support/test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class SaveFileReplacingTest : public ::testing::Test {
 protected:
  // A test may leave the folder without write permission.
  void TearDown() override { fs::permissions(dir_, fs::perms::owner_all); }
  std::string File(const std::string& name) const { return (dir_ / name).string(); }
  size_t Entries() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }
  VrnTempDir temp_;
  fs::path dir_{temp_.Path()};
};

TEST_F(SaveFileReplacingTest, ModesOfNewAndReplacedFiles) {
  std::string owner = File("owner.txt");
  ASSERT_TRUE(SavePrivateFileReplacing(owner, "secret\n"));
  EXPECT_EQ(VrnReadFile(owner), "secret\n");
  EXPECT_EQ(VrnModeOf(owner), 0600u);

  // Replacing an existing world-readable file still makes it owner-only.
  std::string shared = File("shared.txt");
  std::ofstream(shared) << "old";
  ::chmod(shared.c_str(), 0644);
  ASSERT_TRUE(SavePrivateFileReplacing(shared, "new"));
  EXPECT_EQ(VrnReadFile(shared), "new");
  EXPECT_EQ(VrnModeOf(shared), 0600u);

  // The keeping mode takes the target's permissions over.
  ::chmod(shared.c_str(), 0640);
  ASSERT_TRUE(SaveFileReplacing(shared, ""));
  EXPECT_EQ(VrnReadFile(shared), "");
  EXPECT_EQ(VrnModeOf(shared), 0640u);
  EXPECT_EQ(Entries(), 2u) << "no temporary file is left behind";
}

TEST_F(SaveFileReplacingTest, FailureKeepsTheOldFileAndLeavesNothing) {
  std::string target = File("keep.txt");
  std::ofstream(target) << "old contents";
  std::string error;
  // A directory in the target's place: the rename fails after the write.
  fs::create_directory(File("dir"));
  EXPECT_FALSE(SavePrivateFileReplacing(File("dir"), "x", &error));
  EXPECT_FALSE(error.empty());
  // A folder that does not exist: no temporary file can be made.
  EXPECT_FALSE(SaveFileReplacing(File("missing/file.txt"), "x", &error));
  EXPECT_FALSE(SaveFileReplacing("", "x", &error));
  EXPECT_EQ(VrnReadFile(target), "old contents");
  EXPECT_EQ(Entries(), 2u);
}

}  // namespace

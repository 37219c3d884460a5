#include "platform/osl/safe_save.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "test_support/test_support.h"

namespace {

class SafeSaveTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SetSafeSaveNamedTemporaryOnly(false);
    SetSafeSaveBeforeLinkHook(nullptr);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  VrnTempDir temp_;
  std::string dir_ = temp_.Path();
};

// Both ways, the unnamed temporary and the named fallback: a new file gets
// exactly the save's permissions, a replaced one keeps its own (less what
// it gave others, for a file that may hold secrets), and nothing is left
// beside the target.
TEST_F(SafeSaveTest, SavesAndReplacesLeavingNothingBeside) {
  for (bool named_only : {false, true}) {
    SetSafeSaveNamedTemporaryOnly(named_only);
    std::string path = dir_ + "/file.ini";
    mode_t old_mask = ::umask(077);
    SafeSaveResult first = SaveFileSafely(path, "one\n", 0664, SaveAccess::kAsBefore);
    ::umask(old_mask);
    ASSERT_TRUE(first.ok) << first.Text() << named_only;
    EXPECT_EQ(VrnReadFile(path), "one\n");
    EXPECT_EQ(VrnModeOf(path), 0664u);
    SafeSaveResult second = SaveFileSafely(path, std::string(100000, 'x'), 0600, SaveAccess::kAsBefore);
    ASSERT_TRUE(second.ok) << second.Text();
    EXPECT_EQ(VrnReadFile(path), std::string(100000, 'x'));
    EXPECT_EQ(VrnModeOf(path), 0664u);
    SafeSaveResult secret = SaveFileSafely(path, "password = x\n", 0600, SaveAccess::kOwnerOnly);
    ASSERT_TRUE(secret.ok) << secret.Text();
    EXPECT_EQ(VrnModeOf(path), 0600u);
    EXPECT_EQ(Names(), std::vector<std::string>{"file.ini"}) << named_only;
    std::filesystem::remove(path);
  }
}

TEST_F(SafeSaveTest, FailuresLeaveTheOldFileAndNothingElse) {
  for (bool named_only : {false, true}) {
    SetSafeSaveNamedTemporaryOnly(named_only);
    std::filesystem::create_directory(dir_ + "/folder");
    SafeSaveResult folder = SaveFileSafely(dir_ + "/folder", "x", 0600, SaveAccess::kOwnerOnly);
    EXPECT_FALSE(folder.ok);
    EXPECT_FALSE(folder.Text().empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir_ + "/folder"));
    EXPECT_FALSE(SaveFileSafely(dir_ + "/missing/file", "x", 0600, SaveAccess::kOwnerOnly).ok);
    EXPECT_EQ(Names(), std::vector<std::string>{"folder"}) << named_only;
    std::filesystem::remove(dir_ + "/folder");
  }
}

// Content made block by block: what the blocks add up to is saved, and a
// maker that gives up half way leaves the old file and nothing beside it.
// A FIFO is not even opened when the content's check fails.
TEST_F(SafeSaveTest, ContentMadeWhileItIsWritten) {
  std::string whole;
  for (int i = 0; i < 100; ++i) whole += std::string(10000, char('a' + i % 26));
  for (bool named_only : {false, true}) {
    SetSafeSaveNamedTemporaryOnly(named_only);
    std::string path = dir_ + "/file.ini";
    ASSERT_TRUE(SaveFileSafely(path, "old\n", 0600, SaveAccess::kOwnerOnly).ok);
    for (bool give_up : {true, false}) {
      SafeSaveContent content;
      content.write = [&whole, give_up](SafeSaveOutput& out) {
        for (size_t at = 0; at < whole.size(); at += 10000) {
          if (!out.Write(std::string_view(whole).substr(at, 10000))) return false;
        }
        return !give_up;
      };
      SafeSaveResult result = SaveFileSafely(path, content, 0640, SaveAccess::kAsBefore);
      EXPECT_EQ(result.ok, !give_up) << result.Text() << named_only;
      EXPECT_EQ(VrnReadFile(path), give_up ? "old\n" : whole) << named_only;
      EXPECT_EQ(VrnModeOf(path), 0600u);
      EXPECT_EQ(Names(), std::vector<std::string>{"file.ini"}) << named_only;
    }
    std::filesystem::remove(path);
  }
  std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  VrnFifoReader reader(fifo);
  bool written = false;
  SafeSaveContent refused;
  refused.check = [] { return false; };
  refused.write = [&written](SafeSaveOutput& out) { return written = out.Write("text\n"); };
  SafeSaveResult result = SaveFileSafely(fifo, refused, 0600, SaveAccess::kOwnerOnly);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.Text(), "the content was refused");
  EXPECT_FALSE(written);
  EXPECT_EQ(reader.Finish(), "");
}

// A save killed after its content is written but before it is in place
// leaves the old file as it was and no copy of the new content beside it.
TEST_F(SafeSaveTest, AKilledSaveLeavesNoCopyBehind) {
  std::string path = dir_ + "/qxinit.ini";
  ASSERT_TRUE(SaveFileSafely(path, "old\n", 0600, SaveAccess::kOwnerOnly).ok);
  for (bool replace : {true, false}) {
    if (!replace) std::filesystem::remove(path);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      SetSafeSaveBeforeLinkHook([] { ::raise(SIGKILL); });
      SaveFileSafely(path, "secret new content\n", 0600, SaveAccess::kOwnerOnly);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    if (replace) {
      EXPECT_EQ(Names(), std::vector<std::string>{"qxinit.ini"});
      EXPECT_EQ(VrnReadFile(path), "old\n");
    } else {
      EXPECT_TRUE(Names().empty());
    }
  }
}

}  // namespace

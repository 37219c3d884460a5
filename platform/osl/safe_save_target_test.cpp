// What a save does to what its path names: a regular file is replaced, a
// link is kept and the file at the end of its chain replaced, a device or
// FIFO is written in place and stays what it is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/osl/file_system.h"
#include "platform/osl/safe_save.h"
#include "test_support/test_support.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct Case {
  const char* name;
  // Makes what the save is told to write to, in dir (with the folder
  // "etc" beside it for link targets); returns the path to save.
  std::function<std::string(const VrnTempDir& dir)> make;
  bool saved;
  // Checks after the save.
  std::function<void(const VrnTempDir& dir, const std::string& path)> check;
};

const std::string kOld = "old text\n";
const std::string kNew = "new text\n";

std::vector<Case> Cases() {
  return {
      {"regular file",
       [](const VrnTempDir& d) {
         VrnWriteFile(d.File("qxinit.ini"), kOld);
         return d.File("qxinit.ini");
       },
       true,
       [](const VrnTempDir& d, const std::string& path) {
         EXPECT_EQ(VrnTypeOf(path), S_IFREG);
         EXPECT_EQ(VrnReadFile(path), kNew);
         EXPECT_EQ(VrnModeOf(path), 0600u);
       }},
      {"link into another folder",
       [](const VrnTempDir& d) {
         VrnWriteFile(d.File("etc/qxinit.ini"), kOld);
         ::chmod(d.File("etc/qxinit.ini").c_str(), 0640);
         fs::create_symlink("../etc/qxinit.ini", d.File("config/qxinit.ini"));
         return d.File("config/qxinit.ini");
       },
       true,
       [](const VrnTempDir& d, const std::string& path) {
         EXPECT_EQ(VrnTypeOf(path), S_IFLNK);
         EXPECT_EQ(VrnLinkText(path), "../etc/qxinit.ini");
         EXPECT_EQ(VrnReadFile(d.File("etc/qxinit.ini")), kNew);
         EXPECT_EQ(VrnModeOf(d.File("etc/qxinit.ini")), 0600u);
         EXPECT_EQ(Names(d.File("etc")), std::vector<std::string>{"qxinit.ini"});
         EXPECT_EQ(Names(d.File("config")), std::vector<std::string>{"qxinit.ini"});
       }},
      {"link to a link",
       [](const VrnTempDir& d) {
         VrnWriteFile(d.File("etc/qxinit.ini"), kOld);
         fs::create_symlink(d.File("etc/qxinit.ini"), d.File("etc/current.ini"));
         fs::create_symlink(d.File("etc/current.ini"), d.File("config/qxinit.ini"));
         return d.File("config/qxinit.ini");
       },
       true,
       [](const VrnTempDir& d, const std::string& path) {
         EXPECT_EQ(VrnTypeOf(path), S_IFLNK);
         EXPECT_EQ(VrnTypeOf(d.File("etc/current.ini")), S_IFLNK);
         EXPECT_EQ(VrnReadFile(d.File("etc/qxinit.ini")), kNew);
         EXPECT_EQ(Names(d.File("etc")), (std::vector<std::string>{"current.ini", "qxinit.ini"}));
       }},
      {"dangling link",
       [](const VrnTempDir& d) {
         fs::create_symlink(d.File("etc/missing.ini"), d.File("config/qxinit.ini"));
         return d.File("config/qxinit.ini");
       },
       false,
       [](const VrnTempDir& d, const std::string& path) {
         EXPECT_EQ(VrnTypeOf(path), S_IFLNK);
         EXPECT_TRUE(Names(d.File("etc")).empty());
       }},
      {"link to a folder",
       [](const VrnTempDir& d) {
         fs::create_symlink(d.File("etc"), d.File("config/qxinit.ini"));
         return d.File("config/qxinit.ini");
       },
       false,
       [](const VrnTempDir& d, const std::string& path) {
         EXPECT_EQ(VrnTypeOf(path), S_IFLNK);
         EXPECT_TRUE(Names(d.File("etc")).empty());
       }},
      {"/dev/null",
       [](const VrnTempDir& d) { return VrnDeviceNode(d, "null"); },
       true,
       [](const VrnTempDir&, const std::string& path) { EXPECT_EQ(VrnTypeOf(path), S_IFCHR); }},
      {"link to /dev/null",
       [](const VrnTempDir& d) {
         fs::create_symlink(VrnDeviceNode(d, "null"), d.File("config/qxinit.ini"));
         return d.File("config/qxinit.ini");
       },
       true,
       [](const VrnTempDir& d, const std::string& path) {
         EXPECT_EQ(VrnTypeOf(path), S_IFLNK);
         EXPECT_EQ(VrnTypeOf(VrnLinkText(path)), S_IFCHR);
       }},
      // A write error of a device is a failed save, and the device stays.
      {"/dev/full",
       [](const VrnTempDir& d) { return VrnDeviceNode(d, "full"); },
       false,
       [](const VrnTempDir&, const std::string& path) { EXPECT_EQ(VrnTypeOf(path), S_IFCHR); }},
  };
}

class SafeSaveTargetTest : public ::testing::Test {
 protected:
  void TearDown() override { SetSafeSaveNamedTemporaryOnly(false); }
};

TEST_F(SafeSaveTargetTest, KeepsWhatThePathNames) {
  for (bool named_only : {false, true}) {
    SetSafeSaveNamedTemporaryOnly(named_only);
    for (const Case& c : Cases()) {
      SCOPED_TRACE(std::string(c.name) + (named_only ? " (named temporary)" : ""));
      VrnTempDir dir;
      fs::create_directory(dir.File("etc"));
      fs::create_directory(dir.File("config"));
      std::string path = c.make(dir);
      // The check beforehand refuses what the save refuses before writing
      // (a write error such as that of /dev/full comes only with the save).
      const SafeSaveResult target = CheckSaveTarget(path);
      if (c.saved) {
        EXPECT_TRUE(target.ok) << target.Text();
      }
      SafeSaveResult result = SaveFileSafely(path, kNew, 0600, SaveAccess::kOwnerOnly);
      if (!target.ok) {
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.Text(), target.Text());
      }
      EXPECT_EQ(result.ok, c.saved) << result.Text();
      if (!c.saved) {
        EXPECT_FALSE(result.Text().empty());
      }
      c.check(dir, path);
    }
  }
}

// A name longer than the file system takes is refused by the check, as
// by the save, and nothing is made.
TEST_F(SafeSaveTargetTest, TheCheckRefusesANameTooLongAndMakesNothing) {
  VrnTempDir dir;
  const std::string path = dir.File(std::string(256, 'n') + ".ini");
  const SafeSaveResult target = CheckSaveTarget(path);
  EXPECT_FALSE(target.ok);
  EXPECT_NE(target.Text().find("File name too long"), std::string::npos) << target.Text();
  EXPECT_TRUE(Names(dir.Path()).empty());
  EXPECT_TRUE(CheckSaveTarget(dir.File("fine.ini")).ok);
  EXPECT_TRUE(Names(dir.Path()).empty());
}

// A FIFO is opened and written, never replaced by a file.
TEST_F(SafeSaveTargetTest, WritesIntoAFifo) {
  for (bool through_link : {false, true}) {
    SCOPED_TRACE(through_link ? "through a link" : "the FIFO itself");
    VrnTempDir dir;
    std::string fifo = dir.File("report.csv");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string path = fifo;
    if (through_link) {
      path = dir.File("link.csv");
      fs::create_symlink(fifo, path);
    }
    VrnFifoReader reader(fifo);
    SafeSaveResult result = SaveFileSafely(path, kNew, 0600, SaveAccess::kOwnerOnly);
    ASSERT_TRUE(result.ok) << result.Text();
    EXPECT_EQ(reader.Finish(), kNew);
    EXPECT_EQ(VrnTypeOf(fifo), S_IFIFO);
    EXPECT_EQ(VrnTypeOf(path), through_link ? S_IFLNK : S_IFIFO);
  }
}

// A link into /proc names a stream the process holds open: standard output
// sent to a file gets the content after what it already holds, and the
// file is neither replaced nor cut.
TEST_F(SafeSaveTargetTest, AppendsToAStreamNamedThroughProc) {
  VrnTempDir dir;
  std::string out = dir.File("out.txt");
  VrnWriteFile(out, "before\n");
  int fd = ::open(out.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  std::string link = dir.File("stdout");
  fs::create_symlink("/proc/self/fd/" + std::to_string(fd), link);
  SafeSaveResult result = SaveFileSafely(link, kNew, 0600, SaveAccess::kOwnerOnly);
  ::close(fd);
  ASSERT_TRUE(result.ok) << result.Text();
  EXPECT_EQ(VrnReadFile(out), "before\n" + kNew);
  EXPECT_EQ(VrnTypeOf(link), S_IFLNK);
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"out.txt", "stdout"}));
}

// The save that keeps permissions takes them from the file at the end of
// the link, and leaves the link's own folder as it was.
TEST_F(SafeSaveTargetTest, ReplacingKeepsTheLinkedFilesMode) {
  VrnTempDir dir;
  fs::create_directory(dir.File("etc"));
  VrnWriteFile(dir.File("etc/settings.ini"), kOld);
  ::chmod(dir.File("etc/settings.ini").c_str(), 0640);
  fs::create_symlink("etc/settings.ini", dir.File("settings.ini"));
  std::string error;
  ASSERT_TRUE(SaveFileReplacing(dir.File("settings.ini"), kNew, &error)) << error;
  EXPECT_EQ(VrnTypeOf(dir.File("settings.ini")), S_IFLNK);
  EXPECT_EQ(VrnReadFile(dir.File("etc/settings.ini")), kNew);
  EXPECT_EQ(VrnModeOf(dir.File("etc/settings.ini")), 0640u);
}

}  // namespace


// Run as root over a file of another account, the saved file is still that
// account's, with its group and mode; a file that may hold secrets loses
// only what its mode gave others. Both ways of making the new file.
TEST_F(SafeSaveTargetTest, AReplacedFileKeepsItsOwnerGroupAndMode) {
  VRN_SKIP_UNLESS_ROOT();
  const VrnAccount other = VrnOtherAccount();
  struct Row {
    mode_t before;
    SaveAccess access;
    mode_t after;
  };
  const Row rows[] = {
      {0640, SaveAccess::kOwnerOnly, 0600},
      {0400, SaveAccess::kOwnerOnly, 0400},
      {0664, SaveAccess::kAsBefore, 0664},
      {0600, SaveAccess::kAsBefore, 0600},
  };
  for (bool named_only : {false, true}) {
    SetSafeSaveNamedTemporaryOnly(named_only);
    for (const Row& row : rows) {
      SCOPED_TRACE(std::to_string(row.before) + (named_only ? " (named temporary)" : ""));
      VrnTempDir dir;
      const std::string path = dir.File("qxinit.ini");
      VrnWriteFile(path, kOld);
      ASSERT_TRUE(VrnGiveToOtherAccount(path));
      ASSERT_EQ(::chmod(path.c_str(), row.before), 0);
      // A second name of the file keeps the old text: the new file is a
      // file of its own.
      ASSERT_EQ(::link(path.c_str(), dir.File("other-name.ini").c_str()), 0);
      SafeSaveResult result = SaveFileSafely(path, kNew, 0600, row.access);
      ASSERT_TRUE(result.ok) << result.Text();
      EXPECT_EQ(VrnReadFile(path), kNew);
      EXPECT_EQ(VrnOwnershipOf(path), (VrnOwnership{other.uid, other.gid, row.after}));
      EXPECT_EQ(VrnReadFile(dir.File("other-name.ini")), kOld);
      EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"other-name.ini", "qxinit.ini"}));
    }
  }
}

// An account whose file lies in a folder that takes no new file from it
// (a report it may write in a folder of root's): the file is written in
// place and stays the same file, with its owner and mode; one that may
// hold secrets first loses what its mode gave others. A new file there
// fails.
TEST_F(SafeSaveTargetTest, AFolderThatRefusesNewFilesGetsTheFileWrittenInPlace) {
  VRN_SKIP_UNLESS_ROOT();
  const VrnAccount other = VrnOtherAccount();
  VrnTempDir dir;
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  const std::string report = dir.File("report.csv");
  const std::string secret = dir.File("qxinit.ini");
  for (const std::string& path : {report, secret}) {
    VrnWriteFile(path, kOld);
    ASSERT_TRUE(VrnGiveToOtherAccount(path));
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  }
  const ino_t report_inode = VrnInodeOf(report);
  for (bool named_only : {false, true}) {
    SCOPED_TRACE(named_only ? "named temporary" : "unnamed temporary");
    SetSafeSaveNamedTemporaryOnly(named_only);
    EXPECT_TRUE(VrnAsOtherAccount([&] {
      return SaveFileSafely(report, kNew, 0644, SaveAccess::kAsBefore).ok &&
             SaveFileSafely(secret, kNew, 0600, SaveAccess::kOwnerOnly).ok;
    }));
    EXPECT_EQ(VrnReadFile(report), kNew);
    EXPECT_EQ(VrnInodeOf(report), report_inode);
    EXPECT_EQ(VrnOwnershipOf(report), (VrnOwnership{other.uid, other.gid, 0644}));
    EXPECT_EQ(VrnReadFile(secret), kNew);
    EXPECT_EQ(VrnOwnershipOf(secret), (VrnOwnership{other.uid, other.gid, 0600}));
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"qxinit.ini", "report.csv"}));
    VrnWriteFile(report, kOld);
  }
  SetSafeSaveNamedTemporaryOnly(false);
  const std::string fresh = dir.File("new.csv");
  EXPECT_TRUE(VrnAsOtherAccount([&] {
    SafeSaveResult result = SaveFileSafely(fresh, kNew, 0644, SaveAccess::kAsBefore);
    return !result.ok && result.Text() == "cannot create a file in its folder: Permission denied";
  }));
  EXPECT_FALSE(VrnFileExists(fresh));
}

// The link rule, run as root: a link of another account is followed only
// to a file of that account's, never to one of root's; a link of root's
// is followed to anyone's file; every link of a chain counts. A refused
// link is named and nothing is written.
TEST_F(SafeSaveTargetTest, ALinkIsFollowedOnlyWhereItsOwnerCouldWrite) {
  VRN_SKIP_UNLESS_ROOT();
  struct Row {
    const char* name;
    bool link_is_others;    // the link at the path
    bool middle_is_others;  // a second link between it and the file; absent when false and !chain
    bool chain;
    bool file_is_others;
    bool saved;
  };
  const Row rows[] = {
      {"another account's link to root's file", true, false, false, false, false},
      {"another account's link to its own file", true, false, false, true, true},
      {"root's link to another account's file", false, false, false, true, true},
      {"root's link through another account's link to root's file", false, true, true, false, false},
      {"another account's links all the way to its own file", true, true, true, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    VrnTempDir dir;
    fs::create_directory(dir.File("etc"));
    const std::string file = dir.File("etc/qxinit.ini");
    VrnWriteFile(file, kOld);
    if (row.file_is_others) {
      ASSERT_TRUE(VrnGiveToOtherAccount(file));
    }
    std::string next = file;
    if (row.chain) {
      fs::create_symlink(file, dir.File("etc/current.ini"));
      if (row.middle_is_others) {
        ASSERT_TRUE(VrnGiveToOtherAccount(dir.File("etc/current.ini")));
      }
      next = dir.File("etc/current.ini");
    }
    const std::string link = dir.File("qxinit.ini");
    fs::create_symlink(next, link);
    if (row.link_is_others) {
      ASSERT_TRUE(VrnGiveToOtherAccount(link));
    }
    SafeSaveResult result = SaveFileSafely(link, kNew, 0600, SaveAccess::kOwnerOnly);
    EXPECT_EQ(result.ok, row.saved) << result.Text();
    EXPECT_EQ(VrnReadFile(file), row.saved ? kNew : kOld);
    if (!row.saved) {
      const std::string refused = row.link_is_others ? link : dir.File("etc/current.ini");
      EXPECT_EQ(result.Text().rfind("refusing to follow the link " + refused + ": ", 0), 0u) << result.Text();
    }
    EXPECT_EQ(VrnTypeOf(link), S_IFLNK);
  }
}

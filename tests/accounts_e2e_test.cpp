// What the programs do, run as root, to files, folders and links of
// another account, and what they do run as that account: a saved file
// keeps its owner, group and mode; a folder that takes no new file gets
// the file written in place; a link is followed only where its owner could
// write anyway, for a save and for the log file alike. These tests need
// root and skip themselves otherwise.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support/test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string kExamples = std::string(VRN_SOURCE_ROOT) + "/examples";

// The example installation with its settings uploaded, in a folder every
// account may read; the log file, when asked for, beside it.
class Installation {
 public:
  Installation() {
    ::chmod(dir_.Path().c_str(), 0755);
    fs::copy(kExamples + "/installation", dir_.File("inst"), fs::copy_options::recursive);
    setenv("VRN_CONNECTION_FILE", File("inst/connections.ini").c_str(), 1);
    unsetenv("VRN_LOG_FILE");
    Must(VrnRun(VRN_CS_PROGRAM, {"init", File("inst/store.db")}));
    Must(VrnRun(VRN_CS_PROGRAM, {"load", File("inst/store.db"), File("inst/seed.cs")}));
    fs::copy_file(File("inst/qxinit.ini"), QxInit());
    Must(VrnRun(VRN_INIT_PROGRAM, {"csinit"}));
    fs::remove(QxInit());
  }
  std::string File(const std::string& name) const { return dir_.File(name); }
  std::string QxInit() const { return File("inst/approot/config/qxinit.ini"); }
  VrnRunResult CsLoad() const {
    setenv("VRN_CONNECTION_FILE", File("inst/connections.ini").c_str(), 1);
    return VrnRun(VRN_INIT_PROGRAM, {"csload"});
  }

 private:
  static void Must(const VrnRunResult& run) { ASSERT_EQ(run.exit_code, 0) << run.out << run.err; }
  VrnTempDir dir_;
};

bool IsCsLoadOutput(const std::string& text) { return text.find("metadata for general items") != std::string::npos; }

TEST(AccountsE2E, CsLoadKeepsTheOwnerOfTheSettingsFile) {
  VRN_SKIP_UNLESS_ROOT();
  const VrnAccount other = VrnOtherAccount();
  Installation site;
  VrnWriteFile(site.QxInit(), "old\n");
  ASSERT_TRUE(VrnGiveToOtherAccount(site.QxInit()));
  ASSERT_EQ(::chmod(site.QxInit().c_str(), 0640), 0);
  VrnRunResult run = site.CsLoad();
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(IsCsLoadOutput(VrnReadFile(site.QxInit())));
  // The account that runs the installation can still read its settings;
  // its group, which may not see passwords, no longer can.
  EXPECT_EQ(VrnOwnershipOf(site.QxInit()), (VrnOwnership{other.uid, other.gid, 0600}));
}

// A statistics report keeps its owner, group and mode; run as an account
// that may write the report but not its folder, the report is written in
// place.
TEST(AccountsE2E, AReportKeepsItsOwnerAndIsWrittenInPlaceWhereItsFolderRefusesNewFiles) {
  VRN_SKIP_UNLESS_ROOT();
  const VrnAccount other = VrnOtherAccount();
  VrnTempDir dir;
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  VrnWriteFile(dir.File("report.ini"), "[report]\ndata = data.csv\noutput = report.csv\n");
  VrnWriteFile(dir.File("data.csv"), "2026-12-01T10:00:00,login,ann,12,ok\n");
  const std::string report = dir.File("report.csv");
  VrnWriteFile(report, "old\n");
  ASSERT_TRUE(VrnGiveToOtherAccount(report));
  ASSERT_EQ(::chmod(report.c_str(), 0664), 0);

  VrnRunResult as_root = VrnRun(VRN_STATISTICS_PROGRAM, {dir.File("report.ini")});
  ASSERT_EQ(as_root.exit_code, 0) << as_root.err;
  EXPECT_EQ(VrnOwnershipOf(report), (VrnOwnership{other.uid, other.gid, 0664}));
  const std::string first = VrnReadFile(report);
  EXPECT_NE(first.find("2026-12-01,login,1,0"), std::string::npos) << first;

  VrnWriteFile(report, "old\n");
  const ino_t before = VrnInodeOf(report);
  VrnRunResult as_other = VrnRunAsOtherAccount(VRN_STATISTICS_PROGRAM, {dir.File("report.ini")});
  ASSERT_EQ(as_other.exit_code, 0) << as_other.err;
  EXPECT_EQ(VrnReadFile(report), first);
  EXPECT_EQ(VrnInodeOf(report), before);
  EXPECT_EQ(VrnOwnershipOf(report), (VrnOwnership{other.uid, other.gid, 0664}));
}

// A settings file kept as a link: a link of another account's is followed
// to that account's own file, never to a file of root's, which keeps every
// byte; the refusal names the link.
TEST(AccountsE2E, CsLoadFollowsALinkOnlyWhereItsOwnerCouldWrite) {
  VRN_SKIP_UNLESS_ROOT();
  const VrnAccount other = VrnOtherAccount();
  for (bool theirs : {false, true}) {
    SCOPED_TRACE(theirs ? "to a file of the link's owner" : "to a file of root's");
    Installation site;
    fs::create_directory(site.File("etc"));
    const std::string target = site.File("etc/secrets.conf");
    VrnWriteFile(target, "kept\n");
    if (theirs) {
      ASSERT_TRUE(VrnGiveToOtherAccount(target));
    }
    fs::create_symlink(target, site.QxInit());
    ASSERT_TRUE(VrnGiveToOtherAccount(site.QxInit()));
    VrnRunResult run = site.CsLoad();
    if (theirs) {
      EXPECT_EQ(run.exit_code, 0) << run.err;
      EXPECT_TRUE(IsCsLoadOutput(VrnReadFile(target)));
      EXPECT_EQ(VrnOwnershipOf(target).uid, other.uid);
    } else {
      EXPECT_EQ(run.exit_code, 255);
      EXPECT_EQ(VrnReadFile(target), "kept\n");
      EXPECT_NE(run.err.find("refusing to follow the link " + site.QxInit() + ": it belongs to another account"),
                std::string::npos)
          << run.err;
    }
    EXPECT_TRUE(fs::is_symlink(site.QxInit()));
  }
}

// The log file in a folder another account may write: that account's link
// there to a file of root's gets none of a failed run's records (which
// hold the command line as typed); the console says why, and the records
// go to standard error. Its link to its own file is followed.
TEST(AccountsE2E, TheLogFileFollowsALinkOnlyWhereItsOwnerCouldWrite) {
  VRN_SKIP_UNLESS_ROOT();
  Installation site;
  const std::string shared = site.File("logs");
  fs::create_directory(shared);
  ASSERT_TRUE(VrnGiveToOtherAccount(shared));
  const std::string roots = site.File("roots.conf");
  VrnWriteFile(roots, "root's own\n");
  const std::string theirs = site.File("logs/theirs.txt");
  VrnWriteFile(theirs, "");
  ASSERT_TRUE(VrnGiveToOtherAccount(theirs));
  const std::string to_roots = shared + "/build.log";
  const std::string to_theirs = shared + "/mine.log";
  fs::create_symlink(roots, to_roots);
  fs::create_symlink(theirs, to_theirs);
  ASSERT_TRUE(VrnGiveToOtherAccount(to_roots));
  ASSERT_TRUE(VrnGiveToOtherAccount(to_theirs));

  const std::vector<std::string> failing = {"-config=" + site.File("missing.ini"), "AdminPassword=typed"};
  setenv("VRN_LOG_FILE", to_roots.c_str(), 1);
  VrnRunResult refused = VrnRun(VRN_BUILD_PROGRAM, failing);
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(VrnReadFile(roots), "root's own\n");
  EXPECT_NE(refused.err.find("ztl-vrn-build: cannot write the log file " + to_roots +
                             " (refusing to follow the link " + to_roots + ": it belongs to another account"),
            std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("ztl-vrn-build: "), std::string::npos);

  setenv("VRN_LOG_FILE", to_theirs.c_str(), 1);
  VrnRunResult followed = VrnRun(VRN_BUILD_PROGRAM, failing);
  unsetenv("VRN_LOG_FILE");
  EXPECT_EQ(followed.exit_code, 1);
  EXPECT_EQ(followed.err.find("cannot write the log file"), std::string::npos) << followed.err;
  EXPECT_NE(VrnReadFile(theirs).find(site.File("missing.ini")), std::string::npos);
}

}  // namespace

// The repository-info builder end to end: a connection file, a store
// created and seeded by vrn-cs, the example repository ini, the real
// program, its console, files, exit codes and log.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/rb/store.h"
#include "platform/rb/test_support.h"

namespace {

const char* const kSecrets[] = {"Arch1ve-Pass", "Fin-Secret-12"};

class RepInfoE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    VrnWriteFile(dir_.File("connections.ini"),
                 "[configserver]\napplication-root = .\nstore = store.db\ncomponent-id = x\n");
    setenv("VRN_CONNECTION_FILE", dir_.File("connections.ini").c_str(), 1);
    setenv("VRN_LOG_FILE", Log().c_str(), 1);
    ASSERT_EQ(VrnRun(VRN_CS_PROGRAM, {"init", Store()}).exit_code, 0);
    VrnRunResult seeded = VrnRun(VRN_CS_PROGRAM, {"load", Store(), Example("seed.cs")});
    ASSERT_EQ(seeded.exit_code, 0) << seeded.err;
  }

  static std::string Example(const std::string& name) {
    return std::string(VRN_SOURCE_ROOT) + "/examples/repository/" + name;
  }
  static std::string GoldenPath(const std::string& name) {
    return std::string(VRN_E2E_TESTDATA) + "/" + name;
  }
  std::string Store() const { return dir_.File("store.db"); }
  std::string Log() const { return dir_.File("repinfo.log"); }
  std::string LogText() const { return VrnFileExists(Log()) ? VrnReadFile(Log()) : ""; }

  VrnRunResult Tool(const std::vector<std::string>& args) { return VrnRun(VRN_REPINFO_PROGRAM, args); }
  std::string Repositories() {
    VrnRunResult dump = VrnRun(VRN_CS_PROGRAM, {"dump", Store(), "/ZTL_Software/vrnkel/Config/repository"});
    EXPECT_EQ(dump.exit_code, 0) << dump.err;
    return dump.out;
  }

  // The usage text after its first line ("Usage: " and the program's path).
  static std::string UsageLines(const std::string& text) {
    EXPECT_EQ(text.rfind("Usage: ", 0), 0u) << text;
    return text.substr(text.find('\n') + 1);
  }

  VrnTempDir dir_;
};

TEST_F(RepInfoE2E, LoadsTheExampleFile) {
  VrnRunResult run = Tool({"-rep=" + Example("repositories.ini")});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  VrnExpectGolden(GoldenPath("load_console.txt"), run.out);
  // The old repositories replaced, the commons kept, names converted,
  // "item-position" counted, the v_rep repositories completed from their
  // template; the passwords are in the store in full.
  std::string dump = Repositories();
  VrnExpectGolden(GoldenPath("after_load.cs"), dump);
  std::string log = LogText();
  EXPECT_NE(log.find("VRNBuildRepositoryInfo::Run Build repository info"), std::string::npos) << log;
  EXPECT_NE(log.find("Reading attribute 1_level_sort_orders"), std::string::npos);
  for (const char* secret : kSecrets) {
    EXPECT_NE(dump.find(secret), std::string::npos) << secret;
    EXPECT_EQ(run.out.find(secret), std::string::npos) << secret;
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  }
}

TEST_F(RepInfoE2E, AnExtractLoadsBackToTheSameRepositories) {
  ASSERT_EQ(Tool({"-rep=" + Example("repositories.ini")}).exit_code, 0);
  std::string loaded = Repositories();
  std::string file = dir_.File("extracted.ini");
  VrnRunResult extract = Tool({"-extract=" + file});
  ASSERT_EQ(extract.exit_code, 0) << extract.err;
  EXPECT_EQ(extract.out, "");
  VrnExpectGolden(GoldenPath("extracted.ini"), VrnReadFile(file));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file holds passwords";
  std::string log = LogText();
  EXPECT_NE(log.find("Reading attribute encrypt-password = *****"), std::string::npos) << log;
  for (const char* secret : kSecrets) EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  EXPECT_EQ(Repositories(), loaded) << "the extraction changes nothing";

  VrnRunResult reload = Tool({"-rep=" + file});
  ASSERT_EQ(reload.exit_code, 0) << reload.err;
  EXPECT_EQ(Repositories(), loaded);
}

TEST_F(RepInfoE2E, TheAttributeListNeedsNoStore) {
  std::string before = Repositories();
  setenv("VRN_CONNECTION_FILE", dir_.File("no-such-connections.ini").c_str(), 1);
  std::string list = dir_.File("attributes.txt");
  VrnRunResult run = Tool({"-attr=" + list, "-rep=" + Example("repositories.ini")});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  VrnExpectGolden(GoldenPath("attributes.txt"), VrnReadFile(list));
  EXPECT_EQ(Repositories(), before);
}

TEST_F(RepInfoE2E, UsageAndAnIncompleteCommandLine) {
  VrnRunResult help = Tool({"-?"});
  EXPECT_EQ(help.exit_code, 0);
  VrnExpectGolden(GoldenPath("usage.txt"), UsageLines(help.out));
  VrnRunResult incomplete = Tool({"-n=main"});
  EXPECT_EQ(incomplete.exit_code, 2);
  EXPECT_EQ(incomplete.out, "");
  VrnExpectGolden(GoldenPath("usage.txt"), UsageLines(incomplete.err));
  VrnRunResult nothing = Tool({"-n=main", "-profile"});
  EXPECT_EQ(nothing.exit_code, 0) << nothing.err;
  EXPECT_EQ(nothing.out, "");
}

TEST_F(RepInfoE2E, AMissingFileOrAFailureHalfWayLeavesEveryRepository) {
  std::string before = Repositories();
  VrnRunResult missing = Tool({"-rep=" + dir_.File("missing.ini")});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("missing.ini"), std::string::npos) << missing.err;
  EXPECT_EQ(Repositories(), before);

  // The store refuses the last repository of the example, after the old
  // repositories were deleted and the others written.
  {
    VRNConnection connection = VRNConnection::OpenStore(Store());
    connection.Store().Exec(
        "CREATE TRIGGER refuse_finance BEFORE INSERT ON node WHEN NEW.name = 'kpm_rep_finance' "
        "BEGIN SELECT RAISE(ABORT, 'finance refused'); END");
  }
  VrnRunResult failed = Tool({"-rep=" + Example("repositories.ini")});
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_NE(failed.err.find("finance refused"), std::string::npos) << failed.err;
  EXPECT_EQ(Repositories(), before);
}

}  // namespace

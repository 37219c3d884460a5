// The export command end to end: a temporary installation (application
// root with its message catalog, connection file, store seeded by vrn-cs),
// the real program, its files, output, exit code and log.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/rb/test_support.h"

namespace {

// Each test gets a fresh installation in a temporary folder; only tests that call SeedStore create
// a store file, so the others run without one.
class ExportE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    // The catalog is copied from the source tree, so the records the program writes carry the
    // shipped texts.
    std::filesystem::create_directories(dir_.File("approot/messages"));
    std::filesystem::copy_file(std::string(VRN_SOURCE_ROOT) + "/resources/messages/general.msg",
                               dir_.File("approot/messages/general.msg"));
    // Owner-only folder for the export files; mkdir fails if the folder already exists, so every
    // run starts with it empty.
    ASSERT_EQ(mkdir(dir_.File("out").c_str(), 0700), 0);
    WriteConnectionFile("store.db");
    // Both variables point the program at this installation; setenv with overwrite 1 replaces any
    // value left by an earlier test.
    setenv("VRN_CONNECTION_FILE", dir_.File("connections.ini").c_str(), 1);
    setenv("VRN_LOG_FILE", dir_.File("export.log").c_str(), 1);
  }

  void WriteConnectionFile(const std::string& store) {
    // Both entries get the same text, so "ini" and "ldap" reach the same store and the same
    // component id.
    std::string entry = "application-root = approot\nstore = " + store +
                        "\ncomponent-id = /ZTL_Software/vrnkel/Config/configurations/qx/qxmain\n";
    VrnWriteFile(dir_.File("connections.ini"), "[qx]\n" + entry + "[configserver]\n" + entry);
  }

  void SeedStore() {
    // init creates the store file first; load then fills it from seed.cs, and its error output is
    // shown if it fails.
    ASSERT_EQ(VrnRun(VRN_CS_PROGRAM, {"init", dir_.File("store.db")}).exit_code, 0);
    VrnRunResult load = VrnRun(VRN_CS_PROGRAM, {"load", dir_.File("store.db"), Testdata("seed.cs")});
    ASSERT_EQ(load.exit_code, 0) << load.err;
  }

  static std::string Testdata(const std::string& name) { return std::string(VRN_E2E_TESTDATA) + "/" + name; }

  // Directory order is unspecified; these tests only compare lists of at most one name.
  std::vector<std::string> OutFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.File("out"))) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  // A run that fails before logging leaves no log file; the empty text then keeps the find checks
  // working.
  std::string Log() const { return VrnFileExists(dir_.File("export.log")) ? VrnReadFile(dir_.File("export.log")) : ""; }

  VrnTempDir dir_;
};

}  // namespace

TEST_F(ExportE2E, ExportsTheOneManagedQuillexComponent) {
  SeedStore();
  // The dump taken before the run is compared at the end to show that the export leaves the store
  // unchanged.
  std::string store_before = VrnRun(VRN_CS_PROGRAM, {"dump", dir_.File("store.db")}).out;
  VrnRunResult run = VrnRun(VRN_EXPORT_PROGRAM, {dir_.File("out"), "ini"});
  EXPECT_EQ(run.exit_code, 0) << run.err << Log();
  EXPECT_EQ(run.out, "Operation succeeded\n");
  // Only one component of the seed passes the product and management-type filter.
  ASSERT_EQ(OutFiles(), std::vector<std::string>{"qxinit_qxmain.ini"});
  std::string file = VrnReadFile(dir_.File("out/qxinit_qxmain.ini"));
  VrnExpectGolden(Testdata("qxinit_qxmain.golden.ini"), file);
  // Held by both: the process configuration's value wins over the private key's.
  EXPECT_NE(file.find("\nqxhost = localhost\n"), std::string::npos);
  EXPECT_EQ(file.find("private-host"), std::string::npos);
  // Only in the private key tree.
  EXPECT_NE(file.find("\nwelcometext = Welcome to Quillex\n"), std::string::npos);
  // Strict mode is never set: the missing optional items take their
  // defaults and the rows after them still load.
  EXPECT_NE(file.find("\ncsrefreshtime = 600\n"), std::string::npos);
  EXPECT_NE(file.find("\ncurrenttimeformat = hh:mm\n"), std::string::npos);
  EXPECT_NE(file.find("\nusefreezetitles = 0\n"), std::string::npos);
  EXPECT_EQ(Log().find("ZTLQXS2205E"), std::string::npos);
  EXPECT_NE(Log().find("CProcessConfiguration::LoadUISettingsToAttribute"), std::string::npos) << Log();

  struct stat info {};
  ASSERT_EQ(stat(dir_.File("out/qxinit_qxmain.ini").c_str(), &info), 0);
  // Only the owner read and write bits are expected on the written file.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The export only reads the store.
  EXPECT_EQ(VrnRun(VRN_CS_PROGRAM, {"dump", dir_.File("store.db")}).out, store_before);
}

TEST_F(ExportE2E, OnlyTheManagedQuillexComponentGetsAFile) {
  SeedStore();
  // Uppercase INI still selects the qx entry, and the trailing slash only doubles the path
  // separator.
  VrnRunResult run = VrnRun(VRN_EXPORT_PROGRAM, {dir_.File("out") + "/", "INI"});
  EXPECT_EQ(run.exit_code, 0) << run.err << Log();
  EXPECT_EQ(run.out, "Operation succeeded\n");
  ASSERT_EQ(OutFiles(), std::vector<std::string>{"qxinit_qxmain.ini"});
  std::string file = VrnReadFile(dir_.File("out/qxinit_qxmain.ini"));
  // Checks one record section in full, as consecutive lines of the file.
  EXPECT_NE(file.find("\n[laser2]\nrecordtype = printer\nhost = lp-b\nport = 9100\n"), std::string::npos) << file;
  EXPECT_NE(file.find("\nwelcometext = Welcome to Quillex\n"), std::string::npos);
}

TEST_F(ExportE2E, NoArgumentPrintsTheUsage) {
  VrnRunResult run = VrnRun(VRN_EXPORT_PROGRAM, {});
  // RunExportCommand returns -1, which the process exit status shows as 255.
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_EQ(run.err, "Usage: \n\tztl-vrn-qx-exportconfig [OutputDir] [ini|ldap]\n");
  EXPECT_EQ(run.out, "");
}

TEST_F(ExportE2E, AMissingStoreFailsWithARecord) {
  // No SeedStore here, so the store file does not exist when the export connects.
  VrnRunResult run = VrnRun(VRN_EXPORT_PROGRAM, {dir_.File("out"), "ini"});
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_EQ(run.out, "vrn_qx_export_configuration failed\n");
  EXPECT_NE(Log().find("ZTLQXS1233E"), std::string::npos) << Log();
  EXPECT_TRUE(OutFiles().empty());
  EXPECT_FALSE(VrnFileExists(dir_.File("store.db")));  // nothing is created
}

TEST_F(ExportE2E, AMissingOutputDirectoryFails) {
  SeedStore();
  // "ldap" selects the configserver entry, which in this fixture names the same store.
  VrnRunResult run = VrnRun(VRN_EXPORT_PROGRAM, {dir_.File("missing"), "ldap"});
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_EQ(run.out, "vrn_qx_export_configuration failed\n");
  // The log names the file that could not be written under the missing folder; the export does not
  // create that folder.
  EXPECT_NE(Log().find(dir_.File("missing") + "/qxinit_qxmain.ini"), std::string::npos) << Log();
  EXPECT_FALSE(VrnFileExists(dir_.File("missing")));
}

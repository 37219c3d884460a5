/*
 * Tests the export command in process. The selection rules, the output path and the argument
 * choice are checked directly, and whole runs go through RunExportCommand with a recording loader
 * instead of the real one. Each ExportTest gets a temporary folder holding an installation catalog
 * whose texts start with "From the installation:", so the records show which catalog served. Its
 * connection file has two entries with different roots and stores, so a test can tell which entry
 * was chosen. Stores are seeded from component registration text, and the loader builds a minimal
 * tree the attribute-file writer accepts.
 */
#include "export_config/export_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/osl/log_capture.h"
#include "platform/osl/message.h"
#include "platform/rb/rb.h"
#include "platform/rb/test_support.h"
#include "platform/rb/cs_text.h"
#include "settings/attribute_file.h"
#include "settings/settings_access.h"

namespace {

// One component registration in the store's text format.
std::string Component(const std::string& key, const std::string& installation, const std::string& product,
                      const std::string& management) {
  // Each key gets its own section and the component id /id/<key>, so the recorder can tell
  // components apart.
  return "[component-info/" + key + "]\ncomponent-id = /id/" + key + "\ninstallation-name = " + installation +
         "\nmanagement-type = " + management + "\nproduct = " + product + "\n";
}

// A tree the attribute-file writer accepts: one record naming the component.
void FakeTree(const VRNRB_ComponentID& component, CAttribute& tree) {
  // The metadata describes one string attribute under the User path; the record then carries the
  // component id, which tests read back from the written file.
  tree.SetValue(CNamePath("MetaData.general.Path"), CStringValue("User"), true);
  tree.SetValue(CNamePath("MetaData.general.AttrNo"), CNumberValue(1), true);
  tree.SetValue(CNamePath("MetaData.general.Attr1.Name"), CStringValue("Component"), true);
  tree.SetValue(CNamePath("MetaData.general.Attr1.Type"), CStringValue("String"), true);
  tree.SetValue(CNamePath("User.GeneralSettings.RecordType"), CStringValue("general"), true);
  tree.SetValue(CNamePath("User.GeneralSettings.Component"), CStringValue(component.GetText()), true);
}

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resets the cached application root so a value from an earlier test does not leak in;
    // TearDown does the same.
    ResetRootDirForTesting();
    out_dir_ = dir_.File("out");
    ASSERT_EQ(mkdir(out_dir_.c_str(), 0700), 0);
    std::filesystem::create_directories(dir_.File("root/messages"));
    // These two catalog texts differ from the built-in ones, so a record that contains them proves
    // the installation catalog was loaded.
    VrnWriteFile(dir_.File("root/messages/general.msg"),
                 "ZTLQXS1233E From the installation: the store could not be reached:\n"
                 "ZTLQXS2703E From the installation: a component could not be exported:\n");
    // qx leads to root and qx.db, configserver to other and cs.db; a store exists only when a test
    // seeds it.
    VrnWriteFile(dir_.File("connections.ini"),
                 "[qx]\napplication-root = root\nstore = qx.db\ncomponent-id = /id/qx\n"
                 "[configserver]\napplication-root = other\nstore = cs.db\ncomponent-id = /id/cs\n");
    setenv("VRN_CONNECTION_FILE", dir_.File("connections.ini").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VRN_CONNECTION_FILE");
    ResetRootDirForTesting();
  }

  void Seed(const std::string& store, const std::string& text) {
    // Creates the store file in the temporary folder and loads the registrations into it.
    VRNConnection connection = VrnMakeStore(dir_.File(store));
    VRNCSLoader(connection.Store()).LoadText(text, "seed");
  }

  // A loader that records whom it was asked for and builds FakeTree.
  CComponentTreeLoader Recorder() {
    // Records the component id and the store path, then throws VRNError for ids containing
    // "broken" so the skip path is exercised.
    return [this](const VRNRB_ComponentID& component, const VRNConnection& connection, CAttribute& tree) {
      loaded_.push_back(component.GetText());
      stores_.push_back(connection.GetStorePath());
      if (component.GetText().find("broken") != std::string::npos) throw VRNError("cannot load", 1, 12);
      FakeTree(component, tree);
    };
  }

  int Run(std::vector<std::string> args, std::string* out = nullptr, std::string* err = nullptr) {
    // Prepends the program name as argv[0] and ends argv with a null pointer, as main receives it;
    // the pointers stay valid while args lives.
    args.insert(args.begin(), "ztl-vrn-qx-exportconfig");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Both streams are captured before the run and always collected, even when the caller passes
    // no output pointers.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int code = RunExportCommand(static_cast<int>(args.size()), argv.data(), Recorder());
    std::string o = testing::internal::GetCapturedStdout();
    std::string e = testing::internal::GetCapturedStderr();
    if (out) *out = o;
    if (err) *err = e;
    return code;
  }

  std::vector<std::string> OutFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(out_dir_)) {
      names.push_back(entry.path().filename().string());
    }
    // Sorted, because directory order is unspecified.
    std::sort(names.begin(), names.end());
    return names;
  }

  VrnTempDir dir_;
  std::string out_dir_;
  // Filled by Recorder in call order.
  std::vector<std::string> loaded_, stores_;
};

}  // namespace

// The substrings are case-sensitive: a lowercase or uppercase product or management type fails,
// while a longer string containing both passes.
TEST(ExportRules, ComponentSelectionIsByCaseSensitiveSubstrings) {
  struct Case {
    const char* product;
    const char* management;
    bool exported;
  } cases[] = {
      {"Quillex Server", "Configurations", true},
      {"The Quillex Server 4", "Manual, Configurations", true},
      {"quillex server", "Configurations", false},
      {"QUILLEX", "Configurations", false},
      {"Quillex Server", "Manual", false},
      {"Quillex Server", "configurations", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CQxConfiguration::IsExported(c.product, c.management), c.exported) << c.product << "/" << c.management;
  }
}

TEST(ExportRules, TheOutputFileIsNamedAfterTheInstallation) {
  EXPECT_EQ(CQxConfiguration::OutputFilePath("out", "qxmain"), "out/qxinit_qxmain.ini");
  // A trailing slash is kept and doubled, not trimmed.
  EXPECT_EQ(CQxConfiguration::OutputFilePath("out/", "qxmain"), "out//qxinit_qxmain.ini");
}

TEST(ExportRules, SecondArgumentIniInAnyCaseSelectsTheQxEntry) {
  struct Case {
    std::vector<const char*> argv;
    const char* entry;
  } cases[] = {
      {{"p", "out"}, "configserver"},      {{"p", "out", "ini"}, "qx"},
      {{"p", "out", "INI"}, "qx"},         {{"p", "out", "iNi", "more"}, "qx"},
      {{"p", "out", "ldap"}, "configserver"}, {{"p", "out", "inix"}, "configserver"},
  };
  for (const Case& c : cases) {
    // Arguments after the second are ignored; only a case-insensitive match of exactly "ini"
    // selects qx.
    EXPECT_EQ(SelectConnectionEntry(static_cast<int>(c.argv.size()), c.argv.data()), c.entry);
  }
}

TEST_F(ExportTest, ExportsOnlySelectedComponentsThroughTheChosenEntry) {
  // Only a and d pass the filter: b differs in case and c in management type.
  Seed("qx.db", Component("a", "qxmain", "Quillex Server", "Configurations") +
                    Component("b", "lower", "quillex server", "Configurations") +
                    Component("c", "manual", "Quillex Server", "Manual") +
                    Component("d", "second", "Quillex Server 2", "Configurations"));
  std::string out, err;
  EXPECT_EQ(Run({out_dir_, "INI"}, &out, &err), 0);
  EXPECT_EQ(out, "Operation succeeded\n");
  // Loaded in registration order.
  EXPECT_EQ(loaded_, (std::vector<std::string>{"/id/a", "/id/d"}));
  // INI chose the qx entry, with its store and its application root.
  EXPECT_EQ(stores_[0], dir_.File("qx.db"));
  EXPECT_EQ(ApplicationRoot(), dir_.File("root"));
  EXPECT_EQ(OutFiles(), (std::vector<std::string>{"qxinit_qxmain.ini", "qxinit_second.ini"}));

  struct stat info {};
  ASSERT_EQ(stat((out_dir_ + "/qxinit_qxmain.ini").c_str(), &info), 0);
  // Owner read and write only.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  CDirectory back;
  // Reading the file back through the attribute-file reader proves it was written in that format
  // and holds the component id.
  ASSERT_TRUE(CAttributeFile::LoadFromFile(out_dir_ + "/qxinit_qxmain.ini", back));
  EXPECT_EQ(static_cast<const CStringValue*>(back.GetValue(CNamePath("User.GeneralSettings.Component")))->GetString(),
            "/id/a");
}

TEST_F(ExportTest, WithoutIniTheConfigserverEntryIsUsed) {
  // Only cs.db is seeded and other gets its own catalog, so success shows the configserver entry
  // supplied both the store and the root.
  Seed("cs.db", Component("a", "qxmain", "Quillex Server", "Configurations"));
  std::filesystem::create_directories(dir_.File("other/messages"));
  VrnWriteFile(dir_.File("other/messages/general.msg"), "ZTLQXS2701E failed:\n");
  EXPECT_EQ(Run({out_dir_, "ldap"}), 0);
  ASSERT_EQ(stores_.size(), 1u);
  EXPECT_EQ(stores_[0], dir_.File("cs.db"));
  EXPECT_EQ(ApplicationRoot(), dir_.File("other"));
}

TEST_F(ExportTest, NoMatchingComponentIsASuccessWithoutFiles) {
  Seed("qx.db", Component("c", "manual", "Quillex Server", "Manual"));
  std::string out;
  // With no selected component the run succeeds and writes nothing.
  EXPECT_EQ(Run({out_dir_, "ini"}, &out), 0);
  EXPECT_EQ(out, "Operation succeeded\n");
  EXPECT_TRUE(OutFiles().empty());
}

TEST_F(ExportTest, AComponentThatFailsToLoadIsSkippedWithOneRecord) {
  Seed("qx.db", Component("broken", "bad", "Quillex Server", "Configurations") +
                    Component("a", "qxmain", "Quillex Server", "Configurations"));
  LogCapture log;
  // The loader failure does not fail the run.
  EXPECT_EQ(Run({out_dir_, "ini"}), 0);
  EXPECT_EQ(OutFiles(), std::vector<std::string>{"qxinit_qxmain.ini"});
  // One record at severity 1 names the skipped component and the reason.
  ASSERT_EQ(log.Count(), 1u);
  EXPECT_EQ(log.Records()[0].severity, 1);
  EXPECT_NE(log.Records()[0].text.find("a component could not be exported"), std::string::npos);
  EXPECT_NE(log.Records()[0].text.find("/id/broken cannot load"), std::string::npos) << log.Records()[0].text;
}

TEST_F(ExportTest, TheLaterOfTwoComponentsWithOneInstallationNameWins) {
  Seed("qx.db", Component("first", "same", "Quillex Server", "Configurations") +
                    Component("second", "same", "Quillex Server", "Configurations"));
  // Both components resolve to qxinit_same.ini, and the second overwrites the first.
  EXPECT_EQ(Run({out_dir_, "ini"}), 0);
  EXPECT_EQ(OutFiles(), std::vector<std::string>{"qxinit_same.ini"});
  EXPECT_NE(VrnReadFile(out_dir_ + "/qxinit_same.ini").find("/id/second"), std::string::npos);
}

TEST_F(ExportTest, UnsafeInstallationNamesAreRefusedAndTheRunFails) {
  Seed("qx.db", Component("up", "../escape", "Quillex Server", "Configurations") +
                    Component("none", "", "Quillex Server", "Configurations") +
                    Component("a", "qxmain", "Quillex Server", "Configurations"));
  LogCapture log;
  std::string out;
  // The empty name and the ../ name both fail the run, yet a is still loaded and written.
  EXPECT_EQ(Run({out_dir_, "ini"}, &out), -1);
  EXPECT_EQ(out, "vrn_qx_export_configuration failed\n");
  // The others are still exported; nothing is written beside the output folder.
  EXPECT_EQ(OutFiles(), std::vector<std::string>{"qxinit_qxmain.ini"});
  EXPECT_FALSE(VrnFileExists(dir_.File("escape.ini")));
  // Refused names never reach the loader.
  EXPECT_EQ(loaded_, std::vector<std::string>{"/id/a"});
  EXPECT_EQ(log.CountContaining("../escape"), 1u);
  // One record per refused name, two in all.
  EXPECT_EQ(log.CountContaining("From the installation: a component could not be exported"), 2u);
}

TEST_F(ExportTest, AFileThatCannotBeWrittenFailsTheRunAfterTheOthers) {
  Seed("qx.db", Component("a", "qxmain", "Quillex Server", "Configurations"));
  // A missing folder fails; a trailing slash on an existing folder succeeds.
  for (const std::string& dir : {dir_.File("missing"), out_dir_ + "/"}) {
    LogCapture log;
    std::string out;
    int code = Run({dir, "ini"}, &out);
    if (dir == out_dir_ + "/") {
      // A trailing "/" only doubles the separator.
      EXPECT_EQ(code, 0);
      EXPECT_EQ(OutFiles(), std::vector<std::string>{"qxinit_qxmain.ini"});
      continue;
    }
    EXPECT_EQ(code, -1);
    EXPECT_EQ(out, "vrn_qx_export_configuration failed\n");
    EXPECT_EQ(log.CountContaining(dir + "/qxinit_qxmain.ini"), 2u);  // the writer's and the export's
  }
}

TEST_F(ExportTest, AnEmptyOutputDirectoryIsRefusedBeforeAnyComponentIsRead) {
  Seed("qx.db", Component("a", "qxmain", "Quillex Server", "Configurations"));
  LogCapture log;
  std::string out;
  // An empty output directory is refused before any connection is made.
  EXPECT_EQ(Run({"", "ini"}, &out), -1);
  EXPECT_EQ(out, "vrn_qx_export_configuration failed\n");
  // Nothing was loaded, so nothing went to "/qxinit_qxmain.ini".
  EXPECT_TRUE(loaded_.empty());
  EXPECT_EQ(log.CountContaining("the output directory is empty"), 1u);
}

TEST_F(ExportTest, ATreeTheWriterRefusesIsAFailure) {
  Seed("qx.db", Component("a", "qxmain", "Quillex Server", "Configurations"));
  // This tree has no MetaData records; the export refuses to write it and the run fails.
  CComponentTreeLoader no_metadata = [](const VRNRB_ComponentID&, const VRNConnection&, CAttribute& tree) {
    tree.SetValue(CNamePath("User.GeneralSettings.QxHost"), CStringValue("h"), true);
  };
  const char* argv[] = {"p", out_dir_.c_str(), "ini", nullptr};
  LogCapture log;
  testing::internal::CaptureStdout();
  EXPECT_EQ(RunExportCommand(3, const_cast<char**>(argv), no_metadata), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "vrn_qx_export_configuration failed\n");
  EXPECT_TRUE(OutFiles().empty());
  // Exactly one record carries this code.
  EXPECT_EQ(log.CountContaining("ZTLQXS1228E"), 1u);
}

TEST_F(ExportTest, AMissingStoreIsReportedWithTheInstallationsCatalog) {
  // No store is seeded, so the connection fails inside Export, and its outer catch logs the
  // installation catalog's text for the store error.
  LogCapture log;
  std::string out;
  EXPECT_EQ(Run({out_dir_, "ini"}, &out), -1);
  EXPECT_EQ(out, "vrn_qx_export_configuration failed\n");
  ASSERT_EQ(log.CountContaining("From the installation: the store could not be reached"), 1u);
  // The record comes from the export's source at error severity.
  EXPECT_EQ(log.Records()[0].source, "CQxConfiguration::Export()");
  EXPECT_EQ(log.Records()[0].severity, 3);
}

TEST_F(ExportTest, AMissingConnectionFileIsReportedAndTheRunFails) {
  // Points at a connection file that does not exist; with only the output directory given, the
  // configserver entry is requested.
  setenv("VRN_CONNECTION_FILE", dir_.File("nothing.ini").c_str(), 1);
  LogCapture log;
  std::string out, err;
  EXPECT_EQ(Run({out_dir_}, &out, &err), -1);
  // The application root failure appears on standard error, and the store error is still logged
  // once.
  EXPECT_EQ(err.rfind("cannot get application root: ", 0), 0u) << err;
  EXPECT_EQ(out, "vrn_qx_export_configuration failed\n");
  EXPECT_EQ(log.CountContaining("ZTLQXS1233E"), 1u);
}

// The installation's catalog is not needed: without it the export runs on
// the shipped texts built into the program, and one trace record names
// the file and the reason.
TEST_F(ExportTest, WithoutTheCatalogTheExportRunsOnTheBuiltInTexts) {
  const std::string catalog = dir_.File("root/messages/general.msg");
  // The catalog is removed before the run, so LoadInstallationCatalog finds no file.
  std::filesystem::remove(catalog);
  Seed("qx.db", Component("a", "qxmain", "Quillex Server", "Configurations"));
  LogCapture log;
  std::string out;
  EXPECT_EQ(Run({out_dir_, "ini"}, &out), 0);
  EXPECT_EQ(out, "Operation succeeded\n");
  ASSERT_EQ(log.CountContaining("the message catalog " + catalog +
                                " cannot be read (No such file or directory); the built-in texts are used"),
            1u);
  // The trace is the first record, at severity 1, and the export still loads the component.
  EXPECT_EQ(log.Records()[0].severity, 1);
  EXPECT_EQ(loaded_.size(), 1u);
}

TEST_F(ExportTest, NoArgumentPrintsTheUsage) {
  std::string out, err;
  // Only the program name reaches RunExportCommand.
  EXPECT_EQ(Run({}, &out, &err), -1);
  EXPECT_EQ(err, "Usage: \n\tztl-vrn-qx-exportconfig [OutputDir] [ini|ldap]\n");
  EXPECT_EQ(out, "");
}

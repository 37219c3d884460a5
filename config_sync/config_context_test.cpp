// The configuration context against a real store in a temporary folder,
// reached through a connection file as the commands reach it.
#include "config_sync/config_context.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>

#include "config_sync/strict_mode.h"
#include "platform/osl/log_capture.h"
#include "platform/osl/message.h"
#include "platform/rb/store.h"
#include "platform/rb/test_support.h"
#include "platform/rb/cs_text.h"
#include "settings/attribute_file.h"
#include "settings/languages.h"
#include "settings/settings_access.h"
#include "settings/sys_configuration.h"

namespace {

// Seed is the example store text from the source tree; Fill loads it into the store before each
// context connects.
std::string Seed() { return VrnReadFile(std::string(VRN_SOURCE_ROOT) + "/examples/installation/seed.cs"); }
std::string ExampleQxInit() { return std::string(VRN_SOURCE_ROOT) + "/examples/installation/qxinit.ini"; }

class ConfigContextTest : public ::testing::Test {
 protected:
  // Strict mode is process-wide, so it is reset here and in TearDown, or one test's strict flag
  // would carry into the next.
  void SetUp() override {
    ResetStrictModeForTesting();
    Message(std::string(VRN_SOURCE_ROOT) + "/resources/messages/general.msg");
    VrnWriteFile(dir_.File("connections.ini"),
                 "[qx]\napplication-root = approot\nstore = store.db\n"
                 "component-id = /ZTL_Software/vrnkel/Config/configurations/qx/qxmain\n");
    setenv("VRN_CONNECTION_FILE", dir_.File("connections.ini").c_str(), 1);
    unsetenv("VRN_LOG_FILE");
    // The test's own connection to store.db, used to fill and dump the store beside the one the
    // context opens.
    store_ = VrnMakeStore(dir_.File("store.db"));
  }
  void TearDown() override { ResetStrictModeForTesting(); }

  // One committed transaction, so the context's later read transaction sees the whole text.
  void Fill(const std::string& text) {
    store_.BeginTransaction();
    VRNCSLoader(store_.Store()).LoadText(text, "seed.cs");
    store_.Commit();
  }
  // The whole store as text, compared before and after a failing upload to show nothing was
  // written; warnings are dropped.
  std::string Dump() {
    std::ostringstream out, warnings;
    VRNCSDump(store_.Store(), {}, out, warnings);
    return out.str();
  }
  // rfind at 0 is a prefix test, so "CTamberConfiguration" counts records from every one of its
  // methods.
  static size_t CountFrom(const LogCapture& log, const std::string& source) {
    size_t n = 0;
    for (const LogRecord& record : log.Records()) n += record.source.rfind(source, 0) == 0;
    return n;
  }

  VrnTempDir dir_;
  VRNConnection store_;
};

// IsRefreshDue is always true, so the reload re-reads the process settings, but the built tree
// equals the current one and stays in place with its installation time.
TEST_F(ConfigContextTest, AReloadThatChangesNothingKeepsTheTreeInPlace) {
  Fill(Seed());
  CTamberConfiguration context;
  ASSERT_TRUE(context.InitConnection("", false));
  EXPECT_TRUE(context.IsLoaded());
  CDirectory* first = GetSysConfiguration();
  auto installed = GetSysConfigurationTime();
  EXPECT_EQ(GetSysConfiguration()->GetValue(CNamePath("User.GeneralSettings.QxHost"))->GetType(),
            kStringValue);

  ASSERT_TRUE(context.ReloadIfNeeded());
  EXPECT_EQ(GetSysConfiguration(), first);
  EXPECT_EQ(GetSysConfigurationTime(), installed);

  // An upload raises the counter: the next reload reads the private tree
  // again and installs the new tree; the old one stays alive.
  ASSERT_TRUE(context.UpdateConfigServer(ExampleQxInit()));
  EXPECT_EQ(GetSysConfiguration(), first) << "an upload does not touch the current tree";
  ASSERT_TRUE(context.ReloadIfNeeded());
  EXPECT_NE(GetSysConfiguration(), first);
  EXPECT_NE(GetSysConfiguration()->FindPath(CNamePath("MetaData.general")), nullptr);
  // The seed holds no MetaData; only the upload brings it, so only the new tree has it.
  EXPECT_EQ(first->FindPath(CNamePath("MetaData")), nullptr);
}

// "name = qx" becomes an empty name: Connect still succeeds, the first load fails, and
// InitConnection's ZTLQXS1238E is the last record, at severity 3.
TEST_F(ConfigContextTest, AnEmptyProcessNameFailsTheFirstLoad) {
  std::string seed = Seed();
  const std::string name = "\nname = qx\n";
  // Without this check a missing line would make find return npos and replace would throw instead
  // of failing the test.
  ASSERT_NE(seed.find(name), std::string::npos);
  seed.replace(seed.find(name), name.size(), "\nname =\n");
  Fill(seed);
  CTamberConfiguration context;
  LogCapture log;
  EXPECT_FALSE(context.InitConnection("", false));
  EXPECT_FALSE(context.IsLoaded());
  EXPECT_EQ(log.CountContaining("ZTLQXS1237E"), 1u);
  EXPECT_EQ(log.CountContaining("ZTLQXS1238E"), 1u);
  EXPECT_EQ(log.Records().back().source, "CTamberConfiguration::InitConnection()");
  EXPECT_EQ(log.Records().back().severity, 3);
}

// Without store.db, Connect throws a VRNError: one ZTLQXS1233E record, and connecting does not
// create the file.
TEST_F(ConfigContextTest, NoStoreIsOneRecordAndNoFile) {
  std::filesystem::remove(dir_.File("store.db"));
  CTamberConfiguration context;
  LogCapture log;
  EXPECT_FALSE(context.InitConnection("initialization", false));
  ASSERT_EQ(log.Count(), 1u);
  EXPECT_NE(log.Records()[0].text.find("ZTLQXS1233E"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("store.db")));
}

// A second context with strict false does not clear the flag, and an empty log name keeps the
// stored name, which is empty here.
TEST_F(ConfigContextTest, StrictStaysSetAndTheLogNameIsKept) {
  Fill(Seed());
  CTamberConfiguration strict;
  ASSERT_TRUE(strict.InitConnection("initialization", true));
  EXPECT_TRUE(StrictMode());
  EXPECT_EQ(strict.GetLogName(), "initialization");
  CTamberConfiguration relaxed;
  ASSERT_TRUE(relaxed.InitConnection("", false));
  EXPECT_TRUE(StrictMode()) << "a false strict leaves the flag set";
  EXPECT_EQ(relaxed.GetLogName(), "");
}

// The upload comes first so that HasUploadedSettings passes; the missing folder then fails in the
// attribute file's save, which writes no CTamberConfiguration record.
TEST_F(ConfigContextTest, SaveToFileIntoAMissingFolderFailsWithoutARecordOfItsOwn) {
  Fill(Seed());
  CTamberConfiguration context;
  ASSERT_TRUE(context.InitConnection("", false));
  ASSERT_TRUE(context.UpdateConfigServer(ExampleQxInit()));
  ASSERT_TRUE(context.ReloadIfNeeded());
  LogCapture log;
  EXPECT_FALSE(context.SaveToFile(dir_.File("missing/qxinit.ini")));
  EXPECT_EQ(CountFrom(log, "CTamberConfiguration"), 0u);
  EXPECT_FALSE(context.SaveToFile(""));

  ASSERT_TRUE(context.SaveToFile(dir_.File("qxinit.ini")));
  // Upload then save is a round trip: the saved file equals the example it came from.
  EXPECT_EQ(VrnReadFile(dir_.File("qxinit.ini")), VrnReadFile(ExampleQxInit()));
}

// LoadFromFile fails before the write transaction is opened, so no transaction is left open and no
// record comes from the context.
TEST_F(ConfigContextTest, AnUnreadableFileBeginsNoTransaction) {
  Fill(Seed());
  CTamberConfiguration context;
  ASSERT_TRUE(context.InitConnection("", false));
  std::string before = Dump();
  LogCapture log;
  EXPECT_FALSE(context.UpdateConfigServer(dir_.File("none.ini")));
  EXPECT_FALSE(context.GetConnection().InTransaction());
  EXPECT_EQ(CountFrom(log, "CTamberConfiguration"), 0u);
  EXPECT_EQ(Dump(), before);
}

// A file with only a comment is refused with one ZTLQXS1209E record and leaves the store as it
// was.
TEST_F(ConfigContextTest, AFileWithoutARecordTypeIsRefused) {
  Fill(Seed());
  CTamberConfiguration context;
  ASSERT_TRUE(context.InitConnection("", false));
  VrnWriteFile(dir_.File("empty.ini"), "; nothing here\n");
  std::string before = Dump();
  LogCapture log;
  EXPECT_FALSE(context.UpdateConfigServer(dir_.File("empty.ini")));
  EXPECT_FALSE(context.GetConnection().InTransaction());
  EXPECT_EQ(log.CountContaining("ZTLQXS1209E"), 1u);
  EXPECT_EQ(Dump(), before);
}

// The purge drops entries older than 600 seconds: 601 s goes, exactly 600 s stays. The map is
// process-wide, so it is cleared before and after.
TEST_F(ConfigContextTest, PurgeDropsTimeStampsOlderThanTenMinutes) {
  auto& stamps = CTamberConfiguration::GetTimeStamps();
  stamps.clear();
  CTamberConfiguration::PurgeTimeStamps();
  EXPECT_TRUE(stamps.empty());
  const os_time_and_date now = os_time_and_date::now();
  stamps["old"].time = now - os_time_period::from_milliseconds(601000);
  stamps["edge"].time = now - os_time_period::from_milliseconds(600000);
  stamps["new"].time = now;
  CTamberConfiguration::PurgeTimeStamps();
  EXPECT_EQ(stamps.count("old"), 0u);
  EXPECT_EQ(stamps.count("edge"), 1u);
  EXPECT_EQ(stamps.count("new"), 1u);
  stamps.clear();
}

}  // namespace

// The approot folder holds no message file: each of two calls logs once, since a failed path is
// not remembered. Once written, the first call loads it and the second returns early because the
// path equals the last.
TEST_F(ConfigContextTest, AMessageFileThatCannotBeReadIsReportedAndTriedAgain) {
  ResetRootDirForTesting();
  ApplicationRoot() = dir_.File("approot");
  const std::string path = GetMessagesFilePath(GetEmptyNameId());
  ASSERT_FALSE(path.empty());
  CTamberConfiguration context;
  for (int attempt = 0; attempt < 2; ++attempt) {
    LogCapture log;
    context.LoadMessagesFiles();
    EXPECT_EQ(log.CountContaining("Failed to append message file: " + path), 1u) << attempt;
  }
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  VrnWriteFile(path, "ZTLQXS9901E ZTLQXS9901E appended text\n");
  {
    LogCapture log;
    context.LoadMessagesFiles();
    context.LoadMessagesFiles();
    EXPECT_EQ(log.Count(), 0u);
  }
  EXPECT_TRUE(Message::HasMessage("ZTLQXS9901E"));
  ResetRootDirForTesting();
}

// A page limit one above the current count leaves the upload no room to grow; the failed write
// rolls the transaction back.
TEST_F(ConfigContextTest, AFullStoreFailsTheUploadWithNothingWritten) {
  Fill(Seed());
  CTamberConfiguration context;
  ASSERT_TRUE(context.InitConnection("", false));
  const std::string before = Dump();
  // SQLITE_FULL as on a full file system: the store may not grow further.
  VRNRBStore& store = context.GetConnection().Store();
  int64_t pages = 0;
  {
    VRNRBStore::Statement count(store, "PRAGMA page_count");
    ASSERT_TRUE(count.Step());
    pages = count.Int(0);
  }
  store.Exec(("PRAGMA max_page_count = " + std::to_string(pages + 1)).c_str());
  LogCapture log;
  EXPECT_FALSE(context.UpdateConfigServer(ExampleQxInit()));
  EXPECT_FALSE(context.GetConnection().InTransaction());
  EXPECT_GE(CountFrom(log, "CTamberConfiguration::UpdateConfigServer"), 1u);
  // The store's own error text, carrying "full", reaches the log.
  EXPECT_GE(log.CountContaining("full"), 1u) << "the store's own error is named";
  EXPECT_EQ(Dump(), before);
}

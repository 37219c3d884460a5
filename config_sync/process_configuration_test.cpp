/*
 * Tests CProcessConfiguration against a configuration store the fixture builds: the load chain
 * into a settings tree, the save chain back to the server, format translation, defaults of
 * optional items, StrictMode, the state without a server object, Load, log configuration and item
 * attributes. Most tests call LoadSeed first, change single items through Items(), and then read
 * leaves of `tree_` by dotted path. LogCapture collects the records written while it lives, so
 * each test checks both the values set and the records written, often by their ZTLQXS ids. Without
 * LoadSeed the fixture's `process_` has no server object.
 */
#include "config_sync/process_configuration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "config_sync/process_groups.h"
#include "config_sync/process_test_fixture.h"
#include "config_sync/strict_mode.h"
#include "platform/osl/log.h"
#include "platform/osl/log_capture.h"
#include "settings/color.h"

namespace {

// `tree_` is the tree most tests load into. The tests set leaves with mixed-case paths and read
// them back in lower case, so they depend on the tree matching names without regard to case.
class ProcessConfigurationTest : public ProcessStoreTest {
 protected:
  const CValueObj* Leaf(const std::string& dotted) { return tree_.GetValue(CNamePath(dotted)); }
  // Gives nullopt both when the path is missing and when the leaf holds another kind, so comparing
  // with a number fails in either case.
  std::optional<double> Number(const std::string& dotted) {
    const CAttribute* node = tree_.FindPath(CNamePath(dotted));
    if (!node || node->GetMyValue()->GetType() != kNumberValue) return std::nullopt;
    return static_cast<const CNumberValue*>(node->GetMyValue())->GetNumber();
  }
  // Like Number, but for string leaves; a number leaf reads as nullopt.
  std::optional<std::string> Text(const std::string& dotted) {
    const CAttribute* node = tree_.FindPath(CNamePath(dotted));
    if (!node || node->GetMyValue()->GetType() != kStringValue) return std::nullopt;
    return static_cast<const CStringValue*>(node->GetMyValue())->GetString();
  }
  // Only records at LogSeverity 1 are counted, so a count checks the level as well as the message
  // id.
  size_t CountSeverity1(const LogCapture& log, const std::string& needle) {
    size_t n = 0;
    for (const LogRecord& r : log.Records()) {
      if (r.severity == 1 && r.text.find(needle) != std::string::npos) ++n;
    }
    return n;
  }
  CDirectory tree_;
};

// A full load of the seed must write no record and must match the golden dump. The spot checks
// show that the background colour becomes the number ParseColor gives for "grey", and that the
// dashed stored formats become their slash and colon display forms.
TEST_F(ProcessConfigurationTest, SeededConfigurationLoadsIntoAnEmptyTreeAsTheGoldenDump) {
  LoadSeed();
  LogCapture log;
  ASSERT_TRUE(process_.LoadSettingsToAttribute(tree_));
  EXPECT_EQ(log.Count(), 0u);
  std::string dump;
  tree_.Dump(dump, 0);
  ExpectGolden(dump, "seed_tree.dump");

  EXPECT_EQ(Number("user.generalsettings.bgcolor"), ParseColor("grey"));
  EXPECT_EQ(Text("user.generalsettings.currentdateformat"), "dd/mm/yyyy");
  EXPECT_EQ(Text("user.generalsettings.currenttimeformat"), "hh:mm");
}

// After the edited tree is saved, a second load must give the same tree once three leaves are set
// by hand. Those are the two the save does not carry and the secured port of 0, which
// SetAttrToConfigServer's caller skips, so the server keeps its old value.
TEST_F(ProcessConfigurationTest, TreeIsSavedBackInOneTransaction) {
  LoadSeed();
  ASSERT_TRUE(process_.LoadSettingsToAttribute(tree_));
  // Changes of saved items, of an item that is not saved, and ports of 0.
  tree_.SetValue(CNamePath("User.GeneralSettings.language"), CStringValue("de"), true);
  tree_.SetValue(CNamePath("User.GeneralSettings.CurrentDateFormat"), CStringValue("mm/dd/yyyy"), true);
  tree_.SetValue(CNamePath("User.GeneralSettings.CurrentTimeFormat"), CStringValue("HH:MM:SS"), true);
  tree_.SetValue(CNamePath("User.GeneralSettings.CSRefreshTime"), CNumberValue(900), true);
  tree_.SetValue(CNamePath("User.GeneralSettings.CurrentTwoDigitYearAnchor"), CNumberValue(2000), true);
  tree_.SetValue(CNamePath("User.GeneralSettings.QxPort"), CNumberValue(7100), true);
  tree_.SetValue(CNamePath("User.GeneralSettings.QxSecuredPort"), CNumberValue(0), true);
  tree_.SetValue(CNamePath("User.GeneralSettings.UsingSSL"), CNumberValue(1), true);
  // 16777217 is 2^24 + 1, which single precision cannot hold, so reading it back exactly shows
  // that the number travels as a double.
  tree_.SetValue(CNamePath("User.Report.MaxSize"), CNumberValue(16777217), true);
  tree_.SetValue(CNamePath("User.Report.DebuggingMode"), CNumberValue(1), true);

  LogCapture log;
  // The writes go through the connection's transaction. The dump is taken after Commit, so the
  // golden file shows what was committed.
  connection_.BeginTransaction();
  EXPECT_TRUE(process_.LoadSettingsToCS(tree_));
  connection_.Commit();
  EXPECT_EQ(log.Count(), 0u);
  ExpectGolden(StoreDump("process-configurations"), "saved_store.cs");

  // What was written reads back the same through a second load.
  CDirectory again;
  // A fresh directory, so every leaf in `again` comes from the store and none is left from the
  // edited tree.
  ASSERT_TRUE(process_.LoadSettingsToAttribute(again));
  CAttribute* debugging = again.FindPath(CNamePath("user.report.debuggingmode"));
  ASSERT_NE(debugging, nullptr);
  debugging->SetMyValue(1.0);  // not saved: the server keeps 0
  CAttribute* anchor = again.FindPath(CNamePath("user.generalsettings.currenttwodigityearanchor"));
  anchor->SetMyValue(2000.0);  // not saved either
  again.FindPath(CNamePath("user.generalsettings.qxsecuredport"))->SetMyValue(0.0);  // 0 is not written
  EXPECT_TRUE(again.Equals(tree_));
}

// LoadSettingsToCS still returns true, but after Rollback the store dump is unchanged. So its
// writes go only through the open transaction.
TEST_F(ProcessConfigurationTest, SavingWithoutATransactionCommitLeavesTheStoreUnchanged) {
  LoadSeed();
  ASSERT_TRUE(process_.LoadSettingsToAttribute(tree_));
  std::string before = StoreDump("process-configurations");
  tree_.SetValue(CNamePath("User.GeneralSettings.QxHost"), CStringValue("elsewhere"), true);
  connection_.BeginTransaction();
  EXPECT_TRUE(process_.LoadSettingsToCS(tree_));
  connection_.Rollback();
  EXPECT_EQ(StoreDump("process-configurations"), before);
}

// A leaf's value: the number when one is expected, else the text.
void ExpectLeafValue(const CValueObj* value, const std::optional<double>& number,
                     const std::optional<std::string>& text) {
  if (number) {
    ASSERT_EQ(value->GetType(), kNumberValue);
    EXPECT_EQ(static_cast<const CNumberValue*>(value)->GetNumber(), *number);
  } else {
    ASSERT_EQ(value->GetType(), kStringValue);
    EXPECT_EQ(static_cast<const CStringValue*>(value)->GetString(), *text);
  }
}

// One row per item kind: what the server holds, and what the tree gets.
struct KindCase {
  const char* name;
  const char* item;
  VRNRBValue stored;
  const char* path;
  std::optional<double> number;
  std::optional<std::string> text;
};

// Worked values: flag items give 1 for any non-zero (5 and -2) and 0 for 0. The not-0 items give 0
// only for "0" and 0.0, so "no" and "" give 1. Numbers truncate, so 2.9 gives 2, and " 42 " parses
// to 42. Count texts take the leading digits, so "12abc" gives 12 and "abc" gives 0. An empty port
// gives 0.
TEST_F(ProcessConfigurationTest, EveryItemKindSetsItsLeaf) {
  const KindCase cases[] = {
      {"text", "qx-host", VRNRBValue("Host.Example"), "user.generalsettings.qxhost", {}, "Host.Example"},
      {"text of a number", "ssl-log-level", VRNRBValue(3), "user.generalsettings.ssllogLevel", {}, "3"},
      {"empty text", "proxy-name", VRNRBValue(""), "user.generalsettings.proxyaddress", {}, ""},
      {"number", "templates-refresh", VRNRBValue(300), "user.generalsettings.templatesrefreshtime", 300, {}},
      {"number from text", "max-attr", VRNRBValue(" 42 "), "user.generalsettings.maxattrcachesize", 42, {}},
      {"number truncated", "max-report", VRNRBValue(2.9), "user.generalsettings.maxreportcachesize", 2, {}},
      {"negative number", "indvalues", VRNRBValue(-7), "user.index.idxmaxvalue", -7, {}},
      {"number beyond single precision", "pages", VRNRBValue(16777217), "user.report.maxsize", 16777217, {}},
      {"flag 5", "folder-tree-view", VRNRBValue(5), "user.generalsettings.foldertreeview", 1, {}},
      {"flag 0", "folder-tree-view", VRNRBValue(0), "user.generalsettings.foldertreeview", 0, {}},
      {"flag -2", "use-freeze-titles", VRNRBValue(-2), "user.generalsettings.usefreezetitles", 1, {}},
      {"not-0 of \"0\"", "protected-access", VRNRBValue("0"), "user.generalsettings.protectedaccess", 0, {}},
      {"not-0 of 0.0", "protected-access", VRNRBValue(0.0), "user.generalsettings.protectedaccess", 0, {}},
      {"not-0 of \"1\"", "protected-access", VRNRBValue("1"), "user.generalsettings.protectedaccess", 1, {}},
      {"not-0 of text", "using-ssl", VRNRBValue("no"), "user.generalsettings.usingssl", 1, {}},
      {"not-0 of empty", "using-ssl", VRNRBValue(""), "user.generalsettings.usingssl", 1, {}},
      {"port", "qx-port", VRNRBValue(7001), "user.generalsettings.qxport", 7001, {}},
      {"port empty text", "qx-port", VRNRBValue(""), "user.generalsettings.qxport", 0, {}},
      {"port empty value", "proxy-port", VRNRBValue(), "user.generalsettings.proxyport", 0, {}},
      {"count text", "request-threads", VRNRBValue("8"), "user.generalsettings.requestthreads", 8, {}},
      {"count text of a double", "str-table-size", VRNRBValue(64), "user.generalsettings.strtablesize", 64, {}},
      {"count text with letters", "request-threads-limit", VRNRBValue("12abc"),
       "user.generalsettings.threadpoolupperlimit", 12, {}},
      {"count text of letters", "request-threads-limit", VRNRBValue("abc"),
       "user.generalsettings.threadpoolupperlimit", 0, {}},
  };
  LoadSeed();
  // The cases share one seeded server, so items set by earlier rows stay set. Each row reads its
  // own path right after its own change, so rows on the same item (folder-tree-view 5, then 0) do
  // not disturb each other.
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    Items().SetValue(c.item, c.stored);
    // A new tree for each row, so no leaf from an earlier row can satisfy the lookup.
    CDirectory tree;
    LogCapture log;
    ASSERT_TRUE(process_.LoadSettingsToAttribute(tree));
    EXPECT_EQ(log.Count(), 0u);
    const CAttribute* node = tree.FindPath(CNamePath(c.path));
    ASSERT_NE(node, nullptr);
    ExpectLeafValue(node->GetMyValue(), c.number, c.text);
  }
}

// An empty count text sets nothing: an existing leaf keeps 4, and in an empty tree no leaf is
// created at all.
TEST_F(ProcessConfigurationTest, EmptyCountTextKeepsWhatTheTreeHad) {
  LoadSeed();
  Items().SetValue("request-threads", VRNRBValue(""));
  tree_.SetValue(CNamePath("User.GeneralSettings.RequestThreads"), CNumberValue(4), true);
  ASSERT_TRUE(process_.LoadSettingsToAttribute(tree_));
  EXPECT_EQ(Number("user.generalsettings.requestthreads"), 4);
  // The seed's empty "str-table-size" adds nothing to an empty tree.
  EXPECT_EQ(tree_.FindPath(CNamePath("user.generalsettings.strtablesize")), nullptr);
}

// Loading replaces the value of an existing leaf in place, and leaves siblings it does not know
// ("Other") alone.
TEST_F(ProcessConfigurationTest, LeavesThatExistGetTheNewValueInPlace) {
  LoadSeed();
  tree_.SetValue(CNamePath("User.GeneralSettings.QxHost"), CStringValue("old"), true);
  tree_.SetValue(CNamePath("User.GeneralSettings.Other"), CStringValue("kept"), true);
  ASSERT_TRUE(process_.LoadSettingsToAttribute(tree_));
  EXPECT_EQ(Text("user.generalsettings.qxhost"), "localhost");
  EXPECT_EQ(Text("user.generalsettings.other"), "kept");
}

// Optional items: a missing item or one that is no number falls back to its
// default, with one record at LogSeverity 1.
struct DefaultCase {
  const char* item;
  std::optional<VRNRBValue> stored;  // none: the item is removed
  const char* path;
  std::optional<double> number;
  std::optional<std::string> text;
  const char* source;
};

// In each case the load still returns true, because StrictMode is off. It writes exactly one
// ZTLQXS1233E record at LogSeverity 1 from the named loader, and sets the default: "hh:mm", 0,
// 600, 1, 1 and 0. A value that is no number ("soon" and "") falls back just like a missing item.
TEST_F(ProcessConfigurationTest, OptionalItemsFallBackToTheirDefaults) {
  const char* ui = "CProcessConfiguration::LoadUISettingsToAttribute";
  const char* request = "CProcessConfiguration::LoadRequestSettingsToAttribute";
  const DefaultCase cases[] = {
      {"time-format", {}, "user.generalsettings.currenttimeformat", {}, "hh:mm", ui},
      {"reports-target", {}, "user.generalsettings.reportstarget", 0, {}, ui},
      {"csrefreshtime", {}, "user.generalsettings.csrefreshtime", 600, {}, ui},
      {"csrefreshtime", VRNRBValue("soon"), "user.generalsettings.csrefreshtime", 600, {}, ui},
      {"log-info-level", {}, "user.generalsettings.loginfolevel", 1, {}, ui},
      {"use-freeze-titles", {}, "user.generalsettings.usefreezetitles", 1, {}, ui},
      {"debug-mode", {}, "user.report.debuggingmode", 0, {}, request},
      {"debug-mode", VRNRBValue(""), "user.report.debuggingmode", 0, {}, request},
  };
  for (const DefaultCase& c : cases) {
    SCOPED_TRACE(c.item);
    // A new temporary store for each case, reached through `connection_`, so the deletion made in
    // one case cannot reach the next.
    VrnTempDir dir;
    connection_ = VrnMakeStore(dir.File("store.db"));
    LoadSeed();
    if (c.stored) {
      Items().SetValue(c.item, *c.stored);
    } else {
      Items().DeleteValue(c.item);
    }
    CDirectory tree;
    LogCapture log;
    ASSERT_TRUE(process_.LoadSettingsToAttribute(tree));
    ASSERT_EQ(log.Count(), 1u);
    LogRecord record = log.Records()[0];
    EXPECT_EQ(record.severity, 1);
    EXPECT_EQ(record.source, c.source);
    EXPECT_NE(record.text.find("ZTLQXS1233E"), std::string::npos) << record.text;
    ExpectLeafValue(tree.GetValue(CNamePath(c.path)), c.number, c.text);
  }
}

// A missing count item is optional: one 1233E record, and like an empty text it sets nothing, so
// the existing 4 stays.
TEST_F(ProcessConfigurationTest, FailedCountTextSetsNothing) {
  LoadSeed();
  Items().DeleteValue("request-threads");
  tree_.SetValue(CNamePath("User.GeneralSettings.RequestThreads"), CNumberValue(4), true);
  LogCapture log;
  ASSERT_TRUE(process_.LoadSettingsToAttribute(tree_));
  EXPECT_EQ(CountSeverity1(log, "ZTLQXS1233E"), 1u);
  EXPECT_EQ(Number("user.generalsettings.requestthreads"), 4);
}

// A required item that is missing or cannot be read as a number throws a VRNRBexception whose text
// names the item, and no record is written. The row set before the failure stays in the tree; the
// row after it is never created.
TEST_F(ProcessConfigurationTest, RequiredItemsThatCannotBeReadEndTheChain) {
  struct {
    const char* item;
    std::optional<VRNRBValue> stored;
    const char* before;  // set before the failing row
    const char* after;   // never reached
  } cases[] = {
      {"date-separator", {}, "user.generalsettings.currentdateformat", "user.generalsettings.currenttimeformat"},
      {"templates-refresh", VRNRBValue("often"), "user.generalsettings.currenttwodigityearanchor",
       "user.generalsettings.foldertreeview"},
      {"qx-port", VRNRBValue("high"), "user.generalsettings.qxhost", "user.generalsettings.proxyaddress"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    VrnTempDir dir;
    connection_ = VrnMakeStore(dir.File("store.db"));
    LoadSeed();
    if (c.stored) {
      Items().SetValue(c.item, *c.stored);
    } else {
      Items().DeleteValue(c.item);
    }
    CDirectory tree;
    LogCapture log;
    // A try block rather than EXPECT_THROW, so the exception text can be checked. ADD_FAILURE
    // catches a load that returns normally.
    try {
      process_.LoadSettingsToAttribute(tree);
      ADD_FAILURE() << "no exception";
    } catch (const VRNRBexception& error) {
      EXPECT_NE(error.What().find(c.item), std::string::npos) << error.What();
    }
    EXPECT_EQ(log.Count(), 0u) << "the caller writes the record";
    EXPECT_NE(tree.FindPath(CNamePath(c.before)), nullptr);
    EXPECT_EQ(tree.FindPath(CNamePath(c.after)), nullptr);
  }
}

// Under StrictMode the missing optional time format writes its record and then ends the whole
// chain with false. The date separator set before it stays. The rows after it in the UI group, the
// cache group and the custom errors directory never appear.
TEST_F(ProcessConfigurationTest, StrictModeStopsAtTheFirstOptionalFailure) {
  LoadSeed();
  Items().DeleteValue("time-format");
  EnableStrictMode();
  LogCapture log;
  EXPECT_FALSE(process_.LoadSettingsToAttribute(tree_));
  EXPECT_EQ(CountSeverity1(log, "ZTLQXS1233E"), 1u);
  EXPECT_TRUE(Text("user.generalsettings.currentdateseparator").has_value()) << "rows before are set";
  EXPECT_EQ(tree_.FindPath(CNamePath("user.generalsettings.currenttimeformat")), nullptr);
  EXPECT_EQ(tree_.FindPath(CNamePath("user.generalsettings.currentdisplaydateformat")), nullptr);
  EXPECT_EQ(tree_.FindPath(CNamePath("user.generalsettings.maxattrcachesize")), nullptr)
      << "the chain stops";
  EXPECT_EQ(tree_.FindPath(CNamePath("user.customerrors")), nullptr);
}

// In the request group the rows run idxmaxvalue, then debuggingmode, then requestthreads. So the
// failure keeps the first and creates neither of the others. Once debug-mode reads as 0 again, the
// same call under StrictMode returns true.
TEST_F(ProcessConfigurationTest, StrictModeStopsTheRequestLoaderToo) {
  LoadSeed();
  Items().DeleteValue("debug-mode");
  EnableStrictMode();
  EXPECT_FALSE(CProcessConfiguration::LoadRequestSettingsToAttribute(Server(), tree_));
  EXPECT_TRUE(Number("user.index.idxmaxvalue").has_value());
  EXPECT_EQ(tree_.FindPath(CNamePath("user.report.debuggingmode")), nullptr);
  EXPECT_EQ(tree_.FindPath(CNamePath("user.generalsettings.requestthreads")), nullptr);
  // Without a failure strict mode changes nothing.
  Items().SetValue("debug-mode", VRNRBValue(0));
  EXPECT_TRUE(CProcessConfiguration::LoadRequestSettingsToAttribute(Server(), tree_));
}

// `known` starts as the opposite of the expected value, so each row proves that the call writes
// it. Matching ignores case, and the result is the table's own spelling, so "MM-DD-YYYY" gives
// "mm/dd/yyyy". A text already in the target form is unknown, because only the source column is
// searched.
TEST(TranslateFormatTest, BothWaysForKnownAndUnknownFormats) {
  struct {
    bool date;
    const char* text;
    bool to_display;
    const char* result;
    bool known;
  } cases[] = {
      {true, "dd-mm-yyyy", true, "dd/mm/yyyy", true},
      {true, "MM-DD-YYYY", true, "mm/dd/yyyy", true},
      {true, "yyyy-dd-mm", true, "yyyy/dd/mm", true},
      {true, "yyyy-mm-dd", true, "yyyy/mm/dd", true},
      {true, "mm/dd/yyyy", false, "mm-dd-yyyy", true},
      {true, "YYYY/MM/DD", false, "yyyy-mm-dd", true},
      {false, "hh-mm", true, "hh:mm", true},
      {false, "hh-mm-ss", true, "hh:mm:ss", true},
      {false, "hh:mm:ss", false, "hh-mm-ss", true},
      // Unknown texts come back as they stand.
      {true, "dd.mm.yyyy", true, "dd.mm.yyyy", false},
      {true, "dd/mm/yyyy", true, "dd/mm/yyyy", false},  // already in display form
      {true, "dd-mm-yyyy", false, "dd-mm-yyyy", false},  // already in stored form
      {false, "hh-mm", false, "hh-mm", false},
      {false, "hh:mm", true, "hh:mm", false},
      {true, "", true, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    bool known = !c.known;
    CFormatTable table = c.date ? GetDateFormatTable() : GetTimeFormatTable();
    EXPECT_EQ(CProcessConfiguration::TranslateFormat(table, c.text, c.to_display, &known), c.result);
    EXPECT_EQ(known, c.known);
  }
  EXPECT_EQ(GetDateFormatTable().size(), 4u);
  EXPECT_EQ(GetTimeFormatTable().size(), 2u);
  // An empty table holds nothing, so the text comes back unchanged; `known` is left at its default
  // null and is not written.
  EXPECT_EQ(CProcessConfiguration::TranslateFormat(CFormatTable(), "x", true), "x");
}

// "hh:mm" on the server is the display form, not a stored one, so like "dd.mm.yyyy" it is kept as
// it stands and earns one ZTLQXS1230E record. The two records on load match these two formats.
TEST_F(ProcessConfigurationTest, UnknownFormatsAreKeptOnLoadAndOnSave) {
  LoadSeed();
  Items().SetValue("date-format", VRNRBValue("dd.mm.yyyy"));
  Items().SetValue("time-format", VRNRBValue("hh:mm"));
  {
    LogCapture log;
    ASSERT_TRUE(process_.LoadSettingsToAttribute(tree_));
    EXPECT_EQ(log.Count(), 2u);
    EXPECT_EQ(CountSeverity1(log, "ZTLQXS1230E"), 2u);
  }
  EXPECT_EQ(Text("user.generalsettings.currentdateformat"), "dd.mm.yyyy");
  EXPECT_EQ(Text("user.generalsettings.currenttimeformat"), "hh:mm") << "display form kept as it is";

  // Saved back unchanged: the next load sees the same text, nothing erased.
  tree_.SetValue(CNamePath("User.GeneralSettings.CurrentTimeFormat"), CStringValue("h.mm"), true);
  {
    // On save both texts are unknown display forms: one 1230E record each, and each is written
    // unchanged.
    LogCapture log;
    EXPECT_TRUE(process_.LoadSettingsToCS(tree_));
    EXPECT_EQ(CountSeverity1(log, "ZTLQXS1230E"), 2u);
    EXPECT_EQ(log.Count(), 2u);
  }
  EXPECT_EQ(Items().GetValue("date-format").ToString(), "dd.mm.yyyy");
  EXPECT_EQ(Items().GetValue("time-format").ToString(), "h.mm");

  // Known display forms are stored in their stored form.
  tree_.SetValue(CNamePath("User.GeneralSettings.CurrentDateFormat"), CStringValue("yyyy/mm/dd"), true);
  tree_.SetValue(CNamePath("User.GeneralSettings.CurrentTimeFormat"), CStringValue("hh:mm:ss"), true);
  EXPECT_TRUE(process_.LoadSettingsToCS(tree_));
  EXPECT_EQ(Items().GetValue("date-format").ToString(), "yyyy-mm-dd");
  EXPECT_EQ(Items().GetValue("time-format").ToString(), "hh-mm-ss");
}

// A port of 0 and a port held as text are both left unwritten, so the server keeps 7001 and 7002.
// A missing path writes one ZTLQXS1201E record naming that path and leaves its item alone. The
// save still returns true and writes the other items.
TEST_F(ProcessConfigurationTest, PortsOfZeroAndMissingPathsAreNotWritten) {
  LoadSeed();
  ASSERT_TRUE(process_.LoadSettingsToAttribute(tree_));
  tree_.SetValue(CNamePath("User.GeneralSettings.QxPort"), CNumberValue(0), true);
  tree_.SetValue(CNamePath("User.GeneralSettings.QxSecuredPort"), CStringValue("7003"), true);
  tree_.Delete(CNamePath("User.GeneralSettings.ProxyPort"));
  tree_.Delete(CNamePath("User.GeneralSettings.CSRefreshTime"));
  tree_.SetValue(CNamePath("User.GeneralSettings.QxHost"), CStringValue("new-host"), true);
  // The server value is changed to 601 so the check below shows that the missing leaf left it
  // untouched.
  Items().SetValue("csrefreshtime", VRNRBValue(601));

  LogCapture log;
  EXPECT_TRUE(process_.LoadSettingsToCS(tree_));
  // One record for each missing path: the port read and the refresh time.
  EXPECT_EQ(log.CountContaining("ZTLQXS1201E"), 2u);
  EXPECT_EQ(log.CountContaining("user.generalsettings.csrefreshtime"), 1u);
  EXPECT_EQ(log.CountContaining("user.generalsettings.proxyport"), 1u);
  EXPECT_EQ(log.Count(), 2u);
  EXPECT_EQ(Items().GetValue("qx-port").ToLong(), 7001);
  EXPECT_EQ(Items().GetValue("qx-secured-port").ToLong(), 7002) << "a text is no port";
  EXPECT_EQ(Items().GetValue("csrefreshtime").ToLong(), 601);
  EXPECT_EQ(Items().GetValue("qx-host").ToString(), "new-host") << "the other items are written";
}

// Worked results: 2.5 is written as the double 2.5; grey's number with `as_color_name` is written
// as "grey"; 0x123456, which has no colour name, is written as an empty text; and "DD/MM/YYYY"
// matches the date table regardless of case and is stored as "dd-mm-yyyy".
TEST_F(ProcessConfigurationTest, SetAttrToConfigServerWritesByKind) {
  LoadSeed();
  tree_.SetValue(CNamePath("a.number"), CNumberValue(2.5), true);
  tree_.SetValue(CNamePath("a.color"), CNumberValue(ParseColor("grey")), true);
  tree_.SetValue(CNamePath("a.nameless"), CNumberValue(0x123456), true);
  tree_.SetValue(CNamePath("a.text"), CStringValue("Mixed Case"), true);
  tree_.SetValue(CNamePath("a.date"), CStringValue("DD/MM/YYYY"), true);
  tree_.AddDirectory(CNameId("dir"));
  auto set = [&](const char* item, const char* path, CFormatTable table, bool color) {
    return CProcessConfiguration::SetAttrToConfigServer(Server(), tree_, item, CNamePath(path), table, color);
  };
  EXPECT_TRUE(set("n", "a.number", {}, false));
  EXPECT_EQ(Items().GetValue("n"), VRNRBValue(2.5));
  EXPECT_TRUE(set("c", "a.color", {}, true));
  EXPECT_EQ(Items().GetValue("c"), VRNRBValue("grey"));
  EXPECT_TRUE(set("c2", "a.nameless", {}, true));
  EXPECT_EQ(Items().GetValue("c2"), VRNRBValue(""));
  EXPECT_TRUE(set("d", "a.date", GetDateFormatTable(), false));
  EXPECT_EQ(Items().GetValue("d"), VRNRBValue("dd-mm-yyyy"));

  // The capture starts here, so its two records are the 1230E for the unknown format and the 1201E
  // for the missing path. The directory gives false without any record, and item "x" is never
  // written.
  LogCapture log;
  EXPECT_TRUE(set("t", "a.text", GetTimeFormatTable(), true));
  EXPECT_EQ(Items().GetValue("t"), VRNRBValue("Mixed Case")) << "not a known format: kept";
  EXPECT_EQ(CountSeverity1(log, "ZTLQXS1230E"), 1u);
  EXPECT_FALSE(set("x", "dir", {}, false)) << "a directory has no value";
  EXPECT_FALSE(set("x", "a.missing", {}, false));
  EXPECT_EQ(log.CountContaining("ZTLQXS1201E"), 1u);
  EXPECT_EQ(log.Count(), 2u);
  EXPECT_FALSE(Server().Has("x"));
}

TEST_F(ProcessConfigurationTest, FailedWritesAreSkippedExceptUnderStrictMode) {
  LoadSeed();
  ASSERT_TRUE(process_.LoadSettingsToAttribute(tree_));
  // The server object's key is gone from the store: every write fails.
  VRNRBRootKey(std::string("process-configurations"), connection_).DeleteSubkey("qx");
  {
    LogCapture log;
    EXPECT_TRUE(CProcessConfiguration::SetAttrToConfigServer(Server(), tree_, "qx-host",
                                                             CNamePath("user.generalsettings.qxhost"), {}, false));
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Records()[0].severity, 1);
    EXPECT_EQ(log.Records()[0].source, "CProcessConfiguration::SetAttrToConfigServer");
    EXPECT_NE(log.Records()[0].text.find("ZTLQXS1233E"), std::string::npos);
  }
  {
    LogCapture log;
    EXPECT_FALSE(process_.LoadSettingsToCS(tree_)) << "the first saved item is required";
    EXPECT_EQ(log.Count(), 1u) << "the save stops at the first failed required write";
  }
  EnableStrictMode();
  {
    LogCapture log;
    EXPECT_FALSE(process_.LoadSettingsToCS(tree_));
    EXPECT_EQ(log.Count(), 1u) << "the save stops at the first failed write";
  }
}

// No LoadSeed here, so there is no server object. Every method returns false or "", nothing is
// cleared from the map and nothing is added to the tree.
TEST_F(ProcessConfigurationTest, WithoutAServerObject) {
  CItemAttributeMap attributes{{"kept", "x"}};
  EXPECT_FALSE(process_.LoadSettingsToAttribute(tree_));
  EXPECT_FALSE(process_.LoadSettingsToCS(tree_));
  EXPECT_FALSE(process_.LoadLogConfiguration("initialization"));
  EXPECT_FALSE(process_.GetItemAttributes("urgent", attributes));
  EXPECT_EQ(attributes.size(), 1u);
  EXPECT_EQ(process_.GetProcessName(), "");
  EXPECT_EQ(tree_.GetChildCount(), 0u);
}

// Fill only fills the store. The failed Load still replaces the server object, which then has no
// readable name. After a good Load, deleting the "name" value makes GetProcessName return ""
// rather than throw.
TEST_F(ProcessConfigurationTest, LoadFindsTheComponentOrThrows) {
  Fill(SeedText());
  EXPECT_THROW(process_.Load(VRNRB_ComponentID("/no/such/component"), connection_), VRNRBexception);
  EXPECT_NE(process_.GetServerObject(), nullptr) << "the new object stays";
  EXPECT_EQ(process_.GetProcessName(), "");
  EXPECT_TRUE(process_.Load(VRNRB_ComponentID(kQuillexComponentId), connection_));
  EXPECT_EQ(process_.GetProcessName(), "qx");
  VRNRBKey key = Server().GetKey();
  key.DeleteValue("name");
  EXPECT_EQ(process_.GetProcessName(), "");
}

// The "file" value under log/initialization reaches CLog, so its file must equal it after the
// call.
TEST_F(ProcessConfigurationTest, LogConfigurationReachesTheFamilyLog) {
  LoadSeed();
  std::string file = dir_.File("initialization.log");
  VRNRBKey log_key = Server().GetKey().GetSubkey("log").GetSubkey("initialization");
  log_key.SetValue("file", VRNRBValue(file));
  EXPECT_TRUE(process_.LoadLogConfiguration("initialization"));
  EXPECT_EQ(CLog::Instance().File(), file);
  EXPECT_TRUE(process_.LoadLogConfiguration("no-such-log")) << "the result of CLog::Load is not used";
  // CLog::Instance is process-wide, so the file is reset to keep this setting out of later tests.
  CLog::Instance().SetFile("");
}

// The stale entry must vanish, because the map is cleared first. Both the "group/item" form and a
// bare item name resolve, and every attribute comes back as text, for example default "1" and
// in-mode "2". An unknown item throws.
TEST_F(ProcessConfigurationTest, ItemAttributesAsTexts) {
  LoadSeed();
  CItemAttributeMap attributes{{"stale", "x"}};
  ASSERT_TRUE(process_.GetItemAttributes("transformers/pdf2html", attributes));
  EXPECT_EQ(attributes, (CItemAttributeMap{{"default", "1"},
                                           {"display-name", "HTML"},
                                           {"from-extension", "pdf"},
                                           {"in-mode", "2"},
                                           {"to-extension", "html"}}));
  ASSERT_TRUE(process_.GetItemAttributes("urgent", attributes));
  EXPECT_EQ(attributes, (CItemAttributeMap{{"icon", "gif/urgent.gif"}, {"tag", "urgent"}}));
  EXPECT_THROW(process_.GetItemAttributes("no-such-item", attributes), VRNRBexception);
}

// The audit loader returns true and adds no child to the tree.
TEST_F(ProcessConfigurationTest, AuditLoaderDoesNothing) {
  LoadSeed();
  EXPECT_TRUE(CProcessConfiguration::LoadAuditSettingsToAttribute(Server(), tree_));
  EXPECT_EQ(tree_.GetChildCount(), 0u);
}

}  // namespace

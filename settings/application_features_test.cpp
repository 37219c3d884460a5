/*
 * Checks the feature getters and the extra-header lines against trees installed with
 * SetSysConfiguration, counting log records with LogCapture. A table pairs each generated path
 * function and getter with a stored text, the result expected for it and the result when it is
 * missing. Most tests install a fresh tree, so each starts from known settings. The header tests
 * write the three settings per header through SetHeader and check which lines come out, when they
 * are rebuilt and how line breaks are kept out.
 */
#include "settings/application_features.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/osl/log_capture.h"
#include "settings/attribute.h"
#include "settings/settings_access.h"
#include "settings/sys_configuration.h"

namespace {

// These overloads turn every getter's result into text so that one table column can hold them all;
// a bool becomes "on" or "off", not "1" or "0".
std::string Str(bool b) { return b ? "on" : "off"; }
std::string Str(int n) { return std::to_string(n); }
std::string Str(const std::string& s) { return s; }

// One row per generated accessor. The path is kept as a function so that KeyPaths can call it
// twice and compare addresses.
struct Feature {
  std::function<const CNamePath&()> path;
  std::string dotted;                // the key path as text
  std::function<std::string()> get;  // the getter, its result as text
  std::string stored;                // a text stored in the tree
  std::string want;                  // what the getter gives for it
  std::string missing;               // what it gives when missing
};

// The accessor name is pasted into both name##Path and Get##name, so a row cannot pair a path with
// another feature's getter.
#define F(name, dotted, stored, want, missing) \
  Feature { [] () -> const CNamePath& { return name##Path(); }, dotted, \
            [] { return Str(Get##name()); }, stored, want, missing }

// The stored texts probe how each kind reads. "15abc" reads as 15 and "  -30 s" as -30. "+42"
// reads as 42. A flush time of "0" falls back to 120. The switch texts "yes", " 1" and "1 " all
// read as off.
const std::vector<Feature>& Features() {
  static const std::vector<Feature> table = {
      F(ApplyDefaultLVFeature, "applydefaultlvfeature.value", "1", "on", "off"),
      F(DefaultLogicalViewName, "defaultlogicalviewname.value", "Sales View", "Sales View", ""),
      F(RejectManualLoginRequests, "rejectmanualloginrequests.value", "1", "on", "off"),
      F(RejectAnonymousRequests, "rejectanonymousrequests.value", "yes", "off", "off"),
      F(VerifyUserToken, "verifyusertoken.ischecked", "1", "on", "off"),
      F(VerifyUserTokenUrl, "verifyusertokenurl.value", "https://h/v", "https://h/v", ""),
      F(VerifyUserTokenProgram, "verifyusertokenprogram.value", "/bin/v", "/bin/v", ""),
      F(SingleSignOnWithOAuth2, "singlesignonwithoauth2.ischecked", "1", "on", "off"),
      F(OAuth2AuthetizationUri, "oauth2authetizationuri.value", "https://a", "https://a", ""),
      F(OAuth2AuthotizationProgram, "oauth2authotizationprogram.value", "ap", "ap", ""),
      F(OAuth2ClientId, "oauth2clientid.value", "Client-7", "Client-7", ""),
      F(OAuth2ClientSecret, "oauth2clientsecret.value", "s3cr3t", "s3cr3t", ""),
      F(OAuth2TokenUri, "oauth2tokenuri.value", "https://t", "https://t", ""),
      F(OAuth2CallbackUri, "oauth2callbackuri.value", "https://c", "https://c", ""),
      F(OAuth2Scope, "oauth2scope.value", "openid email", "openid email", ""),
      F(OAuth2UserInfo, "oauth2userinfo.value", "https://u", "https://u", ""),
      F(OAuth2UserId, "oauth2userid.value", "sub", "sub", ""),
      F(TagIconSecurityFeature, "tagiconsecurityfeature.value", " 1", "off", "off"),
      F(NoteSecurityFeature, "notesecurityfeature.value", "1", "on", "off"),
      F(NotesAdministrator, "notesadministrator.value", "Admin", "Admin", ""),
      F(StatisticsLocation, "statisticslocation.value", "/var/stats", "/var/stats", ""),
      F(StatisticsSamplingTime, "statisticssamplingtime.value", "15abc", "15", "5"),
      F(StatisticsFlushTime, "statisticsflushtime.value", "0", "120", "120"),
      F(StatisticsCollectRequestsInfo, "statisticscollectrequestsinfo.ischecked", "1", "on", "off"),
      F(StatisticsCollectSystemInfo, "statisticscollectsysteminfo.ischecked", "1 ", "off", "off"),
      F(StatisticsCollectSessionsInfo, "statisticscollectsessionsinfo.ischecked", "1", "on", "off"),
      F(ThreadLogThreshold, "threadlogthreshold.value", "  -30 s", "-30", "0"),
      F(HangRequestTime, "hangrequesttime.value", "600", "600", "0"),
      F(LongRequestTime, "longrequesttime.value", "0", "0", "0"),
      F(QxKVTRequestThreshold, "qxkvtrequestthreshold.value", "+42", "42", "0"),
      F(ReportMailBodyHtml, "reportmailbodyhtml.value", "<b>Report</b>", "<b>Report</b>", ""),
      F(AddHttpHeaders, "addhttpheaders.ischecked", "1", "on", "off"),
  };
  return table;
}

#undef F

// Each value is deleted right after SetValue, so callers hand over values made with new and must
// not use them afterwards.
CDirectory* TreeWith(const std::vector<std::pair<std::string, CValueObj*>>& leaves) {
  auto* root = new CDirectory();
  for (auto& [path, value] : leaves) {
    root->SetValue(CNamePath(path), *value, true);
    delete value;
  }
  return root;
}

// Mixed case on purpose: the expected ToString texts are lower case, so these paths reach the same
// leaves as the generated ones.
const std::string kFeatures = "User.ApplicationFeatures.";

}  // namespace

// The address check holds because each path function returns its function-local static.
TEST(ApplicationFeatures, KeyPaths) {
  EXPECT_EQ(ApplicationFeaturesPath().ToString(), "user.applicationfeatures");
  EXPECT_EQ(ReportMailBodyHtmlId().GetText(), "reportmailbodyhtml");
  for (const Feature& f : Features()) {
    EXPECT_EQ(f.path().ToString(), "user.applicationfeatures." + f.dotted);
    EXPECT_EQ(&f.path(), &f.path()) << f.dotted << " is built once";
  }
}

// With every leaf present, no getter may log.
TEST(ApplicationFeatures, StoredValuesAreReadInTheirKind) {
  std::vector<std::pair<std::string, CValueObj*>> leaves;
  for (const Feature& f : Features()) {
    leaves.emplace_back(kFeatures + f.dotted, new CStringValue(f.stored));
  }
  SetSysConfiguration(TreeWith(leaves));
  for (const Feature& f : Features()) {
    LogCapture log;
    EXPECT_EQ(f.get(), f.want) << f.dotted << " holding \"" << f.stored << "\"";
    EXPECT_EQ(log.Count(), 0u) << f.dotted;
  }
}

// An empty tree gives each kind's default and exactly one record, which names the full key path.
TEST(ApplicationFeatures, MissingSettingsGiveDefaultsAndOneRecordEach) {
  SetSysConfiguration(new CDirectory());
  for (const Feature& f : Features()) {
    LogCapture log;
    EXPECT_EQ(f.get(), f.missing) << f.dotted;
    EXPECT_EQ(log.Count(), 1u) << f.dotted;
    EXPECT_EQ(log.CountContaining("user.applicationfeatures." + f.dotted), 1u) << f.dotted;
  }
}

// Only the exact text "1" is on. Padding, "01", empty text and even a number leaf holding 1 read
// as off, and none of them logs, because the leaf exists.
TEST(ApplicationFeatures, SwitchesAreOnOnlyForTheText1) {
  struct Case {
    CValueObj* value;
    bool on;
  };
  std::vector<Case> cases = {
      {new CStringValue("1"), true},     {new CStringValue("yes"), false},
      {new CStringValue(" 1 "), false},  {new CStringValue("01"), false},
      {new CStringValue(""), false},     {new CNumberValue(1), false},
  };
  for (Case& c : cases) {
    auto* root = new CDirectory();
    root->SetValue(VerifyUserTokenPath(), *c.value, true);
    root->SetValue(ApplyDefaultLVFeaturePath(), *c.value, true);
    delete c.value;
    SetSysConfiguration(root);
    LogCapture log;
    EXPECT_EQ(GetVerifyUserToken(), c.on);
    EXPECT_EQ(GetApplyDefaultLVFeature(), c.on);
    EXPECT_EQ(log.Count(), 0u);
  }
}

// NumberTextDefault<5> gives 5 for empty, zero or non-numeric text and for a number leaf. It reads
// leading digits ("15abc" gives 15). Only a missing leaf logs.
TEST(ApplicationFeatures, SamplingTimeDefaultsToFive) {
  struct Case {
    CValueObj* value;  // nullptr: missing
    int want;
    size_t records;
  };
  std::vector<Case> cases = {
      {nullptr, 5, 1},
      {new CStringValue(""), 5, 0},
      {new CStringValue("0"), 5, 0},
      {new CStringValue("soon"), 5, 0},
      {new CStringValue("15abc"), 15, 0},
      {new CStringValue("7"), 7, 0},
      {new CNumberValue(15), 5, 0},  // a number leaf is not a number text
  };
  for (Case& c : cases) {
    auto* root = new CDirectory();
    if (c.value) root->SetValue(StatisticsSamplingTimePath(), *c.value, true);
    delete c.value;
    SetSysConfiguration(root);
    LogCapture log;
    EXPECT_EQ(GetStatisticsSamplingTime(), c.want);
    EXPECT_EQ(log.Count(), c.records);
  }
}

// Text returns a reference into the tree, so a later store shows through admin. TextCopy returns
// its own string, so scope keeps "s".
TEST(ApplicationFeatures, TextGettersReferToTheTreeAndCopiesAreOwn) {
  SetSysConfiguration(TreeWith({{kFeatures + "NotesAdministrator.Value", new CStringValue("a")},
                                {kFeatures + "oauth2scope.value", new CStringValue("s")}}));
  const std::string& admin = GetNotesAdministrator();
  std::string scope = GetOAuth2Scope();
  SetSettingString(NotesAdministratorPath(), "b");
  SetSettingString(OAuth2ScopePath(), "t");
  EXPECT_EQ(admin, "b");
  EXPECT_EQ(scope, "s");
}

// Feature ids are compared without case ("ZETA" finds Zeta). Only the text "1" counts as checked.
// Each missing leaf logs once.
TEST(ApplicationFeatures, GenericAccessByFeatureId) {
  SetSysConfiguration(TreeWith({
      {kFeatures + "Zeta.IsChecked", new CStringValue("1")},
      {kFeatures + "Alpha.value", new CStringValue("first")},
      {kFeatures + "Mid.IsChecked", new CStringValue("true")},
  }));
  // The stale entry shows that ListFeatureEntries clears its output before appending.
  std::vector<CNameId> ids = {CNameId("stale")};
  ListFeatureEntries(ids);
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids[0].GetText(), "zeta");  // the tree's order, not by name
  EXPECT_EQ(ids[1].GetText(), "alpha");
  EXPECT_EQ(ids[2].GetText(), "mid");

  LogCapture log;
  EXPECT_TRUE(IsFeatureChecked(CNameId("ZETA")));
  EXPECT_FALSE(IsFeatureChecked(CNameId("Mid")));
  EXPECT_EQ(GetFeatureValue(CNameId("alpha")), "first");
  EXPECT_EQ(log.Count(), 0u);
  EXPECT_FALSE(IsFeatureChecked(CNameId("Alpha")));  // no IsChecked leaf
  EXPECT_EQ(GetFeatureValue(CNameId("Zeta")), "");
  EXPECT_EQ(log.Count(), 2u);

  SetSysConfiguration(new CDirectory());
  log.Clear();
  ListFeatureEntries(ids);
  EXPECT_TRUE(ids.empty());
  EXPECT_EQ(log.Count(), 0u);
}

// ---- Extra HTTP headers.

namespace {

// A nullptr leaves that setting as it is, so the tests can change one of a header's three settings
// at a time.
void SetHeader(int i, const char* checked, const char* name, const char* value) {
  std::string n = std::to_string(i);
  if (checked) SetSettingString(CNamePath(kFeatures + "AddHttpHeader" + n + ".IsChecked"), checked);
  if (name) SetSettingString(CNamePath(kFeatures + "AddHttpHeader" + n + "Name.Value"), name);
  if (value) SetSettingString(CNamePath(kFeatures + "AddHttpHeader" + n + "Value.Value"), value);
}

using Lines = std::vector<std::string>;

}  // namespace

// A list built for three headers is read only that far. Runs in a process
// of its own (the death-test child re-runs this binary), where it is the
// first to build the list.
void BuildShortListAndReadLines() {
  // Built for three headers this gives nine paths. Header 4 is stored, but no line appears for it,
  // and a later request for ten keeps the nine.
  const auto& paths = AddHttpHeaderPaths(3);
  SetSysConfiguration(new CDirectory());
  for (int i = 1; i <= 4; ++i) SetHeader(i, "1", ("H" + std::to_string(i)).c_str(), "v");
  bool ok = paths.size() == 9 && GetAddHttpHeaderLines() == Lines{"H1:v", "H2:v", "H3:v"} &&
            AddHttpHeaderPaths(10).size() == 9;
  // The result leaves the child only as its exit status, which EXPECT_EXIT checks for 0.
  std::exit(ok ? 0 : 1);
}

TEST(AddHttpHeaders, ShortPathListIsNotReadPastItsEnd) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(BuildShortListAndReadLines(), ::testing::ExitedWithCode(0), "");
}

// The list was already built for ten headers (kHeaderCount) by GetAddHttpHeaderLines, so asking
// for five still gives 30 paths. Index 27 is 3 * 9, header 10's switch.
TEST(AddHttpHeaders, PathsAreThreePerHeaderAndBuiltOnce) {
  SetSysConfiguration(new CDirectory());
  GetAddHttpHeaderLines();
  const auto& paths = AddHttpHeaderPaths(5);
  ASSERT_EQ(paths.size(), 30u);
  EXPECT_EQ(paths[0].ToString(), "user.applicationfeatures.addhttpheader1.ischecked");
  EXPECT_EQ(paths[1].ToString(), "user.applicationfeatures.addhttpheader1name.value");
  EXPECT_EQ(paths[2].ToString(), "user.applicationfeatures.addhttpheader1value.value");
  EXPECT_EQ(paths[27].ToString(), "user.applicationfeatures.addhttpheader10.ischecked");
  EXPECT_EQ(paths[29].ToString(), "user.applicationfeatures.addhttpheader10value.value");
  EXPECT_EQ(&AddHttpHeaderPaths(2), &paths);
}

// Header 3 has an empty value and gives "X-Empty:". Header 4 has no name and header 5 is "0", so
// both are skipped, and header 6's "true" is not "1". Header 8's missing value gives
// "X-No-Value:". The name and value of a header that is off are never read, so they add no
// records.
TEST(AddHttpHeaders, LinesOfSwitchedOnHeadersWithNames) {
  SetSysConfiguration(new CDirectory());
  SetHeader(1, "1", "X-Frame-Options", "DENY");
  SetHeader(2, "1", "X-A", " spaced value ");
  SetHeader(3, "1", "X-Empty", "");
  SetHeader(4, "1", "", "ignored");
  SetHeader(5, "0", "X-Off", "v");
  SetHeader(6, "true", "X-Word", "v");
  SetHeader(7, nullptr, "X-Unset", "v");
  SetHeader(8, "1", "X-No-Value", nullptr);
  SetHeader(10, "1", "X-Last", "z");
  LogCapture log;
  EXPECT_EQ(GetAddHttpHeaderLines(),
            (Lines{"X-Frame-Options:DENY", "X-A: spaced value ", "X-Empty:", "X-No-Value:",
                   "X-Last:z"}));
  // Missing: IsChecked of 7 and 9, and the value of 8.
  EXPECT_EQ(log.Count(), 3u);
}

// Every call reads all ten switches to compare with the last inputs, so even a call that returns
// cached lines logs the ten missing switches.
TEST(AddHttpHeaders, TreeWithoutHeadersGivesNoLinesAndTenRecordsPerCall) {
  SetSysConfiguration(new CDirectory());
  for (int call = 0; call < 2; ++call) {
    LogCapture log;
    EXPECT_TRUE(GetAddHttpHeaderLines().empty());
    EXPECT_EQ(log.Count(), 10u);
  }
}

// Headers 3 to 10 start off with "N":"V" stored, so switching header 3 on later brings out "N:V"
// without writing its name or value again.
TEST(AddHttpHeaders, RebuiltWhenAnyHeaderSettingChanges) {
  SetSysConfiguration(new CDirectory());
  for (int i = 1; i <= 10; ++i) SetHeader(i, "0", "N", "V");
  SetHeader(1, "1", "A", "1");
  SetHeader(2, "1", "B", "2");
  EXPECT_EQ(GetAddHttpHeaderLines(), (Lines{"A:1", "B:2"}));

  SetHeader(2, nullptr, nullptr, "two");  // value only
  EXPECT_EQ(GetAddHttpHeaderLines(), (Lines{"A:1", "B:two"}));
  SetHeader(1, nullptr, "A2", nullptr);  // name only
  EXPECT_EQ(GetAddHttpHeaderLines(), (Lines{"A2:1", "B:two"}));
  SetHeader(2, "0", nullptr, nullptr);
  EXPECT_EQ(GetAddHttpHeaderLines(), (Lines{"A2:1"}));
  SetHeader(2, "1", nullptr, nullptr);
  EXPECT_EQ(GetAddHttpHeaderLines(), (Lines{"A2:1", "B:two"}));
  SetHeader(3, "1", nullptr, nullptr);
  EXPECT_EQ(GetAddHttpHeaderLines(), (Lines{"A2:1", "B:two", "N:V"}));

  // A new tree with the same header settings keeps the lines.
  CDirectory* copy = static_cast<CDirectory*>(GetSysConfiguration()->Clone());
  SetSysConfiguration(copy);
  LogCapture log;
  EXPECT_EQ(GetAddHttpHeaderLines(), (Lines{"A2:1", "B:two", "N:V"}));
  EXPECT_EQ(log.Count(), 0u);
}

// Headers 2, 3 and 4 each hold CR or LF in the name or value. They are left out, with one coded
// record each, and the record names the header's Name path.
TEST(AddHttpHeaders, LineBreaksNeverBecomeHeaderLines) {
  SetSysConfiguration(new CDirectory());
  for (int i = 1; i <= 10; ++i) SetHeader(i, "0", "", "");
  SetHeader(1, "1", "X-Ok", "fine");
  SetHeader(2, "1", "X-Bad", "a\r\nSet-Cookie: s=1");
  SetHeader(3, "1", "X-Bad\nName", "v");
  SetHeader(4, "1", "X-Cr", "v\r");
  SetHeader(5, "1", "X-Last", "ok");
  LogCapture log;
  EXPECT_EQ(GetAddHttpHeaderLines(), (Lines{"X-Ok:fine", "X-Last:ok"}));
  EXPECT_EQ(log.CountContaining("ZTLQXS1226E"), 3u);
  EXPECT_EQ(log.CountContaining("addhttpheader2name"), 1u);
  // Reported once, when the lines are built, not on every call.
  log.Clear();
  // The inputs are unchanged, so the cached lines are returned without another check or record.
  GetAddHttpHeaderLines();
  EXPECT_EQ(log.Count(), 0u);
}

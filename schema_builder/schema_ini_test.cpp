/*
 * Checks the schema writer end to end against a real store file that each test creates anew, plus
 * the LDAP mode that needs no store. The fixture builds schema ini documents from test data files
 * or inline text, runs BuildSchema in server mode, and compares dumps of "configuration-schemas"
 * before and after. Failure tests expect the exact error text, no open transaction, and an
 * unchanged dump, which together show the whole build was rolled back. The bounds tests feed
 * self-nesting and self-repeating sections to show that both walk limits stop the build.
 */
#include "schema_builder/schema_ini.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/ldap_attr/ldap_attributes.h"
#include "platform/osl/log_capture.h"
#include "platform/osl/vrn_error.h"
#include "platform/rb/store.h"
#include "platform/rb/test_support.h"
#include "platform/rb/cs_text.h"
#include "platform/validator/validators.h"

namespace {

// Test inputs and golden outputs live under the source tree, so the path is built from
// VRN_SOURCE_ROOT rather than the working directory.
std::string TestData(const std::string& name) {
  return std::string(VRN_SOURCE_ROOT) + "/schema_builder/testdata/" + name;
}

// Lets a test spell out a whole schema ini inline, one section per "[...]" line.
Ini IniFromText(const std::string& text) {
  Ini ini;
  ini.LoadFromText(text);
  return ini;
}

// Each test gets its own temporary directory and store file. The validator prototypes must exist
// for the whole test, because CreateValidator clones every validator through the factory.
class SchemaIniTest : public ::testing::Test {
 protected:
  SchemaIniTest() : store_(VrnMakeStore(dir_.File("store.db"))) {}

  // The store below "configuration-schemas" (or one schema type of it).
  std::string Dump(const std::string& type = "") {
    // With an empty type the dump covers every schema type, which is what the rollback checks
    // compare.
    std::vector<std::string> names = {"configuration-schemas"};
    if (!type.empty()) names.push_back(type);
    std::ostringstream out, warnings;
    VRNCSDump(store_.Store(), names, out, warnings);
    return out.str();
  }

  // The document is copied into CSchemaIni, so one Ini can be built several times. A null
  // attribute list selects server mode.
  void Build(const Ini& ini, int update = 0) {
    CSchemaIni schema_ini(ini, update, nullptr);
    BuildSchema(schema_ini, store_);
  }

  // The error text of a build that must fail.
  std::string BuildError(const Ini& ini, int update = 0) {
    // A failed build must also have closed its transaction; the returned text lets a test compare
    // the exact message, and "(no error)" makes a build that wrongly succeeds show up as a
    // mismatch.
    try {
      Build(ini, update);
    } catch (const VRNError& e) {
      EXPECT_FALSE(store_.InTransaction());
      return e.What();
    }
    return "(no error)";
  }

  // Declared before store_, so it is constructed first and store_'s initializer can use dir_.File.
  VrnTempDir dir_;
  VRNConnection store_;
  ValidatorPrototypes prototypes_;
};

TEST_F(SchemaIniTest, BuildWritesTheWholeTree) {
  Build(Ini(TestData("reports.ini")));
  VrnExpectGolden(TestData("reports.dump"), Dump("reports"));
  // A successful build commits, so no transaction stays open afterwards.
  EXPECT_FALSE(store_.InTransaction());
}

TEST_F(SchemaIniTest, ABuildReplacesTheOldSchemaTypeAndLeavesOthersAlone) {
  // The third build lists a single child, so the dump must show that the whole earlier "reports"
  // tree was deleted, while "other" survives.
  Build(IniFromText("[root]\nschema_type = other\ndisplay-name = Other\n"));
  Build(Ini(TestData("reports.ini")));
  Build(IniFromText(
      "[root]\nschema_type = reports\ndisplay-name = R\nchildren = only\n"
      "[only]\nname = only\nitemtype = item-schema\n"));
  EXPECT_EQ(Dump("reports"),
            "[configuration-schemas/reports]\nitemtype = __class__\n\n"
            "[configuration-schemas/reports/reports]\n%kind = directory-schema\n\n"
            "[configuration-schemas/reports/reports/only]\n%kind = item-schema\n");
  EXPECT_NE(Dump("other"), "");
}

TEST_F(SchemaIniTest, UpdateAddsUpdatesAndDeletesChildren) {
  Build(Ini(TestData("reports.ini")));
  // Update mode (1) needs no display-name. Deleting "printers" also removes its stored child
  // "ghost", and the delete reads no more of [printers] than its name and itemtype.
  Build(IniFromText(
            "[root]\nschema_type = reports\nupdate = general\ndel = printers\nnew = extra\n"
            "[extra]\nname = extra\nitemtype = directory-schema\n"
            "[printers]\nname = printers\nitemtype = class-schema\nchildren = ghost\n"
            "[printers/ghost]\nname = ghost\nitemtype = item-schema\n"
            "[general]\nname = general\nitemtype = directory-schema\nproperties = hidden\n"
            "hidden = true\nupdate = server\n"
            "[general/server]\nname = server\nitemtype = item-schema\ndel = port\n"
            "[general/server/port]\nname = port\nitemtype = __attribute__\n"),
        1);
  std::string dump = Dump("reports");
  EXPECT_EQ(dump.find("printers"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("ghost"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("server/port]"), std::string::npos) << dump;
  EXPECT_NE(dump.find("[configuration-schemas/reports/reports/extra]\n%kind = directory-schema\n"),
            std::string::npos)
      << dump;
  // "display-name" was not in the update, so the value stored by the first build stays; the new
  // property is stored with its boolean type.
  EXPECT_NE(dump.find("[configuration-schemas/reports/reports/general]\n%kind = directory-schema\n"
                      "display-name = General settings\nhidden:b = true\n"),
            std::string::npos)
      << dump;
  // What the update did not name stays as it was.
  EXPECT_NE(dump.find("[configuration-schemas/reports/reports/general/server/host]"),
            std::string::npos);
  // The validator stored by the first build is kept unchanged by an update that does not name its
  // section.
  EXPECT_NE(dump.find("!limit:l = chars-limit=64,set-validator=HostCharsValidator,"
                      "validator-type=LimitedStringValidator\n"),
            std::string::npos)
      << dump;
}

TEST_F(SchemaIniTest, AFailedBuildLeavesTheOldSchemaExactlyAsItWas) {
  Build(Ini(TestData("reports.ini")));
  const std::string before = Dump();
  const std::string good =
      "[root]\nschema_type = reports\ndisplay-name = R\nchildren = a,b\n"
      "[a]\nname = a\nitemtype = directory-schema\nchildren = x\n"
      "[a/x]\nname = x\nitemtype = item-schema\nproperties = p\np = 1\n";
  struct Row {
    std::string text;
    int update;
    std::string error;
  };
  // Each row first writes [a] and [a/x] and then fails, so a rollback must undo real writes. An
  // itemtype or schema_type of "none" counts as missing. In the last row, "root" names itself as a
  // child, so its section is [root], which is already on the walk path.
  const std::vector<Row> rows = {
      {good + "[b]\nitemtype = item-schema\n", 0, "\"name\" is missing in section [b]"},
      {good + "[b]\nname = b\n", 0, "\"itemtype\" is missing in section [b]"},
      {good + "[b]\nname = b\nitemtype = none\n", 0, "\"itemtype\" is missing in section [b]"},
      {good + "[b]\nname = b\nitemtype = __dir__\n", 0,
       "\"itemtype\" of section [b] is \"__dir__\"; it must be directory-schema, class-schema, "
       "item-schema or __attribute__"},
      {good + "[b]\nname = b\nitemtype = __attribute__\nattribute-type = enum\n", 0,
       "\"attribute-type\" of section [b] is \"enum\"; it must be free, list or editable-list"},
      {good + "[b]\nname = b\nitemtype = item-schema\nvalidators = v\n"
              "v = validator-type=NoSuchValidator\n",
       0, "Unknown validator type \"NoSuchValidator\" (validator \"v\" in section [b])"},
      {good + "[b]\nname = b\nitemtype = item-schema\nvalidators = v\n"
              "v = validator-type=NumericCharsValidator\x7f" "chars-limit=3\n",
       0,
       "Validator key \"chars-limit\" does not apply to NumericCharsValidator (validator \"v\" in "
       "section [b])"},
      // A store error half-way: the same name as another kind.
      {good + "[b]\nname = a\nitemtype = item-schema\n", 0,
       "schema /ZTL_Software/vrnkel/Config/configuration-schemas/reports/reports already has a "
       "directory-schema \"a\""},
      {"[root]\nschema_type = reports\nupdate = missing\n"
       "[missing]\nname = missing\nitemtype = item-schema\n",
       1,
       "schema /ZTL_Software/vrnkel/Config/configuration-schemas/reports/reports has no "
       "item-schema \"missing\""},
      {"[root]\nschema_type = nothing\n", 1, "There is no schema of type \"nothing\" to update"},
      {"[root]\ndisplay-name = R\n", 1, "\"schema_type\" missing in section [root]"},
      {"[root]\nschema_type = none\n", 0, "\"schema_type\" missing in section [root]"},
      {"[root]\nschema_type =\ndisplay-name = R\n", 0, "\"schema_type\" missing in section [root]"},
      {"[root]\nschema_type = reports\n", 0, "\"display-name\" missing in section [root]"},
      {"[root]\nschema_type = reports\ndisplay-name = none\n", 0,
       "\"display-name\" missing in section [root]"},
      {"[root]\nschema_type = reports\ndisplay-name = R\nname = root\nitemtype = item-schema\n"
       "children = a,root\n[a]\nname = a\nitemtype = item-schema\n",
       0, "Section [root] is listed below itself ([root] > [root])"},
  };
  // Every row must leave the store exactly as reports.ini built it.
  for (const Row& row : rows) {
    EXPECT_EQ(BuildError(IniFromText(row.text), row.update), row.error) << row.text;
    EXPECT_EQ(Dump(), before) << row.text;
  }
}

// "nowhere" is logged but has no section, so it is skipped. "a" appears twice in "children" and
// once in "new", giving three walks. Deleting "d" never reads its validator "Nope" or its child
// without a name, either of which would otherwise fail.
TEST_F(SchemaIniTest, AChildWithoutASectionIsSkippedAndDeleteReadsNothingMore) {
  LogCapture log;
  Build(IniFromText(
      "[root]\nschema_type = t\ndisplay-name = T\nchildren = nowhere,a,a\nnew = a\ndel = d\n"
      "[a]\nname = a\nitemtype = item-schema\n"
      "[d]\nname = d\nitemtype = item-schema\nchildren = broken\nvalidators = v\n"
      "v = validator-type=Nope\n[d/broken]\nitemtype = item-schema\n"));
  EXPECT_EQ(log.CountContaining("Add child nowhere to root"), 1u);
  EXPECT_EQ(log.CountContaining("Add child a to root"), 3u);
  EXPECT_EQ(log.CountContaining("Delete child d to root"), 1u);
  EXPECT_EQ(log.CountContaining("broken"), 0u);
  EXPECT_EQ(log.CountContaining("Building schema for t"), 1u);
}

TEST_F(SchemaIniTest, SecretPropertyValuesAreMaskedInTheLog) {
  LogCapture log;
  Build(IniFromText(
      "[root]\nschema_type = t\ndisplay-name = T\nchildren = a\n"
      "[a]\nname = a\nitemtype = item-schema\nproperties = Default-Password,label\n"
      "Default-Password = hunter2\nlabel = shown\n"));
  // Section "a" has a non-secret name, so the masking comes from the key "Default-Password"
  // itself.
  EXPECT_EQ(log.CountContaining("hunter2"), 0u);
  EXPECT_EQ(log.CountContaining("Add property Default-Password=*****"), 1u);
  EXPECT_EQ(log.CountContaining("Add property label=shown"), 1u);
}

TEST_F(SchemaIniTest, LdapModeListsTheNamesAndNeedsNoStore) {
  VrnCfg_LDAPAttributes list(dir_.File("attributes.txt"));
  VRNConnection none;
  // A non-null attribute list selects LDAP mode; the empty connection is never used for writing.
  CSchemaIni schema_ini(Ini(TestData("reports.ini")), 0, &list);
  BuildSchema(schema_ini, none);
  std::string text;
  for (const auto& [category, name] : list.Entries()) text += category + "|" + name + "\n";
  VrnExpectGolden(TestData("reports.ldap"), text);
  // Only the root key that the fixture's store already has, which shows that LDAP mode wrote
  // nothing.
  EXPECT_EQ(Dump(), "[configuration-schemas]\n");
}

TEST_F(SchemaIniTest, HostileNestingAndRepetitionAreBounded) {
  // Sections nested deeper than the bound.
  std::string deep = "[root]\nschema_type = t\ndisplay-name = T\nchildren = s\n";
  std::string section = "s";
  // The loop runs kMaxDepth + 1 times, giving 257 nested sections below [root], each listing its
  // own child "s".
  for (size_t i = 0; i <= schema_ini::kMaxDepth; ++i) {
    deep += "[" + section + "]\nname = s\nitemtype = directory-schema\nchildren = s\n";
    section += "/s";
  }
  // With a store, the store's own key-depth limit refuses the chain first:
  // the schema's keys start two levels below the store's root. Nothing of
  // it is written.
  const std::string before = Dump();
  EXPECT_EQ(BuildError(IniFromText(deep)),
            "refusing to create key \"s\": keys may be at most 256 levels deep");
  EXPECT_EQ(Dump(), before);
  {
    // Without a store (LDAP mode) only the walk's own bound stops it.
    VrnCfg_LDAPAttributes list(dir_.File("deep.txt"));
    VRNConnection none;
    // The walk path holds [root] plus 255 "s" sections when the next EnterSection finds it already
    // at kMaxDepth (256) and refuses.
    CSchemaIni schema_ini(IniFromText(deep), 0, &list);
    try {
      BuildSchema(schema_ini, none);
      ADD_FAILURE() << "no error";
    } catch (const VRNError& e) {
      EXPECT_NE(e.What().find("is nested deeper than 256 levels"), std::string::npos) << e.What();
    }
  }

  // Six levels each listing its child ten times, each with twenty
  // properties, would ask for 10^6 walks of twenty properties each.
  std::string props = "properties = p0";
  for (int p = 1; p < 20; ++p) props += ",p" + std::to_string(p);
  const std::string children = "children = s,s,s,s,s,s,s,s,s,s\n";
  std::string wide = "[root]\nschema_type = t\ndisplay-name = T\n" + children;
  section = "s";
  for (int i = 0; i < 6; ++i) {
    wide += "[" + section + "]\nname = s\nitemtype = directory-schema\n" + props + "\n" + children;
    section += "/s";
  }
  // A million log records are dropped, not kept.
  CLog::Instance().SetObserver([](const LogRecord&) {});
  // In LDAP mode each property name is recorded after its batch was counted, so the list must stay
  // below the step bound.
  VrnCfg_LDAPAttributes list(dir_.File("wide.txt"));
  VRNConnection none;
  CSchemaIni schema_ini(IniFromText(wide), 0, &list);
  try {
    BuildSchema(schema_ini, none);
    ADD_FAILURE() << "no error";
  } catch (const VRNError& e) {
    EXPECT_EQ(e.What(),
              "The schema ini asks for more than 1000000 steps (child operations, properties, "
              "optional values, validators and their items)");
  }
  // Restores normal logging for the tests that follow.
  CLog::Instance().SetObserver(nullptr);
  EXPECT_LT(list.Entries().size(), 1000000u);
}

// A trailing or doubled separator gives an empty item, and an item that starts with "=" gives an
// empty key. The literals are split after "\x7f" because "a" and "b" are hex digits and would
// otherwise become part of the escape.
TEST(SchemaIniSpec, SplitsAtTheSeparatorKeepingEmptyItems) {
  using Items = std::vector<std::pair<std::string, std::string>>;
  const std::pair<std::string, Items> rows[] = {
      {"a=1", {{"a", "1"}}},
      {"a=1\x7f" "b=x=y", {{"a", "1"}, {"b", "x=y"}}},
      {"key=x\x7f", {{"key", "x"}, {"", ""}}},
      {"\x7f" "a", {{"", ""}, {"a", "a"}}},
      {"a\x7f\x7f" "b=", {{"a", "a"}, {"", ""}, {"b", ""}}},
      {"=v", {{"", "v"}}},
  };
  for (const auto& [spec, items] : rows) EXPECT_EQ(SplitValidatorSpec(spec), items) << spec;
  EXPECT_EQ(GetOperationName(0), "Add");
  EXPECT_EQ(GetOperationName(1), "Update");
  EXPECT_EQ(GetOperationName(2), "Delete");
  // Any value other than 0 and 1 is named "Delete".
  EXPECT_EQ(GetOperationName(7), "Delete");
  EXPECT_EQ(IndexToString(0), "0");
  // The largest 32-bit unsigned value is printed in full, with no sign or wrap.
  EXPECT_EQ(IndexToString(4294967295u), "4294967295");
}

}  // namespace

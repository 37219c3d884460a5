/*
 * Tests the define filter, variable substitution with its log records and secret masking, the scan
 * for variables under secret keys, pattern replacement, and the scan for unresolved references.
 * FromText builds each document from ini text, and Keys flattens one group to "key=value" strings
 * for comparison. The expected lists are in name order ("a=2" before "path=1"), the order in which
 * a group yields its keys.
 */
#include "config_utility/ini_define_filter.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/osl/log_capture.h"

namespace {

Ini FromText(const std::string& text) {
  Ini ini;
  ini.LoadFromText(text);
  return ini;
}

// "key=value" of every key of the group, in the document's order.
std::vector<std::string> Keys(const Ini& ini, const std::string& group) {
  std::vector<std::string> out;
  // A missing group gives an empty list, so an expectation of nothing holds whether the group is
  // empty or gone.
  if (const IniKeyMap* keys = ini.GetGroupProperty(group)) {
    for (const auto& [k, v] : *keys) out.push_back(k + "=" + v);
  }
  return out;
}

}  // namespace

TEST(IniDefineFilter, KeepsRenamesAndDropsIfKeys) {
  using V = std::vector<std::string>;
  // In the two-define row, the renames are applied in key-name order, "#ifUNIX_path" before
  // "#ifWIN_path", so "path" ends as "w". "#ifAB_x" and "#ifA1_y" fail for define A because the
  // character after it is a letter or digit. "#ifA" is too short to hold a separator. "#IFA_x"
  // lacks the case-sensitive "#if" and so is left alone.
  struct Case {
    const char* what;
    V defines;
    std::string keys;
    V expected;
  } cases[] = {
      {"no defines: unchanged", V{}, "#ifUNIX_path = 1\nx = 2\n", V{"#ifUNIX_path=1", "x=2"}},
      {"matching define renames, other key kept", V{"UNIX"}, "#ifUNIX_path = 1\nx = 2\n",
       V{"path=1", "x=2"}},
      {"two defines, the later rename in name order wins", V{"UNIX", "WIN"},
       "#ifUNIX_path = u\n#ifWIN_path = w\n", V{"path=w"}},
      {"matching key replaces the plain key, unmatched dropped", V{"UNIX"},
       "#ifUNIX_path = 1\npath = 0\n#ifWIN_path = 2\n", V{"path=1"}},
      {"any separator that is no letter or digit", V{"UNIX"}, "#ifUNIX-path = 1\n#ifUNIX.a = 2\n",
       V{"a=2", "path=1"}},
      {"a define is no prefix of a longer define", V{"A"}, "#ifAB_x = 1\n#ifA_x = 2\n#ifA1_y = 3\n",
       V{"x=2"}},
      {"the longer define still matches", V{"A", "AB"}, "#ifAB_x = 1\n", V{"x=1"}},
      {"defines compare with case", V{"unix"}, "#ifUNIX_path = 1\n", V{}},
      {"nothing after the separator: dropped", V{"A"}, "#ifA_ = 1\n#ifA = 2\n", V{}},
      {"the \"#if\" prefix compares with case", V{"A"}, "#IFA_x = 1\n", V{"#IFA_x=1"}},
      {"value survives with blanks", V{"W"}, "#ifW_msg = two words\n", V{"msg=two words"}},
  };
  for (const auto& c : cases) {
    // Each case's keys go into [s], followed by an [other] section that ends them. Only [s] is
    // compared.
    Ini ini = FromText("[s]\n" + c.keys + "[other]\n#ifUNIX_path = o\n");
    CIniDefineFilter filter(ini, c.defines);
    EXPECT_EQ(Keys(ini, "s"), c.expected) << c.what;
  }

  // Every section is filtered.
  Ini ini = FromText("[a]\n#ifX_k = 1\n[b]\n#ifX_k = 2\n#ifY_k = 3\n");
  CIniDefineFilter filter(ini, {"X"});
  EXPECT_EQ(Keys(ini, "a"), (V{"k=1"}));
  EXPECT_EQ(Keys(ini, "b"), (V{"k=2"}));
}

TEST(IniAutoEdit, SubstitutesSectionNamesKeyNamesAndValues) {
  Ini ini = FromText(
      "[$(app)]\n$(key) = $(value)\nplain = $(undefined)\n"
      "[$(app)/sub]\nitemtype = __item__\n"
      "[lit]\nk = a$(value)b\n");
  LogCapture log;
  CIniAutoEdit edit({{"app", "reports"}, {"key", "host"}, {"value", "prn1"}}, ini);
  EXPECT_EQ(ini.GetGroupNames(), (std::vector<std::string>{"lit", "reports", "reports/sub"}));
  EXPECT_EQ(Keys(ini, "reports"), (std::vector<std::string>{"host=prn1", "plain=$(undefined)"}));
  EXPECT_EQ(Keys(ini, "reports/sub"), (std::vector<std::string>{"itemtype=__item__"}));
  EXPECT_EQ(Keys(ini, "lit"), (std::vector<std::string>{"k=aprn1b"}));

  // One record per variable, then one per section name, key name and value.
  EXPECT_EQ(log.CountContaining("adding to AE "), 3u);
  // Each of the 3 section names, 4 key names ($(key), plain, itemtype, k) and 4 values is logged,
  // even those without "$(".
  EXPECT_EQ(log.CountContaining("AE pattern "), 3u + 4u + 4u);
  // Variables are added in map order, so "app" comes first.
  EXPECT_EQ(log.Records().front().text, "adding to AE app=reports");
  for (const auto& r : log.Records()) EXPECT_EQ(r.severity, 1);
}

TEST(IniAutoEdit, MergesSectionsAndReplacesKeysThatMeet) {
  Ini ini = FromText(
      "[$(a)]\nx = from-a\nshared = a\n"
      "[$(b)]\ny = from-b\nshared = b\n"
      "[keys]\n$(k) = renamed\nexisting = old\n");
  // Sections are taken in name order: "$(a)" becomes "one" first, then "$(b)" copies its keys into
  // it and overwrites "shared" with b. "$(k)" resolves to the existing key name, so its value
  // replaces "old".
  CIniAutoEdit edit({{"a", "one"}, {"b", "one"}, {"k", "existing"}}, ini);
  EXPECT_EQ(ini.GetGroupNames(), (std::vector<std::string>{"keys", "one"}));
  EXPECT_EQ(Keys(ini, "one"),
            (std::vector<std::string>{"shared=b", "x=from-a", "y=from-b"}));
  EXPECT_EQ(Keys(ini, "keys"), (std::vector<std::string>{"existing=renamed"}));
}

TEST(IniAutoEdit, ANameThatOnlyChangesCaseKeepsItsContents) {
  // Groups and keys ignore case, so "$(g)" -> "$(G)" is the same group and
  // the same key: it must come out renamed, never erased.
  Ini ini = FromText("[$(g)]\n$(k) = v\n");
  // Each name resolves to a spelling that differs only in case, so the old group and key are
  // erased before the new spelling is inserted.
  CIniAutoEdit edit({{"g", "$(G)"}, {"k", "$(K)"}}, ini);
  EXPECT_EQ(ini.GetGroupNames(), (std::vector<std::string>{"$(G)"}));
  EXPECT_EQ(Keys(ini, "$(G)"), (std::vector<std::string>{"$(K)=v"}));
}

TEST(IniAutoEdit, SecretValuesAreMaskedInTheLogButSubstituted) {
  Ini ini = FromText("[db]\nPassword = $(db_pass)\nuser_secret_key = literal\nhost = $(host)\n");
  LogCapture log;
  // "hunter2" is never logged because its variable name is secret. "s3cr3t" is masked because its
  // value goes under the secret key "Password". The two masked patterns are the values of
  // "Password" and "user_secret_key", which is why "literal" never appears in the log.
  CIniAutoEdit edit({{"DB_Password", "hunter2"}, {"db_pass", "s3cr3t"}, {"host", "h1"}}, ini);
  EXPECT_EQ(ini.GetKeyValue("db", "password"), "s3cr3t");
  EXPECT_EQ(ini.GetKeyValue("db", "user_secret_key"), "literal");
  EXPECT_EQ(ini.GetKeyValue("db", "host"), "h1");
  EXPECT_EQ(log.CountContaining("hunter2"), 0u);
  EXPECT_EQ(log.CountContaining("literal"), 0u);
  EXPECT_EQ(log.CountContaining("adding to AE DB_Password=*****"), 1u);
  EXPECT_EQ(log.CountContaining("adding to AE host=h1"), 1u);
  EXPECT_EQ(log.CountContaining("AE pattern *****"), 2u);
  EXPECT_EQ(log.CountContaining("AE pattern $(host)"), 1u);
  // A variable whose name says nothing is still a secret when its value
  // goes under a secret name; one that another template of the run puts
  // there is masked too.
  EXPECT_EQ(log.CountContaining("s3cr3t"), 0u);
  EXPECT_EQ(log.CountContaining("adding to AE db_pass=*****"), 1u);
  Ini other = FromText("[x]\nk = $(host)\n");
  // "host" is not secret by name or use in this document, but it is in the masked set passed in,
  // so its value is hidden.
  CIniAutoEdit masked({{"host", "h1"}, {"port", "7"}}, other, {"host"});
  EXPECT_EQ(other.GetKeyValue("x", "k"), "h1");
  EXPECT_EQ(log.CountContaining("adding to AE host=*****"), 1u);
  EXPECT_EQ(log.CountContaining("adding to AE port=7"), 1u);

  EXPECT_TRUE(IsSecretName("MySecret"));
  EXPECT_TRUE(IsSecretName("PASSWORD_FILE"));
  EXPECT_FALSE(IsSecretName("passwd"));
}

TEST(VariablesUnderSecretNames, NamesEveryVariableAValueUnderASecretKeyRefersTo) {
  const CIniAutoEdit::Variables variables = {{"Key", "admin-password"}, {"Plain", "x"}, {"Pw", "p"}};
  struct Case {
    const char* what;
    std::string text;
    std::set<std::string> names;
  };
  // "$(Key)" resolves to "admin-password", which is secret, while "$(Plain)" resolves to "x",
  // which is not. The define key is secret as written because no filter has run. The last row's
  // value holds no "$(", so it is skipped.
  const std::vector<Case> cases = {
      {"under a secret key", "[g]\nadmin-password = $(AdmPw)\n", {"AdmPw"}},
      {"any letter case, every reference of the value",
       "[g]\nClientSECRET = $(A):$(B)$(A)\nhost = $(C)\n", {"A", "B"}},
      {"a key that substitution makes secret", "[g]\n$(Key) = $(V)\n$(Plain) = $(W)\n", {"V"}},
      {"a define's key", "[g]\n#ifUNIX_password = $(U)\n", {"U"}},
      {"a secret section name alone is not a secret key", "[password]\nvalue = $(S)\n", {}},
      {"a literal secret names no variable", "[g]\npassword = literal $(\n", {}},
      {"references in key names only", "[g]\n$(Pw)_password = plain\n", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VariablesUnderSecretNames(variables, FromText(c.text)), c.names) << c.what;
  }
}

TEST(CPatternAutoEdit, SetPatternReplacesThePatternAndLogsIt) {
  LogCapture log;
  CPatternAutoEdit ae("first $(v)");
  // The constructor's pattern is not logged; only SetPattern writes a record.
  EXPECT_EQ(log.Count(), 0u);
  ae.AddVariable("v", "x");
  EXPECT_EQ(ae.Resolve(false), "first x");
  ae.SetPattern("second $(v)");
  EXPECT_EQ(ae.Resolve(false), "second x");
  ASSERT_EQ(log.Count(), 1u);
  EXPECT_EQ(log.Records()[0].text, "AE pattern second $(v)");
}

TEST(FindUnresolvedVariable, NamesTheVariableThatSubstitutionLeft) {
  struct Case {
    const char* text;
    bool found;
    const char* name;
  } cases[] = {{"$(InstallName)", true, "InstallName"}, {"x-$(A)-$(B)", true, "A"},
               {"$(open", true, "open"},               {"$()", true, ""},
               {"plain $ (x)", false, ""},             {"", false, ""}};
  // Only the first reference is reported, and an unclosed one runs to the end of the text. The
  // name is compared only when a reference is found.
  for (const Case& c : cases) {
    std::string name = "unchanged";
    EXPECT_EQ(FindUnresolvedVariable(c.text, name), c.found) << c.text;
    if (c.found) {
      EXPECT_EQ(name, c.name) << c.text;
    }
  }
}

/*
 * Tests the free ini routines against documents built from inline text or from files in a
 * temporary folder. FromText and Tokens seed or build their inputs so that each case shows the
 * output list replaced rather than appended to. The list, child section, mandatory key and
 * property tests read through an Ini built that way. The file-list test checks merge order and the
 * log records through LogCapture.
 */
#include "config_utility/ini_routines.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/osl/log_capture.h"
#include "platform/osl/vrn_error.h"
#include "test_support/test_support.h"

namespace {

// Builds a document from inline ini text, so each test states its input beside its expectations.
Ini FromText(const std::string& text) {
  Ini ini;
  ini.LoadFromText(text);
  return ini;
}

std::vector<std::string> Tokens(const std::string& text, const std::string& separators) {
  // Seeded with a stale entry, so an expected list without it proves TokenizeText cleared the
  // output before filling it.
  std::vector<std::string> tokens{"stale"};
  TokenizeText(text, tokens, separators);
  return tokens;
}

}  // namespace

TEST(IniRoutines, ListsDropEmptyEntriesAndReplaceTheOutput) {
  using V = std::vector<std::string>;
  struct Case {
    std::string text;
    V expected;
  } cases[] = {
      {"a,,b", V{"a", "b"}},
      {",a,b,", V{"a", "b"}},
      {",,,", V{}},
      {"", V{}},
      {"single", V{"single"}},
      {" a , b", V{" a ", " b"}},  // blanks are kept: the format writes none
      {"a/b/c", V{"a/b/c"}},
  };
  // Each failure names its input; "a/b/c" holds no comma, so it stays one token and only the given
  // separators split.
  for (const auto& c : cases) EXPECT_EQ(Tokens(c.text, ","), c.expected) << c.text;
  // Any character of the separator string splits, so ";," breaks "a;b,c" at both characters.
  EXPECT_EQ(Tokens("a;b,c", ";,"), (V{"a", "b", "c"}));

  Ini ini = FromText("[s]\nlist = x,,y\nempty =\n");
  V list{"stale"};
  GetKeyValueList(ini, "s", "list", list);
  EXPECT_EQ(list, (V{"x", "y"}));
  // The list still holds x and y here, so the empty result shows that an empty value replaces the
  // list too.
  GetKeyValueList(ini, "s", "empty", list);
  EXPECT_TRUE(list.empty());
  list = {"stale"};
  GetKeyValueList(ini, "s", "absent", list);
  EXPECT_TRUE(list.empty());
  // A missing section behaves like a missing key: the default "" gives an empty list.
  GetKeyValueList(ini, "nosection", "list", list);
  EXPECT_TRUE(list.empty());
}

TEST(IniRoutines, CommaListsTrimTheBlanksAroundEachEntry) {
  using V = std::vector<std::string>;
  struct Case {
    std::string text;
    V expected;
  } cases[] = {
      {"general, printers", V{"general", "printers"}},
      {"a ,b", V{"a", "b"}},
      {" a , b ", V{"a", "b"}},
      {"a,\tb\t", V{"a", "b"}},
      {"a, ,b", V{"a", "b"}},   // an entry of blanks is empty
      {" , ", V{}},
      {"two words, x", V{"two words", "x"}},  // blanks inside an entry stay
      {"a,,b", V{"a", "b"}},
      {"", V{}},
  };
  // Unlike TokenizeText above, " a , b " comes out as a and b rather than " a " and " b".
  for (const auto& c : cases) {
    V list{"stale"};
    SplitCommaList(c.text, list);
    EXPECT_EQ(list, c.expected) << c.text;
  }

  // Every list a builder reads goes through it: children, attributes and
  // properties alike.
  Ini ini = FromText(
      "[s]\nnew = general, printers\n__attributes__ = timeout, secure\n"
      "timeout = 30\nsecure = true\n");
  V list;
  GetKeyValueList(ini, "s", "new", list);
  EXPECT_EQ(list, (V{"general", "printers"}));
  // The attribute list goes through the same split, so "timeout, secure" names two keys; 30 stays
  // text while true becomes a boolean.
  VRNIniPropertyMap attributes = ReadSectionProperties(ini, "s", "__attributes__");
  ASSERT_EQ(attributes.size(), 2u);
  EXPECT_EQ(attributes.at("timeout"), VRNRBValue("30"));
  EXPECT_EQ(attributes.at("secure"), VRNRBValue(true));
}

TEST(IniRoutines, ChildSectionsFollowThePathFromRoot) {
  EXPECT_EQ(GetChildSectionName("root", "x"), "x");
  EXPECT_EQ(GetChildSectionName("x", "y"), "x/y");
  EXPECT_EQ(GetChildSectionName("x", "y/z"), "x/y/z");
  // Only the exact lowercase parent "root" is dropped from the path.
  EXPECT_EQ(GetChildSectionName("Root", "x"), "Root/x");  // "root" is exact

  Ini ini = FromText("[x]\nitemtype = __dir__\n[x/y]\nproperties = a\n");
  // Records are captured from here on, so the first lookup, whose section has an itemtype, must
  // log nothing.
  LogCapture log;
  EXPECT_EQ(GetItemType(ini, "root", "x"), "__dir__");
  EXPECT_EQ(log.Count(), 0u);
  EXPECT_EQ(GetItemType(ini, "x", "y"), "");
  // A child with no section at all logs the same record as a child whose section lacks itemtype.
  EXPECT_EQ(GetItemType(ini, "x", "missing"), "");
  auto records = log.Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].text, "Section x/y does not have itemtype");
  // The missing-itemtype record is logged at severity 1.
  EXPECT_EQ(records[0].severity, 1);
  EXPECT_EQ(records[1].text, "Section x/missing does not have itemtype");
}

TEST(IniRoutines, MandatoryKeyTreatsNoneAsMissing) {
  Ini ini = FromText("[root]\nschema_type = reports\nname = none\nempty =\nupper = None\n");
  EXPECT_EQ(GetMandatoryKeyValue(ini, "root", "schema_type"), "reports");
  // An empty value is not "none", so it comes back as "" without a throw.
  EXPECT_EQ(GetMandatoryKeyValue(ini, "root", "empty"), "");
  EXPECT_EQ(GetMandatoryKeyValue(ini, "root", "upper"), "None");  // exact comparison
  // An explicit none and an absent key, which reads the default none, both take the throw path;
  // the checks pin the message and the fixed code, severity, file and line.
  for (const char* key : {"name", "absent"}) {
    try {
      GetMandatoryKeyValue(ini, "root", key);
      ADD_FAILURE() << key << " was not reported missing";
    } catch (const VRNError& e) {
      EXPECT_EQ(e.What(), "\"" + std::string(key) + "\" is missing in section [root]");
      EXPECT_EQ(e.Code(), 99);
      EXPECT_EQ(e.Severity(), 12);
      EXPECT_EQ(e.File(), "..\\build_lib\\src\\vrn_ini_build");
      EXPECT_EQ(e.Line(), 104);
    }
  }
  // A missing section reads the default none as well, so it throws like a missing key.
  EXPECT_THROW(GetMandatoryKeyValue(ini, "nosection", "schema_type"), VRNError);
  EXPECT_EQ(ini.GetKeyValue("root", "name"), "none");  // document unchanged
}

TEST(IniRoutines, SectionPropertiesTypeOnlyExactTrueAndFalse) {
  Ini ini = FromText(
      "[general]\n"
      "__attributes__ = timeout,secure,off,upper,mixed,absent,Timeout2,timeout2\n"
      "timeout = 30\nsecure = true\noff = false\nupper = True\nmixed = FALSE\n"
      "timeout2 = later\n");
  VRNIniPropertyMap attributes = ReadSectionProperties(ini, "general", "__attributes__");
  // Eight names but seven entries, because Timeout2 and timeout2 fold to one case-insensitive key.
  EXPECT_EQ(attributes.size(), 7u);  // timeout2 and Timeout2 are one name
  EXPECT_EQ(attributes.at("timeout"), VRNRBValue("30"));
  EXPECT_EQ(attributes.at("secure"), VRNRBValue(true));
  EXPECT_EQ(attributes.at("off"), VRNRBValue(false));
  EXPECT_EQ(attributes.at("upper"), VRNRBValue("True"));
  EXPECT_EQ(attributes.at("mixed"), VRNRBValue("FALSE"));
  // A name without its own key reads the default "" and stays a string, not a boolean.
  EXPECT_EQ(attributes.at("absent"), VRNRBValue(""));
  EXPECT_EQ(attributes.at("absent").GetType(), VRNRBValue::Type::String);
  ASSERT_EQ(attributes.count("TIMEOUT2"), 1u);
  EXPECT_EQ(attributes.find("TIMEOUT2")->first.str(), "timeout2");  // the later spelling
  // The section has no "properties" key, so the name list is empty and so is the map.
  EXPECT_TRUE(ReadSectionProperties(ini, "general", "properties").empty());
}

TEST(IniRoutines, FileListMergesInOrderAndLogsEachFile) {
  namespace fs = std::filesystem;
  VrnTempDir temp;
  fs::path dir = temp.Path();
  std::string a = (dir / "a.ini").string(), b = (dir / "b.ini").string();
  std::ofstream(a) << "[root]\nname = first\nschema_type = reports\n";
  std::ofstream(b) << "[root]\nname = second\n[x]\nitemtype = __item__\n";
  Ini ini;
  {
    LogCapture log;
    // The empty entry between the two commas is dropped, so only two files are logged and loaded,
    // a first and then b.
    LoadIniFileList(a + ",," + b, ini);
    auto records = log.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].text, "Loading ini: " + a);
    EXPECT_EQ(records[1].text, "Loading ini: " + b);
  }
  // b, merged later, wins for name, while schema_type, found only in a, survives the merge.
  EXPECT_EQ(ini.GetKeyValue("root", "name"), "second");
  EXPECT_EQ(ini.GetKeyValue("root", "schema_type"), "reports");
  EXPECT_EQ(GetItemType(ini, "root", "x"), "__item__");
  // A path that does not exist and a directory both throw VRNError.
  EXPECT_THROW(LoadIniFileList((dir / "missing.ini").string(), ini), VRNError);
  EXPECT_THROW(LoadIniFileList(dir.string(), ini), VRNError);  // a folder is no ini
}

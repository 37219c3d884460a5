/*
 * Tests the configuration extractor against the build store fixture in three ways: a round trip
 * through a fresh store, the naming each version produces, and the names and values the ini cannot
 * carry back. Each fixture test seeds or creates a configuration under "reports", runs Extract,
 * and then checks either the written document or the VRNError it throws. Round trips rebuild the
 * extracted ini in a new store loaded with the same schema text, then compare either a second
 * extraction or the store tool's dump with the first. Refusal cases also check that a file already
 * at the target path is left unchanged and that no transaction stays open.
 */
#include "build_tool/build_lib/configuration_extractor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "build_tool/build_lib/build_store_fixture.h"
#include "build_tool/build_lib/configuration_build.h"
#include "platform/osl/log_capture.h"
#include "platform/osl/vrn_error.h"

namespace {

class ExtractorTest : public BuildStoreTest {
 protected:
  // Opens an existing reports configuration by its full component path, without creating it.
  VRNRB_Configuration Configuration(const std::string& name) {
    return VRNRB_Configuration(
        VRNRB_ComponentID("/ZTL_Software/vrnkel/Config/configurations/reports/" + name), connection_);
  }
  // Creates a reports configuration with no folders or items, which each case then fills.
  VRNRB_Configuration Empty(const std::string& name) {
    return VRNRB_Configurations(connection_).CreateConfiguration({"reports", name});
  }
};

// BuildMain fills the store with "main"; the log capture starts before extraction so that every
// property and attribute record is counted.
TEST_F(ExtractorTest, AnExtractedIniBuildsTheSameConfigurationInAFreshStore) {
  BuildMain();
  LogCapture log;
  // Version "3502" keeps the store's names as they are, so the second extraction below is compared
  // without any renaming in between.
  std::string first = CConfigurationExtractor(connection_, dir_.Path(), "3502").Extract("reports", "main");
  EXPECT_EQ(first, dir_.File("reports_main.ini"));
  struct stat st;
  ASSERT_EQ(::stat(first.c_str(), &st), 0);
  // The file is owner-only once the temporary file has been renamed over the target.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Extract closes its read transaction before returning.
  EXPECT_FALSE(connection_.InTransaction());
  // A record per value; secret values never reach the log.
  EXPECT_EQ(log.CountContaining("Property class-id=reportsvc of main"), 1u);
  // The password attribute is logged with its value masked, and the loop checks that the secret
  // text appears in no record.
  EXPECT_EQ(log.CountContaining("Attribute smtp-password=***** of item general"), 1u);
  for (const LogRecord& record : log.Records()) {
    EXPECT_EQ(record.text.find("s3cret"), std::string::npos) << record.text;
  }

  VrnTempDir other;
  VRNConnection fresh = VrnMakeStore(other.File("store.db"));
  fresh.BeginTransaction();
  VRNCSLoader(fresh.Store()).LoadText(VrnReadFile(BuildTestDataPath("reports_schema.cs")), "seed");
  fresh.Commit();
  // New treats the extracted ini as a template; in create mode a child listed under "update" is
  // made when missing, so the fresh store receives the whole tree.
  VRNConfigurationBuild(TemplateFromText(VrnReadFile(first)), fresh).New("reports", "main");
  std::string second = CConfigurationExtractor(fresh, other.Path(), "3502").Extract("reports", "main");
  // Byte-equal files show that extracting, building and extracting again gives the same ini.
  EXPECT_EQ(VrnReadFile(second), VrnReadFile(first));
}

TEST_F(ExtractorTest, NamesFollowTheCurrentNamingUnlessTheVersionIs3502) {
  // Both configurations get the same content; only a name holding "Quillex" turns on the "host" to
  // "host-name" mapping.
  for (const char* name : {"main", "Quillex1"}) {
    Seed(std::string("[configurations/reports/") + name + "]\n%kind = folder\n__report_type__ = r\n"
         "[configurations/reports/" + name + "/general]\n%kind = item\nmax_size = 5\n"
         "@report_owner = u1\n@host = h1\n@date-format = _dd_mm_yyyy_\n@objectclass = x\n"
         "[configurations/reports/" + name + "/other]\n%kind = item\n@owner = u2\n");
  }
  struct Case {
    const char* configuration;
    const char* version;
    const char* section;
    const char* key;
    const char* value;  // nullptr: the key is absent
  } cases[] = {
      {"main", "3502", "root", "__report_type__", "r"},
      {"main", "3502", "general", "max_size", "5"},
      {"main", "3502", "general", "report_owner", "u1"},
      {"main", "3502", "general", "date-format", "dd-mm-yyyy"},
      {"main", "3502", "other", "owner", "u2"},
      {"main", "3502", "general", "objectclass", nullptr},
      {"main", "4000", "root", "report-type", "r"},
      {"main", "4000", "general", "max-size", "5"},
      {"main", "4000", "general", "report-owner", "u1"},
      {"main", "4000", "other", "report-owner", "u2"},
      {"main", "4000", "general", "host", "h1"},
      {"Quillex1", "4000", "general", "host-name", "h1"},
      {"Quillex1", "3502", "general", "host", "h1"},
      {"Quillex1", "4000", "general", "date-format", "dd-mm-yyyy"},
  };
  // Worked example: at 4000, "__report_type__" is trimmed and dashed to "report-type" in [root],
  // while at 3502 it stays as stored; "owner" becomes "report-owner" in every configuration,
  // "host" becomes "host-name" only in Quillex1, and the value "_dd_mm_yyyy_" comes out as
  // "dd-mm-yyyy" for both versions.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.configuration) + " " + c.version + " " + c.key);
    // Each case uses a new extractor, since Read fills that extractor's single document.
    CConfigurationExtractor extractor(connection_, dir_.Path(), c.version);
    extractor.Extract("reports", c.configuration);
    const Ini& ini = extractor.GetDocument();
    if (c.value) {
      // The "(absent)" default makes a missing key fail with a visible value instead of matching
      // by chance.
      EXPECT_EQ(ini.GetKeyValue(c.section, c.key, "(absent)", true), c.value);
    } else {
      EXPECT_FALSE(ini.isKeyExist(c.section, c.key));
    }
    // The root section records the version the extractor was given, in every case.
    EXPECT_EQ(ini.GetKeyValue("root", "version", "", true), c.version);
  }
}

// "___" is all one leading run and so becomes empty, while "a__b" has only inner underscores, each
// turned into a dash.
TEST(NormalizeKeyNameTest, TrimsUnderscoresAndTurnsTheRestIntoDashes) {
  for (auto [in, out] : std::vector<std::pair<std::string, std::string>>{
           {"__report_type__", "report-type"}, {"max_size", "max-size"}, {"___", ""},
           {"plain", "plain"}, {"a__b", "a--b"}, {"", ""}}) {
    std::string text = in;
    NormalizeKeyName(text);
    EXPECT_EQ(text, out) << in;
  }
}

// Each case builds one fault into a fresh "bad" configuration and expects a VRNError whose text
// contains the given part; "Root" is refused because ini sections compare without regard to case.
TEST_F(ExtractorTest, WhatTheIniCannotCarryIsRefusedAndNoFileIsWritten) {
  struct Case {
    const char* name;
    std::function<void(VRNRB_Configuration&)> make;
    const char* error;
  } cases[] = {
      {"line break in a value",
       [](VRNRB_Configuration& c) {
         c.CreateConfigurationItem("general").SetAttribute("smtp-password", VRNRBValue("a\nb"));
       },
       "the attribute \"smtp-password\" of item general: its value holds a line break"},
      {"line break in a property",
       [](VRNRB_Configuration& c) { c.SetProperty("note", VRNRBValue("a\r\nb")); },
       "the property \"note\" of folder bad: its value holds a line break"},
      {"folder named ..",
       [](VRNRB_Configuration& c) { c.CreateConfigurationFolder("__dir__", ".."); },
       "the folder in section [root] named \"..\""},
      {"item with a backslash",
       [](VRNRB_Configuration& c) { c.CreateConfigurationFolder("__dir__", "d").CreateConfigurationItem("a\\b"); },
       "the item in section [d] named \"a\\b\""},
      {"item with a control character",
       [](VRNRB_Configuration& c) { c.CreateConfigurationItem("a\tb"); }, "named \"a\tb\""},
      {"Class item whose name holds a comma",
       [](VRNRB_Configuration& c) {
         // The section takes the item's own name, so its comma is refused even though the display
         // name is different.
         c.CreateConfigurationFolder("__class__", "printers")
             .CreateConfigurationItem("p,1")
             .SetProperty("display-name", VRNRBValue("a/b"));
       },
       "the item in section [printers] named \"p,1\""},
      {"a control character in a value",
       [](VRNRB_Configuration& c) {
         c.CreateConfigurationItem("general").SetAttribute("title", VRNRBValue("a\x01" "b"));
       },
       "the attribute \"title\" of item general: its value holds a control character"},
      {"two properties that normalise to one name",
       [](VRNRB_Configuration& c) {
         // At version 4000 both names normalise to "max-size", so they would collide on one key.
         c.SetProperty("max_size", VRNRBValue("1"));
         c.SetProperty("max-size", VRNRBValue("2"));
       },
       "two properties of it would share this one ini key"},
      {"a folder named root below the root",
       [](VRNRB_Configuration& c) { c.CreateConfigurationFolder("__dir__", "Root"); },
       "its section would be the configuration's own"},
      {"a key word as property",
       [](VRNRB_Configuration& c) {
         // A folder section already uses "update" for its child list, so a property of that name
         // would clash with it.
         c.CreateConfigurationFolder("__dir__", "d").SetProperty("update", VRNRBValue("x"));
       },
       "the property \"update\" of folder d: the name is a key word of its ini section [d]"},
      {"a root key word as property",
       [](VRNRB_Configuration& c) { c.SetProperty("Name", VRNRBValue("x")); },
       "the property \"Name\" of folder bad: the name is a key word"},
      {"property and attribute of one name",
       [](VRNRB_Configuration& c) {
         // An item's properties and attributes share one section, so a single name would need one
         // key for both.
         VRNRB_ConfigurationItem item = c.CreateConfigurationItem("general");
         item.SetProperty("timeout", VRNRBValue("1"));
         item.SetAttribute("timeout", VRNRBValue("2"));
       },
       "the attribute \"timeout\" of item general: the item has a property of the same name"},
      {"an equals sign in a name",
       [](VRNRB_Configuration& c) { c.CreateConfigurationItem("i").SetAttribute("a=b", VRNRBValue("1")); },
       "the attribute \"a=b\" of item i"},
  };
  const std::string path = dir_.File("reports_bad.ini");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing the previous case's configuration makes each case start empty.
    VRNRB_Configurations(connection_).DeleteConfiguration({"reports", "bad"});
    VRNRB_Configuration bad = Empty("bad");
    c.make(bad);
    // The stale content must survive every refusal, showing that the file is written only after a
    // complete read.
    VrnWriteFile(path, "old\n");
    try {
      CConfigurationExtractor(connection_, dir_.Path(), "4000").Extract("reports", "bad");
      ADD_FAILURE() << "no error";
    } catch (const VRNError& e) {
      EXPECT_NE(e.What().find(c.error), std::string::npos) << e.What();
      // The error names the fault without repeating the raw value and its line break.
      EXPECT_EQ(e.What().find("a\nb"), std::string::npos);
    }
    EXPECT_EQ(VrnReadFile(path), "old\n");
    // The transaction is ended on the error path too.
    EXPECT_FALSE(connection_.InTransaction());
  }
  // These configuration names are refused as well, since the builder would not store them either.
  for (const char* name : {"..", "", "a\\b", "."}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(CConfigurationExtractor(connection_, dir_.Path(), "3502").Extract("reports", name),
                 VRNError);
  }
}

// The configuration reports/odd as the store tool writes it.
std::string DumpOdd(const VRNConnection& connection) {
  std::ostringstream out, warnings;
  // Warnings are discarded; only the dump text is compared.
  VRNCSDump(connection.Store(), {"configurations", "reports", "odd"}, out, warnings);
  return out.str();
}

// Each case puts a name (or, for kValue, a value) in one place; it is either refused with the
// given reason, or a rebuild in a fresh store gives the same dump. Values with edge blanks are
// refused because the reader's trimming would change them, and "$(" or a leading "#if" because
// template steps of a rebuild would act on them.
TEST_F(ExtractorTest, ANameTheIniReadsBackDifferentlyIsRefusedAnyOtherComesBack) {
  enum Where { kProperty, kAttribute, kItem, kFolder, kClassItem, kValue };
  struct Case {
    std::string text;       // the name (or the value, for kValue)
    Where where;
    const char* refused;    // part of the error; nullptr: identical after a rebuild
  } cases[] = {
      {";note", kProperty, "begins with \";\" or \"[\""},
      {"[x]", kProperty, "begins with \";\" or \"[\""},
      {"[x]", kAttribute, "begins with \";\" or \"[\""},
      {";a", kAttribute, "begins with \";\" or \"[\""},
      {" lead", kProperty, "begins or ends with a blank"},
      {"trail ", kAttribute, "begins or ends with a blank"},
      {"x,y", kProperty, "holds \",\""},
      {"a,b", kAttribute, "holds \",\""},
      {"extra ", kItem, "begins or ends with a blank"},
      {" lead", kFolder, "begins or ends with a blank"},
      {"a,b", kItem, "holds \",\""},
      {"p,q", kClassItem, "holds \",\""},
      {"a\x02", kValue, "holds a control character"},
      // What the template steps of a rebuild, or the reader's trimming,
      // would change.
      {"  padded  ", kValue, "its value begins or ends with a blank"},
      {" ", kValue, "its value begins or ends with a blank"},
      {"tab\t", kValue, "its value begins or ends with a blank"},
      {"$(InstallName)x", kValue, "its value holds \"$(\""},
      {"#iffy", kProperty, "the name begins with \"#if\""},
      {"#ifUNIX_x", kAttribute, "the name begins with \"#if\""},
      {"@var$(InstallName)", kProperty, "the name holds \"$(\""},
      {"a$(b", kAttribute, "the name holds \"$(\""},
      // What the ini carries as it is.
      {"x]", kProperty, nullptr},
      {"a;b", kProperty, nullptr},
      {"p q", kAttribute, nullptr},
      {"#note", kAttribute, nullptr},
      {"[x]", kItem, nullptr},
      {";x", kItem, nullptr},
      {"a;b", kFolder, nullptr},
      {"[y]", kClassItem, nullptr},
      {"a\tb=c;d", kValue, nullptr},
      {"a b", kValue, nullptr},
      {"#if x", kValue, nullptr},
      {"$x (y) $", kValue, nullptr},
      {"x#if", kProperty, nullptr},
      {"#IF", kAttribute, nullptr},
      {"a$b(c)", kProperty, nullptr},
  };
  const std::string general_schema = "/ZTL_Software/vrnkel/Config/configuration-schemas/reports/reports/general";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " " + std::to_string(c.where));
    VRNRB_Configurations(connection_).DeleteConfiguration({"reports", "odd"});
    VRNRB_Configuration odd = Empty("odd");
    switch (c.where) {
      case kProperty: odd.SetProperty(c.text, VRNRBValue("1")); break;
      case kAttribute:
        // Without an attribute schema under the item schema, the builder would skip the attribute
        // and log that no schema exists.
        VRNRB_Schema(VRNRB_ComponentID(general_schema), connection_)
            .CreateSubSchema(VRNRB_SchemaType::AttributeSchema, c.text);
        odd.CreateConfigurationItem("general").SetAttribute(c.text, VRNRBValue("1"));
        break;
      case kItem: odd.CreateConfigurationItem(c.text).SetProperty("p", VRNRBValue("1")); break;
      case kFolder:
        odd.CreateConfigurationFolder("__dir__", c.text).SetProperty("p", VRNRBValue("1"));
        break;
      case kClassItem:
        // The section uses the item's own name, while display-name holds a different text.
        odd.CreateConfigurationFolder("__class__", "printers")
            .CreateConfigurationItem(c.text)
            .SetProperty("display-name", VRNRBValue("Shown name"));
        break;
      case kValue: odd.SetProperty("note", VRNRBValue(c.text)); break;
    }
    const std::string path = dir_.File("reports_odd.ini");
    // Removing any earlier file lets the refused branch check that no file was written at all.
    std::filesystem::remove(path);
    if (c.refused) {
      try {
        CConfigurationExtractor(connection_, dir_.Path(), "3502").Extract("reports", "odd");
        ADD_FAILURE() << "no error";
      } catch (const VRNError& e) {
        EXPECT_NE(e.What().find(c.refused), std::string::npos) << e.What();
      }
      EXPECT_FALSE(VrnFileExists(path));
      continue;
    }
    CConfigurationExtractor(connection_, dir_.Path(), "3502").Extract("reports", "odd");
    VrnTempDir other;
    VRNConnection fresh = VrnMakeStore(other.File("store.db"));
    fresh.BeginTransaction();
    VRNCSLoader(fresh.Store()).LoadText(VrnReadFile(BuildTestDataPath("reports_schema.cs")), "seed");
    fresh.Commit();
    // The fresh store needs the same attribute schema, or the rebuild would leave the attribute
    // out.
    if (c.where == kAttribute) {
      VRNRB_Schema(VRNRB_ComponentID(general_schema), fresh)
          .CreateSubSchema(VRNRB_SchemaType::AttributeSchema, c.text);
    }
    VRNConfigurationBuild(TemplateFromText(VrnReadFile(path)), fresh).New("reports", "odd");
    // Comparing store dumps rather than ini files shows that the name or value came back exactly.
    EXPECT_EQ(DumpOdd(fresh), DumpOdd(connection_));
    // Removing the added attribute schema keeps the general item schema as seeded for later cases.
    if (c.where == kAttribute) {
      VRNRB_Schema(VRNRB_ComponentID(general_schema), connection_)
          .DeleteSubSchema(VRNRB_SchemaType::AttributeSchema, c.text);
    }
  }
}

}  // namespace

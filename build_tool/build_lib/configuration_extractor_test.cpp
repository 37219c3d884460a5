#include "build_tool/build_lib/configuration_extractor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "build_tool/build_lib/build_store_fixture.h"
#include "build_tool/build_lib/configuration_build.h"
#include "platform/osl/log_capture.h"
#include "platform/osl/vrn_error.h"

namespace {

class ExtractorTest : public BuildStoreTest {
 protected:
  VRNRB_Configuration Configuration(const std::string& name) {
    return VRNRB_Configuration(
        VRNRB_ComponentID("/ZTL_Software/vrnkel/Config/configurations/reports/" + name), connection_);
  }
  VRNRB_Configuration Empty(const std::string& name) {
    return VRNRB_Configurations(connection_).CreateConfiguration({"reports", name});
  }
};

TEST_F(ExtractorTest, AnExtractedIniBuildsTheSameConfigurationInAFreshStore) {
  BuildMain();
  LogCapture log;
  std::string first = CConfigurationExtractor(connection_, dir_.Path(), "3502").Extract("reports", "main");
  EXPECT_EQ(first, dir_.File("reports_main.ini"));
  struct stat st;
  ASSERT_EQ(::stat(first.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(connection_.InTransaction());
  // Secret values never reach the log.
  EXPECT_EQ(log.CountContaining("Attribute smtp-password=***** of item general"), 1u);
  for (const LogRecord& record : log.Records()) {
    EXPECT_EQ(record.text.find("s3cret"), std::string::npos) << record.text;
  }

  VrnTempDir other;
  VRNConnection fresh = VrnMakeStore(other.File("store.db"));
  fresh.BeginTransaction();
  VRNCSLoader(fresh.Store()).LoadText(VrnReadFile(BuildTestDataPath("reports_schema.cs")), "seed");
  fresh.Commit();
  VRNConfigurationBuild(TemplateFromText(VrnReadFile(first)), fresh).New("reports", "main");
  std::string second = CConfigurationExtractor(fresh, other.Path(), "3502").Extract("reports", "main");
  EXPECT_EQ(VrnReadFile(second), VrnReadFile(first));
}

TEST_F(ExtractorTest, NamesFollowTheCurrentNamingUnlessTheVersionIs3502) {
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
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.configuration) + " " + c.version + " " + c.key);
    CConfigurationExtractor extractor(connection_, dir_.Path(), c.version);
    extractor.Extract("reports", c.configuration);
    const Ini& ini = extractor.GetDocument();
    if (c.value) {
      EXPECT_EQ(ini.GetKeyValue(c.section, c.key, "(absent)", true), c.value);
    } else {
      EXPECT_FALSE(ini.isKeyExist(c.section, c.key));
    }
    EXPECT_EQ(ini.GetKeyValue("root", "version", "", true), c.version);
  }
}

TEST(NormalizeKeyNameTest, TrimsUnderscoresAndTurnsTheRestIntoDashes) {
  for (auto [in, out] : std::vector<std::pair<std::string, std::string>>{
           {"__report_type__", "report-type"}, {"max_size", "max-size"}, {"___", ""},
           {"plain", "plain"}, {"a__b", "a--b"}, {"", ""}}) {
    std::string text = in;
    NormalizeKeyName(text);
    EXPECT_EQ(text, out) << in;
  }
}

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
      {"Class item whose display name holds a slash",
       [](VRNRB_Configuration& c) {
         c.CreateConfigurationFolder("__class__", "printers")
             .CreateConfigurationItem("p1")
             .SetProperty("display-name", VRNRBValue("a/b"));
       },
       "the item in section [printers] named \"a/b\""},
      {"a folder named root below the root",
       [](VRNRB_Configuration& c) { c.CreateConfigurationFolder("__dir__", "Root"); },
       "its section would be the configuration's own"},
      {"a key word as property",
       [](VRNRB_Configuration& c) {
         c.CreateConfigurationFolder("__dir__", "d").SetProperty("update", VRNRBValue("x"));
       },
       "the property \"update\" of folder d: the name is a key word of its ini section [d]"},
      {"a root key word as property",
       [](VRNRB_Configuration& c) { c.SetProperty("Name", VRNRBValue("x")); },
       "the property \"Name\" of folder bad: the name is a key word"},
      {"property and attribute of one name",
       [](VRNRB_Configuration& c) {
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
    VRNRB_Configurations(connection_).DeleteConfiguration({"reports", "bad"});
    VRNRB_Configuration bad = Empty("bad");
    c.make(bad);
    VrnWriteFile(path, "old\n");
    try {
      CConfigurationExtractor(connection_, dir_.Path(), "3502").Extract("reports", "bad");
      ADD_FAILURE() << "no error";
    } catch (const VRNError& e) {
      EXPECT_NE(e.What().find(c.error), std::string::npos) << e.What();
      EXPECT_EQ(e.What().find("a\nb"), std::string::npos);
    }
    EXPECT_EQ(VrnReadFile(path), "old\n");
    EXPECT_FALSE(connection_.InTransaction());
  }
  for (const char* name : {"..", "", "a\\b", "."}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(CConfigurationExtractor(connection_, dir_.Path(), "3502").Extract("reports", name),
                 VRNError);
  }
}

}  // namespace

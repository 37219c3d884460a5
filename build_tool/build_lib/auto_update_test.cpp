#include "build_tool/build_lib/auto_update.h"

#include <gtest/gtest.h>

#include "build_tool/build_lib/build_store_fixture.h"
#include "build_tool/build_lib/configuration_build.h"
#include "platform/osl/log_capture.h"

namespace {

const char kMainId[] = "/ZTL_Software/vrnkel/Config/configurations/reports/main";

class AutoUpdateTest : public BuildStoreTest {
 protected:
  VRNRB_Configuration Main() { return VRNRB_Configuration(VRNRB_ComponentID(kMainId), connection_); }

  // Update with the automatic update and a template that holds only root.
  void AutoUpdate() {
    VRNConfigurationBuild(TemplateFromText("[root]\n"), connection_)
        .Update("reports", "main", true, nullptr, true);
  }

  static size_t IndexOf(const std::vector<LogRecord>& records, const std::string& text) {
    for (size_t i = 0; i < records.size(); ++i) {
      if (records[i].text == text) return i;
    }
    ADD_FAILURE() << "no log line \"" << text << "\"";
    return records.size();
  }
};

TEST_F(AutoUpdateTest, BringsTheConfigurationIntoLineWithItsSchema) {
  Seed(VrnReadFile(BuildTestDataPath("auto_update_seed.cs")));
  LogCapture log;
  AutoUpdate();
  ExpectGolden(Dump(), "auto_update_after.cs");

  VRNRB_Configuration main = Main();
  // Removed: the item, folder and Class folder without a sub-schema, and
  // the attribute without one.
  EXPECT_FALSE(main.HasConfigurationItem("obsolete"));
  EXPECT_FALSE(main.HasConfigurationFolder("archive"));
  EXPECT_FALSE(main.HasConfigurationFolder("faxes"));
  VRNRB_ConfigurationItem general = main.GetConfigurationItem("general");
  EXPECT_FALSE(general.HasAttribute("legacy"));
  // Kept values, and the missing attributes with their default values (the
  // empty text where the schema has none).
  EXPECT_EQ(general.GetAttribute("timeout").GetValue(), VRNRBValue("45"));
  EXPECT_EQ(general.GetAttribute("retries").GetValue(), VRNRBValue("3"));
  EXPECT_EQ(general.GetAttribute("secure").GetValue(), VRNRBValue(true));
  EXPECT_EQ(general.GetAttribute("owner").GetValue(), VRNRBValue(""));
  // Schema properties are copied; the root has "class-id" and keeps its
  // display name, the item has none and takes the schema's.
  EXPECT_EQ(main.GetProperty("display-name"), VRNRBValue("My reports"));
  EXPECT_EQ(main.GetProperty("helpid"), VRNRBValue("reports-root"));
  EXPECT_EQ(general.GetProperty("display-name"), VRNRBValue("General settings"));
  // The missing directory is added (and not examined in the same run).
  ASSERT_TRUE(main.HasConfigurationFolder("storage"));
  EXPECT_EQ(main.GetConfigurationFolder("storage").GetType(), VRNRB_ConfigurationFolderType::Folder);
  EXPECT_FALSE(main.GetConfigurationFolder("storage").HasConfigurationItem("paths"));
  // The Class folder stays with its items; the item with an item schema is
  // checked, the one without is left as it is.
  VRNRB_ConfigurationFolder printers = main.GetConfigurationFolder("printers");
  VRNRB_ConfigurationItem floor1 = printers.GetConfigurationItem("floor1");
  EXPECT_FALSE(floor1.HasAttribute("color"));
  EXPECT_EQ(floor1.GetAttribute("host").GetValue(), VRNRBValue("prn1"));
  EXPECT_EQ(floor1.GetAttribute("port").GetValue(), VRNRBValue("515"));
  VRNRB_ConfigurationItem lobby = printers.GetConfigurationItem("lobby");
  EXPECT_EQ(lobby.GetAttribute("duplex").GetValue(), VRNRBValue(true));
  EXPECT_EQ(lobby.GetAttribute("host").GetValue(), VRNRBValue("prn7"));

  // Collected first, deleted after the walk over the items.
  std::vector<LogRecord> records = log.Records();
  size_t noted = IndexOf(records, "Deleting item-schema obsolete from main");
  size_t deleted = IndexOf(records, "Delete item obsolete");
  EXPECT_LT(noted, deleted);
  EXPECT_LT(IndexOf(records, "Deleting class-schema faxes from main"),
            IndexOf(records, "Delete folder faxes"));
  EXPECT_LT(IndexOf(records, "Deleting attribute-schema legacy from general"),
            IndexOf(records, "Delete attribute  legacy"));
  IndexOf(records, "Add folder storage");
  IndexOf(records, "Add attribute retries");
  IndexOf(records, "Checking class printers");

  // What a run adds is examined by the next one: the second run adds the
  // item of the new folder, the third its attributes, the fourth nothing.
  AutoUpdate();
  std::string second = Dump();
  EXPECT_NE(second.find("[configurations/reports/main/storage/paths]"), std::string::npos);
  EXPECT_EQ(second.find("@root-dir"), std::string::npos);
  AutoUpdate();
  std::string settled = Dump();
  EXPECT_NE(settled.find("@root-dir = /var/reports"), std::string::npos);
  AutoUpdate();
  EXPECT_EQ(Dump(), settled);
}

TEST_F(AutoUpdateTest, AddsAMissingClassFolderAsAClassFolder) {
  Seed("[configurations/reports/main]\n%kind = folder\n");
  AutoUpdate();
  VRNRB_Configuration main = Main();
  ASSERT_TRUE(main.HasConfigurationFolder("printers"));
  EXPECT_EQ(main.GetConfigurationFolder("printers").GetType(), VRNRB_ConfigurationFolderType::Class);
  EXPECT_TRUE(main.HasConfigurationItem("general"));
  // "display-name" is copied where there is no "class-id".
  EXPECT_EQ(main.GetProperty("display-name"), VRNRBValue("Reports"));
}

TEST_F(AutoUpdateTest, AFolderOfTheWrongTypeIsNotKeptByTheOtherSubSchema) {
  // "storage" has a directory sub-schema, "printers" a class one: a Class
  // folder named storage and a plain folder named printers both go, and
  // come back with their right types.
  Seed(
      "[configurations/reports/main]\n%kind = folder\n"
      "[configurations/reports/main/storage]\n%kind = class\n"
      "[configurations/reports/main/printers]\n%kind = folder\n");
  AutoUpdate();
  VRNRB_Configuration main = Main();
  EXPECT_EQ(main.GetConfigurationFolder("storage").GetType(), VRNRB_ConfigurationFolderType::Folder);
  EXPECT_EQ(main.GetConfigurationFolder("printers").GetType(), VRNRB_ConfigurationFolderType::Class);
}

TEST_F(AutoUpdateTest, AFolderTheSchemaMakesAnItemGoesBeforeTheItemComes) {
  // The schema has an item schema "general" and a directory schema
  // "storage": a folder "general" and an item "storage" swap their kinds.
  Seed(
      "[configurations/reports/main]\n%kind = folder\n"
      "[configurations/reports/main/general]\n%kind = folder\n"
      "[configurations/reports/main/storage]\n%kind = item\n");
  LogCapture log;
  AutoUpdate();
  VRNRB_Configuration main = Main();
  EXPECT_TRUE(main.HasConfigurationItem("general"));
  EXPECT_FALSE(main.HasConfigurationFolder("general"));
  EXPECT_TRUE(main.HasConfigurationFolder("storage"));
  EXPECT_FALSE(main.HasConfigurationItem("storage"));
  std::vector<LogRecord> records = log.Records();
  EXPECT_LT(IndexOf(records, "Delete folder general"), IndexOf(records, "Add item general"));
  EXPECT_LT(IndexOf(records, "Delete item storage"), IndexOf(records, "Add folder storage"));
}

}  // namespace

/*
 * Tests of VRNConfigurationBuild against a fresh store that BuildStoreTest seeds with the
 * "reports" schema. Most tests build "main" with New or BuildMain, change the store or the
 * template, then run Update in update mode (no list) or check mode (an update list) and judge the
 * result by store dumps, captured log lines, golden files or the text of the VRNError thrown. Many
 * also check the transaction rule of the builder: after a refused or failed build the dump equals
 * the one taken before and the connection holds no open transaction.
 */
#include "build_tool/build_lib/configuration_build.h"

#include <gtest/gtest.h>

#include "build_tool/build_lib/build_store_fixture.h"
#include "build_tool/build_lib/configuration_extractor.h"
#include "build_tool/build_lib/configuration_update.h"
#include "platform/osl/log_capture.h"
#include "platform/osl/vrn_error.h"

namespace {

// The id text New returns for "main" of schema type "reports"; Main opens the configuration from
// it.
const char kMainId[] = "/ZTL_Software/vrnkel/Config/configurations/reports/main";

class ConfigurationBuildTest : public BuildStoreTest {
 protected:
  // Joins every captured record, one per line, so a failed count can print the whole log.
  static std::string Text(const LogCapture& log) {
    std::string out;
    for (const LogRecord& record : log.Records()) out += record.text + "\n";
    return out;
  }
  // Each call makes a new handle from kMainId, so a test reads the store as it is after the last
  // build.
  VRNRB_Configuration Main() { return VRNRB_Configuration(VRNRB_ComponentID(kMainId), connection_); }
  VRNRB_ConfigurationItem General() { return Main().GetConfigurationItem("general"); }

  // The extractor writes the ini file into the test's temporary folder; Extract's result is read
  // back as text, so the caller gets the file's contents and not its path.
  std::string ExtractMain(const std::string& version = "3502") {
    CConfigurationExtractor extractor(connection_, dir_.Path(), version);
    return VrnReadFile(extractor.Extract("reports", "main"));
  }

  // The template with some keys of one section replaced.
  static Ini Changed(const std::vector<std::tuple<std::string, std::string, std::string>>& keys) {
    // Each triple overwrites one key of the template file; a key the file lacks is added, and a
    // later triple for the same section and key wins.
    Ini ini = TemplateFile("reports_template.ini");
    for (const auto& [section, key, value] : keys) ini.SetKeyValue(section, key, value);
    return ini;
  }

  // One section of a store dump: its header line up to the blank line.
  static std::string Section(const std::string& dump, const std::string& header) {
    // An absent header gives "", which never equals a real section and so fails the comparison.
    const size_t start = dump.find(header);
    if (start == std::string::npos) return "";
    // Without a blank line after the header, find returns npos and substr keeps the rest of the
    // dump; the trailing newlines are then stripped so a last section compares like any other.
    std::string section = dump.substr(start, dump.find("\n\n", start) - start);
    while (!section.empty() && section.back() == '\n') section.pop_back();
    return section;
  }

  // Runs the build and returns the error's text ("" when none was thrown).
  template <typename F>
  static std::string ErrorOf(F&& build) {
    // Only VRNError is caught; any other exception still fails the test.
    try {
      build();
    } catch (const VRNError& e) {
      return e.What();
    }
    return "";
  }
};

// New must hand back the id, leave no transaction open, and give the store and the extracted ini
// of the golden files.
TEST_F(ConfigurationBuildTest, NewBuildsTheTemplateAndRefusesASecondConfigurationOfTheName) {
  VRNRB_ComponentID id =
      VRNConfigurationBuild(TemplateFile("reports_template.ini"), connection_).New("reports", "main");
  EXPECT_EQ(id.GetText(), kMainId);
  EXPECT_FALSE(connection_.InTransaction());
  std::string built = Dump();
  // Children under "update" are created in create mode; Class children
  // under "new"; booleans stay booleans.
  ExpectGolden(built, "main_after_new.cs");
  ExpectGolden(ExtractMain(), "reports_main.ini");

  // The second New on the same name must throw with code 99 and severity 12, and the dump taken
  // before shows it wrote nothing.
  try {
    VRNConfigurationBuild(TemplateFile("reports_template.ini"), connection_).New("reports", "main");
    FAIL() << "a second New must fail";
  } catch (const VRNError& e) {
    EXPECT_EQ(e.What(), "Configuration main for product reports already exists");
    EXPECT_EQ(e.Code(), 99);
    EXPECT_EQ(e.Severity(), 12);
  }
  EXPECT_EQ(Dump(), built);
  EXPECT_FALSE(connection_.InTransaction());
}

TEST_F(ConfigurationBuildTest, UpdateFromTheExtractedIniChangesNothing) {
  BuildMain();
  std::string built = Dump();
  // The extracted ini fed back as a template must be a no-op: every attribute compares as the
  // same, none is set; the count of nine follows from the attributes the template file lists.
  Ini extracted = TemplateFromText(ExtractMain());
  LogCapture log;
  VRNConfigurationBuild(extracted, connection_).Update("reports", "main", false, nullptr, true);
  EXPECT_EQ(Dump(), built);
  EXPECT_EQ(log.CountContaining("Set attribute"), 0u);
  EXPECT_EQ(log.CountContaining("Source and target attributes are the same"), 9u) << Text(log);
  // The Class item with a display name is found by its own name.
  EXPECT_EQ(log.CountContaining("Already has item floor2"), 1u);
}

TEST_F(ConfigurationBuildTest, UpdateModeSetsAttributesByTheirMigrationRule) {
  BuildMain();
  // Each changed key aims at one rule: timeout has rule 0, retries rule 1, title rule 2; an empty
  // smtp-password and an unchanged boolean must not be written, and unknown has no schema.
  Ini changed = Changed({{"general", "timeout", "99"},   // rule 0: never
                         {"general", "retries", "9"},    // rule 1: set
                         {"general", "title", "Weekly"}, // rule 2: set
                         {"general", "secure", "true"},  // unchanged boolean
                         {"general", "smtp-password", ""},
                         {"general", "__attributes__",
                          "timeout,retries,title,secure,smtp-password,unknown"},
                         {"general", "unknown", "x"},
                         {"storage/paths", "keep-days", "60"},
                         {"printers/floor1", "host", "prn9"}});
  LogCapture log;
  VRNConfigurationBuild(changed, connection_).Update("reports", "main", false, nullptr, true);
  VRNRB_ConfigurationItem general = General();
  // timeout keeps its stored value under rule 0, smtp-password keeps its stored value because the
  // template's is empty, and owner keeps its value because it is left out of the replaced
  // __attributes__ list.
  struct Case {
    const char* attribute;
    VRNRBValue expected;
  } cases[] = {{"timeout", VRNRBValue("30")},
               {"retries", VRNRBValue("9")},
               {"title", VRNRBValue("Weekly")},
               {"secure", VRNRBValue(true)},
               {"smtp-password", VRNRBValue("s3cret")},
               {"owner", VRNRBValue("alice")}};
  for (const Case& c : cases) {
    EXPECT_EQ(general.GetAttribute(c.attribute).GetValue(), c.expected) << c.attribute;
  }
  // An attribute without an attribute schema is never created; the walk only logs it.
  EXPECT_FALSE(general.HasAttribute("unknown"));
  EXPECT_EQ(Main()
                .GetConfigurationFolder("storage")
                .GetConfigurationItem("paths")
                .GetAttribute("keep-days")
                .GetValue(),
            VRNRBValue("60"));
  EXPECT_EQ(log.CountContaining("Don't set attribute timeout"), 1u);
  EXPECT_EQ(log.CountContaining("Don't set attribute smtp-password. Attribute value is empty"), 1u);
  EXPECT_EQ(log.CountContaining("Don't set attribute secure. Source and target attributes are the same"),
            1u);
  EXPECT_EQ(log.CountContaining("Schema does not exist for attribute unknown"), 1u);
  // Below a Class folder a "new" item that exists is updated, not created.
  EXPECT_EQ(log.CountContaining("Already has item floor1"), 1u);
  // floor1 sits under the Class folder in the "new" list; since it exists, its host is updated to
  // the template's value.
  EXPECT_EQ(Main().GetConfigurationFolder("printers").GetConfigurationItem("floor1")
                .GetAttribute("host").GetValue(),
            VRNRBValue("prn9"));
}

// The walk itself puts back an attribute the item lacks, even with the automatic update switched
// off.
TEST_F(ConfigurationBuildTest, AnAttributeTheItemLacksIsSetWithoutTheAutomaticUpdate) {
  BuildMain();
  VRNRB_ConfigurationItem general = General();
  general.DeleteAttribute("retries");
  VRNConfigurationBuild(TemplateFile("reports_template.ini"), connection_)
      .Update("reports", "main", false, nullptr, true);
  EXPECT_EQ(General().GetAttribute("retries").GetValue(), VRNRBValue("3"));
}

// Check mode must roll back both the automatic update and the walk while the list still shows what
// they would change.
TEST_F(ConfigurationBuildTest, CheckModeListsOnlyRuleTwoChangesAndKeepsNothing) {
  BuildMain();
  // The automatic update adds "title" back with its default value; the
  // list shows that value as the present one.
  General().DeleteAttribute("title");
  General().SetAttribute("legacy", VRNRBValue("old"));
  std::string before = Dump();
  Ini changed = Changed({{"general", "timeout", "99"},
                         {"general", "retries", "9"},
                         {"general", "title", "Weekly"},
                         {"general", "smtp-password", ""},
                         {"storage/paths", "keep-days", "60"},
                         // Class items sit under "new", which check mode
                         // does not read: not listed.
                         {"printers/floor1", "host", "prn9"},
                         {"root", "new", "added"},
                         {"root", "del", "general"}});
  // The added section must name its item type, or the build could not tell what to make of it.
  changed.SetKeyValue("added", "itemtype", "__item__");
  CXmlDoc list;
  list.CreateDoc("updatelist");
  LogCapture log;
  VRNConfigurationBuild(changed, connection_).Update("reports", "main", true, &list, true);
  // The automatic update did delete legacy (the log below says so), yet the dump equals the one
  // before: the rollback covers it.
  EXPECT_EQ(Dump(), before);
  EXPECT_FALSE(connection_.InTransaction());
  ExpectGolden(list.WriteXmlText(), "check_update_list.xml");
  EXPECT_EQ(log.CountContaining("Delete attribute  legacy"), 1u);
  EXPECT_EQ(log.CountContaining(
                "Don't add attribute owner to update list xml. Source and target attributes are the same"),
            1u);
  EXPECT_EQ(log.CountContaining(
                "Don't add attribute smtp-password to update list xml. Attribute value is empty"),
            1u);
  EXPECT_EQ(log.CountContaining("Add attribute title to updatelist.xml"), 1u);
  // No log line may carry the stored smtp-password value.
  for (const LogRecord& record : log.Records()) {
    EXPECT_EQ(record.text.find("s3cret"), std::string::npos) << record.text;
  }
}

TEST_F(ConfigurationBuildTest, TheUpdateListNamesTheSchemaTypeFileWithoutClassId) {
  Ini templ = TemplateFile("reports_template.ini");
  // With this root property and no class-id on the root, the list must name the file after the
  // schema type and the configuration ("reports_main.ini").
  templ.SetKeyValue("root", "properties", "zq-host");
  VRNConfigurationBuild(templ, connection_).New("reports", "main");
  templ.SetKeyValue("general", "title", "Weekly");
  CXmlDoc list;
  list.CreateDoc("updatelist");
  VRNConfigurationBuild(templ, connection_).Update("reports", "main", false, &list, true);
  std::string text = list.WriteXmlText();
  EXPECT_NE(text.find(">reports_main.ini<"), std::string::npos) << text;
  EXPECT_NE(text.find("computername=\"reporthost\""), std::string::npos) << text;
}

// RefuseValue installs triggers that abort every write of a value of one name, so a build fails in
// the middle of its writes.
TEST_F(ConfigurationBuildTest, AWriteThatFailsHalfWayLeavesTheConfigurationAsItWas) {
  {
    SCOPED_TRACE("New");
    RefuseValue("port");
    std::string before = Dump();
    EXPECT_NE(ErrorOf([&] { BuildMain(); }), "");
    EXPECT_EQ(Dump(), before);
    EXPECT_FALSE(connection_.InTransaction());
    // The triggers are dropped so the next block can build "main" normally.
    connection_.Store().Exec("DROP TRIGGER refuse_INSERT; DROP TRIGGER refuse_UPDATE;");
  }
  {
    SCOPED_TRACE("Update with the automatic update");
    BuildMain();
    General().SetAttribute("legacy", VRNRBValue("old"));
    // The refusal hits the write of title in the walk after the automatic update; the automatic
    // update's deletion of legacy must be rolled back with it.
    RefuseValue("title");
    std::string before = Dump();
    Ini changed = Changed({{"general", "title", "Weekly"}});
    EXPECT_NE(ErrorOf([&] {
                VRNConfigurationBuild(changed, connection_).Update("reports", "main", true, nullptr,
                                                                   true);
              }),
              "");
    EXPECT_EQ(Dump(), before);
  }
}

TEST_F(ConfigurationBuildTest, RefusedInputWritesNothing) {
  struct Case {
    const char* name;
    std::string configuration;
    std::vector<std::tuple<std::string, std::string, std::string>> keys;
    // Each case gives a configuration name, template keys and a piece of the expected error text;
    // every case is run through New.
    std::string error;
  } cases[] = {
      {"configuration name", "a/b", {}, "The configuration name \"a/b\""},
      {"new child", "main", {{"root", "new", "x/y"}, {"x/y", "itemtype", "__item__"}},
       "The child name \"x/y\" in the \"new\" list of section [root] holds \"/\""},
      {"deleted child", "main", {{"storage", "del", "a/b"}}, "The child name \"a/b\""},
      {"attribute", "main",
       {{"general", "__attributes__", "timeout,a/b"}, {"general", "a/b", "1"}},
       "The attribute name \"a/b\" in the \"__attributes__\" list of section [general]"},
      {"deleted attribute", "main", {{"general", "del", "a/b"}}, "The attribute name \"a/b\""},
      {"section on its own walk path", "main",
       {{"root", "itemtype", "__dir__"}, {"root", "update", "general,Root"}},
       "Section [root] lists the section [Root], which is already on its walk path"},
      {"item without schema", "main",
       {{"root", "new", "nosuch"}, {"nosuch", "itemtype", "__item__"},
        {"nosuch", "__attributes__", "a"}},
       "has no item-schema \"nosuch\""},
  };
  {
    // A chain of nested folders that a build creates: the store's key
    // depth refuses it (at 256 levels), long before the walk's own bound.
    std::string text = "[root]\nupdate = f\n";
    std::string section = "f";
    // Each level lists a child "f" of the section before, so the 300 sections nest 300 keys deep
    // and the store refuses the build once keys pass 256 levels.
    for (int level = 0; level < 300; ++level) {
      text += "[" + section + "]\nitemtype = __dir__\nupdate = f\n";
      section += "/f";
    }
    std::string before = Dump();
    std::string error = ErrorOf([&] {
      VRNConfigurationBuild(TemplateFromText(text), connection_).New("reports", "deep");
    });
    EXPECT_NE(error.find("keys may be at most 256 levels deep"), std::string::npos) << error;
    EXPECT_EQ(Dump(), before);
  }
  // Every refused case must leave the dump as it was and the connection without a transaction.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string before = Dump();
    Ini templ = Changed(c.keys);
    std::string error = ErrorOf([&] { VRNConfigurationBuild(templ, connection_).New("reports", c.configuration); });
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(Dump(), before);
    EXPECT_FALSE(connection_.InTransaction());
  }
}

TEST_F(ConfigurationBuildTest, TheBuildRefusesAConnectionInATransaction) {
  // The caller's own transaction is open: the build refuses it before reading anything and leaves
  // it open, so the test rolls it back itself.
  connection_.BeginTransaction();
  EXPECT_NE(ErrorOf([&] { BuildMain(); }).find("without an open transaction"), std::string::npos);
  EXPECT_TRUE(connection_.InTransaction());
  connection_.Rollback();
}

TEST_F(ConfigurationBuildTest, UpdateEntriesReachDeeperChildrenByPath) {
  BuildMain();
  Ini templ;
  // An update entry may hold a path to a deeper child; a path to a child that does not exist is
  // only logged, not thrown.
  templ.LoadFromText(
      "[root]\nupdate = storage/paths,storage/missing\n"
      "[storage/paths]\nitemtype = __item__\n__attributes__ = keep-days\nkeep-days = 90\n"
      "[storage/missing]\nitemtype = __item__\n");
  LogCapture log;
  VRNConfigurationBuild(templ, connection_).Update("reports", "main", false, nullptr, true);
  EXPECT_EQ(Main().GetConfigurationFolder("storage").GetConfigurationItem("paths")
                .GetAttribute("keep-days").GetValue(),
            VRNRBValue("90"));
  EXPECT_EQ(log.CountContaining("Item storage/missing does not exist in folder main"), 1u);
}

TEST_F(ConfigurationBuildTest, AnEntryListedAgainInAnyCaseIsWalkedOnce) {
  // Each level lists its child three times: walked every time, the item
  // would be checked nine times, and every further level would triple
  // the work again.
  BuildMain();
  // The same child is listed three times in different letter case at two levels; each must be
  // walked once, which the single "Checking" lines prove.
  Ini templ = TemplateFromText(
      "[root]\nupdate = storage,STORAGE,Storage\n"
      "[storage]\nitemtype = __dir__\nupdate = paths,PATHS,paths\n"
      "[storage/paths]\nitemtype = __item__\n__attributes__ = keep-days\nkeep-days = 60\n");
  LogCapture log;
  VRNConfigurationBuild(templ, connection_).Update("reports", "main", false, nullptr, true);
  EXPECT_EQ(log.CountContaining("Checking folder storage"), 1u);
  EXPECT_EQ(log.CountContaining("Checking item paths"), 1u);
  EXPECT_EQ(Main().GetConfigurationFolder("storage").GetConfigurationItem("paths")
                .GetAttribute("keep-days").GetValue(),
            VRNRBValue("60"));
}

// The comparison is with the stored text form: letter case counts, a number compares with its
// digits, and an empty value equals nothing.
TEST(SameAsStoredTest, ComparesWithTheStoredTextForm) {
  EXPECT_TRUE(SameAsStored("true", VRNRBValue(true)));
  EXPECT_FALSE(SameAsStored("True", VRNRBValue(true)));
  EXPECT_TRUE(SameAsStored("600", VRNRBValue(600)));
  EXPECT_TRUE(SameAsStored("abc", VRNRBValue("abc")));
  EXPECT_FALSE(SameAsStored("abc", VRNRBValue("ABC")));
  EXPECT_FALSE(SameAsStored("x", VRNRBValue()));
}

}  // namespace

// The item is reached by path first, which records box's directory schema; the later delete of box
// must clear that record so the class-made box is looked up afresh and fails for want of a class
// schema.
TEST_F(ConfigurationBuildTest, AFolderMadeAgainAsAClassFindsItsItemSchemaAnew) {
  // The folder box has a directory schema only. Its item is reached first
  // by path; then the walk of its parent deletes box and makes it again as
  // a class, whose items must be looked up under a class schema (there is
  // none), not under the directory schema found before.
  Seed("[configuration-schemas/swap/swap]\n%kind = directory-schema\n"
       "[configuration-schemas/swap/swap/a]\n%kind = directory-schema\n"
       "[configuration-schemas/swap/swap/a/box]\n%kind = directory-schema\n"
       "[configuration-schemas/swap/swap/a/box/it]\n%kind = item-schema\n"
       "[configuration-schemas/swap/swap/a/box/it/v]\n%kind = attribute-schema\n"
       "attribute-type = free\n");
  const std::string item = "itemtype = __item__\n__attributes__ = v\nv = 1\n";
  VRNConfigurationBuild(TemplateFromText("[root]\nnew = a\n[a]\nitemtype = __dir__\nnew = box\n"
                                         "[a/box]\nitemtype = __dir__\nnew = it\n[a/box/it]\n" +
                                         item),
                        connection_)
      .New("swap", "main");
  const std::string error = ErrorOf([&] {
    VRNConfigurationBuild(TemplateFromText("[root]\nupdate = a/box/it,a\n[a/box/it]\n" + item +
                                           "[a]\nitemtype = __dir__\ndel = box\nnew = box\n"
                                           "[a/box]\nitemtype = __class__\nnew = it\n"
                                           "[a/box/it]\n" + item),
                          connection_)
        .Update("swap", "main", false, nullptr, true);
  });
  EXPECT_NE(error.find("has no class-schema \"box\""), std::string::npos) << error;
}

TEST_F(ConfigurationBuildTest, AWalkThatStaysInOneFolderStopsAtItsOwnBound) {
  // An "update" entry "/" names the folder itself, so each level is one
  // more section of the document but no deeper key: only the walk's own
  // bound stops it.
  BuildMain();
  const std::string before = Dump();
  std::string text = "[root]\nupdate = /\n";
  std::string section = "/";
  // An entry "/" names the folder itself, so the key never gets deeper; 1100 levels exceed the
  // walk's bound of 1000 in both update and check mode.
  for (int level = 0; level < 1100; ++level) {
    text += "[" + section + "]\nitemtype = __dir__\nupdate = /\n";
    section += "//";
  }
  CXmlDoc list;
  list.CreateDoc("updatelist");
  // The loop runs the same template once in update mode and once in check mode.
  for (CXmlDoc* update_list : {static_cast<CXmlDoc*>(nullptr), &list}) {
    const std::string error = ErrorOf([&] {
      VRNConfigurationBuild(TemplateFromText(text), connection_)
          .Update("reports", "main", false, update_list, true);
    });
    EXPECT_NE(error.find("lies more than 1000 levels below [root]"), std::string::npos)
        << error.substr(0, 200);
    EXPECT_EQ(Dump(), before);
  }
}

TEST_F(ConfigurationBuildTest, ANewClassItemIsFoundByItsNameNotByADisplayName) {
  BuildMain();
  // Both items have a schema with "host": a lookup by display name would
  // find p1 and write p2's host into it.
  for (const char* item : {"p1", "p2"}) {
    const std::string schema = std::string("configuration-schemas/reports/reports/printers/") + item;
    Seed("[" + schema + "]\n%kind = item-schema\n[" + schema +
         "/host]\n%kind = attribute-schema\nattribute-type = free\n");
  }
  VRNRB_ConfigurationFolder printers = Main().GetConfigurationFolder("printers");
  // p1 carries the display name "P2"; a lookup of p2 by display name would hit p1.
  printers.CreateConfigurationItem("p1").SetProperty("display-name", VRNRBValue("P2"));
  // p1's section is kept to show after the build that nothing was written into it.
  const std::string p1 = Section(Dump(), "[configurations/reports/main/printers/p1]");
  Ini templ = TemplateFromText(
      "[root]\nupdate = printers\n[printers]\nitemtype = __class__\nnew = p2\n"
      "[printers/p2]\nitemtype = __item__\n__attributes__ = host\nhost = prn2\n");
  LogCapture log;
  VRNConfigurationBuild(templ, connection_).Update("reports", "main", false, nullptr, true);
  printers = Main().GetConfigurationFolder("printers");
  ASSERT_TRUE(printers.HasConfigurationItem("p2"));
  EXPECT_EQ(printers.GetConfigurationItem("p2").GetAttribute("host").GetValue(), VRNRBValue("prn2"));
  EXPECT_FALSE(printers.GetConfigurationItem("p1").HasAttribute("host"));
  EXPECT_EQ(log.CountContaining("Already has item p2"), 0u);
  EXPECT_EQ(log.CountContaining("Adding item p2"), 1u);
  EXPECT_EQ(Section(Dump(), "[configurations/reports/main/printers/p1]"), p1);
}

TEST_F(ConfigurationBuildTest, AMigrationRuleThatIsNotANumberStopsTheUpdate) {
  const std::string schema = "configuration-schemas/reports/reports/general/retries";
  struct Case {
    // The stored migration rule, written in store text format; an empty string means the schema
    // holds no rule at all.
    std::string rule;     // the stored value ("" : none)
    const char* refused;  // nullptr: the update sets the attribute
  } cases[] = {{"update-during-migration = never\n", "update-during-migration = \"never\""},
               {"update-during-migration = no\n", "update-during-migration = \"no\""},
               {"update-during-migration:b = true\n", "update-during-migration = \"true\""},
               {"update-during-migration = 1\n", nullptr},
               {"update-during-migration =\n", nullptr},
               {"", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    // Each case starts from a freshly built "main", so a value set by the case before cannot carry
    // over.
    VRNRB_Configurations(connection_).DeleteConfiguration({"reports", "main"});
    BuildMain();
    VRNRBKey rule(connection_, "/ZTL_Software/vrnkel/Config/" + schema);
    // The rule of the schema file is removed first, so only the case's own rule (or none) is in
    // force.
    rule.DeleteValue("update-during-migration");
    if (!c.rule.empty()) Seed("[" + schema + "]\n" + c.rule);
    const std::string before = Dump();
    // Update mode runs before check mode; a refused rule must stop both and leave the dump
    // unchanged.
    for (const bool check : {false, true}) {
      CXmlDoc list;
      list.CreateDoc("updatelist");
      const std::string error = ErrorOf([&] {
        VRNConfigurationBuild(Changed({{"general", "retries", "9"}}), connection_)
            .Update("reports", "main", false, check ? &list : nullptr, true);
      });
      if (c.refused) {
        EXPECT_NE(error.find("The attribute schema /ZTL_Software/vrnkel/Config/" + schema),
                  std::string::npos)
            << error;
        EXPECT_NE(error.find(c.refused), std::string::npos) << error;
        EXPECT_EQ(Dump(), before);
      } else {
        EXPECT_EQ(error, "");
      }
    }
    // The value 9 comes from the update-mode run; the check-mode run after it is rolled back and
    // changes nothing.
    if (!c.refused) {
      EXPECT_EQ(General().GetAttribute("retries").GetValue(), VRNRBValue("9"));
    }
  }
}

// The walk after the automatic update sees what the automatic update
// wrote: an attribute it added with its default value then compares with
// that value, and one it left alone with the stored one.
TEST_F(ConfigurationBuildTest, AttributesFindTheirSchemasInSmallAndLargeItemSchemas) {
  // Item schemas of a few attribute schemas and of many (searched through
  // and looked up by name); names are matched in any letter case, and an
  // attribute without a schema is left out and said.
  for (size_t count : {1u, 8u, 9u, 40u}) {
    // Each count makes its own schema type with one item schema holding that many attribute
    // schemas.
    const std::string type = "wide" + std::to_string(count);
    std::string schema = "[configuration-schemas/" + type + "/" + type +
                         "]\n%kind = directory-schema\n\n[configuration-schemas/" + type + "/" +
                         type + "/item]\n%kind = item-schema\n";
    std::string list, values;
    for (size_t i = 0; i < count; ++i) {
      const std::string name = "attr" + std::to_string(i);
      schema += "\n[configuration-schemas/" + type + "/" + type + "/item/" + name +
                "]\n%kind = attribute-schema\nattribute-type = free\n";
      // Every other attribute spelt in capitals in the template.
      const std::string spelt = i % 2 ? "ATTR" + std::to_string(i) : name;
      list += spelt + ",";
      values += spelt + " = v" + std::to_string(i) + "\n";
    }
    Seed(schema);
    // stray is listed and given a value but has no attribute schema; it must be logged and left
    // out.
    const std::string text = "[root]\nschema_type = " + type + "\nname = main\nupdate = item\n\n" +
                             "[item]\nitemtype = __item__\n__attributes__ = " + list +
                             "stray\n" + values + "stray = s\n";
    LogCapture log;
    VRNConfigurationBuild(TemplateFromText(text), connection_).New(type, "main");
    const VRNRB_ComponentID id("/ZTL_Software/vrnkel/Config/configurations/" + type + "/main");
    VRNRB_ConfigurationItem item =
        VRNRB_Configuration(id, connection_).GetConfigurationItem("item");
    for (size_t i = 0; i < count; ++i) {
      EXPECT_EQ(item.GetAttribute("attr" + std::to_string(i)).GetValue(),
                VRNRBValue("v" + std::to_string(i)))
          << count << " " << i;
    }
    EXPECT_FALSE(item.HasAttribute("stray")) << count;
    EXPECT_EQ(log.CountContaining("Schema does not exist for attribute stray"), 1u) << count;
    // Exactly one Set line per attribute with a schema proves stray was never set.
    EXPECT_EQ(log.CountContaining("Set attribute "), count) << count;
  }
}

TEST_F(ConfigurationBuildTest, TheWalkAfterTheAutomaticUpdateSeesItsWrites) {
  BuildMain();
  // With retries deleted, the automatic update adds it back with the schema default, the same
  // value the template gives.
  General().DeleteAttribute("retries");
  Ini changed = Changed({{"general", "retries", "3"},  // the schema's default
                         {"general", "secure", "true"},
                         {"printers/floor1", "host", "prn9"}});
  LogCapture log;
  // The walk then compares the template's retries with the value just added and finds them the
  // same, so it sets nothing.
  VRNConfigurationBuild(changed, connection_).Update("reports", "main", true, nullptr, true);
  EXPECT_EQ(log.CountContaining("Add attribute retries"), 1u);
  EXPECT_EQ(log.CountContaining("Don't set attribute retries. Source and target attributes are the same"),
            1u);
  EXPECT_EQ(General().GetAttribute("retries").GetValue(), VRNRBValue("3"));
  EXPECT_EQ(log.CountContaining("Don't set attribute secure. Source and target attributes are the same"),
            1u);
  EXPECT_EQ(Main().GetConfigurationFolder("printers").GetConfigurationItem("floor1")
                .GetAttribute("host").GetValue(),
            VRNRBValue("prn9"));
  // Run again, nothing is left to change.
  const std::string settled = Dump();
  // A second identical run must leave the dump exactly as the first run left it.
  VRNConfigurationBuild(changed, connection_).Update("reports", "main", true, nullptr, true);
  EXPECT_EQ(Dump(), settled);
}

// Names through the real programs: a configuration or item name is either
// refused when the build would store it, with nothing written, or comes
// back from a whole-store extraction, its "comlist.xml" entry and a
// rebuild in a fresh store as it was (compared by vrn-cs dump); and a
// whole-store extraction checks every target before it writes a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "build_tool/e2e/build_e2e_support.h"

namespace fs = std::filesystem;

namespace {

// The configuration "<name>" of the example template, registered by the
// example component-information template (so that "comlist.xml" lists it).
VrnRunResult BuildNamed(BuildInstallation& inst, const std::string& name) {
  return inst.Build({"-config=" + ExampleFile("build_tool/reports.ini"), "-d=UNIX",
                     "InstallName=" + name, "AdminPassword=x",
                     "-info=" + ExampleFile("build_tool/info.ini")});
}

// The configuration "items" with one item "<name>" below its root, listed
// under "update" or "new".
VrnRunResult BuildWithItem(BuildInstallation& inst, const std::string& name,
                           const std::string& list) {
  const std::string templ = inst.File("items.ini");
  VrnWriteFile(templ, "[root]\nschema_type = reports\nname = items\n" + list + " = " + name +
                          "\n[" + name + "]\nitemtype = __item__\nproperties = p\np = 1\n");
  return inst.Build({"-config=" + templ});
}

// Extracts the whole store into <inst>/out; the run must succeed.
std::string ExtractAll(BuildInstallation& inst) {
  const std::string out = inst.File("out");
  fs::remove_all(out);
  fs::create_directories(out);
  VrnRunResult run = inst.Build({"-extract=" + out, "-ver=3502"});
  EXPECT_EQ(run.exit_code, 0) << run.err << inst.Log();
  return out;
}

}  // namespace

TEST(BuildNamesE2E, AnOddNameIsRefusedWhenBuiltOrComesBackThroughEveryStep) {
  const std::string long_name(300, 'n');
  enum As { kConfiguration, kItem, kNewItem };
  struct Case {
    std::string name;
    As as;
    const char* refused;  // part of the error; nullptr: it comes back
  } cases[] = {
      {" lead", kConfiguration, "begins or ends with a blank"},
      {"trail ", kConfiguration, "begins or ends with a blank"},
      {"a,b", kConfiguration, "holds \",\""},
      {"a\\b", kConfiguration, "holds \"\\\""},
      {"a/b", kConfiguration, "holds \"/\""},
      {"x$(y", kConfiguration, "holds the variable y"},
      {long_name, kConfiguration, "makes the extracted file name 312 bytes long (at most 255)"},
      {"50%", kConfiguration, nullptr},
      {"a%2Fb", kConfiguration, nullptr},
      {";x", kConfiguration, nullptr},
      {"[x", kConfiguration, nullptr},
      {"#ifUNIX_x", kConfiguration, nullptr},
      {"Grüße €", kConfiguration, nullptr},
      // An item's name becomes a section and a list entry, no file name.
      {"a\\b", kItem, "holds \"\\\""},
      {"x$(y", kItem, "holds the variable y"},
      {long_name, kItem, nullptr},
      {"50%", kItem, nullptr},
      {";x", kItem, nullptr},
      {"[x", kItem, nullptr},
      {"#ifUNIX_x", kItem, nullptr},
      {"Grüße €", kItem, nullptr},
      {"a\\b", kNewItem, "holds \"\\\""},
      {"[x", kNewItem, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.as == kConfiguration ? "configuration " : "item ") + c.name.substr(0, 20));
    BuildInstallation inst;
    const std::string before = inst.Dump();
    VrnRunResult built = c.as == kConfiguration
                             ? BuildNamed(inst, c.name)
                             : BuildWithItem(inst, c.name, c.as == kItem ? "update" : "new");
    if (c.refused) {
      EXPECT_EQ(built.exit_code, 1);
      EXPECT_NE(built.err.find(c.refused), std::string::npos) << built.err;
      EXPECT_EQ(inst.Dump(), before);
      // Nothing blocks the extraction of the rest.
      ExtractAll(inst);
      continue;
    }
    ASSERT_EQ(built.exit_code, 0) << built.err << inst.Log();
    const std::string out = ExtractAll(inst);
    const std::string configuration = c.as == kConfiguration ? c.name : std::string("items");
    const std::string file = "reports_" + configuration + ".ini";
    ASSERT_TRUE(VrnFileExists(out + "/" + file)) << testing::PrintToString(FileNames(out));
    if (c.as == kConfiguration) {
      // The list names the configuration and the file the extraction wrote.
      const std::string list = VrnReadFile(out + "/comlist.xml");
      EXPECT_NE(list.find("<component ConfigFile=\"" + file + "\" InstallName=\"" + c.name +
                          "\" SchemaType=\"reports\""),
                std::string::npos)
          << list;
    }
    BuildInstallation fresh;
    VrnRunResult rebuilt = fresh.Build({"-config=" + out + "/" + file});
    ASSERT_EQ(rebuilt.exit_code, 0) << rebuilt.err << fresh.Log();
    EXPECT_EQ(fresh.Dump("configurations/reports"), inst.Dump("configurations/reports"));
  }
}

TEST(BuildNamesE2E, AnUpdateAddsNoChildTheExtractionWouldRefuse) {
  // A schema whose sub-schema is named so that no extraction could write
  // the child back: the automatic update refuses to make it.
  struct Case {
    const char* schema;
    const char* error;
  } cases[] = {
      {"[configuration-schemas/reports/reports/a,b]\n%kind = item-schema\n",
       "The item name \"a,b\" in the schema of folder main holds \",\""},
      {"[configuration-schemas/reports/reports/Root]\n%kind = directory-schema\n",
       "The folder name \"Root\" in the schema of folder main is \"root\": its section would be "
       "the configuration's own"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    BuildInstallation inst;
    ASSERT_EQ(BuildNamed(inst, "main").exit_code, 0);
    VrnWriteFile(inst.File("odd_schema.cs"), c.schema);
    inst.Load(inst.File("odd_schema.cs"));
    const std::string before = inst.Dump();
    VrnRunResult run = inst.Build({"-update=", "SchemaType=reports", "InstallName=main"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    EXPECT_EQ(inst.Dump(), before);
  }
}

TEST(BuildNamesE2E, AWholeStoreExtractionChecksEveryTargetBeforeItWritesAFile) {
  // The files go in the order qx_qxmain.ini, reports_main.ini, comlist.xml
  // (and zz_<name>.ini before the list): each fault lies after the first.
  struct Case {
    const char* what;
    std::string seed;    // loaded into the store first ("" for none)
    std::string link;    // a dangling link put at out/<link> ("" for none)
    std::string folder;  // a folder put at out/<folder> ("" for none)
    std::string error;   // after "Cannot write <out>/" when a target is named
  } cases[] = {
      {"a configuration name too long for a file name",
       "[configurations/zz]\n[configurations/zz/" + std::string(300, 'n') + "]\n%kind = folder\n",
       "", "", ""},
      {"a dangling link in place of a later file", "", "reports_main.ini", "",
       "reports_main.ini: the link names no file"},
      {"a folder in place of the list", "", "", "comlist.xml", "comlist.xml: it is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BuildInstallation inst;
    ASSERT_EQ(BuildNamed(inst, "main").exit_code, 0);
    if (!c.seed.empty()) {
      VrnWriteFile(inst.File("more.cs"), c.seed);
      inst.Load(inst.File("more.cs"));
    }
    const std::string out = inst.File("out");
    fs::create_directories(out);
    if (!c.link.empty()) fs::create_symlink(inst.File("nowhere"), out + "/" + c.link);
    if (!c.folder.empty()) fs::create_directories(out + "/" + c.folder);
    const std::vector<std::string> present = FileNames(out);
    VrnRunResult run = inst.Build({"-extract=" + out, "-ver=3500"});
    EXPECT_EQ(run.exit_code, 1);
    const std::string expected =
        c.error.empty() ? "named \"" + std::string(300, 'n') +
                              "\": the name makes the extracted file name 307 bytes long"
                        : "Cannot write " + out + "/" + c.error;
    EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
    EXPECT_EQ(FileNames(out), present);
    EXPECT_FALSE(fs::exists(inst.File("nowhere")));
  }
}

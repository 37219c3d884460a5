// The build tool reads its input files as their writer meant them, and an
// extraction builds the same configuration again: the real ztl-vrn-build
// against a copy of the example installation, compared by vrn-cs dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "build_tool/e2e/build_e2e_support.h"
#include "platform/rb/configuration.h"
#include "platform/rb/connection.h"

namespace fs = std::filesystem;

namespace {

const std::string kBom = "\xEF\xBB\xBF";

// The example file without its leading comment lines, so that its first
// line is a group.
std::string WithoutComments(const std::string& name) {
  std::string text = VrnReadFile(ExampleFile(name));
  while (!text.empty() && (text[0] == ';' || text[0] == '\n')) {
    size_t nl = text.find('\n');
    text.erase(0, nl == std::string::npos ? text.size() : nl + 1);
  }
  return text;
}

// What one run of the example build leaves behind, every input file
// beginning with `mark`.
struct BuildResult {
  std::string configuration;
  std::string registration;
  std::string edition_ini;
  std::string updated_edition_ini;
};

BuildResult BuildWithMark(const std::string& mark) {
  BuildInstallation inst;
  // The connection file: its first group is the store's entry.
  VrnWriteFile(inst.File("connections.ini"),
               mark + "[configserver]\napplication-root = approot\nstore = store.db\n"
                      "component-id = /ZTL_Software/vrnkel/Config/configurations/qx/qxmain\n");
  // Two templates merged: the second one's first group is an item.
  VrnWriteFile(inst.File("a.ini"), mark + "[root]\nschema_type = reports\nname = $(InstallName)\n"
                                          "properties = class-id\nclass-id = reports\n"
                                          "update = general\n");
  VrnWriteFile(inst.File("b.ini"), mark + "[general]\nitemtype = __item__\n"
                                          "__attributes__ = timeout\ntimeout = 45\n");
  VrnWriteFile(inst.File("info.ini"), mark + WithoutComments("build_tool/info.ini"));
  VrnWriteFile(inst.File("hpn.ini"), mark + WithoutComments("build_tool/hpn.ini"));
  VrnRunResult run = inst.Build({"-config=" + inst.File("a.ini") + "," + inst.File("b.ini"),
                                 "InstallName=main", "-info=" + inst.File("info.ini"),
                                 "-hpn=" + inst.File("hpn.ini")});
  EXPECT_EQ(run.exit_code, 0) << run.err << inst.Log();
  // A single template whose first line is [root], and the edition ini of
  // the desktop step.
  VrnWriteFile(inst.File("update.ini"), mark + "[root]\nschema_type = reports\nname = main\n"
                                               "update = general\n[general]\nitemtype = __item__\n"
                                               "__attributes__ = secure\nsecure = false\n");
  VrnWriteFile(inst.File("edition.ini"), mark + "[desktop]\nsecurity_type = none\n");
  VrnRunResult update = inst.Build({"-update=" + inst.File("update.ini"), "SchemaType=reports",
                                    "InstallName=main", "-noauto", "-product=vrnhpn",
                                    "-updatehpnini=" + inst.File("edition.ini")});
  EXPECT_EQ(update.exit_code, 0) << update.err << inst.Log();
  return {inst.Dump("configurations/reports"), inst.Dump("component-info"),
          VrnReadFile(inst.HpnDir() + "/vrn_hpn.ini"), VrnReadFile(inst.File("edition.ini"))};
}

}  // namespace

TEST(BuildAsWrittenE2E, AByteOrderMarkBeforeTheFirstLineOfAnyInputFileIsSkipped) {
  const BuildResult plain = BuildWithMark("");
  const BuildResult marked = BuildWithMark(kBom);
  // The first group of every file was read: the item of the second
  // template, the registration, the edition ini's group, the update.
  EXPECT_NE(plain.configuration.find("[configurations/reports/main/general]\n%kind = item\n"
                                     "@timeout = 45\n@secure = false\n"),
            std::string::npos)
      << plain.configuration;
  EXPECT_NE(plain.registration.find("product = Reports Server"), std::string::npos);
  EXPECT_EQ(plain.edition_ini.rfind("[desktop]\n", 0), 0u) << plain.edition_ini;
  EXPECT_EQ(plain.updated_edition_ini, "[desktop]\nsecurity_type = corba\n");
  EXPECT_EQ(marked.configuration, plain.configuration);
  EXPECT_EQ(marked.registration, plain.registration);
  EXPECT_EQ(marked.edition_ini, plain.edition_ini);
  // The desktop step changes its one line and keeps the mark.
  EXPECT_EQ(marked.updated_edition_ini, kBom + plain.updated_edition_ini);
}

TEST(BuildAsWrittenE2E, BlanksAroundListEntriesAreNotPartOfTheNames) {
  // The example template and an update, each as written and with blanks
  // and tabs around every comma of its lists.
  auto spaced = [](std::string text) {
    for (size_t at = text.find(','); at != std::string::npos; at = text.find(',', at + 4)) {
      text.replace(at, 1, " ,\t ");
    }
    return text;
  };
  const std::string templ = VrnReadFile(ExampleFile("build_tool/reports.ini"));
  const std::string update =
      "[root]\nschema_type = reports\nname = main\nupdate = general,printers/floor1\n"
      "[general]\nitemtype = __item__\n__attributes__ = timeout,secure\ntimeout = 50\n"
      "secure = false\n[printers/floor1]\nitemtype = __item__\n__attributes__ = host\n"
      "host = prn9\n";
  ASSERT_NE(spaced(templ).find("new = general ,\t printers"), std::string::npos);
  std::vector<std::string> dumps;
  for (bool with_blanks : {false, true}) {
    BuildInstallation inst;
    VrnWriteFile(inst.File("reports.ini"), with_blanks ? spaced(templ) : templ);
    VrnWriteFile(inst.File("update.ini"), with_blanks ? spaced(update) : update);
    VrnRunResult run = inst.Build({"-config=" + inst.File("reports.ini"), "-d=UNIX",
                                   "InstallName=main", "AdminPassword=x"});
    ASSERT_EQ(run.exit_code, 0) << run.err << inst.Log();
    VrnRunResult updated = inst.Build({"-update=" + inst.File("update.ini"), "-noauto",
                                       "SchemaType=reports", "InstallName=main"});
    ASSERT_EQ(updated.exit_code, 0) << updated.err << inst.Log();
    dumps.push_back(inst.Dump("configurations/reports"));
  }
  EXPECT_EQ(dumps[1], dumps[0]);
  // Every entry was built: both children, both properties, the three
  // attributes, and the update of both items, the deeper one by its path.
  for (const char* part : {"[configurations/reports/main/printers/floor1]", "zq-host = localhost",
                           "@admin-password = x", "@timeout = 50", "@host = prn9"}) {
    EXPECT_NE(dumps[1].find(part), std::string::npos) << part << "\n" << dumps[1];
  }
}

namespace {

// An attribute schema "note" beside the example's attributes of "general".
const char* const kNoteSchema =
    "[configuration-schemas/reports/reports/general/note]\n%kind = attribute-schema\n"
    "attribute-type = free\nupdate-during-migration:d = 1\n";

// A dump with the value lines of each key in sorted order: a rebuild makes
// an object's values in the order of its ini keys, not in the order the
// original was made.
std::string ValuesSorted(const std::string& dump) {
  std::string out;
  std::vector<std::string> values;
  auto flush = [&] {
    std::sort(values.begin(), values.end());
    for (const std::string& v : values) out += v + "\n";
    values.clear();
  };
  size_t pos = 0;
  while (pos < dump.size()) {
    size_t nl = dump.find('\n', pos);
    if (nl == std::string::npos) nl = dump.size();
    std::string line = dump.substr(pos, nl - pos);
    pos = nl + 1;
    if (line.empty() || line[0] == '[' || line.rfind("%kind", 0) == 0) {
      flush();
      out += line + "\n";
    } else {
      values.push_back(line);
    }
  }
  flush();
  return out;
}

// Builds the example template as reports/main; the folder "out" to
// extract into.
std::string BuildExampleAndOutFolder(BuildInstallation& inst) {
  VrnRunResult run = inst.Build({"-config=" + ExampleFile("build_tool/reports.ini"), "-d=UNIX",
                                 "InstallName=main", "AdminPassword=x"});
  EXPECT_EQ(run.exit_code, 0) << run.err << inst.Log();
  fs::create_directories(inst.File("out"));
  return inst.File("out");
}

VRNRB_ConfigurationItem General(const VRNConnection& store) {
  return VRNRB_Configuration(
             VRNRB_ComponentID("/ZTL_Software/vrnkel/Config/configurations/reports/main"), store)
      .GetConfigurationItem("general");
}

}  // namespace

TEST(BuildAsWrittenE2E, AnExtractionRefusesWhatARebuildWouldChangeAndCarriesTheRest) {
  BuildInstallation inst;
  VrnWriteFile(inst.File("note.cs"), kNoteSchema);
  inst.Load(inst.File("note.cs"));
  const std::string out = BuildExampleAndOutFolder(inst);
  auto extract = [&] {
    return inst.Build({"-extract=" + out, "-ver=3502", "SchemaType=reports", "InstallName=main"});
  };

  // Each of these would come back otherwise from a rebuild with defines
  // and variables: the reader trims values, the define filter renames or
  // drops "#if" keys, the variable step replaces "$(name)".
  struct Refused {
    bool attribute;  // the attribute "note" holds the value; else a property named `name`
    std::string name;
    std::string value;
    std::string error;
  };
  const std::vector<Refused> refused = {
      {true, "note", "  padded  ", "its value begins or ends with a blank"},
      {true, "note", " ", "its value begins or ends with a blank"},
      {true, "note", "\tx", "its value begins or ends with a blank"},
      {true, "note", "$(InstallName)x", "its value holds \"$(\""},
      {false, "#iffy", "keep", "the name begins with \"#if\""},
      {false, "#ifUNIX_x", "keep", "the name begins with \"#if\""},
      {false, "@var$(InstallName)", "1", "the name holds \"$(\""},
  };
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.name + "=" + c.value);
    {
      VRNConnection store = VRNConnection::OpenStore(inst.Store());
      VRNRB_ConfigurationItem general = General(store);
      if (c.attribute) general.SetAttribute(c.name, VRNRBValue(c.value));
      else general.SetProperty(c.name, VRNRBValue(c.value));
    }
    VrnRunResult run = extract();
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("Cannot extract the " + std::string(c.attribute ? "attribute" : "property") +
                           " \"" + c.name + "\" of item general: " + c.error),
              std::string::npos)
        << run.err;
    EXPECT_EQ(FileNames(out), std::vector<std::string>{});
    VRNConnection store = VRNConnection::OpenStore(inst.Store());
    VRNRB_ConfigurationItem general = General(store);
    if (c.attribute) general.DeleteAttribute(c.name);
    else general.DeleteProperty(c.name);
  }

  // These come back as they are, through the same rebuild.
  {
    VRNConnection store = VRNConnection::OpenStore(inst.Store());
    VRNRB_ConfigurationItem general = General(store);
    general.SetAttribute("note", VRNRBValue("two words = one; [value]"));
    const std::pair<const char*, const char*> properties[] = {
        {"x#if", "#ifUNIX_y"}, {"#x", "$x (y) $"}, {"a$b(c)", "$ (x)"}, {"dollar", "a)$"},
        {"semi", ";no comment"}, {"inner", "a  b"},
    };
    for (const auto& [name, value] : properties) general.SetProperty(name, VRNRBValue(value));
  }
  VrnRunResult run = extract();
  ASSERT_EQ(run.exit_code, 0) << run.err << inst.Log();
  BuildInstallation fresh;
  VrnWriteFile(fresh.File("note.cs"), kNoteSchema);
  fresh.Load(fresh.File("note.cs"));
  VrnRunResult rebuilt = fresh.Build({"-config=" + out + "/reports_main.ini", "-d=UNIX",
                                      "InstallName=main", "AdminPassword=x", "b=B", "x=X"});
  ASSERT_EQ(rebuilt.exit_code, 0) << rebuilt.err << fresh.Log();
  const std::string original = inst.Dump("configurations/reports/main");
  EXPECT_EQ(ValuesSorted(fresh.Dump("configurations/reports/main")), ValuesSorted(original));
  EXPECT_NE(original.find("@note = two words = one; [value]"), std::string::npos) << original;
}

TEST(BuildAsWrittenE2E, AnExtractionOfEveryConfigurationDoesNotReadTheNameVariable) {
  BuildInstallation inst;
  const std::string out = BuildExampleAndOutFolder(inst);
  // Without SchemaType every configuration is extracted: InstallName is
  // not used, whatever it holds.
  VrnRunResult all = inst.Build({"-extract=" + out, "-ver=3502", "InstallName=a/b"});
  ASSERT_EQ(all.exit_code, 0) << all.err << inst.Log();
  EXPECT_EQ(FileNames(out),
            (std::vector<std::string>{"comlist.xml", "qx_qxmain.ini", "reports_main.ini"}));
  // With SchemaType it names the configuration, and is checked.
  fs::remove_all(out);
  fs::create_directories(out);
  VrnRunResult one = inst.Build({"-extract=" + out, "-ver=3502", "SchemaType=reports",
                                 "InstallName=a/b"});
  EXPECT_EQ(one.exit_code, 1);
  EXPECT_EQ(one.err, "ztl-vrn-build: The configuration name \"a/b\" in the variable InstallName "
                     "holds \"/\"; such a name cannot be stored\n");
  EXPECT_EQ(FileNames(out), std::vector<std::string>{});
}

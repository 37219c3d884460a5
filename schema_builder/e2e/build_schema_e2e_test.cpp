// Runs the real ztl-vrn-build_schema against a temporary copy of the
// example installation, its store seeded with vrn-cs, and checks the store
// with vrn-cs dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "platform/rb/test_support.h"

namespace fs = std::filesystem;

namespace {

// Every error on stderr starts with this name and a colon, as the rows below expect, while the
// usage text names the program by the path it was started with (VRN_BUILD_SCHEMA_PROGRAM).
const std::string kProgram = "ztl-vrn-build_schema";

// Example files are read in place from the source tree and never written; only connections.ini is
// copied into the site.
std::string Example(const std::string& path) { return std::string(VRN_SOURCE_ROOT) + "/examples/" + path; }
// The expected texts that VrnExpectGolden compares a store dump, an attribute list or an update
// list against.
std::string GoldenPath(const std::string& name) {
  return std::string(VRN_SOURCE_ROOT) + "/schema_builder/e2e/testdata/" + name;
}

// Each site owns its own temporary folder with a copied connections.ini and a store.db made and
// seeded by vrn-cs, so every test starts from the same seeded store and no two tests share one.
// The tools it starts find their connection file and log through environment variables it sets.
class SchemaSite {
 public:
  // The order is needed: the store must be initialised before the seed is loaded into it, and a
  // failing step throws out of the constructor, so no test runs against a half-made store.
  SchemaSite() {
    fs::copy_file(Example("installation/connections.ini"), File("connections.ini"));
    Check(Cs({"init", Store()}), "vrn-cs init");
    Check(Cs({"load", Store(), Example("installation/seed.cs")}), "vrn-cs load");
  }

  // Every file of the site, the store and the logs included, is named inside dir_.
  std::string File(const std::string& name) const { return dir_.File(name); }
  // The store that vrn-cs initialises, loads and dumps.
  std::string Store() const { return File("store.db"); }
  // Empty when the last run wrote no log; Run deletes log.txt first, so the text holds only the
  // last run's records.
  std::string LogText() const { return VrnFileExists(File("log.txt")) ? VrnReadFile(File("log.txt")) : ""; }

  // Writes a schema ini into the site's folder and returns its path.
  std::string Write(const std::string& name, const std::string& text) {
    // Returns the full path so it can go straight into -s=, -update= or -attr=.
    VrnWriteFile(File(name), text);
    return File(name);
  }

  // Runs the build tool against the same store.
  VrnRunResult BuildTool(const std::vector<std::string>& args) {
    // The build tool logs to build.log, not log.txt, so Run's deletion of log.txt never touches
    // it; tests read it only to explain a failure.
    setenv("VRN_CONNECTION_FILE", File("connections.ini").c_str(), 1);
    setenv("VRN_LOG_FILE", File("build.log").c_str(), 1);
    return VrnRun(VRN_BUILD_PROGRAM, args);
  }
  // Adds entries to the store through vrn-cs, outside any schema, and throws if the load fails.
  void Load(const std::string& name, const std::string& text) {
    Check(Cs({"load", Store(), Write(name, text)}), "vrn-cs load");
  }

  // connection_file lets a test point at another connection file, such as one naming a store that
  // does not exist; empty means the site's own copy.
  VrnRunResult Run(const std::vector<std::string>& args,
                   const std::string& connection_file = "") {
    setenv("VRN_CONNECTION_FILE",
           (connection_file.empty() ? File("connections.ini") : connection_file).c_str(), 1);
    setenv("VRN_LOG_FILE", File("log.txt").c_str(), 1);
    // With an error_code a missing log.txt, as before the first run, is not an error.
    std::error_code ignored;
    fs::remove(File("log.txt"), ignored);
    // setenv changes this process's environment, so both settings reach the program started here.
    return VrnRun(VRN_BUILD_SCHEMA_PROGRAM, args);
  }

  // The store, or the key below the store root ("configuration-schemas/qx").
  std::string Dump(const std::string& key_path = "") {
    // Without key_path the whole store is dumped; tests compare such dumps before and after a run
    // to show that it wrote nothing.
    std::vector<std::string> args = {"dump", Store()};
    // For example "configuration-schemas/qx" becomes
    // "/ZTL_Software/vrnkel/Config/configuration-schemas/qx".
    if (!key_path.empty()) args.push_back("/ZTL_Software/vrnkel/Config/" + key_path);
    VrnRunResult dump = Cs(args);
    // A failing dump throws, so no comparison runs on the empty text of a failed dump.
    Check(dump, "vrn-cs dump");
    return dump.out;
  }

 private:
  // No environment is set for vrn-cs: it is given the store path directly.
  static VrnRunResult Cs(const std::vector<std::string>& args) { return VrnRun(VRN_CS_PROGRAM, args); }
  // Throws with the program's stderr, which in the constructor ends the test before any
  // expectation.
  static void Check(const VrnRunResult& r, const std::string& what) {
    if (r.exit_code != 0) throw std::runtime_error(what + ": " + r.err);
  }

  VrnTempDir dir_;
};

// An empty part always matches, since find of an empty string returns 0.
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The frame names the program as it was started.
const std::string kUsage =
    "Usage: " + std::string(VRN_BUILD_SCHEMA_PROGRAM) + "\n"
    "\t-s=<ini_file>[,<ini_file>] -- Schema files\n"
    "\t-update=<ini_file>[,<ini_file>] -- Schema files for update\n"
    "\t-attr=<attr_file_name> -- LDAP attribute file\n"
    "\t-c=config_name\n"
    "\t-d=display_name\n";

// -? prints the usage to stdout with exit code 0; a command line with neither -s nor -update gets
// exit code 2 and the CheckOptions message followed by the usage on stderr.
TEST(BuildSchemaE2E, UsageAndAnIncompleteCommandLine) {
  SchemaSite site;
  // Snapshot of the whole store, compared after all four runs.
  const std::string before = site.Dump();
  VrnRunResult help = site.Run({"-?"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out, kUsage);

  // None of the three names -s or -update, so CheckOptions refuses each, even with -attr and -d
  // present.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"-c=qx"}, {"-attr=x.txt", "-d=Q"}}) {
    VrnRunResult run = site.Run(args);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Missing -s or -update\n" + kUsage);
  }
  // The refused runs leave the whole store as it was.
  EXPECT_EQ(site.Dump(), before);
}

// A full build of the example writes configuration-schemas/qx as the golden dump says and leaves
// configurations untouched.
TEST(BuildSchemaE2E, TheExampleSchemaReplacesTheSeededOne) {
  SchemaSite site;
  // Only the configurations subtree, which a schema build must not change.
  const std::string others = site.Dump("configurations");
  VrnRunResult run = site.Run({"-s=" + Example("schema/qx_schema.ini")});
  // On failure both the error output and the run's log are shown.
  ASSERT_EQ(run.exit_code, 0) << run.err << site.LogText();
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  VrnExpectGolden(GoldenPath("qx_schema.dump"), site.Dump("configuration-schemas/qx"));
  EXPECT_EQ(site.Dump("configurations"), others);
  const std::string log = site.LogText();
  // LoadIniFiles writes this record with the tag "VRNBuild::BuildConfig" and the path as given on
  // the command line.
  EXPECT_TRUE(Contains(log, "VRNBuild::BuildConfig Loading ini: " + Example("schema/qx_schema.ini")))
      << log;
  EXPECT_TRUE(Contains(log, "Building schema for qx")) << log;
  // The optional value is logged in clear here; only a secret attribute's values are masked, as a
  // later test shows.
  EXPECT_TRUE(Contains(log, "Add optional value op2=Errors and warnings")) << log;
}

// Files of -s are merged left to right, each later key replacing the earlier one: [a] ends with
// colour blue from second.ini, keeps size 1 from first.ini, and [root] ends with children a,b.
TEST(BuildSchemaE2E, SeveralFilesMergeInOrderAndTheOverridesWin) {
  SchemaSite site;
  const std::string first = site.Write("first.ini",
      "[root]\nschema_type = first\ndisplay-name = First\nchildren = a\n"
      "[a]\nname = a\nitemtype = item-schema\nproperties = colour,size\ncolour = red\nsize = 1\n");
  const std::string second = site.Write("second.ini",
      "[root]\nchildren = a,b\n"
      "[a]\ncolour = blue\n"
      "[b]\nname = b\nitemtype = class-schema\n");
  // LoadIniFiles reads -update only when -s yields no file, so this schema_type never reaches the
  // merged document.
  const std::string ignored = site.Write("ignored.ini", "[root]\nschema_type = ignored\n");

  VrnRunResult run = site.Run({"-s=" + first + "," + second, "-update=" + ignored});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // The schema node is named after schema_type, and [a] carries both files' properties, merged.
  EXPECT_EQ(site.Dump("configuration-schemas/first"),
            "[configuration-schemas/first]\nitemtype = __class__\n\n"
            "[configuration-schemas/first/first]\n%kind = directory-schema\n\n"
            "[configuration-schemas/first/first/a]\n%kind = item-schema\ncolour = blue\nsize = 1\n\n"
            "[configuration-schemas/first/first/b]\n%kind = class-schema\n");

  // -c and -d replace the two root keys of this run only.
  run = site.Run({"-s=" + first + "," + second, "-c=renamed", "-d=Renamed"});
  // Build applies -c and -d to the merged document after loading, so they win over every file.
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(Contains(site.Dump("configuration-schemas/renamed"),
                       "[configuration-schemas/renamed/renamed/b]\n"));
  // The log names the type that -c set, not the file's.
  EXPECT_TRUE(Contains(site.LogText(), "Building schema for renamed"));
  // SetKeyValue changes only the merged document in memory; the schema file keeps its text.
  EXPECT_EQ(VrnReadFile(first).find("renamed"), std::string::npos);
}

// First a full build of qx, then an update whose [root] and nested sections list children to
// update, delete and add.
TEST(BuildSchemaE2E, UpdateAddsUpdatesAndDeletesChildren) {
  SchemaSite site;
  ASSERT_EQ(site.Run({"-s=" + Example("schema/qx_schema.ini")}).exit_code, 0);
  // Under general/server: timeout is new, log-level deleted and port updated, while host is not
  // named at all.
  const std::string update = site.Write("update.ini",
      "[root]\nschema_type = qx\nupdate = general\ndel = log\nnew = extra\n"
      "[extra]\nname = extra\nitemtype = directory-schema\nproperties = display-name\n"
      "display-name = Extra\n"
      "[log]\nname = log\nitemtype = directory-schema\n"
      "[general]\nname = general\nitemtype = directory-schema\nupdate = server\n"
      "[general/server]\nname = server\nitemtype = item-schema\nnew = timeout\ndel = log-level\n"
      "update = port\n"
      "[general/server/timeout]\nname = timeout\nitemtype = __attribute__\n"
      "properties = default-value\ndefault-value = 30\n"
      "[general/server/log-level]\nname = log-level\nitemtype = __attribute__\n"
      "attribute-type = list\n"
      "[general/server/port]\nname = port\nitemtype = __attribute__\n"
      "properties = default-value\ndefault-value = 7101\n");
  // -s without a file name: the -update files are read, as an update.
  VrnRunResult run = site.Run({"-s=", "-update=" + update});
  // "-s=" yields no file name, so LoadIniFiles reads the -update files instead and sets update_ to
  // 1, which makes the build an update.
  ASSERT_EQ(run.exit_code, 0) << run.err << site.LogText();
  EXPECT_TRUE(Contains(site.LogText(), "Updating schema for qx"));
  const std::string dump = site.Dump("configuration-schemas/qx");
  // Both deleted children are gone from the store.
  EXPECT_FALSE(Contains(dump, "qx/qx/log")) << dump;
  EXPECT_FALSE(Contains(dump, "log-level")) << dump;
  EXPECT_TRUE(Contains(dump, "[configuration-schemas/qx/qx/extra]\n%kind = directory-schema\n"
                             "display-name = Extra\n")) << dump;
  // The new attribute gets attribute-type free although its section names no attribute-type.
  EXPECT_TRUE(Contains(dump, "[configuration-schemas/qx/qx/general/server/timeout]\n"
                             "%kind = attribute-schema\nattribute-type = free\ndefault-value = 30\n"))
      << dump;
  // The update replaced one property and kept the rest.
  EXPECT_TRUE(Contains(dump, "[configuration-schemas/qx/qx/general/server/port]\n"
                             "%kind = attribute-schema\nattribute-type = free\n"
                             "default-value = 7101\ndisplay-name = Port\n"
                             "update-during-migration = 2\n!digits:l = "
                             "validator-type=NumericCharsValidator\n")) << dump;
  // host, named in no list of the update, is kept.
  EXPECT_TRUE(Contains(dump, "general/server/host]")) << dump;
}

// Run compares schema_type with these two words after loading and returns success without Build,
// so nothing is written and -c, which Build would apply, never changes the type.
TEST(BuildSchemaE2E, DestinationsAndRecipientsAreNeverBuilt) {
  SchemaSite site;
  const std::string before = site.Dump();
  for (const std::string type : {"destinations", "recipients"}) {
    const std::string file = site.Write(type + ".ini",
        "[root]\nschema_type = " + type + "\ndisplay-name = X\n");
    // -c=other does not save the run: the check reads the file's own type, before Build is
    // reached.
    VrnRunResult run = site.Run({"-s=" + file, "-c=other"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // The whole store is unchanged after each run.
    EXPECT_EQ(site.Dump(), before) << type;
  }
  // The test is exact: another spelling is a schema type like any other.
  const std::string file = site.Write("capital.ini", "[root]\nschema_type = Destinations\ndisplay-name = D\n");
  // The comparison is exact: "Destinations" builds like any other type.
  ASSERT_EQ(site.Run({"-s=" + file}).exit_code, 0);
  EXPECT_TRUE(Contains(site.Dump("configuration-schemas/Destinations"),
                       "[configuration-schemas/Destinations/Destinations]\n"));
}

// With -attr holding a file name, Run never connects, so a connection file naming a missing store
// is no obstacle; the list matches its golden file and no store is made or changed.
TEST(BuildSchemaE2E, AttrWritesTheListWithoutAnyStore) {
  SchemaSite site;
  const std::string before = site.Dump();
  // The connection file names no store at all: LDAP mode never opens one.
  const std::string nowhere = site.Write("nowhere.ini",
      "[configserver]\napplication-root = approot\nstore = missing.db\n");
  // The list file, written by the run after building.
  const std::string list = site.File("qx_attributes.txt");
  VrnRunResult run = site.Run({"-s=" + Example("schema/qx_schema.ini"), "-attr=" + list}, nowhere);
  ASSERT_EQ(run.exit_code, 0) << run.err << site.LogText();
  VrnExpectGolden(GoldenPath("qx_attributes.txt"), VrnReadFile(list));
  EXPECT_TRUE(Contains(site.LogText(), "Building Attributes for qx"));
  // The missing store was not created either.
  EXPECT_FALSE(VrnFileExists(site.File("missing.db")));
  EXPECT_EQ(site.Dump(), before);

  // The same command in server mode fails on the missing store.
  run = site.Run({"-s=" + Example("schema/qx_schema.ini")}, nowhere);
  // Without -attr, Run connects, and the missing store ends the run with exit code 1, still
  // without creating it.
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_FALSE(VrnFileExists(site.File("missing.db")));

  // -attr without a file name is refused rather than writing the store;
  // without "=" the frame refuses it before the run.
  run = site.Run({"-s=" + Example("schema/qx_schema.ini"), "-attr="});
  // "-attr=" gives an empty value although the option is present, so Run throws before connecting
  // or reading any schema file.
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, kProgram + ": Missing the LDAP attribute file name of -attr\n");
  EXPECT_EQ(site.Dump(), before);
  // The frame refuses these before Run: an option that needs a value but has no "=", and an
  // unknown option, each with exit code 2.
  for (const auto& [arg, message] :
       std::vector<std::pair<std::string, std::string>>{{"-attr", "-attr needs =<attr_file_name>"},
                                                        {"-typo=1", "unknown option -typo"},
                                                        {"-c", "-c needs =config_name"}}) {
    run = site.Run({"-s=" + Example("schema/qx_schema.ini"), arg});
    EXPECT_EQ(run.exit_code, 2) << arg;
    // rfind from position 0 returns 0 only when err starts with the message and the usage's first
    // word.
    EXPECT_EQ(run.err.rfind(message + "\nUsage: ", 0), 0u) << run.err;
    EXPECT_EQ(site.Dump(), before) << arg;
  }
}

// Each row must end with exit code 1, nothing on stdout, exactly the program name and its error on
// stderr, and the store as it was.
TEST(BuildSchemaE2E, ErrorsNameTheirCauseAndLeaveTheStoreAsItWas) {
  SchemaSite site;
  // A full qx build first, so a failed run that wrote part of a schema would show up in the dump.
  ASSERT_EQ(site.Run({"-s=" + Example("schema/qx_schema.ini")}).exit_code, 0);
  const std::string before = site.Dump();
  // A folder named like an ini file, for the "not a regular file" row.
  fs::create_directories(site.File("a-folder.ini"));
  struct Row {
    std::vector<std::string> args;
    // Empty text means no bad.ini is written and the arguments are used as given.
    std::string text;  // the schema file's text, written as bad.ini
    std::string error;
  };
  // Both required [root] keys, so a row can fail on a later rule instead.
  const std::string good_root = "[root]\nschema_type = qx\ndisplay-name = Q\n";
  const std::vector<Row> rows = {
      {{"-s=BAD"}, "[root]\ndisplay-name = Q\n", "\"schema_type\" missing in section [root]"},
      {{"-s=BAD"}, "[root]\nschema_type = qx\n", "\"display-name\" missing in section [root]"},
      {{"-update=BAD"}, "[root]\nnew = a\n", "\"schema_type\" missing in section [root]"},
      {{"-s=BAD"}, good_root + "children = general,broken\n"
                   "[general]\nname = general\nitemtype = directory-schema\nchildren = server\n"
                   "[general/server]\nname = server\nitemtype = item-schema\n"
                   "[broken]\nitemtype = item-schema\n",
       "\"name\" is missing in section [broken]"},
      {{"-s=BAD"}, good_root + "children = general\n[general]\nname = general\n",
       "\"itemtype\" is missing in section [general]"},
      {{"-s=BAD"}, good_root + "children = a\n[a]\nname = a\nitemtype = item-schema\n"
                   "validators = v\nv = validator-type=Unknown\n",
       "Unknown validator type \"Unknown\" (validator \"v\" in section [a])"},
      {{"-s=BAD"}, good_root + "name = root\nitemtype = directory-schema\nchildren = root\n",
       "Section [root] is listed below itself ([root] > [root])"},
      {{"-s=" + site.File("absent.ini")}, "", "Cannot read the ini file " + site.File("absent.ini") + ": it does not exist"},
      {{"-s=" + Example("schema/qx_schema.ini") + "," + site.File("a-folder.ini")}, "",
       "Cannot read the ini file " + site.File("a-folder.ini") + ": it is not a regular file"},
      {{"-s=,"}, "", "No schema file named by -s or -update"},
      // Names the build tool cannot use in the configurations it builds.
      {{"-s=BAD"}, "[root]\nschema_type = a/b\ndisplay-name = Q\n",
       "The schema type name \"a/b\" in the \"schema_type\" key of section [root] holds \"/\"; "
       "such a name cannot be stored"},
      {{"-s=" + Example("schema/qx_schema.ini"), "-c=.."}, "",
       "The schema type name \"..\" in the \"schema_type\" key of section [root] is a path step "
       "(\".\" or \"..\"); such a name cannot be stored"},
      {{"-s=" + Example("schema/qx_schema.ini"), "-c=q\x01x"}, "",
       "Section [root], key \"schema_type\": the value holds a control byte (DEL is allowed in "
       "validator specs only)"},
      {{"-s=BAD"}, good_root + "children = a\n[a]\nname = a/b\nitemtype = item-schema\n",
       "The sub-schema name \"a/b\" in the \"name\" key of section [a] holds \"/\"; such a name "
       "cannot be stored"},
      {{"-s=BAD"}, good_root + "children = a\n[a]\nname = a\nitemtype = item-schema\nchildren = x\n"
                   "[a/x]\nname = ..\nitemtype = __attribute__\n",
       "The attribute name \"..\" in the \"name\" key of section [a/x] is a path step (\".\" or "
       "\"..\"); such a name cannot be stored"},
      // Control bytes: refused when the file is read, naming its line and
      // key, never the value; DEL, the separator of validator specs, in a
      // value that is stored otherwise.
      {{"-s=BAD"}, good_root + "children = a\n[a]\nname = a\nitemtype = item-schema\n"
                   "properties = display-name\ndisplay-name = Sec\rret\n",
       "Cannot read the ini file " + site.File("bad.ini") + ": line 9: the value of \"display-name\" "
       "holds a control byte (only tab is allowed)"},
      {{"-s=BAD"}, good_root + "children = a\n[a]\nname = a\nitemtype = item-schema\n"
                   "properties = display-name\ndisplay-name = Sec\x7fret\n",
       "Section [a], key \"display-name\": the value holds a control byte (DEL is allowed in "
       "validator specs only)"},
      {{"-s=BAD"}, good_root + "children = a\n[a]\nname = a\nitemtype = __attribute__\n"
                   "attribute-type = list\noptional_1 = 1=O\x7fne\n",
       "Section [a], key \"optional_1\": the value holds a control byte (DEL is allowed in "
       "validator specs only)"},
      // An empty name and an optional value without a value name the
      // section and key; a tab in the schema type fails in both modes.
      {{"-s=BAD"}, good_root + "children = a\n[a]\nname =\nitemtype = __attribute__\n",
       "\"name\" of section [a] is empty; a sub-schema needs a name"},
      {{"-s=BAD", "-attr=" + site.File("list.txt")},
       good_root + "children = a\n[a]\nname =\nitemtype = __attribute__\n",
       "\"name\" of section [a] is empty; a sub-schema needs a name"},
      {{"-s=BAD"}, good_root + "children = a\n[a]\nname = a\nitemtype = __attribute__\n"
                   "attribute-type = list\noptional_1 = 1=One\noptional_2 = =Label\n",
       "\"optional_2\" of section [a] has no value before \"=\"; an optional value needs one "
       "(\"value=label\")"},
      {{"-s=BAD"}, "[root]\nschema_type = q\tx\ndisplay-name = Q\n",
       "The schema type in the \"schema_type\" key of section [root] holds a tab; such a type "
       "can neither be listed nor extracted"},
      {{"-s=BAD", "-attr=" + site.File("list.txt")},
       "[root]\nschema_type = q\tx\ndisplay-name = Q\nchildren = a\n[a]\nname = a\n"
       "itemtype = __attribute__\n",
       "The schema type in the \"schema_type\" key of section [root] holds a tab; such a type "
       "can neither be listed nor extracted"},
      // A limited string's set keys need the class they apply to.
      {{"-s=BAD"}, good_root + "children = a\n[a]\nname = a\nitemtype = item-schema\n"
                   "validators = v\nv = validator-type=LimitedStringValidator\x7fset-also=x\n",
       "Validator key \"set-also\" of LimitedStringValidator: needs \"set-validator\" naming the "
       "character validator it applies to (validator \"v\" in section [a])"},
  };
  // Rows run one after another on the same site, each compared with the same snapshot.
  for (const Row& row : rows) {
    std::vector<std::string> args = row.args;
    // bad.ini is written again for each row, and any argument ending in "BAD" gets those three
    // characters replaced by its path: "-s=BAD" becomes "-s=" followed by the path.
    if (!row.text.empty()) {
      const std::string bad = site.Write("bad.ini", row.text);
      for (std::string& arg : args) {
        // size > 3 requires text before "BAD", so only an option with "BAD" as its value is
        // replaced; "-attr=" arguments are left alone.
        if (arg.size() > 3 && arg.compare(arg.size() - 3, 3, "BAD") == 0) {
          arg = arg.substr(0, arg.size() - 3) + bad;
        }
      }
    }
    VrnRunResult run = site.Run(args);
    EXPECT_EQ(run.exit_code, 1) << row.error;
    EXPECT_EQ(run.out, "") << row.error;
    EXPECT_EQ(run.err, kProgram + ": " + row.error + "\n");
    EXPECT_EQ(site.Dump(), before) << row.error;
  }
}

// A schema built here drives the separate build tool: it makes a configuration from a template, an
// update removes what the schema does not know and fills in its defaults, and check mode writes
// only a list.
TEST(BuildSchemaE2E, ASchemaWrittenHereDrivesTheBuildToolsAutomaticUpdateAndCheckMode) {
  SchemaSite site;
  VrnRunResult schema = site.Run({"-s=" + Example("schema/reports_schema.ini")});
  ASSERT_EQ(schema.exit_code, 0) << schema.err << site.LogText();
  // The build tool makes configurations/reports/main from the template, against the same store.
  VrnRunResult made = site.BuildTool({"-config=" + Example("build_tool/reports.ini"), "-d=UNIX",
                                      "InstallName=main", "AdminPassword=x-Admin-1"});
  ASSERT_EQ(made.exit_code, 0) << made.err << VrnReadFile(site.File("build.log"));

  // A stray item and a stray attribute, which the schema does not know.
  site.Load("stray.cs",
            "[configurations/reports/main/obsolete]\n%kind = item\n@x = 1\n"
            "[configurations/reports/main/general]\n@stray = 1\n");
  // Changes only general's timeout, to 45.
  site.Write("update.ini",
             "[root]\nupdate = general\n"
             "[general]\nitemtype = __item__\n__attributes__ = timeout\ntimeout = 45\n");
  VrnRunResult update = site.BuildTool(
      {"-update=" + site.File("update.ini"), "SchemaType=reports", "InstallName=main"});
  // The build tool's own log is shown on failure.
  ASSERT_EQ(update.exit_code, 0) << update.err << VrnReadFile(site.File("build.log"));
  std::string dump = site.Dump("configurations/reports/main");
  // The stray item and the stray attribute are both gone after the update.
  EXPECT_FALSE(Contains(dump, "obsolete")) << dump;
  EXPECT_FALSE(Contains(dump, "@stray")) << dump;
  // The schema's item property, the template's change (update-during-migration
  // 1) and the attribute the template never had, with the schema's default.
  EXPECT_TRUE(Contains(dump, "[configurations/reports/main/general]\n%kind = item\n")) << dump;
  EXPECT_TRUE(Contains(dump, "display-name = General settings\n")) << dump;
  EXPECT_TRUE(Contains(dump, "@timeout = 45\n")) << dump;
  // retries comes from the schema's default, as the template never set it.
  EXPECT_TRUE(Contains(dump, "@retries = 3\n")) << dump;

  // Check mode lists only the attributes the schema marks for review
  // (update-during-migration 2), named by the schema's display name, and
  // writes nothing.
  site.Write("check.ini",
             "[root]\nupdate = general,printers\n"
             "[general]\nitemtype = __item__\n__attributes__ = timeout,secure,retries\n"
             "timeout = 99\nsecure = false\nretries = 5\n"
             "[printers]\nitemtype = __class__\nupdate = floor1\n"
             "[printers/floor1]\nitemtype = __item__\n__attributes__ = host\nhost = prn2\n");
  // Check mode must leave the store exactly as this dump shows.
  const std::string before = site.Dump();
  // Check mode writes the update list to list.xml, compared with its golden file.
  VrnRunResult check = site.BuildTool({"-update=" + site.File("check.ini"), "-check",
                                       "-updatelist=" + site.File("list.xml"),
                                       "SchemaType=reports", "InstallName=main"});
  ASSERT_EQ(check.exit_code, 0) << check.err << VrnReadFile(site.File("build.log"));
  VrnExpectGolden(GoldenPath("reports_updatelist.xml"), VrnReadFile(site.File("list.xml")));
  EXPECT_EQ(site.Dump(), before);
}

// A child named after its own section inside [log/process] has no section of its own, so it is
// skipped and the dump ends at log/process.
TEST(BuildSchemaE2E, AProcessChildWithoutItsOwnSectionIsSkipped) {
  SchemaSite site;
  // [log/process] lists a child "process" that has no section: it is
  // skipped, although building fills in log-name for that section.
  const std::string file = site.Write("log.ini",
      "[root]\nschema_type = logs\ndisplay-name = Logs\nchildren = log\n"
      "[log]\nname = log\nitemtype = directory-schema\nchildren = process\n"
      "[log/process]\nname = process\nitemtype = directory-schema\nchildren = process\n");
  VrnRunResult run = site.Run({"-s=" + file});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // No log/process/process entry appears in the store.
  EXPECT_EQ(site.Dump("configuration-schemas/logs"),
            "[configuration-schemas/logs]\nitemtype = __class__\n\n"
            "[configuration-schemas/logs/logs]\n%kind = directory-schema\n\n"
            "[configuration-schemas/logs/logs/log]\n%kind = directory-schema\n\n"
            "[configuration-schemas/logs/logs/log/process]\n%kind = directory-schema\n");
}

// The build tool refuses a template whose host value holds a control byte, naming its file and
// line, and writes nothing.
TEST(BuildSchemaE2E, TheBuildToolRefusesATemplateWithAControlByte) {
  SchemaSite site;
  ASSERT_EQ(site.Run({"-s=" + Example("schema/reports_schema.ini")}).exit_code, 0);
  const std::string before = site.Dump();
  std::string text = VrnReadFile(Example("build_tool/reports.ini"));
  const std::string host = "host = prn1\n";
  const size_t at = text.find(host);
  ASSERT_NE(at, std::string::npos);
  const size_t line = std::count(text.begin(), text.begin() + at, '\n') + 1;
  // A carriage return, which is a control byte, inside the host value.
  text.replace(at, host.size(), "host = prn\r1x\n");
  const std::string file = site.Write("spoiled.ini", text);
  VrnRunResult made = site.BuildTool({"-config=" + file, "-d=UNIX", "InstallName=main", "AdminPassword=x-Admin-1"});
  EXPECT_EQ(made.exit_code, 1);
  // The message names the file, line and key, not the value.
  EXPECT_EQ(made.err, "ztl-vrn-build: Cannot read the ini file " + file + ": line " + std::to_string(line) +
                          ": the value of \"host\" holds a control byte (only tab is allowed)\n");
  EXPECT_EQ(site.Dump(), before);
}

}  // namespace

// The admin-password attribute's default and optional value appear in the log only as asterisks,
// mode's default in clear; the store still holds the real default.
TEST(BuildSchemaE2E, TheDefaultAndOptionalValuesOfASecretAttributeAreMaskedInTheLog) {
  SchemaSite site;
  const std::string ini = site.Write(
      "secret.ini",
      "[root]\nschema_type = t\ndisplay-name = T\nchildren = general\n"
      "[general]\nname = general\nitemtype = item-schema\nchildren = admin,mode\n"
      "[general/admin]\nname = admin-password\nitemtype = __attribute__\n"
      "attribute-type = list\nproperties = default-value\ndefault-value = Adm1n!\n"
      "optional_1 = Adm1n!=Pick me\n"
      "[general/mode]\nname = mode\nitemtype = __attribute__\nproperties = default-value\n"
      "default-value = fast\n");
  VrnRunResult run = site.Run({"-s=" + ini});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string log = site.LogText();
  // Neither the secret default nor its optional value's label appears anywhere in the log.
  EXPECT_FALSE(Contains(log, "Adm1n")) << log;
  EXPECT_FALSE(Contains(log, "Pick me")) << log;
  EXPECT_TRUE(Contains(log, "Add property default-value=*****")) << log;
  EXPECT_TRUE(Contains(log, "Add optional value *****=*****")) << log;
  // Another attribute's default is shown; the store holds both.
  EXPECT_TRUE(Contains(log, "Add property default-value=fast")) << log;
  // Masking touches only the log.
  EXPECT_TRUE(Contains(site.Dump("configuration-schemas/t"), "default-value = Adm1n!"));
}

// A schema file is built as it says: a byte-order mark before its first
// line and blanks around list entries change nothing, in the store and in
// the attribute list; a limit written with leading zeros is its number.
TEST(BuildSchemaE2E, AMarkBeforeTheFirstLineAndBlanksAroundListEntriesChangeNothing) {
  // The same schema twice: plainly written, then with a mark before the first line, blanks around
  // each list comma and a zero-padded limit.
  const std::string plain =
      "[root]\nschema_type = lists\ndisplay-name = Lists\nchildren = a,b\n"
      "[a]\nname = a\nitemtype = __attribute__\nproperties = display-name,x\ndisplay-name = A\n"
      "x = 1\nvalidators = v,w\nv = validator-type=NumericCharsValidator\n"
      "w = validator-type=LimitedStringValidator\x7f" "chars-limit=5\n"
      "[b]\nname = b\nitemtype = __attribute__\n";
  std::string marked = "\xEF\xBB\xBF" + plain;
  // Each comma becomes " ,\t ": "a,b" becomes "a ,\t b"; each of these strings holds one comma.
  for (const char* from : {"a,b", "display-name,x", "v,w"}) {
    std::string to = from;
    to.replace(to.find(','), 1, " ,\t ");
    marked.replace(marked.find(from), std::string(from).size(), to);
  }
  // 13 is the length of "chars-limit=5", which becomes "chars-limit=000005".
  marked.replace(marked.find("chars-limit=5"), 13, "chars-limit=000005");
  std::vector<std::string> dumps, lists;
  // Each text gets its own new site, so the second build cannot find the first one's schema.
  for (const std::string& text : {plain, marked}) {
    SchemaSite site;
    const std::string file = site.Write("lists.ini", text);
    VrnRunResult run = site.Run({"-s=" + file});
    ASSERT_EQ(run.exit_code, 0) << run.err << site.LogText();
    dumps.push_back(site.Dump("configuration-schemas/lists"));
    // The -attr run does not connect, so it writes only the list.
    run = site.Run({"-s=" + file, "-attr=" + site.File("list.txt")});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    lists.push_back(VrnReadFile(site.File("list.txt")));
  }
  // Both children, both properties and both validators.
  for (const char* part : {"[configuration-schemas/lists/lists/b]", "x = 1", "!v:l =", "!w:l ="}) {
    EXPECT_TRUE(Contains(dumps[0], part)) << part << "\n" << dumps[0];
  }
  // The limit is stored as written; it was read as the number 5.
  EXPECT_EQ(dumps[1], std::string(dumps[0]).replace(dumps[0].find("chars-limit=5"), 13,
                                                    "chars-limit=000005"));
  // The attribute lists are identical, the padded limit included.
  EXPECT_EQ(lists[1], lists[0]);
  // A list line is the schema type, a tab and the attribute name, which is why a tab in a schema
  // type is refused.
  EXPECT_TRUE(Contains(lists[0], "lists\tb\n")) << lists[0];
}

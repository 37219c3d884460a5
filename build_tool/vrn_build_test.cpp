/*
 * Exercises the build tool in process against a fresh store in a temporary folder. The BuildTool
 * fixture first creates the store with the vrn-cs program and writes a connections.ini that points
 * at it. Each test then seeds the store with text and calls Build with command-line words. It
 * checks the exit code, the captured stdout and stderr, the tool's variables, the log records and
 * a dump of the store. Seeds, dumps and builds need the store from SetUp, and every Build reads
 * connections.ini again, so rewriting that file between runs changes later runs. The
 * RelaygateMerge and SetIniValueKeepingText tests, and the VrnFolderAbove checks, call those
 * helpers directly.
 */
#include "build_tool/vrn_build.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "platform/osl/log_capture.h"
#include "platform/osl/vrn_error.h"
#include "platform/rb/store.h"
#include "platform/rb/test_support.h"

namespace fs = std::filesystem;

namespace {

// A fresh store seeded through vrn-cs, a connection file for it, and
// in-process runs of the build tool against them.
class BuildTool : public ::testing::Test {
 protected:
  // The connection file is written before the store exists, and the ASSERT stops the test if init
  // fails. VRN_HPN_INI_DIR is overwritten (last argument 1) so an inherited value cannot leak in.
  // Its folder is created so -hpn runs can write vrn_hpn.ini there.
  void SetUp() override {
    WriteConnectionFile(0);
    VrnRunResult made = VrnRun(VRN_CS_PROGRAM, {"init", Store()});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    setenv("VRN_HPN_INI_DIR", dir_.File("hpn").c_str(), 1);
    fs::create_directories(dir_.File("hpn"));
  }
  // Unsetting keeps the folder of this test's temporary directory out of tests that run later in
  // the same process.
  void TearDown() override { unsetenv("VRN_HPN_INI_DIR"); }

  // Only the connection type varies; the component-id is the qx/qxmain configuration. Calling it
  // again after SetUp replaces the file, as the connection-type-2 test does.
  void WriteConnectionFile(int connection_type) {
    VrnWriteFile(File("connections.ini"),
                 "[configserver]\napplication-root = .\nstore = store.db\n"
                 "component-id = /ZTL_Software/vrnkel/Config/configurations/qx/qxmain\n"
                 "connection-type = " +
                     std::to_string(connection_type) + "\n");
  }

  std::string File(const std::string& name) const { return dir_.File(name); }
  std::string Store() const { return dir_.File("store.db"); }

  // seed.cs is overwritten on each call, and loading adds to the store rather than replacing it.
  // After a second Seed, groups from the first one, such as component-info/common, are still
  // dumped.
  void Seed(const std::string& text) {
    VrnWriteFile(File("seed.cs"), text);
    VrnRunResult loaded = VrnRun(VRN_CS_PROGRAM, {"load", Store(), File("seed.cs")});
    ASSERT_EQ(loaded.exit_code, 0) << loaded.err;
  }

  // An empty key_path dumps the whole store; otherwise the key is taken below
  // /ZTL_Software/vrnkel/Config/. Only stdout is returned, so a failed dump shows up as different
  // text.
  std::string Dump(const std::string& key_path = "") {
    std::vector<std::string> args = {"dump", Store()};
    if (!key_path.empty()) args.push_back("/ZTL_Software/vrnkel/Config/" + key_path);
    return VrnRun(VRN_CS_PROGRAM, args).out;
  }

  // Runs a fresh build tool instance in process; its variables are kept
  // in last_variables_.
  int Build(const std::vector<std::string>& args) {
    // A new VRNBuild per call means nothing carries over between runs except the store, the files
    // and the environment.
    VRNBuild build;
    build.SetConnectionFile(File("connections.ini"));
    std::ostringstream out, err;
    build.SetStreams(out, err);
    // The program name is argv[0], as RunUtility expects. The pointers stay valid because args
    // outlives the call.
    std::vector<const char*> argv{"ztl-vrn-build"};
    for (const auto& a : args) argv.push_back(a.c_str());
    int code = build.RunUtility(static_cast<int>(argv.size()), argv.data(), "ztl-vrn-build");
    // out_, err_ and last_variables_ are replaced on every Build, so checks must follow the run
    // they belong to.
    out_ = out.str();
    err_ = err.str();
    last_variables_ = build.GetVariables();
    return code;
  }

  // The log texts of one source, in order.
  std::vector<std::string> Texts(const std::string& source) const {
    // Records are kept in capture order, so tests can compare a source's whole sequence of
    // messages.
    std::vector<std::string> texts;
    for (const LogRecord& r : log_.Records()) {
      if (r.source == source) texts.push_back(r.text);
    }
    return texts;
  }
  // Matches the whole text exactly, from any source. A message with a trailing blank only matches
  // if the blank is included.
  bool Logged(const std::string& text) const {
    for (const LogRecord& r : log_.Records()) {
      if (r.text == text) return true;
    }
    return false;
  }

  VrnTempDir dir_;
  // Collects records across every Build in a test until Clear is called, so tests clear it before
  // a run whose messages they count.
  LogCapture log_;
  std::string out_;
  std::string err_;
  VRNBuild::Variables last_variables_;
};

// Each group name escapes '/' as %2F. The second and third entries hold an installation literally
// named "*" and one named "a(b)", which the lookup test uses to show neither is treated as a
// pattern.
const char kComponents[] =
    "[component-info/%2FZTL_Software%2Fvrnkel%2FConfig%2Fconfigurations%2Fqx%2Fqxmain]\n"
    "component-id = /ZTL_Software/vrnkel/Config/configurations/qx/qxmain\n"
    "installation-name = qxmain\nmanagement-type = Configurations\n"
    "product = Quillex Server\ncomputer-name = alpha\n"
    "[component-info/star]\n"
    "component-id = /ZTL_Software/vrnkel/Config/configurations/qx/*\n"
    "installation-name = *\nmanagement-type = Configurations\ncomputer-name = beta\n"
    "[component-info/paren]\n"
    "component-id = /ZTL_Software/vrnkel/Config/configurations/rm/a(b)\n"
    "installation-name = a(b)\nmanagement-type = Configurations\ncomputer-name = gamma\n";

}  // namespace

// "-?" prints the usage and exits with 0. The output must start with the program line, and the
// rest must equal the golden file. The last loop checks that -application is never advertised,
// although the hpn test shows Build accepts it.
TEST_F(BuildTool, HelpListsTheFifteenUsageLinesInOrder) {
  ASSERT_EQ(Build({"-?"}), 0);
  const auto& lines = VRNBuild::UsageLines();
  ASSERT_EQ(lines.size(), 15u);
  // The lines after the first are the program's, golden for the end-to-end
  // test too.
  ASSERT_EQ(out_.rfind("Usage: ztl-vrn-build\n", 0), 0u) << out_;
  VrnExpectGolden(std::string(VRN_SOURCE_ROOT) + "/build_tool/e2e/testdata/usage.txt",
                  out_.substr(out_.find('\n') + 1));
  EXPECT_EQ(lines[0], "-extract=<directory path> - target directory path for extracted ini file");
  EXPECT_EQ(lines[5], "-noauto force not to perform autoupdate. to be used with -update option");
  EXPECT_EQ(lines[7],
            "-updatelist=<xml_file> - xml file for storing the unresolved config parameters. to "
            "be used with -update and -check options");
  EXPECT_EQ(lines[10], "-updateinfo update component info");
  EXPECT_EQ(lines[13],
            "<variable>=<value> where variable={ComponentId,ConnectionType,SchemaType,"
            "InstallName, ...}");
  EXPECT_EQ(lines[14], "-ver=[3500] - installation version for extract");
  for (const auto& line : lines) EXPECT_EQ(line.find("-application"), std::string::npos);
}

TEST_F(BuildTool, NoOptionLooksUpTheInstallationAndStillSucceeds) {
  // A default-constructed tool passes the option check, so running with no words at all is not an
  // error.
  EXPECT_EQ(VRNBuild().CheckOptions().code, 0);
  ASSERT_EQ(Build({}), 0);
  // Without options the run logs these four steps in this order. The missing InstallName is logged
  // but does not fail the run or write to stderr.
  const std::vector<std::string> run = Texts("VRNBuild::Run");
  ASSERT_EQ(run.size(), 4u);
  EXPECT_EQ(run[0], "Does not have -config or -update option ");
  EXPECT_EQ(run[1], "Parameter InstallName is missing");
  EXPECT_EQ(run[2], "Does not have -info option ");
  EXPECT_EQ(run[3], "Does not have -hpn option ");
  EXPECT_TRUE(err_.empty()) << err_;
}

TEST_F(BuildTool, ReadVariablesSplitsAtTheFirstEqualsAndMasksSecrets) {
  // Trace: "A=1" and then "A=2" are both logged, but the later value wins in the variables.
  // "C=x=y" splits at the first '=' into C and "x=y". "-ver=1" is an option, so it is neither
  // stored nor logged as a variable.
  ASSERT_EQ(Build({"A=1", "B=", "C=x=y", "-ver=1", "A=2", "DbPassword=s3cret", "mySECRET=q"}), 0);
  const VRNBuild::Variables expected = {{"A", "2"},           {"B", ""},
                                        {"C", "x=y"},         {"DbPassword", "s3cret"},
                                        {"mySECRET", "q"}};
  EXPECT_EQ(last_variables_, expected);
  // DbPassword and mySECRET are stored with their real values but logged as "*****". The final
  // loop shows the value appears in no record of any source.
  const std::vector<std::string> texts = Texts("VRNBuild::ReadVariables");
  const std::vector<std::string> logged = {"A=1", "B=", "C=x=y", "A=2", "DbPassword=*****",
                                           "mySECRET=*****"};
  EXPECT_EQ(texts, logged);
  for (const LogRecord& r : log_.Records()) {
    EXPECT_EQ(r.text.find("s3cret"), std::string::npos) << r.text;
  }
}

TEST_F(BuildTool, FindInstallationMatchesTheEscapedNameOnly) {
  Seed(kComponents);
  struct Case {
    std::vector<std::string> args;
    std::string component_id;  // "" : none stored
    std::string logged;        // the lookup's record ("" : none)
  };
  const Case cases[] = {
      {{"SchemaType=qx", "InstallName=qxmain"},
       "/ZTL_Software/vrnkel/Config/configurations/qx/qxmain", ""},
      // "*" is the installation named "*", not a wildcard.
      {{"SchemaType=qx", "InstallName=*"}, "/ZTL_Software/vrnkel/Config/configurations/qx/*", ""},
      {{"SchemaType=rm", "InstallName=*"}, "",
       "Cannot find installation with schema type rm and name *"},
      {{"SchemaType=rm", "InstallName=a(b)"}, "/ZTL_Software/vrnkel/Config/configurations/rm/a(b)",
       ""},
      {{"SchemaType=*", "InstallName=qxmain"}, "",
       "Cannot find installation with schema type * and name qxmain"},
      {{"InstallName=qxmain"}, "", "Parameter SchemaType is missing"},
      {{"SchemaType=qx", "InstallName=qxmain", "ComponentId=given"}, "given", ""},
  };
  for (const Case& c : cases) {
    log_.Clear();
    // Every case exits with 0, including failed lookups, which only log.
    ASSERT_EQ(Build(c.args), 0);
    auto it = last_variables_.find("ComponentId");
    // An absent ComponentId reads as "", and the first argument labels a failing case.
    EXPECT_EQ(it == last_variables_.end() ? "" : it->second, c.component_id) << c.args[0];
    if (!c.logged.empty()) {
      EXPECT_TRUE(Logged(c.logged)) << c.logged;
    }
  }
}

// known and common exist before the run; new-$(Suffix) does not.
TEST_F(BuildTool, ComponentInfoCreatesUpdatesAndDeletes) {
  Seed(
      "[component-info/known]\ncomponent-id = old-id\ninstallation-name = old-name\n"
      "product = Quillex Server\nextra = stays\n"
      "[component-info/common]\ncomponent-id = old\ninstallation-name = old\n");
  // $(Suffix) is expanded in group names as well as values, so with Suffix=x the group becomes
  // new-x with component-id id-x.
  VrnWriteFile(File("info.ini"),
               "[new-$(Suffix)]\ncomponent-id = id-$(Suffix)\ninstallation-name = inst\n"
               "product = Quillex Server\n"
               "[known]\ncomponent-id = changed\ninstallation-name = changed\n"
               "product = Quillex Server\ncomputer-name = host1\n"
               "[common]\ncomponent-id = new\ninstallation-name = new\nproduct = Common\n");
  ASSERT_EQ(Build({"-info=" + File("info.ini"), "Suffix=x"}), 0) << err_;
  // Trace of the expected dump: known has product Quillex Server, so only its missing
  // computer-name is added. Its component-id, installation-name and extra stay. common's new
  // product is Common, and all its listed values are replaced.
  EXPECT_EQ(Dump("component-info"),
            "[component-info]\n\n"
            "[component-info/known]\ncomponent-id = old-id\ninstallation-name = old-name\n"
            "product = Quillex Server\nextra = stays\ncomputer-name = host1\n\n"
            "[component-info/common]\ncomponent-id = new\ninstallation-name = new\n"
            "product = Common\n\n"
            "[component-info/new-x]\ncomponent-id = id-x\ninstallation-name = inst\n"
            "product = Quillex Server\n");
  EXPECT_TRUE(Logged("Creating new component id new-x"));
  // The doubled blank in these messages is part of the text the tool logs, so the match needs it.
  EXPECT_TRUE(Logged("Updating existing  component id known"));
  EXPECT_TRUE(Logged("Updating existing  Common component id common"));
  EXPECT_TRUE(Logged("ConfigInfo build succeeded "));

  // Deleting: absent ids pass silently; a name with "/" is one subkey.
  Seed("[component-info/a%2Fb]\nproduct = x\n[component-info/a]\n[component-info/a/b]\n");
  // With -updateinfo the template's groups name entries to delete. [a/b] removes the escaped
  // component-info/a%2Fb, while the nested component-info/a/b remains.
  VrnWriteFile(File("gone.ini"), "[known]\nx = 1\n[absent]\n[a/b]\n");
  log_.Clear();
  ASSERT_EQ(Build({"-info=" + File("gone.ini"), "-updateinfo"}), 0) << err_;
  const std::string after = Dump("component-info");
  EXPECT_EQ(after.find("[component-info/known]"), std::string::npos);
  EXPECT_NE(after.find("[component-info/common]"), std::string::npos);
  EXPECT_EQ(after.find("[component-info/a%2Fb]"), std::string::npos);
  EXPECT_NE(after.find("[component-info/a/b]"), std::string::npos) << after;
  EXPECT_TRUE(Logged("Updating component_info (-updateinfo) "));
  EXPECT_TRUE(Logged("Deleting component id known"));
  EXPECT_FALSE(Logged("Deleting component id absent"));
  EXPECT_TRUE(Logged("ConfigInfo build succeeded "));
}

// The full dump is taken first so the end can prove no failed option wrote anything.
TEST_F(BuildTool, AnUnreadableTemplateIsAnErrorAndWritesNothing) {
  const std::string before = Dump();
  fs::create_directories(File("folder.ini"));
  // The five options cover a missing file, a directory, and an empty path for -info and for -hpn.
  // Each must return 1 and print to stderr.
  for (const std::string& option :
       {"-info=" + File("missing.ini"), "-info=" + File("folder.ini"), std::string("-info="),
        "-hpn=" + File("missing.ini"), std::string("-hpn=")}) {
    EXPECT_EQ(Build({option}), 1) << option;
    EXPECT_FALSE(err_.empty()) << option;
  }
  EXPECT_EQ(Dump(), before);
  // Proves the failed -hpn runs also created no output file in the hpn folder.
  EXPECT_FALSE(fs::exists(File("hpn/vrn_hpn.ini")));
}

TEST_F(BuildTool, EditionIniTakesTheTemplateWithVariables) {
  // [empty] holds no keys and is absent from the result.
  VrnWriteFile(File("hpn.ini"), "[server]\nid = $(ComponentId)\nport = 7001\n[empty]\n");
  // The existing target holds a key the template lacks (kept) and one it overrides (port).
  VrnWriteFile(File("hpn/vrn_hpn.ini"), "[server]\nkept = yes\nport = 1\n");
  ASSERT_EQ(Build({"-hpn=" + File("hpn.ini"), "ComponentId=c1"}), 0) << err_;
  // The template's id and port replace or add values, and kept = yes survives, so the template is
  // merged into the existing file.
  EXPECT_EQ(VrnReadFile(File("hpn/vrn_hpn.ini")),
            "[server]\nid = c1\nkept = yes\nport = 7001\n");
  EXPECT_TRUE(Logged("building vrn_hpn (-hpn) "));
  EXPECT_FALSE(Logged("building vrn_hpn (-application) "));
  EXPECT_TRUE(Logged("HPN file build succeeded "));

  // Without a ComponentId (no argument, no installation found) the
  // reference would be written as it is: refused, nothing written.
  EXPECT_EQ(Build({"-hpn=" + File("hpn.ini"), "-application=viewer"}), 1);
  // Trace: no ComponentId argument is given and no installation can be looked up, so
  // $(ComponentId) would stay unexpanded. The run fails and stderr names the template, the key,
  // the group and the variable.
  EXPECT_NE(err_.find("The template " + File("hpn.ini") +
                      " holds the variable ComponentId in the value of \"id\" in group [server], "
                      "which nothing in this run sets (give ComponentId=<value>)"),
            std::string::npos)
      << err_;
  // With -application=viewer the output file is viewer.ini in the same folder instead of
  // vrn_hpn.ini. The refused run must not have created it.
  EXPECT_FALSE(fs::exists(File("hpn/viewer.ini")));
  ASSERT_EQ(Build({"-hpn=" + File("hpn.ini"), "-application=viewer", "ComponentId=c2"}), 0) << err_;
  EXPECT_EQ(VrnReadFile(File("hpn/viewer.ini")), "[server]\nid = c2\nport = 7001\n");
  EXPECT_TRUE(Logged("building vrn_hpn (-application) "));
  // An application name that would leave the folder is refused.
  EXPECT_EQ(Build({"-hpn=" + File("hpn.ini"), "-application=../x"}), 1);
}

TEST_F(BuildTool, DesktopSecurityTypeOnlyForVrnhpnWithADesktopGroup) {
  // Seeds the qx/qxmain folder and its schema so the -update run has a configuration to update.
  Seed(
      "[configurations/qx/qxmain]\n%kind = folder\n"
      "[configuration-schemas/qx/qx]\n%kind = directory-schema\n");
  const std::string with = "[desktop]\nsecurity_type = none\nx = 1\n";
  const std::string without = "[other]\nsecurity_type = none\n";
  struct Case {
    std::string product;
    std::string content;
    bool changed;
  };
  // Only the exact lowercase product vrnhpn with a [desktop] group changes the file. VRNHPN,
  // another product, no product, or no [desktop] group all leave it byte for byte.
  const Case cases[] = {{"-product=vrnhpn", with, true},
                        {"-product=VRNHPN", with, false},
                        {"-product=nux", with, false},
                        {"", with, false},
                        {"-product=vrnhpn", without, false}};
  for (const Case& c : cases) {
    VrnWriteFile(File("edition.ini"), c.content);
    // "-update=" names no template, and -noauto is passed so the run does not autoupdate; the file
    // named by -updatehpnini is the one edited.
    std::vector<std::string> args = {"-update=", "SchemaType=qx", "InstallName=qxmain", "-noauto",
                                     "-updatehpnini=" + File("edition.ini")};
    if (!c.product.empty()) args.push_back(c.product);
    ASSERT_EQ(Build(args), 0) << err_;
    // When changed, only the security_type value becomes corba, and x = 1 stays in place.
    const std::string text = VrnReadFile(File("edition.ini"));
    EXPECT_EQ(text, c.changed ? "[desktop]\nsecurity_type = corba\nx = 1\n" : c.content)
        << c.product;
  }
}

// c2 to c4 have no installation-name. c5 is managed as Processes and must not appear in the list.
TEST_F(BuildTool, ComponentListNamesEveryConfigurationComponent) {
  Seed(
      "[component-info/c1]\ncomponent-id = /ZTL_Software/vrnkel/Config/configurations/qx/Quillex1\n"
      "installation-name = Quillex1\nmanagement-type = Configurations\ncomputer-name = alpha\n"
      "[component-info/c2]\n"
      "component-id = /ZTL_Software/vrnkel/Config/configurations/relay_gate/Relaygate1\n"
      "management-type = Configurations\ncomputer-name = beta\n"
      "[component-info/c3]\n"
      "component-id = /ZTL_Software/vrnkel/Config/configurations/distribute/d1\n"
      "management-type = Configurations\ncomputer-name = gamma\n"
      "[component-info/c4]\n"
      "component-id = /ZTL_Software/vrnkel/Config/configurations/configserver/cs1\n"
      "management-type = Configurations\ncomputer-name = delta\n"
      "[component-info/c5]\ncomponent-id = other\nmanagement-type = Processes\n"
      "[configurations/qx/Quillex1]\n%kind = folder\nzq-binpath = /opt/qx/bin\n"
      "[configurations/relay_gate/Relaygate1]\n%kind = folder\n"
      "[configurations/distribute/d1]\n%kind = folder\n"
      "[configurations/distribute/d1/spool_db]\n%kind = item\n@user = spooler\n"
      "[configurations/configserver/cs1]\n%kind = folder\n");
  fs::create_directories(File("out"));
  // -ver gives the version element of the list, and the file comlist.xml is written into the
  // -comlist folder.
  ASSERT_EQ(Build({"-comlist=" + File("out"), "-ver=3500"}), 0) << err_;
  // Trace: InstallName and SchemaType are the last two parts of each component-id, and the order
  // follows c1 to c4. application_root is the folder above zq-binpath (/opt/qx/bin gives /opt/qx).
  // db_user comes from @user on d1's spool_db item. Lines end in CRLF, and the last element runs
  // into the closing tag.
  EXPECT_EQ(VrnReadFile(File("out/comlist.xml")),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<component-list>\r\n"
            "\t<version>3500</version>\r\n\t<unicode>yes</unicode>\r\n"
            "\t<component InstallName=\"Quillex1\" SchemaType=\"qx\" "
            "application_root=\"/opt/qx\" computer-name=\"alpha\" />\r\n"
            "\t<component InstallName=\"Relaygate1\" SchemaType=\"relay_gate\" "
            "computer-name=\"beta\" />\r\n"
            "\t<component InstallName=\"d1\" SchemaType=\"distribute\" "
            "computer-name=\"gamma\" db_user=\"spooler\" />\r\n"
            "\t<component InstallName=\"cs1\" SchemaType=\"configserver\" "
            "computer-name=\"delta\" /></component-list>");
  EXPECT_TRUE(Logged("Quering the configuration for installed components (-comlist) "));

  // -comlist wins over -update; the errors come in their order.
  EXPECT_EQ(Build({"-comlist=" + File("out"), "-ver=3500", "-update=x.ini"}), 0) << err_;
  // Without -ver the run fails on that before the target folder is checked, even though the folder
  // does not exist.
  EXPECT_EQ(Build({"-comlist=" + File("missing")}), 1);
  EXPECT_NE(err_.find("Parameter -ver is missing"), std::string::npos) << err_;
  // With -ver given, the same missing folder gives the directory error.
  EXPECT_EQ(Build({"-comlist=" + File("missing"), "-ver=3500"}), 1);
  EXPECT_NE(err_.find("Invalid target directory " + File("missing")), std::string::npos) << err_;
}

TEST_F(BuildTool, ComponentListOfAConnectionTypeTwoSkipsOtherManagement) {
  Seed(
      "[component-info/c1]\ncomponent-id = /ZTL_Software/vrnkel/Config/configurations/rm/r1\n"
      "management-type = Configurations\ncomputer-name = alpha\n"
      "[component-info/c2]\ncomponent-id = /x/y/z\nmanagement-type = configurations\n"
      "[configurations/rm/r1]\n%kind = folder\n"
      "[configurations/rm/r1/db]\n%kind = item\n@user = rmuser\n");
  // Rewrites the file SetUp made, so this run uses connection type 2.
  WriteConnectionFile(2);
  fs::create_directories(File("out"));
  ASSERT_EQ(Build({"-comlist=" + File("out"), "-ver=3502"}), 0) << err_;
  const std::string xml = VrnReadFile(File("out/comlist.xml"));
  // r1 gets db_user from @user on its db item, and no application_root since its folder has no
  // zq-binpath.
  EXPECT_NE(xml.find("<component InstallName=\"r1\" SchemaType=\"rm\" computer-name=\"alpha\" "
                     "db_user=\"rmuser\" />"),
            std::string::npos)
      << xml;
  // c2's entry, with a lowercase management type and a component-id outside the configurations
  // path, must not produce a component.
  EXPECT_EQ(xml.find("InstallName=\"z\""), std::string::npos) << xml;
}

TEST_F(BuildTool, ComponentListWithoutComponentsFails) {
  fs::create_directories(File("out"));
  // An empty store gives exit code 1, and the check at the end shows no partial comlist.xml is
  // left behind.
  EXPECT_EQ(Build({"-comlist=" + File("out"), "-ver=3500"}), 1);
  EXPECT_NE(err_.find("Cannot find installed components in the configuration server"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(File("out/comlist.xml")));
}

TEST(RelaygateMerge, CopiesTheRelaygateSectionsIntoTheQuillexIni) {
  VrnTempDir dir;
  // The Quillex file already lists relaygate in update and has its own attribute a.
  VrnWriteFile(dir.File("qx_Quillex1.ini"),
               "[root]\nupdate = general,relaygate\n[relaygate]\n__attributes__ = a\na = 1\n");
  VrnWriteFile(dir.File("relay_gate_Relaygate1.ini"),
               "[root]\nupdate = relaygate\n"
               "[relaygate]\nitemtype = __item__\n__attributes__ = b,sticky\nb = 2\nsticky = 1\n"
               "helpid = 9\n"
               "[transformers/Txt_P_2_Xls_D]\nprogram = /opt/bin/ztl-vrn-excelconverter -x\n"
               "[transformers/Other]\nprogram = ztl-vrn-excelconverter\n"
               "[kvt/x]\nv = 1\n[relaygate2]\nr = 1\n[general]\ng = 1\n");
  // qx_Alone.ini has no Relaygate partner, and the expectation shows it is untouched.
  VrnWriteFile(dir.File("qx_Alone.ini"), "[root]\nupdate = a\n");
  VRNBuild build;
  build.MergeRGAndQuillexIniFiles(dir.Path());
  // The Relaygate file is deleted once it has been merged.
  EXPECT_FALSE(fs::exists(dir.File("relay_gate_Relaygate1.ini")));
  EXPECT_EQ(VrnReadFile(dir.File("qx_Alone.ini")), "[root]\nupdate = a\n");
  // Trace: update gains transformer, kvt and transformers, and relaygate is not added a second
  // time. __attributes__ becomes a,b,sticky, while itemtype, helpid, the sticky line and the
  // Relaygate [general] are not copied. A program naming ztl-vrn-excelconverter with a path is
  // emptied, while the bare name is kept. Groups are separated by blank lines.
  EXPECT_EQ(VrnReadFile(dir.File("qx_Quillex1.ini")),
            "[root]\nupdate = general,relaygate,transformer,kvt,transformers\n\n"
            "[relaygate]\n__attributes__ = a,b,sticky\na = 1\nb = 2\n\n"
            "[kvt/x]\nv = 1\n\n"
            "[transformers/Txt_P_2_Xls_D]\nprogram = \n\n"
            "[transformers/Other]\nprogram = ztl-vrn-excelconverter\n\n"
            "[relaygate2]\nr = 1\n");

  // A second merge finds no Relaygate file and changes nothing.
  const std::string merged = VrnReadFile(dir.File("qx_Quillex1.ini"));
  // Running again on the merged folder is a no-op, since the partner file is gone.
  build.MergeRGAndQuillexIniFiles(dir.Path());
  EXPECT_EQ(VrnReadFile(dir.File("qx_Quillex1.ini")), merged);
}

TEST(RelaygateMerge, WithoutARelaygateGroupTheAttributesStayAndNoPatternPairs) {
  VrnTempDir dir;
  // The asterisk is a literal character in this file name.
  VrnWriteFile(dir.File("qx_Q*.ini"), "[root]\n");
  VrnWriteFile(dir.File("relay_gate_Rx.ini"), "[kvt]\nk = 1\n");
  // qx_Quillex2.ini and relay_gate_Relaygate2.ini are the pair that does merge here.
  VrnWriteFile(dir.File("qx_Quillex2.ini"), "[root]\nupdate = x\n");
  VrnWriteFile(dir.File("relay_gate_Relaygate2.ini"), "[kvt]\nk = 1\n");
  VRNBuild build;
  build.MergeRGAndQuillexIniFiles(dir.Path());
  // "qx_Q*.ini" pairs with "relay_gate_R*.ini" only, which does not exist.
  EXPECT_EQ(VrnReadFile(dir.File("qx_Q*.ini")), "[root]\n");
  EXPECT_TRUE(fs::exists(dir.File("relay_gate_Rx.ini")));
  // The Relaygate file has no [relaygate] group, so the Quillex file gets one with an empty
  // __attributes__. kvt is still copied and update still gains the three names.
  EXPECT_EQ(VrnReadFile(dir.File("qx_Quillex2.ini")),
            "[root]\nupdate = x,transformer,kvt,transformers\n\n[kvt]\nk = 1\n\n"
            "[relaygate]\n__attributes__ = \n");
  // Nothing is left in the working folder.
  EXPECT_FALSE(fs::exists(fs::current_path() / (dir.Path() + "\\qx_Quillex2.ini")));
}

namespace {

// A reports schema whose general item allows one free timeout attribute, enough for update runs to
// change @timeout.
const char kReportsSchema[] =
    "[configuration-schemas/reports/reports]\n%kind = directory-schema\n"
    "[configuration-schemas/reports/reports/general]\n%kind = item-schema\n"
    "[configuration-schemas/reports/reports/general/timeout]\n%kind = attribute-schema\n"
    "attribute-type = free\nupdate-during-migration:d = 1\n";

}  // namespace

TEST_F(BuildTool, TheRootOfASingleUpdateTemplateYieldsToTheVariables) {
  // Two configurations, one and two, both start with timeout 1, so each run shows which one it
  // wrote.
  Seed(std::string(kReportsSchema) +
       "[configurations/reports/one]\n%kind = folder\n"
       "[configurations/reports/one/general]\n%kind = item\n@timeout = 1\n"
       "[configurations/reports/two]\n%kind = folder\n"
       "[configurations/reports/two/general]\n%kind = item\n@timeout = 1\n");
  // two.ini's root names configuration two, while extra.ini has no root at all.
  VrnWriteFile(File("two.ini"),
               "[root]\nschema_type = reports\nname = two\nupdate = general\n"
               "[general]\nitemtype = __item__\n__attributes__ = timeout\ntimeout = 5\n");
  VrnWriteFile(File("extra.ini"), "[general]\ntimeout = 7\n");
  // One template: the variables name the configuration.
  ASSERT_EQ(Build({"-update=" + File("two.ini"), "-noauto", "SchemaType=reports",
                   "InstallName=one"}),
            0)
      << err_;
  // With one template, InstallName=one overrides the root's name = two: one gets 5 and two keeps
  // 1.
  EXPECT_NE(Dump("configurations/reports/one").find("@timeout = 5"), std::string::npos);
  EXPECT_NE(Dump("configurations/reports/two").find("@timeout = 1"), std::string::npos);
  // The ComponentId is built from SchemaType and InstallName under the configurations path.
  EXPECT_EQ(last_variables_["ComponentId"], "/ZTL_Software/vrnkel/Config/configurations/reports/one");
  // Two templates (a trailing "," counts): the templates' root wins.
  ASSERT_EQ(Build({"-update=" + File("two.ini") + "," + File("extra.ini"), "-noauto",
                   "SchemaType=reports", "InstallName=one"}),
            0)
      << err_;
  // With two templates the root's name two is used, and extra.ini's later timeout 7 is what
  // remains.
  EXPECT_NE(Dump("configurations/reports/two").find("@timeout = 7"), std::string::npos);
  ASSERT_EQ(Build({"-update=" + File("two.ini") + ",", "-noauto", "SchemaType=reports",
                   "InstallName=one"}),
            0)
      << err_;
  // "two.ini," counts as two templates, so the root wins again and two gets 5. Configuration one
  // still holds the 5 from the first run.
  EXPECT_NE(Dump("configurations/reports/two").find("@timeout = 5"), std::string::npos);
  EXPECT_NE(Dump("configurations/reports/one").find("@timeout = 5"), std::string::npos);
}

TEST_F(BuildTool, CreateWithoutTemplatesNamesAndDestinations) {
  Seed(kReportsSchema);
  // No template: schema type and name from the variables.
  ASSERT_EQ(Build({"-config=", "SchemaType=reports", "InstallName=bare"}), 0) << err_;
  // An empty -config= with SchemaType and InstallName creates the bare folder.
  EXPECT_NE(Dump().find("[configurations/reports/bare]"), std::string::npos);
  // A template without a name: schema type, "_" and a random number.
  VrnWriteFile(File("noname.ini"), "[root]\nschema_type = reports\n");
  // A template without a name: two runs must give different ComponentIds, both starting with
  // reports_.
  ASSERT_EQ(Build({"-config=" + File("noname.ini")}), 0) << err_;
  const std::string first = last_variables_["ComponentId"];
  ASSERT_EQ(Build({"-config=" + File("noname.ini")}), 0) << err_;
  const std::string second = last_variables_["ComponentId"];
  EXPECT_EQ(first.rfind("/ZTL_Software/vrnkel/Config/configurations/reports/reports_", 0), 0u)
      << first;
  EXPECT_NE(first, second);
  // Destinations are never built.
  log_.Clear();
  // Dumped after the earlier creations, so the destinations run is compared against everything
  // already written.
  const std::string before = Dump();
  VrnWriteFile(File("dest.ini"), "[root]\nschema_type = destinations\nname = d\n");
  ASSERT_EQ(Build({"-config=" + File("dest.ini")}), 0) << err_;
  // A destinations template leaves the store unchanged and sets no ComponentId, yet the last
  // BuildConfig message still reports success.
  EXPECT_EQ(Dump(), before);
  EXPECT_EQ(last_variables_.count("ComponentId"), 0u);
  const std::vector<std::string> texts = Texts("VRNBuild::BuildConfig");
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "Configuration build succeeded");
  // -check in create mode changes nothing about the build.
  ASSERT_EQ(Build({"-config=", "-check", "SchemaType=reports", "InstallName=checked"}), 0) << err_;
  // Adding -check still creates the checked configuration.
  EXPECT_NE(Dump().find("[configurations/reports/checked]"), std::string::npos);
}

TEST_F(BuildTool, AnUpdateListThatIsNotXmlIsAnXmlError) {
  Seed(std::string(kReportsSchema) + "[configurations/reports/one]\n%kind = folder\n");
  // The update list holds text that is not XML.
  VrnWriteFile(File("list.xml"), "not xml at all");
  EXPECT_EQ(Build({"-update=", "-check", "-updatelist=" + File("list.xml"), "SchemaType=reports",
                   "InstallName=one"}),
            1);
  // The bad list fails the run with an "XML Error: " message, and the file is left as it was.
  EXPECT_NE(err_.find("XML Error: "), std::string::npos) << err_;
  EXPECT_EQ(VrnReadFile(File("list.xml")), "not xml at all");
}

// The trigger aborts any insert of a node named 'late', using SQLite's RAISE(ABORT) on the store's
// node table.
TEST_F(BuildTool, AComponentInfoStepThatFailsWritesNothing) {
  // The store refuses the second group's key, after the first group was
  // written inside the same transaction.
  VRNConnection::OpenStore(Store()).Store().Exec(
      "CREATE TRIGGER refuse BEFORE INSERT ON node WHEN NEW.name = 'late' "
      "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
  const std::string before = Dump();
  // Group ok is created first; group late then hits the trigger.
  VrnWriteFile(File("info.ini"), "[ok]\nproduct = x\n[late]\nstray = 1\n");
  EXPECT_EQ(Build({"-info=" + File("info.ini")}), 1);
  EXPECT_NE(err_.find("refused by the test"), std::string::npos) << err_;
  // Shows the first group was processed before the failure, and the unchanged dump that follows
  // shows its write was rolled back too.
  EXPECT_TRUE(Logged("Creating new component id ok"));
  EXPECT_EQ(Dump(), before);
}

TEST_F(BuildTool, ComponentListFolderAboveARelativeBinPathAndADatabaseItemWithoutUser) {
  // rel has a relative zq-binpath, deep has one with a trailing slash, and nouser's db item has
  // @host but no @user.
  Seed(
      "[component-info/c1]\ncomponent-id = /ZTL_Software/vrnkel/Config/configurations/qx/rel\n"
      "management-type = Configurations\ncomputer-name = a\n"
      "[component-info/c2]\ncomponent-id = /ZTL_Software/vrnkel/Config/configurations/qx/deep\n"
      "management-type = Configurations\ncomputer-name = b\n"
      "[component-info/c3]\n"
      "component-id = /ZTL_Software/vrnkel/Config/configurations/configserver/nouser\n"
      "management-type = Configurations\ncomputer-name = c\n"
      "[configurations/qx/rel]\n%kind = folder\nzq-binpath = bin\n"
      "[configurations/qx/deep]\n%kind = folder\nzq-binpath = qx/bin/\n"
      "[configurations/configserver/nouser]\n%kind = folder\n"
      "[configurations/configserver/nouser/db]\n%kind = item\n@host = dbhost\n");
  fs::create_directories(File("out"));
  ASSERT_EQ(Build({"-comlist=" + File("out"), "-ver=3500"}), 0) << err_;
  const std::string xml = VrnReadFile(File("out/comlist.xml"));
  // The folder above the relative "bin" is ".".
  EXPECT_NE(xml.find("<component InstallName=\"rel\" SchemaType=\"qx\" application_root=\".\" "
                     "computer-name=\"a\" />"),
            std::string::npos)
      << xml;
  // The trailing slash of "qx/bin/" is dropped before its folder is taken, giving "qx".
  EXPECT_NE(xml.find("InstallName=\"deep\" SchemaType=\"qx\" application_root=\"qx\""),
            std::string::npos)
      << xml;
  // The database item is there, its "user" is not: no "db_user".
  EXPECT_NE(xml.find("<component InstallName=\"nouser\" SchemaType=\"configserver\" "
                     "computer-name=\"c\" />"),
            std::string::npos)
      << xml;
  // More VrnFolderAbove pairs: "/bin" gives "/", ".." and "." get "/.." appended, and a backslash
  // path is cut at its last backslash.
  for (const auto& [path, above] : std::vector<std::pair<std::string, std::string>>{
           {"/opt/qx/bin", "/opt/qx"}, {"/bin", "/"}, {"bin", "."}, {"a/b", "a"},
           {"..", "../.."}, {".", "./.."}, {"C:\\qx\\bin", "C:\\qx"}}) {
    EXPECT_EQ(VrnFolderAbove(path), above) << path;
  }
}

TEST(SetIniValueKeepingText, ChangesOneLineAndKeepsEveryOther) {
  // Every case edits security_type in group desktop, setting it to corba.
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      // The value changes; the key's spelling, the blanks and comments stay.
      {"; c\n[desktop]\n Security_Type =  none\nx = 1\n", "; c\n[desktop]\n Security_Type =  corba\nx = 1\n"},
      // A missing key goes right after the group's line, with its line end.
      {"[ Desktop ]\r\n; kept\r\nx = 1\r\n", "[ Desktop ]\r\nsecurity_type = corba\r\n; kept\r\nx = 1\r\n"},
      {"[desktop]", "[desktop]\nsecurity_type = corba\n"},
      // A comment that looks like the key, and the key of another group,
      // are not the key; a group that comes twice is changed in both.
      {"[other]\nsecurity_type = a\n[desktop]\n;security_type = b\n[desktop]\nsecurity_type = c\n",
       "[other]\nsecurity_type = a\n[desktop]\n;security_type = b\n[desktop]\nsecurity_type = corba\n"},
      // Without the group nothing changes.
      {"[desktops]\nsecurity_type = a\n", "[desktops]\nsecurity_type = a\n"},
  };
  for (const Case& c : cases) {
    // In the fourth case the first [desktop] gets no inserted line because the second one holds
    // the key. Group and key names match regardless of case, blanks and brackets. An inserted line
    // ends like the group's line, or with "\n" when the input has no line end.
    EXPECT_EQ(VrnSetIniValueKeepingText(c.in, "desktop", "security_type", "corba"), c.out) << c.in;
  }
}

// The build tool end to end: the real ztl-vrn-build against a copy of the
// example installation (connection file, store seeded with vrn-cs, log
// file), with the example templates of examples/build_tool.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "build_tool/e2e/build_e2e_support.h"
#include "platform/osl/ini.h"
#include "platform/rb/configuration.h"
#include "platform/rb/iterators.h"
#include "platform/rb/key.h"

namespace fs = std::filesystem;

namespace {

// The admin password of every BuildReports run. Tests search the log and error output for it to
// show it is masked, so it must not occur there for any other reason.
const std::string kSecret = "s3cr3t-Admin";

// Builds examples/build_tool/reports.ini as configuration reports/main.
VrnRunResult BuildReports(BuildInstallation& inst, std::vector<std::string> more = {}) {
  // -d=UNIX picks the UNIX branch of the template's defines, which gives the timeout of 60 checked
  // below. InstallName makes the configuration reports/main. Any extra arguments are appended
  // after these fixed ones.
  std::vector<std::string> args = {"-config=" + ExampleFile("build_tool/reports.ini"), "-d=UNIX",
                                   "InstallName=main", "AdminPassword=" + kSecret};
  args.insert(args.end(), more.begin(), more.end());
  return inst.Build(args);
}

}  // namespace

// -? prints the usage and exits 0. A run with no options only logs two notes, in a fixed order,
// and leaves the store as it was.
TEST(BuildE2E, HelpAndTheRunWithoutOptions) {
  BuildInstallation inst;
  VrnRunResult help = inst.Build({"-?"});
  EXPECT_EQ(help.exit_code, 0);
  // The first line names the program as started.
  ASSERT_EQ(help.out.rfind("Usage: ", 0), 0u) << help.out;
  // The first usage line is left out of the golden comparison because it names the program as
  // started, and that path differs from one build tree to another.
  ExpectGolden("usage.txt", help.out.substr(help.out.find('\n') + 1));

  const std::string before = inst.Dump();
  VrnRunResult none = inst.Build({});
  EXPECT_EQ(none.exit_code, 0) << none.err;
  EXPECT_EQ(none.out, "");
  const std::string log = inst.Log();
  // Both notes must appear, the -config/-update note before the InstallName note, which pins the
  // order in which the tool checks its parameters.
  const size_t first = log.find("VRNBuild::Run Does not have -config or -update option ");
  const size_t second = log.find("VRNBuild::Run Parameter InstallName is missing");
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_NE(second, std::string::npos) << log;
  EXPECT_LT(first, second);
  // Exit 0 with nothing on standard output and an unchanged dump: a run with nothing to do is no
  // error.
  EXPECT_EQ(inst.Dump(), before);
}

TEST(BuildE2E, CreatesFromATemplateWithDefinesAndVariables) {
  BuildInstallation inst;
  VrnRunResult run = BuildReports(inst, {"-info=" + ExampleFile("build_tool/info.ini")});
  ASSERT_EQ(run.exit_code, 0) << run.err << inst.Log();
  // The whole reports subtree is compared with create.dump. The finds below pin the define-chosen
  // timeout and the registration fields one by one.
  ExpectGolden("create.dump", inst.Dump("configurations/reports"));
  // The define chose the UNIX timeout; the registration names the new id.
  EXPECT_NE(inst.Dump("configurations/reports/main/general").find("@timeout = 60"),
            std::string::npos);
  EXPECT_NE(inst.Dump("component-info").find(
                "installation-name = main\nmanagement-type = Configurations\n"
                "product = Reports Server"),
            std::string::npos);
  // Exactly one success line, and the password variable is logged as AdminPassword=***** instead
  // of its value.
  EXPECT_EQ(inst.LogCount("VRNBuild::BuildConfig Configuration build succeeded"), 1);
  EXPECT_EQ(inst.LogCount("VRNBuild::ReadVariables AdminPassword=*****"), 1);
  // The password reaches the store, never the log.
  EXPECT_EQ(inst.Log().find(kSecret), std::string::npos);

  // The same configuration again: it exists, nothing changes.
  const std::string before = inst.Dump();
  // Building the same name again exits 1 with "already exists", and the full dump stays
  // byte-identical.
  VrnRunResult again = BuildReports(inst);
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_NE(again.err.find("Configuration main for product reports already exists"),
            std::string::npos)
      << again.err;
  EXPECT_EQ(inst.Dump(), before);
}

// The templates of a folder given to -config are built in byte order of their file names.
TEST(BuildE2E, AConfigFolderIsBuiltInByteOrder) {
  BuildInstallation inst;
  fs::create_directories(inst.File("templates"));
  const std::string templ = VrnReadFile(ExampleFile("build_tool/reports.ini"));
  for (const char* name : {"b", "a", "Z"}) {
    std::string text = templ;
    // 14 is the length of "$(InstallName)", so each copy names its configuration b, a or Z
    // literally instead of through the variable.
    text.replace(text.find("$(InstallName)"), 14, name);
    VrnWriteFile(inst.File(std::string("templates/") + name + ".ini"), text);
  }
  // A file that does not end in .ini, placed beside the templates; the run still exits 0 with it
  // there.
  VrnWriteFile(inst.File("templates/notes.txt"), "not a template\n");
  VrnRunResult run = inst.Build({"-config=" + inst.File("templates"), "AdminPassword=x",
                                 "InstallName=Z", "-info=" + ExampleFile("build_tool/info.ini")});
  ASSERT_EQ(run.exit_code, 0) << run.err << inst.Log();
  const std::string log = inst.Log();
  // In byte order uppercase Z (0x5A) sorts before lowercase a (0x61) and b. The log must therefore
  // show Z, then a, then b; a case-insensitive or directory-order walk would fail these checks.
  const size_t upper_z = log.find("Start building configurations from " + inst.File("templates/Z.ini"));
  const size_t a = log.find("Start building configurations from " + inst.File("templates/a.ini"));
  const size_t b = log.find("Start building configurations from " + inst.File("templates/b.ini"));
  ASSERT_NE(upper_z, std::string::npos) << log;
  EXPECT_LT(upper_z, a);
  EXPECT_LT(a, b);
  const std::string configurations = inst.Dump("configurations/reports");
  for (const char* name : {"[configurations/reports/a]", "[configurations/reports/b]",
                           "[configurations/reports/Z]"}) {
    EXPECT_NE(configurations.find(name), std::string::npos) << name;
  }
  // The first file built decided ComponentId.
  EXPECT_NE(inst.Dump("component-info")
                .find("component-id = /ZTL_Software/vrnkel/Config/configurations/reports/Z\n"),
            std::string::npos);
}

TEST(BuildE2E, UpdatesWithAndWithoutTheAutomaticUpdate) {
  BuildInstallation inst;
  ASSERT_EQ(BuildReports(inst).exit_code, 0);
  // An item the example schema has no schema for, loaded straight into the store, so only the
  // automatic update has reason to remove it.
  VrnWriteFile(inst.File("obsolete.cs"),
               "[configurations/reports/main/obsolete]\n%kind = item\n@x = 1\n");
  inst.Load(inst.File("obsolete.cs"));
  // The template's own schema_type and name say other/other. The run's SchemaType and InstallName
  // still pick reports/main, as the timeout check below shows.
  VrnWriteFile(inst.File("update.ini"),
               "[root]\nschema_type = other\nname = other\nupdate = general\n"
               "[general]\nitemtype = __item__\n__attributes__ = timeout\ntimeout = 45\n");

  // -noauto: only the template's change; the variables name the
  // configuration of a single template.
  VrnRunResult plain = inst.Build({"-update=" + inst.File("update.ini"), "-noauto",
                                   "SchemaType=reports", "InstallName=main"});
  ASSERT_EQ(plain.exit_code, 0) << plain.err << inst.Log();
  std::string dump = inst.Dump("configurations/reports/main");
  EXPECT_NE(dump.find("@timeout = 45"), std::string::npos) << dump;
  // -noauto left the item without a schema in place.
  EXPECT_NE(dump.find("[configurations/reports/main/obsolete]"), std::string::npos);

  // With the automatic update the item without a schema goes.
  VrnRunResult automatic = inst.Build(
      {"-update=" + inst.File("update.ini"), "SchemaType=reports", "InstallName=main"});
  ASSERT_EQ(automatic.exit_code, 0) << automatic.err << inst.Log();
  dump = inst.Dump("configurations/reports/main");
  EXPECT_EQ(dump.find("[configurations/reports/main/obsolete]"), std::string::npos) << dump;
  // Two updates ran but only one log line counts, because Build removes the log before each run.
  EXPECT_EQ(inst.LogCount("VRNBuild::Run building configuration (-update) "), 1);
}

TEST(BuildE2E, CheckModeListsTheOpenDecisionsAndWritesNothing) {
  BuildInstallation inst;
  ASSERT_EQ(BuildReports(inst).exit_code, 0);
  // The template updates one item, plus a class with a nested item, so the check has several
  // decisions to list.
  VrnWriteFile(inst.File("check.ini"),
               "[root]\nupdate = general,printers\n"
               "[general]\nitemtype = __item__\n__attributes__ = timeout,secure\n"
               "timeout = 45\nsecure = false\n"
               "[printers]\nitemtype = __class__\nupdate = floor1\n"
               "[printers/floor1]\nitemtype = __item__\n__attributes__ = host\nhost = prn2\n");
  const std::string before = inst.Dump();
  const std::vector<std::string> args = {"-update=" + inst.File("check.ini"), "-check",
                                         "-updatelist=" + inst.File("list.xml"),
                                         "SchemaType=reports", "InstallName=main"};
  VrnRunResult first = inst.Build(args);
  ASSERT_EQ(first.exit_code, 0) << first.err << inst.Log();
  ExpectGolden("updatelist1.xml", VrnReadFile(inst.File("list.xml")));
  // The update list is written owner-only (0600).
  EXPECT_EQ(VrnModeOf(inst.File("list.xml")), 0600u);
  // The second run finds the list the first run wrote and is compared with its own golden file.
  VrnRunResult second = inst.Build(args);
  ASSERT_EQ(second.exit_code, 0) << second.err << inst.Log();
  ExpectGolden("updatelist2.xml", VrnReadFile(inst.File("list.xml")));
  // Neither check run changed the store.
  EXPECT_EQ(inst.Dump(), before);
}

TEST(BuildE2E, TheBuildErrorsLeaveTheStoreUnchanged) {
  BuildInstallation inst;
  ASSERT_EQ(BuildReports(inst).exit_code, 0);
  // one.ini lacks schema_type, slash.ini names a configuration holding a slash, and folder.ini is
  // a directory, so the cases fail at different steps of reading and checking.
  VrnWriteFile(inst.File("one.ini"), "[root]\nupdate = general\n");
  VrnWriteFile(inst.File("slash.ini"),
               "[root]\nschema_type = reports\nname = a/b\nnew = general\n"
               "[general]\nitemtype = __item__\n");
  fs::create_directories(inst.File("folder.ini"));
  const std::string before = inst.Dump();
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Each case exits 1 with its message and the ztl-vrn-build: prefix. For a missing or unreadable
  // file the expected message is just its path; for an unknown configuration it is just the name
  // absent.
  const Case cases[] = {
      {{"-update=" + inst.File("one.ini"), "-check", "SchemaType=reports", "InstallName=main"},
       "Parameter -updatelist is missing."},
      {{"-update=" + inst.File("one.ini"), "InstallName=main"}, "Parameter SchemaType is missing"},
      {{"-config=", "InstallName=x"}, "Parameter SchemaType is missing"},
      {{"-config=" + inst.File("absent.ini")}, inst.File("absent.ini")},
      {{"-update=" + inst.File("folder.ini"), "SchemaType=reports", "InstallName=main"},
       inst.File("folder.ini")},
      {{"-config=" + inst.File("slash.ini")}, "a/b"},
      {{"-config=" + inst.File("one.ini")}, "\"schema_type\" is missing in section [root]"},
      {{"-update=" + inst.File("one.ini"), "SchemaType=reports", "InstallName=absent"}, "absent"},
  };
  for (const Case& c : cases) {
    VrnRunResult run = inst.Build(c.args);
    EXPECT_EQ(run.exit_code, 1) << c.args[0];
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args[0] << ": " << run.err;
    EXPECT_NE(run.err.find("ztl-vrn-build: "), std::string::npos) << run.err;
    EXPECT_EQ(inst.Dump(), before) << c.args[0];
  }
  // No case wrote an update list, not even the -check case that lacked -updatelist.
  EXPECT_FALSE(fs::exists(inst.File("list.xml")));
}

TEST(BuildE2E, ExtractsWithBothVersionsAndMergesTheRelaygateIni) {
  // The extra seed makes the extraction also yield qx_Quillex1.ini beside the example's files.
  BuildInstallation inst({E2ETestdata("relaygate.cs")});
  ASSERT_EQ(BuildReports(inst).exit_code, 0);
  // Both extraction formats run on the same store, each into its own folder. Every file is
  // compared with a golden file whose name carries the version.
  for (const std::string version : {"3502", "3500"}) {
    const std::string out = inst.File("out" + version);
    fs::create_directories(out);
    const std::string before = inst.Dump();
    VrnRunResult run = inst.Build({"-extract=" + out, "-ver=" + version});
    ASSERT_EQ(run.exit_code, 0) << run.err << inst.Log();
    EXPECT_EQ(FileNames(out), (std::vector<std::string>{"comlist.xml", "qx_Quillex1.ini",
                                                        "qx_qxmain.ini", "reports_main.ini"}));
    for (const std::string& name : FileNames(out)) {
      ExpectGolden("extract" + version + "_" + name, VrnReadFile(out + "/" + name));
    }
    // The extracted inis can hold secrets: owner-only.
    EXPECT_EQ(VrnModeOf(out + "/reports_main.ini"), 0600u);
    EXPECT_EQ(inst.Dump(), before);
  }
  // Nothing stray in the working folder or beside the target.
  EXPECT_FALSE(fs::exists(inst.File("out3500\\qx_Quillex1.ini")));

  // One configuration only, and one schema type only.
  const std::string one = inst.File("one");
  fs::create_directories(one);
  // SchemaType with InstallName limits the extraction to one configuration, and SchemaType alone
  // takes every configuration of that type. comlist.xml is written either way.
  ASSERT_EQ(inst.Build({"-extract=" + one, "-ver=3500", "SchemaType=qx", "InstallName=qxmain"})
                .exit_code,
            0);
  EXPECT_EQ(FileNames(one), (std::vector<std::string>{"comlist.xml", "qx_qxmain.ini"}));
  const std::string type = inst.File("type");
  fs::create_directories(type);
  ASSERT_EQ(inst.Build({"-extract=" + type, "-ver=3500", "SchemaType=qx"}).exit_code, 0);
  EXPECT_EQ(FileNames(type),
            (std::vector<std::string>{"comlist.xml", "qx_Quillex1.ini", "qx_qxmain.ini"}));

  // The component list mode: the Relaygate component is listed, no file.
  const std::string list = inst.File("list");
  fs::create_directories(list);
  // -comlist writes only comlist.xml into the folder.
  ASSERT_EQ(inst.Build({"-comlist=" + list, "-ver=3500"}).exit_code, 0);
  ExpectGolden("comlist.xml", VrnReadFile(list + "/comlist.xml"));

  // A missing target folder, a missing -ver.
  VrnRunResult missing = inst.Build({"-extract=" + inst.File("absent"), "-ver=3500"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("Invalid target directory " + inst.File("absent")), std::string::npos);
  VrnRunResult no_version = inst.Build({"-extract=" + one});
  EXPECT_EQ(no_version.exit_code, 1);
  EXPECT_NE(no_version.err.find("Parameter -ver is missing"), std::string::npos);
}

TEST(BuildE2E, TheRoundTripIsByteIdentical) {
  BuildInstallation inst;
  ASSERT_EQ(BuildReports(inst).exit_code, 0);
  const std::string first = inst.File("first");
  fs::create_directories(first);
  ASSERT_EQ(inst.Build({"-extract=" + first, "-ver=3502", "SchemaType=reports",
                        "InstallName=main"})
                .exit_code,
            0);
  const std::string extracted = first + "/reports_main.ini";
  const std::string dump = inst.Dump();

  // The extracted ini with -noauto changes nothing.
  VrnRunResult update = inst.Build({"-update=" + extracted, "-noauto", "SchemaType=reports",
                                    "InstallName=main"});
  ASSERT_EQ(update.exit_code, 0) << update.err << inst.Log();
  EXPECT_EQ(inst.Dump(), dump);

  // Built again in a fresh store and extracted again: the same bytes.
  BuildInstallation fresh;
  // The fresh store is built from the extracted ini alone, with no variables or defines, because
  // the extraction already names the configuration and holds plain values.
  VrnRunResult rebuilt = fresh.Build({"-config=" + extracted});
  ASSERT_EQ(rebuilt.exit_code, 0) << rebuilt.err << fresh.Log();
  const std::string second = fresh.File("second");
  fs::create_directories(second);
  ASSERT_EQ(fresh.Build({"-extract=" + second, "-ver=3502", "SchemaType=reports",
                         "InstallName=main"})
                .exit_code,
            0);
  // Two comparisons: the ini bytes of both extractions, and the dumps of both stores.
  EXPECT_EQ(VrnReadFile(second + "/reports_main.ini"), VrnReadFile(extracted));
  EXPECT_EQ(fresh.Dump("configurations/reports"), inst.Dump("configurations/reports"));
}

TEST(BuildE2E, ComponentInfoAndTheEditionIni) {
  BuildInstallation inst;
  // $(ComponentId) is not given on the command line. It comes from the installation lookup of
  // SchemaType qx and InstallName qxmain.
  VrnWriteFile(inst.File("info.ini"),
               "[reports-main]\ncomponent-id = $(ComponentId)\ninstallation-name = main\n"
               "management-type = Configurations\nproduct = Reports Server\n");
  // The installation lookup supplies ComponentId when no build runs.
  VrnRunResult info = inst.Build({"-info=" + inst.File("info.ini"), "SchemaType=qx",
                                  "InstallName=qxmain", "-hpn=" + ExampleFile("build_tool/hpn.ini")});
  ASSERT_EQ(info.exit_code, 0) << info.err << inst.Log();
  EXPECT_NE(inst.Dump("component-info/reports-main")
                .find("component-id = /ZTL_Software/vrnkel/Config/configurations/qx/qxmain\n"),
            std::string::npos);
  // The edition ini lands in VRN_HPN_INI_DIR as vrn_hpn.ini, and its component line is filled from
  // the same lookup.
  EXPECT_EQ(VrnReadFile(inst.HpnDir() + "/vrn_hpn.ini"),
            "[desktop]\ncomponent = /ZTL_Software/vrnkel/Config/configurations/qx/qxmain\n"
            "security_type = none\n");

  // -application names the edition file viewer.ini. ComponentId is given directly, and there is no
  // SchemaType to look up.
  ASSERT_EQ(inst.Build({"-hpn=" + ExampleFile("build_tool/hpn.ini"), "-application=viewer",
                        "ComponentId=c7"})
                .exit_code,
            0);
  EXPECT_EQ(VrnReadFile(inst.HpnDir() + "/viewer.ini"),
            "[desktop]\ncomponent = c7\nsecurity_type = none\n");
  EXPECT_EQ(inst.LogCount("VRNBuild::Run building vrn_hpn (-application) "), 1);

  // -updateinfo removes the listed registration.
  VrnWriteFile(inst.File("gone.ini"), "[reports-main]\n");
  // With -updateinfo each group of the file names a registration to delete, so a file holding only
  // the group name is enough.
  ASSERT_EQ(inst.Build({"-info=" + inst.File("gone.ini"), "-updateinfo"}).exit_code, 0);
  EXPECT_EQ(inst.Dump("component-info").find("[component-info/reports-main]"), std::string::npos);
  EXPECT_EQ(inst.LogCount("Deleting component id reports-main"), 1);

  // -updatehpnini with -product=vrnhpn, first step of an update.
  ASSERT_EQ(BuildReports(inst).exit_code, 0);
  VrnWriteFile(inst.File("vrn_hpn.ini"), "[desktop]\nsecurity_type = none\n");
  // An empty -update= with -product=vrnhpn only runs the desktop step: security_type in the named
  // file goes from none to corba. The configuration reports/main must exist first, hence the build
  // above.
  ASSERT_EQ(inst.Build({"-update=", "SchemaType=reports", "InstallName=main", "-noauto",
                        "-product=vrnhpn", "-updatehpnini=" + inst.File("vrn_hpn.ini")})
                .exit_code,
            0);
  EXPECT_EQ(VrnReadFile(inst.File("vrn_hpn.ini")), "[desktop]\nsecurity_type = corba\n");
}

TEST(BuildE2E, AMissingStoreOrEntryFailsAndCreatesNothing) {
  BuildInstallation inst;
  // The connection file now names a store file that does not exist. The run must fail without
  // creating that file.
  VrnWriteFile(inst.File("connections.ini"), "[configserver]\napplication-root = approot\n"
                                             "store = absent.db\ncomponent-id = x\n");
  VrnRunResult no_store = BuildReports(inst);
  EXPECT_EQ(no_store.exit_code, 1);
  EXPECT_NE(no_store.err.find("ztl-vrn-build: "), std::string::npos);
  EXPECT_FALSE(fs::exists(inst.File("absent.db")));

  // A connection file without a configserver group; the error names the missing group.
  VrnWriteFile(inst.File("connections.ini"), "[qx]\nstore = store.db\n");
  VrnRunResult no_entry = BuildReports(inst);
  EXPECT_EQ(no_entry.exit_code, 1);
  EXPECT_NE(no_entry.err.find("configserver"), std::string::npos) << no_entry.err;
  EXPECT_EQ(inst.Dump().find("[configurations/reports/main]"), std::string::npos);
}

namespace {

// The full component id of reports/main, as the registration holds it and the deletion log names
// it.
const std::string kMainId = "/ZTL_Software/vrnkel/Config/configurations/reports/main";

// What a user sees of a refused command line: exit 2, nothing on standard
// output, the message and the usage on standard error.
void ExpectRefusedLine(const VrnRunResult& run, const std::string& message) {
  // Exit 2 marks a command line refused before anything runs, apart from exit 1 for a run that
  // failed. Standard error begins with the message, then the usage.
  EXPECT_EQ(run.exit_code, 2) << message << ": " << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind(message + "\nUsage: ", 0), 0u) << run.err;
}

}  // namespace

TEST(BuildE2E, TheTemplateThatRegisteredAComponentUnregistersIt) {
  BuildInstallation inst;
  ASSERT_EQ(BuildReports(inst).exit_code, 0);
  const std::string before = inst.Dump();
  // ComponentId is passed explicitly, so the registration written from info.ini holds the id of
  // main.
  const std::vector<std::string> variables = {"ComponentId=" + kMainId, "InstallName=main"};
  std::vector<std::string> args = {"-info=" + ExampleFile("build_tool/info.ini")};
  args.insert(args.end(), variables.begin(), variables.end());
  ASSERT_EQ(inst.Build(args).exit_code, 0) << inst.Log();
  ASSERT_NE(inst.Dump("component-info").find("component-id = " + kMainId), std::string::npos);

  // The same arguments plus -updateinfo delete that registration, and the dump goes back to its
  // state right after BuildReports.
  args.push_back("-updateinfo");
  VrnRunResult gone = inst.Build(args);
  ASSERT_EQ(gone.exit_code, 0) << gone.err << inst.Log();
  EXPECT_EQ(inst.Dump(), before);
  EXPECT_EQ(inst.LogCount("Deleting component id " + kMainId), 1);
  // No log line holds "failed", so the deletion found the key by its id.
  EXPECT_EQ(inst.LogCount("failed"), 0);

  // A name is one subkey of component-info, never a path: none of these
  // reaches another key, and an id that is not registered passes.
  VrnWriteFile(inst.File("hostile.ini"),
               "[/]\n[..]\n[../configurations]\n[configurations]\n[component-info]\n"
               "[/ZTL_Software/vrnkel/Config/configurations/qx/qxmain/..]\n[absent]\n");
  // Each group name is tried as a single subkey name under component-info. Names with slashes or
  // dots, names of other root keys and an unregistered name all leave the store as it was, and the
  // run still exits 0.
  VrnRunResult hostile = inst.Build({"-info=" + inst.File("hostile.ini"), "-updateinfo"});
  ASSERT_EQ(hostile.exit_code, 0) << hostile.err;
  EXPECT_EQ(inst.Dump(), before);
}

TEST(BuildE2E, ANameThatStillHoldsAVariableIsRefusedAndNothingIsWritten) {
  BuildInstallation inst;
  ASSERT_EQ(BuildReports(inst).exit_code, 0);
  const std::string before = inst.Dump();
  // Each file leaves a variable unresolved in a name: the schema type, a component id, or a group
  // name that is only a blank.
  VrnWriteFile(inst.File("type.ini"), "[root]\nschema_type = $(Type)\nname = x\n");
  VrnWriteFile(inst.File("update.ini"), "[root]\nupdate = general\n");
  VrnWriteFile(inst.File("unset.ini"), "[$(Suffix)-x]\nproduct = p\n");
  VrnWriteFile(inst.File("empty.ini"), "[ ]\nproduct = p\n");
  fs::create_directories(inst.File("out"));
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      // reports.ini names the configuration $(InstallName).
      {{"-config=" + ExampleFile("build_tool/reports.ini"), "-d=UNIX", "AdminPassword=x"},
       "The configuration name \"$(InstallName)\" holds the variable InstallName"},
      {{"-config=" + inst.File("type.ini")}, "The schema type \"$(Type)\" holds the variable Type"},
      {{"-update=" + inst.File("update.ini"), "SchemaType=reports", "InstallName=$(Name)"},
       "holds the variable Name"},
      {{"-info=" + inst.File("unset.ini")}, "The component id \"$(Suffix)-x\" holds the variable Suffix"},
      {{"-info=" + inst.File("unset.ini"), "-updateinfo"}, "holds the variable Suffix"},
      {{"-info=" + inst.File("empty.ini")}, "has an empty name"},
      // An extraction sets no ComponentId: its registration is refused.
      {{"-extract=" + inst.File("out"), "-ver=3500", "-info=" + ExampleFile("build_tool/info.ini"),
        "InstallName=main"},
       "The component id \"$(ComponentId)\" holds the variable ComponentId"},
  };
  // Every refusal leaves the dump unchanged, the extraction case included.
  for (const Case& c : cases) {
    VrnRunResult run = inst.Build(c.args);
    EXPECT_EQ(run.exit_code, 1) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(inst.Dump(), before) << c.message;
  }
}

TEST(BuildE2E, WhatARunCommittedIsInTheStoreFileItself) {
  BuildInstallation inst;
  // The run's changes, also those of a run that fails after a build: of a
  // template folder, the first builds, the second names a configuration
  // that exists.
  fs::create_directories(inst.File("templates"));
  // a.ini builds second. b.ini then fails because BuildReports already made main, and byte order
  // puts a before b.
  VrnWriteFile(inst.File("templates/a.ini"), "[root]\nschema_type = reports\nname = second\n");
  VrnWriteFile(inst.File("templates/b.ini"), "[root]\nschema_type = reports\nname = main\n");
  ASSERT_EQ(BuildReports(inst).exit_code, 0);
  // The store file itself is copied and dumped from the copy, so only what reached the file
  // counts.
  fs::copy_file(inst.Store(), inst.File("copy1.db"));
  VrnRunResult failed = inst.Build({"-config=" + inst.File("templates")});
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_NE(failed.err.find("Configuration main for product reports already exists"),
            std::string::npos)
      << failed.err;
  fs::copy_file(inst.Store(), inst.File("copy2.db"));
  for (const char* copy : {"copy1.db", "copy2.db"}) {
    VrnRunResult dump = inst.Cs({"dump", inst.File(copy)});
    ASSERT_EQ(dump.exit_code, 0) << dump.err;
    EXPECT_NE(dump.out.find("[configurations/reports/main]"), std::string::npos) << copy;
  }
  // The second copy holds configuration second: the failed folder run still kept what it built
  // from a.ini.
  EXPECT_NE(inst.Cs({"dump", inst.File("copy2.db")}).out.find("[configurations/reports/second]"),
            std::string::npos);
}

TEST(BuildE2E, ExtractionAndTheComponentListDoNotWaitForAnotherWriter) {
  BuildInstallation inst;
  ASSERT_EQ(BuildReports(inst).exit_code, 0);
  // Two pipes pair the processes: ready tells the parent that the child holds an open transaction,
  // and release tells the child to finish.
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Another process holds the store's write lock with changes it has not
    // committed.
    close(ready[0]);
    close(release[1]);
    try {
      VRNConnection writer = VRNConnection::OpenStore(inst.Store());
      // The transaction stays open until the child exits; nothing commits it.
      writer.BeginTransaction();
      VRNRBRootKey("configurations", writer)
          .GetSubkey("reports")
          .GetSubkey("main")
          .SetValue("zq-host", VRNRBValue("uncommitted-host"));
      VRNRBRootKey("component-info", writer)
          .CreateSubkey("uncommitted")
          .SetValue("management-type", VRNRBValue("Configurations"));
      char byte = 1;
      // _exit instead of exit, so the forked child skips the at-exit handlers it copied from the
      // parent.
      if (write(ready[1], &byte, 1) != 1) _exit(1);
      // Blocks until the parent writes to or closes release; once the parent closes it, read
      // returns 0 and the child exits.
      if (read(release[0], &byte, 1) < 0) _exit(1);
    } catch (const std::exception& error) {
      dprintf(2, "writer: %s\n", error.what());
      _exit(2);
    } catch (const VRNError& error) {
      dprintf(2, "writer: %s\n", error.What().c_str());
      _exit(2);
    }
    _exit(0);
  }
  close(ready[1]);
  close(release[0]);
  char byte = 0;
  // Waits until the child holds its open transaction before timing any run.
  ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the writer did not start";
  fs::create_directories(inst.File("out"));
  fs::create_directories(inst.File("list"));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-extract=" + inst.File("out"), "-ver=3500"},
        std::vector<std::string>{"-comlist=" + inst.File("list"), "-ver=3500"}}) {
    // Each run is timed: extraction and -comlist must read the committed state without waiting for
    // the writer's lock.
    const auto start = std::chrono::steady_clock::now();
    VrnRunResult run = inst.Build(args);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.exit_code, 0) << args[0] << ": " << run.err;
    // Far below the 5 s a writer would wait for the lock.
    EXPECT_LT(took, std::chrono::seconds(3)) << args[0];
  }
  // Closing release lets the child leave its read and exit, and waitpid reaps it before the
  // outputs are read.
  close(release[1]);
  int status = 0;
  waitpid(child, &status, 0);
  const std::string extracted = VrnReadFile(inst.File("out/reports_main.ini"));
  // The extraction holds the committed zq-host value and none of the child's uncommitted changes.
  EXPECT_NE(extracted.find("zq-host = localhost"), std::string::npos) << extracted;
  EXPECT_EQ(extracted.find("uncommitted"), std::string::npos);
  const std::string list = VrnReadFile(inst.File("list/comlist.xml"));
  EXPECT_NE(list.find("InstallName=\"qxmain\""), std::string::npos) << list;
  EXPECT_EQ(list.find("uncommitted"), std::string::npos) << list;
}

TEST(BuildE2E, AnExtractedConfigurationBuildsTheSameConfigurationInAFreshStore) {
  // The source store gets the display-name schema and its data, and the fresh store only the
  // schema, so all data in the fresh store comes from the extracted ini.
  BuildInstallation inst({E2ETestdata("display_names_schema.cs"), E2ETestdata("display_names.cs")});
  fs::create_directories(inst.File("out"));
  ASSERT_EQ(inst.Build({"-extract=" + inst.File("out"), "-ver=3502", "SchemaType=reports",
                        "InstallName=lobby"})
                .exit_code,
            0)
      << inst.Log();
  BuildInstallation fresh({E2ETestdata("display_names_schema.cs")});
  VrnRunResult rebuilt = fresh.Build({"-config=" + inst.File("out/reports_lobby.ini")});
  ASSERT_EQ(rebuilt.exit_code, 0) << rebuilt.err << fresh.Log();
  const std::string original = inst.Dump("configurations/reports/lobby");
  EXPECT_EQ(fresh.Dump("configurations/reports/lobby"), original);
  // This check confirms that the compared subtree holds a display name.
  EXPECT_NE(original.find("display-name = Floor one"), std::string::npos) << original;
}

TEST(BuildE2E, AnOptionOnNeitherListIsRefusedWithTheUsage) {
  BuildInstallation inst;
  const std::string before = inst.Dump();
  const std::string reports = ExampleFile("build_tool/reports.ini");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"-confg=" + reports, "InstallName=main"}, "unknown option -confg"},
      {{"--config=" + reports, "InstallName=main"}, "unknown option --config"},
      {{"foo"}, "unknown argument foo"},
      {{"-config", "SchemaType=reports", "InstallName=x"}, "-config needs =<ini_file>[,<ini_file>]"},
      {{"-extract", "-ver=3500"}, "-extract needs =<directory path>"},
      {{"-config=" + reports, "-d"}, "-d needs =<define>[,<define>]"},
      {{"-config=" + reports, "-noauto=1", "InstallName=main"}, "-noauto takes no value"},
  };
  // Each refused line exits 2 with its message and the usage, and leaves the store as it was.
  for (const Case& c : cases) {
    ExpectRefusedLine(inst.Build(c.args), c.message);
    EXPECT_EQ(inst.Dump(), before) << c.message;
  }
  // Help stays help, also beside an unknown option.
  VrnRunResult help = inst.Build({"-confg=x", "--help"});
  EXPECT_EQ(help.exit_code, 0);
  // Here the usage goes to standard output, while a refused line writes it to standard error.
  EXPECT_EQ(help.out.rfind("Usage: ", 0), 0u);
}

TEST(BuildE2E, EveryInputFileIsReadBeforeAnythingIsWritten) {
  BuildInstallation inst;
  ASSERT_EQ(BuildReports(inst).exit_code, 0);
  const std::string before = inst.Dump();
  const std::string missing = inst.File("missing.ini");
  VrnWriteFile(inst.File("second.ini"), "[root]\nschema_type = reports\nname = second\n");
  // The edition ini begins with a comment line, and each case checks afterwards that the file is
  // still byte-identical.
  VrnWriteFile(inst.File("edition.ini"), "; the edition\n[desktop]\nsecurity_type = none\n");
  // list.xml holds text that is not XML, so a -check that reads it fails with an XML error.
  VrnWriteFile(inst.File("list.xml"), "not xml");
  // An edition ini that the -hpn step could not read.
  fs::create_directories(inst.HpnDir() + "/taken.ini");
  // Values that every later reader would refuse or read back otherwise.
  VrnWriteFile(inst.File("info_cr.ini"), "[comp]\nproduct = p\ncomputer-name = lo\rS3cr3t\n");
  // The reader names the file, line and key of the control byte but never the value, so S3cr3t
  // must not show on standard error.
  VrnWriteFile(inst.File("hpn_esc.ini"), "[desktop]\nsecurity_type = no\x1bS3cr3t\n");
  const std::string second = "-config=" + inst.File("second.ini");
  // The -update run with the desktop step. The cases below index this vector so that each can swap
  // one element for a bad one.
  const std::vector<std::string> update = {"-update=" + inst.File("second.ini"),
                                           "SchemaType=reports", "InstallName=main", "-noauto",
                                           "-product=vrnhpn",
                                           "-updatehpnini=" + inst.File("edition.ini")};
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{second, "-hpn=" + missing}, missing},
      {{second, "-info=" + missing}, missing},
      {{second + "," + missing}, missing},
      {{second, "-info=" + inst.File("second.ini"), "-hpn="}, "Parameter -hpn names no file"},
      {{second, "-info=" + inst.File("info_cr.ini")},
       "Cannot read the ini file " + inst.File("info_cr.ini") +
           ": line 3: the value of \"computer-name\" holds a control byte (only tab is allowed)"},
      {{second, "-hpn=" + ExampleFile("build_tool/hpn.ini"), "-application=a/b"},
       "Invalid application name for the edition ini: a/b"},
      {{second, "-hpn=" + ExampleFile("build_tool/hpn.ini"), "-application=taken"},
       inst.HpnDir() + "/taken.ini"},
      {{second, "AdminPassword=x\rS3cr3t"},
       "The value of the variable AdminPassword holds a control byte (only tab is allowed)"},
      {{second, "-hpn=" + inst.File("hpn_esc.ini")},
       "Cannot read the ini file " + inst.File("hpn_esc.ini") +
           ": line 2: the value of \"security_type\" holds a control byte (only tab is allowed)"},
      {{update[0], update[1], update[2], update[3], update[4], "-updatehpnini=" + missing}, missing},
      {{update[0] + "," + missing, update[1], update[2], update[3], update[4], update[5]}, missing},
      {{update[0], update[1], update[2], update[3], update[4], update[5], "-check",
        "-updatelist=" + inst.File("list.xml")},
       "XML Error: "},
  };
  // For every case: exit 1, the expected message, no secret in the error, an unchanged store, the
  // edition ini untouched and no vrn_hpn.ini written, so every input is read before the first
  // write.
  for (const Case& c : cases) {
    VrnRunResult run = inst.Build(c.args);
    EXPECT_EQ(run.exit_code, 1) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("S3cr3t"), std::string::npos) << "never the value";
    EXPECT_EQ(inst.Dump(), before) << c.message;
    EXPECT_EQ(VrnReadFile(inst.File("edition.ini")), "; the edition\n[desktop]\nsecurity_type = none\n");
    EXPECT_FALSE(fs::exists(inst.HpnDir() + "/vrn_hpn.ini"));
  }
  // The folder of the edition ini is gone.
  fs::remove_all(inst.HpnDir());
  // With the edition-ini folder removed, the run fails and the store stays unchanged, so the
  // folder is checked before the build commits.
  VrnRunResult no_folder = inst.Build({second, "-hpn=" + ExampleFile("build_tool/hpn.ini")});
  EXPECT_EQ(no_folder.exit_code, 1);
  EXPECT_NE(no_folder.err.find("Cannot write the edition ini " + inst.HpnDir() +
                               "/vrn_hpn.ini: its folder " + inst.HpnDir() + " does not exist"),
            std::string::npos)
      << no_folder.err;
  EXPECT_EQ(inst.Dump(), before);
  // The folder is made again so the last run can write the edition ini.
  fs::create_directories(inst.HpnDir());

  // Put right, the same command runs.
  VrnWriteFile(missing, "[desktop]\nsecurity_type = none\n");
  // The missing file now exists, so the same -hpn run that failed exits 0.
  VrnRunResult fixed = inst.Build({second, "-hpn=" + missing});
  EXPECT_EQ(fixed.exit_code, 0) << fixed.err;
}

TEST(BuildE2E, AnExtractionThatFailsWritesNoFile) {
  for (const bool no_components : {false, true}) {
    SCOPED_TRACE(no_components ? "no component" : "a line break in a value");
    BuildInstallation inst({E2ETestdata("relaygate.cs")});
    ASSERT_EQ(BuildReports(inst).exit_code, 0);
    {
      VRNConnection store = VRNConnection::OpenStore(inst.Store());
      if (no_components) {
        // Removes every registration under component-info. The names are collected first and
        // deleted only after the walk ends.
        VRNRBRootKey info("component-info", store);
        std::vector<std::string> names;
        for (VRNRBConstKeyIterator it(info, "(key=*)", false, {});
             it != VRNRBConstKeyIterator::EndIterator; ++it) {
          names.push_back(it->GetKeyName());
        }
        for (const std::string& name : names) info.DeleteSubkey(name);
      } else {
        // The last configuration extracted holds the value the ini cannot
        // carry.
        VRNRB_Configurations(store).CreateConfiguration({"zz", "last"}).SetProperty(
            "note", VRNRBValue("two\rlines"));
      }
    }
    const std::string out = inst.File("out");
    fs::create_directories(out);
    // Files already in the target: qx_qxmain.ini is also a name the extraction writes, and the
    // other is a file the run never writes. Both must survive unchanged.
    VrnWriteFile(out + "/qx_qxmain.ini", "old\n");
    VrnWriteFile(out + "/relay_gate_Relaygate1.ini", "[kvt]\nk = 1\n");
    VrnRunResult run = inst.Build({"-extract=" + out, "-ver=3500"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find(no_components ? "Cannot find installed components"
                                         : "the property \"note\" of folder last"),
              std::string::npos)
        << run.err;
    // The failed run added no file and changed neither old one, so a failing extraction writes
    // none of its files.
    EXPECT_EQ(FileNames(out), (std::vector<std::string>{"qx_qxmain.ini", "relay_gate_Relaygate1.ini"}));
    EXPECT_EQ(VrnReadFile(out + "/qx_qxmain.ini"), "old\n");
  }
}

TEST(BuildE2E, TheUpdateListTheFolderTemplatesAndTheEditionIni) {
  BuildInstallation inst;
  ASSERT_EQ(BuildReports(inst).exit_code, 0);
  VrnWriteFile(inst.File("check.ini"),
               "[root]\nupdate = general\n[general]\nitemtype = __item__\n"
               "__attributes__ = secure\nsecure = false\n");
  // An update list that cannot be written keeps the XML error's prefix.
  VrnRunResult list = inst.Build({"-update=" + inst.File("check.ini"), "-check",
                                  "-updatelist=" + inst.File("no/such/list.xml"),
                                  "SchemaType=reports", "InstallName=main"});
  EXPECT_EQ(list.exit_code, 1);
  // The missing folders make the write fail, and the message keeps the "XML Error:" prefix.
  EXPECT_NE(list.err.find("ztl-vrn-build: XML Error: Cannot write the update list " +
                          inst.File("no/such/list.xml")),
            std::string::npos)
      << list.err;

  // The templates of a -config folder end in ".ini" in any letter case.
  fs::create_directories(inst.File("templates"));
  // A.INI and b.Ini are taken as templates and c.ini.txt is not: only a final .ini, in any letter
  // case, counts.
  for (const char* name : {"A.INI", "b.Ini", "c.ini.txt"}) {
    VrnWriteFile(inst.File(std::string("templates/") + name),
                 std::string("[root]\nschema_type = reports\nname = ") + name + "\n");
  }
  ASSERT_EQ(inst.Build({"-config=" + inst.File("templates")}).exit_code, 0) << inst.Log();
  const std::string built = inst.Dump("configurations/reports");
  EXPECT_NE(built.find("[configurations/reports/A.INI]"), std::string::npos) << built;
  EXPECT_NE(built.find("[configurations/reports/b.Ini]"), std::string::npos) << built;
  EXPECT_EQ(built.find("c.ini.txt"), std::string::npos) << built;

  // The desktop step changes one line and keeps the comments.
  const std::string edition =
      "; edition of the viewer\r\n[Desktop]\r\n; how the desktop connects\r\n"
      "security_type=none\r\nother = 1\r\n";
  // The edition ini uses CRLF line ends, a capitalised group and no blanks around the =. Only the
  // value of security_type may change; every other byte stays.
  VrnWriteFile(inst.File("vrn_hpn.ini"), edition);
  ASSERT_EQ(inst.Build({"-update=", "SchemaType=reports", "InstallName=main", "-noauto",
                        "-product=vrnhpn", "-updatehpnini=" + inst.File("vrn_hpn.ini")})
                .exit_code,
            0);
  EXPECT_EQ(VrnReadFile(inst.File("vrn_hpn.ini")),
            "; edition of the viewer\r\n[Desktop]\r\n; how the desktop connects\r\n"
            "security_type=corba\r\nother = 1\r\n");
}

TEST(BuildE2E, AValueThatIsNotUtf8IsStoredByAnUpdateAndNamedByACheck) {
  BuildInstallation inst;
  ASSERT_EQ(BuildReports(inst).exit_code, 0);
  // The host value ends in a byte that is not valid UTF-8 on its own.
  VrnWriteFile(inst.File("latin1.ini"),
               "[root]\nupdate = printers\n[printers]\nitemtype = __class__\nupdate = floor1\n"
               "[printers/floor1]\nitemtype = __item__\n__attributes__ = host\nhost = caf\xe9\n");
  const std::string before = inst.Dump();
  const std::vector<std::string> args = {"-update=" + inst.File("latin1.ini"), "SchemaType=reports",
                                         "InstallName=main", "-noauto"};
  std::vector<std::string> check = args;
  check.push_back("-check");
  check.push_back("-updatelist=" + inst.File("list.xml"));
  // The check refuses because the XML update list cannot carry this value. It writes no list and
  // leaves the store unchanged.
  VrnRunResult listed = inst.Build(check);
  EXPECT_EQ(listed.exit_code, 1);
  EXPECT_NE(listed.err.find("XML Error: the attribute host of section [printers/floor1] cannot go "
                            "into the update list"),
            std::string::npos)
      << listed.err;
  EXPECT_FALSE(fs::exists(inst.File("list.xml")));
  EXPECT_EQ(inst.Dump(), before);

  // Without -check, the same template stores the raw byte as it is.
  VrnRunResult updated = inst.Build(args);
  ASSERT_EQ(updated.exit_code, 0) << updated.err;
  EXPECT_NE(inst.Dump("configurations/reports/main/printers").find("@host = caf\xe9\n"),
            std::string::npos);
}

TEST(BuildE2E, TheCurrentFormWritesTheDisplayNameOnceAnd3502Both) {
  // An item that holds both display names, as extractions of the 3502 form
  // write them and a rebuild stores them.
  BuildInstallation inst({E2ETestdata("display_names_schema.cs"), E2ETestdata("display_names.cs")});
  // Gives p2 the __display_name__ key as well, so the item holds both names.
  VrnWriteFile(inst.File("both.cs"), "[configurations/reports/lobby/printers/p2]\n"
                                     "__display_name__ = Floor one\n");
  inst.Load(inst.File("both.cs"));
  for (const std::string version : {"3500", "3502"}) {
    SCOPED_TRACE(version);
    const std::string out = inst.File("out" + version);
    fs::create_directories(out);
    VrnRunResult run = inst.Build({"-extract=" + out, "-ver=" + version});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // Reads the extracted ini back with the platform Ini reader; "(none)" is the default that
    // marks an absent key.
    Ini ini(out + "/reports_lobby.ini");
    EXPECT_EQ(ini.GetKeyValue("printers/p2", "display-name", "(none)"), "Floor one");
    EXPECT_EQ(ini.GetKeyValue("printers/p2", "__display_name__", "(none)"),
              version == "3502" ? "Floor one" : "(none)");
  }
  // The current form builds the display-named items again.
  BuildInstallation fresh({E2ETestdata("display_names_schema.cs")});
  // Only the 3500 output is rebuilt: its single display-name key is enough to restore the display
  // name.
  VrnRunResult rebuilt = fresh.Build({"-config=" + inst.File("out3500/reports_lobby.ini")});
  ASSERT_EQ(rebuilt.exit_code, 0) << rebuilt.err << fresh.Log();
  EXPECT_NE(fresh.Dump("configurations/reports/lobby/printers/p2").find("display-name = Floor one"),
            std::string::npos);
}

TEST(BuildE2E, AFolderTheSchemaTurnsIntoAnItemIsReplacedByTheUpdate) {
  BuildInstallation inst;
  ASSERT_EQ(BuildReports(inst).exit_code, 0);
  // Stores extra as a folder while the schema declares an item schema for it.
  VrnWriteFile(inst.File("extra.cs"),
               "[configurations/reports/main/extra]\n%kind = folder\n"
               "[configuration-schemas/reports/reports/extra]\n%kind = item-schema\n");
  inst.Load(inst.File("extra.cs"));
  const std::vector<std::string> update = {"-update=", "SchemaType=reports", "InstallName=main"};
  // The check walks the same automatic update and keeps nothing.
  const std::string before = inst.Dump();
  std::vector<std::string> check = update;
  check.insert(check.end(), {"-check", "-updatelist=" + inst.File("list.xml")});
  VrnRunResult checked = inst.Build(check);
  // The -check run walks the automatic update and still leaves the store unchanged.
  EXPECT_EQ(checked.exit_code, 0) << checked.err;
  EXPECT_EQ(inst.Dump(), before);

  VrnRunResult run = inst.Build(update);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(inst.Dump("configurations/reports/main/extra").find("%kind = item"), std::string::npos);
  const std::string log = inst.Log();
  // The log must show the folder deleted before the item of the same name is added.
  EXPECT_LT(log.find("Delete folder extra"), log.find("Add item extra"));
  // And the next update leaves it.
  const std::string settled = inst.Dump();
  ASSERT_EQ(inst.Build(update).exit_code, 0);
  // Once the item has replaced the folder, a further update changes nothing.
  EXPECT_EQ(inst.Dump(), settled);
}

TEST(BuildE2E, CheckWithoutAnUpdateListStopsBeforeAnythingIsReadOrWritten) {
  BuildInstallation inst;
  ASSERT_EQ(BuildReports(inst).exit_code, 0);
  VrnWriteFile(inst.File("edition.ini"), "[desktop]\nsecurity_type = none\n");
  const std::string before = inst.Dump();
  // The template does not exist, and the desktop step would write.
  VrnRunResult run = inst.Build({"-update=" + inst.File("missing.ini"), "SchemaType=reports",
                                 "InstallName=main", "-check", "-product=vrnhpn",
                                 "-updatehpnini=" + inst.File("edition.ini")});
  EXPECT_EQ(run.exit_code, 1);
  // The exact message: the missing -updatelist is found before the missing template is read or the
  // desktop step writes.
  EXPECT_EQ(run.err, "ztl-vrn-build: Parameter -updatelist is missing.\n");
  EXPECT_EQ(VrnReadFile(inst.File("edition.ini")), "[desktop]\nsecurity_type = none\n");
  EXPECT_EQ(inst.Dump(), before);
}

TEST(BuildE2E, ARunThatWouldFailOnAVariableWritesNothingAndCanBeRepeated) {
  BuildInstallation inst;
  VrnWriteFile(inst.File("unset.ini"), "[$(Unset)]\nproduct = p\n");
  VrnWriteFile(inst.File("hpn.ini"), "[desktop]\nport = $(Port)\n");
  VrnWriteFile(inst.File("plain.ini"), "[reports-x]\nproduct = p\n");
  fs::create_directories(inst.File("templates"));
  VrnWriteFile(inst.File("templates/a.ini"), "[root]\nschema_type = reports\nname = a\n");
  VrnWriteFile(inst.File("templates/b.ini"),
               "[root]\nschema_type = reports\nname = b\nzq-host = $(Host)\n");
  fs::create_directories(inst.File("out"));
  const std::string info = "-info=" + ExampleFile("build_tool/info.ini");
  const std::string before = inst.Dump();
  struct Case {
    std::vector<std::string> more;  // after BuildReports' arguments ({} for none of them)
    bool build;                     // with BuildReports' arguments
    std::string message;
  } cases[] = {
      // The build would commit before the step that fails.
      {{"-info=" + inst.File("unset.ini")}, true,
       "The component id \"$(Unset)\" holds the variable Unset"},
      {{info, "-hpn=" + inst.File("hpn.ini")}, true,
       "The template " + inst.File("hpn.ini") +
           " holds the variable Port in the value of \"port\" in group [desktop]"},
      // Of a template folder, the first would be built before the second.
      {{"-config=" + inst.File("templates")}, false,
       "The template " + inst.File("templates/b.ini") +
           " holds the variable Host in the value of \"zq-host\" in group [root]"},
      // An extraction sets no ComponentId: it would write its files first.
      {{"-extract=" + inst.File("out"), "-ver=3500", info, "InstallName=main"}, false,
       "The component id \"$(ComponentId)\" holds the variable ComponentId"},
      // The lookup finds no installation: the registration would be made
      // and the edition ini then refused.
      {{"-info=" + inst.File("plain.ini"), "-hpn=" + ExampleFile("build_tool/hpn.ini"),
        "SchemaType=qx", "InstallName=none"},
       false,
       "The template " + ExampleFile("build_tool/hpn.ini") +
           " holds the variable ComponentId in the value of \"component\" in group [desktop]"},
  };
  // Every case expects the same unchanged store and empty out and edition-ini folders, so each
  // case starts from the same state.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // When build is set, BuildReports supplies the template run and its variables, and c.more is
    // appended after them.
    VrnRunResult run = c.build ? BuildReports(inst, c.more) : inst.Build(c.more);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(inst.Dump(), before);
    EXPECT_TRUE(FileNames(inst.File("out")).empty());
    EXPECT_TRUE(FileNames(inst.HpnDir()).empty());
  }
  // Set, the same runs go through.
  VrnRunResult repeated = BuildReports(inst, {"-info=" + inst.File("unset.ini"), "Unset=u1"});
  EXPECT_EQ(repeated.exit_code, 0) << repeated.err;
  VrnRunResult extracted = inst.Build(
      {"-extract=" + inst.File("out"), "-ver=3500", info, "InstallName=main", "ComponentId=c1"});
  EXPECT_EQ(extracted.exit_code, 0) << extracted.err;
}

TEST(BuildE2E, AVariableNothingSetsNeverReachesAValue) {
  BuildInstallation inst;
  // The example edition-ini template names the ComponentId of the run.
  VrnRunResult alone = inst.Build({"-hpn=" + ExampleFile("build_tool/hpn.ini")});
  EXPECT_EQ(alone.exit_code, 1);
  EXPECT_NE(alone.err.find("holds the variable ComponentId in the value of \"component\" in "
                           "group [desktop], which nothing in this run sets (give "
                           "ComponentId=<value>)"),
            std::string::npos)
      << alone.err;
  EXPECT_TRUE(FileNames(inst.HpnDir()).empty());

  // A configuration value, named without the value (which may be secret).
  std::string templ = VrnReadFile(ExampleFile("build_tool/reports.ini"));
  // 16 is the length of "$(AdminPassword)". The replacement puts literal text before an unset
  // variable, so the error can be checked to name the key without the value.
  templ.replace(templ.find("$(AdminPassword)"), 16, "S3cr3t$(Second)");
  VrnWriteFile(inst.File("reports.ini"), templ);
  const std::string before = inst.Dump();
  VrnRunResult value = inst.Build({"-config=" + inst.File("reports.ini"), "InstallName=main"});
  EXPECT_EQ(value.exit_code, 1);
  EXPECT_NE(value.err.find("The template " + inst.File("reports.ini") +
                           " holds the variable Second in the value of \"admin-password\" in "
                           "group [general]"),
            std::string::npos)
      << value.err;
  EXPECT_EQ(value.err.find("S3cr3t"), std::string::npos);
  EXPECT_EQ(inst.Dump(), before);

  // The README's run of the example templates: the build sets ComponentId.
  VrnRunResult readme = BuildReports(inst, {"-info=" + ExampleFile("build_tool/info.ini"),
                                            "-hpn=" + ExampleFile("build_tool/hpn.ini")});
  // With a build in the run, its component id fills the edition ini's component line.
  ASSERT_EQ(readme.exit_code, 0) << readme.err;
  EXPECT_EQ(VrnReadFile(inst.HpnDir() + "/vrn_hpn.ini"),
            "[desktop]\ncomponent = /ZTL_Software/vrnkel/Config/configurations/reports/main\n"
            "security_type = none\n");
}

// A password given in the variables file named by VRN_BUILD_VARIABLES_FILE
// never stands on the command line, where every account could read it
// (ps, /proc/<pid>/cmdline), yet reaches the store as an argument would;
// the file is taken only when no other account can read or change it.
TEST(BuildE2E, TheVariablesFileKeepsPasswordsOffTheCommandLine) {
  BuildInstallation inst;
  const std::string vars = inst.File("build.vars");
  // Removes, then writes the file, so each case's chmod applies to a freshly made file.
  auto write_vars = [&](const std::string& text, mode_t mode) {
    fs::remove(vars);
    VrnWriteFile(vars, text);
    ::chmod(vars.c_str(), mode);
  };
  // Clears the variable when the test ends, also after a failed ASSERT, so it does not carry over
  // into later tests in this process.
  struct Unset {
    ~Unset() { unsetenv("VRN_BUILD_VARIABLES_FILE"); }
  } unset;
  setenv("VRN_BUILD_VARIABLES_FILE", vars.c_str(), 1);
  const std::vector<std::string> args = {"-config=" + ExampleFile("build_tool/reports.ini"), "-d=UNIX",
                                         "InstallName=main"};

  // Refused files: nothing is built, and no line of the file is shown.
  fs::create_directories(inst.File("a-folder"));
  // A symbolic link to the variables file; the tool refuses to open it.
  ASSERT_EQ(::symlink(vars.c_str(), inst.File("link.vars").c_str()), 0);
  const std::string before = inst.Dump();
  const std::string named = "The variables file " + vars + " (VRN_BUILD_VARIABLES_FILE) ";
  struct Case {
    const char* what;
    std::string text;
    mode_t mode;
    std::string path;  // empty: vars
    std::string message;
  };
  // 0640 lets the group read and 0602 lets others write, and both get the same message. A link or
  // a missing path cannot be opened, and a folder is not a regular file. A bad line is named by
  // its number without being echoed.
  const std::vector<Case> cases = {
      {"readable by the group", "AdminPassword=" + kSecret + "\n", 0640, "",
       named + "may be read by others than its owner (give it mode 0600: it holds passwords)"},
      {"writable by others", "AdminPassword=" + kSecret + "\n", 0602, "",
       named + "may be read by others than its owner (give it mode 0600: it holds passwords)"},
      {"a symbolic link", "AdminPassword=" + kSecret + "\n", 0600, inst.File("link.vars"),
       "The variables file " + inst.File("link.vars") + " (VRN_BUILD_VARIABLES_FILE) cannot be opened"},
      {"missing", "", 0600, inst.File("missing.vars"),
       "The variables file " + inst.File("missing.vars") + " (VRN_BUILD_VARIABLES_FILE) cannot be opened"},
      {"a folder", "", 0600, inst.File("a-folder"),
       "The variables file " + inst.File("a-folder") + " (VRN_BUILD_VARIABLES_FILE) is not a regular file"},
      {"a line without =", "InstallName=main\n" + kSecret + "\n", 0600, "",
       "The variables file " + vars + ", line 2, is not <variable>=<value>"},
      {"a line without a name", "=" + kSecret + "\n", 0600, "",
       "The variables file " + vars + ", line 1, is not <variable>=<value>"},
  };
  for (const Case& c : cases) {
    write_vars(c.text, c.mode);
    // A case with a path points the variable at that path; the rest use vars.
    setenv("VRN_BUILD_VARIABLES_FILE", (c.path.empty() ? vars : c.path).c_str(), 1);
    VrnRunResult run = inst.Build(args);
    EXPECT_EQ(run.exit_code, 1) << c.what;
    EXPECT_EQ(run.err, "ztl-vrn-build: " + c.message + "\n") << c.what;
    EXPECT_EQ(inst.Log().find(kSecret), std::string::npos) << c.what;
    EXPECT_EQ(inst.Dump(), before) << c.what;
  }

  // An owner-only file: its variables count as arguments; a CR before a
  // line end and empty lines do not count; an argument replaces the
  // file's value of the same name.
  setenv("VRN_BUILD_VARIABLES_FILE", vars.c_str(), 1);
  // CRLF ends the first line and an empty line follows. InstallName is also given as an argument,
  // and the value of Secure holds a second =, which stays part of the value.
  write_vars("AdminPassword=" + kSecret + "\r\n\nInstallName=from-the-file\nSecure=a=b\n", 0600);
  VrnRunResult run = inst.Build(args);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(inst.Dump("configurations/reports/main/general").find("@admin-password = " + kSecret + "\n"),
            std::string::npos)
      << inst.Dump("configurations/reports/main/general");
  EXPECT_EQ(inst.LogCount("VRNBuild::ReadVariables AdminPassword=*****"), 1);
  EXPECT_EQ(inst.LogCount("VRNBuild::ReadVariables InstallName=from-the-file"), 1);
  // Both InstallName entries are logged, the file's and the argument's; the configuration the run
  // makes is still main.
  EXPECT_EQ(inst.LogCount("VRNBuild::ReadVariables InstallName=main"), 1);
  EXPECT_EQ(inst.LogCount("VRNBuild::ReadVariables Secure=a=b"), 1);
  EXPECT_EQ(inst.Log().find(kSecret), std::string::npos);

  // Unset or empty, no file is read.
  setenv("VRN_BUILD_VARIABLES_FILE", "", 1);
  // With the variable empty, no file is read, so an extraction with no variables goes through.
  VrnRunResult empty = inst.Build({"-extract=" + inst.Dir(), "-ver=3500"});
  EXPECT_EQ(empty.exit_code, 0) << empty.err;
}

// The mask is for secrets, not only for variables whose names say so: a
// variable whose value a template of the run (the configuration template,
// the component-information or the edition template) puts under a secret
// name is masked in every record that shows variables.
TEST(BuildE2E, AVariablePutUnderASecretNameIsMaskedWhereverItIsLogged) {
  BuildInstallation inst;
  std::string templ = VrnReadFile(ExampleFile("build_tool/reports.ini"));
  // AdmPw takes the place of the usual password variable, so only its use under admin-password
  // makes it secret.
  templ.replace(templ.find("$(AdminPassword)"), 16, "$(AdmPw)");
  VrnWriteFile(inst.File("reports.ini"), templ);
  VrnWriteFile(inst.File("info.ini"),
               VrnReadFile(ExampleFile("build_tool/info.ini")) + "proxy-secret = $(Proxy)\n");
  const std::string proxy = "Pr0xy-secret-value";
  VrnRunResult run = inst.Build({"-config=" + inst.File("reports.ini"), "InstallName=main",
                                 "AdmPw=S3cretPW-var", "Proxy=" + proxy, "Plain=shown",
                                 "-info=" + inst.File("info.ini")});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(inst.Dump("configurations/reports/main/general").find("@admin-password = S3cretPW-var\n"),
            std::string::npos);
  EXPECT_NE(inst.Dump("component-info").find("proxy-secret = " + proxy + "\n"), std::string::npos);
  const std::string log = inst.Log();
  EXPECT_EQ(log.find("S3cretPW-var"), std::string::npos) << log;
  EXPECT_EQ(log.find(proxy), std::string::npos) << log;
  EXPECT_EQ(inst.LogCount("VRNBuild::ReadVariables AdmPw=*****"), 1);
  EXPECT_EQ(inst.LogCount("VRNBuild::ReadVariables Proxy=*****"), 1);
  // Plain is put under no secret name and is logged in clear.
  EXPECT_EQ(inst.LogCount("VRNBuild::ReadVariables Plain=shown"), 1);
  // Each template's substitution: the configuration's and the
  // registration's.
  EXPECT_EQ(inst.LogCount("adding to AE AdmPw=*****"), 2);
  EXPECT_EQ(inst.LogCount("adding to AE Proxy=*****"), 2);
  EXPECT_EQ(inst.LogCount("adding to AE Plain=shown"), 2);
}

// The build tool end to end: the real ztl-vrn-build against a copy of the
// example installation (connection file, store seeded with vrn-cs, log
// file), with the example templates of examples/build_tool.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "build_tool/e2e/build_e2e_support.h"

namespace fs = std::filesystem;

namespace {

const std::string kSecret = "s3cr3t-Admin";

// Builds examples/build_tool/reports.ini as configuration reports/main.
VrnRunResult BuildReports(BuildInstallation& inst, std::vector<std::string> more = {}) {
  std::vector<std::string> args = {"-config=" + ExampleFile("build_tool/reports.ini"), "-d=UNIX",
                                   "InstallName=main", "AdminPassword=" + kSecret};
  args.insert(args.end(), more.begin(), more.end());
  return inst.Build(args);
}

mode_t Mode(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 0777;
}

}  // namespace

TEST(BuildE2E, HelpAndTheRunWithoutOptions) {
  BuildInstallation inst;
  VrnRunResult help = inst.Build({"-?"});
  EXPECT_EQ(help.exit_code, 0);
  // The first line names the program as started.
  ASSERT_EQ(help.out.rfind("Usage: ", 0), 0u) << help.out;
  ExpectGolden("usage.txt", help.out.substr(help.out.find('\n') + 1));

  const std::string before = inst.Dump();
  VrnRunResult none = inst.Build({});
  EXPECT_EQ(none.exit_code, 0) << none.err;
  EXPECT_EQ(none.out, "");
  const std::string log = inst.Log();
  const size_t first = log.find("VRNBuild::Run Does not have -config or -update option ");
  const size_t second = log.find("VRNBuild::Run Parameter InstallName is missing");
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_NE(second, std::string::npos) << log;
  EXPECT_LT(first, second);
  EXPECT_EQ(inst.Dump(), before);
}

TEST(BuildE2E, CreatesFromATemplateWithDefinesAndVariables) {
  BuildInstallation inst;
  VrnRunResult run = BuildReports(inst, {"-info=" + ExampleFile("build_tool/info.ini")});
  ASSERT_EQ(run.exit_code, 0) << run.err << inst.Log();
  ExpectGolden("create.dump", inst.Dump("configurations/reports"));
  // The define chose the UNIX timeout; the registration names the new id.
  EXPECT_NE(inst.Dump("configurations/reports/main/general").find("@timeout = 60"),
            std::string::npos);
  EXPECT_NE(inst.Dump("component-info").find(
                "installation-name = main\nmanagement-type = Configurations\n"
                "product = Reports Server"),
            std::string::npos);
  EXPECT_EQ(inst.LogCount("VRNBuild::BuildConfig Configuration build succeeded"), 1);
  EXPECT_EQ(inst.LogCount("VRNBuild::ReadVariables AdminPassword=*****"), 1);
  // The password reaches the store, never the log.
  EXPECT_EQ(inst.Log().find(kSecret), std::string::npos);

  // The same configuration again: it exists, nothing changes.
  const std::string before = inst.Dump();
  VrnRunResult again = BuildReports(inst);
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_NE(again.err.find("Configuration main for product reports already exists"),
            std::string::npos)
      << again.err;
  EXPECT_EQ(inst.Dump(), before);
}

TEST(BuildE2E, AConfigFolderIsBuiltInByteOrder) {
  BuildInstallation inst;
  fs::create_directories(inst.File("templates"));
  const std::string templ = VrnReadFile(ExampleFile("build_tool/reports.ini"));
  for (const char* name : {"b", "a", "Z"}) {
    std::string text = templ;
    text.replace(text.find("$(InstallName)"), 14, name);
    VrnWriteFile(inst.File(std::string("templates/") + name + ".ini"), text);
  }
  VrnWriteFile(inst.File("templates/notes.txt"), "not a template\n");
  VrnRunResult run = inst.Build({"-config=" + inst.File("templates"), "AdminPassword=x",
                                 "-info=" + ExampleFile("build_tool/info.ini")});
  ASSERT_EQ(run.exit_code, 0) << run.err << inst.Log();
  const std::string log = inst.Log();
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
  VrnWriteFile(inst.File("obsolete.cs"),
               "[configurations/reports/main/obsolete]\n%kind = item\n@x = 1\n");
  inst.Load(inst.File("obsolete.cs"));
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
  EXPECT_NE(dump.find("[configurations/reports/main/obsolete]"), std::string::npos);

  // With the automatic update the item without a schema goes.
  VrnRunResult automatic = inst.Build(
      {"-update=" + inst.File("update.ini"), "SchemaType=reports", "InstallName=main"});
  ASSERT_EQ(automatic.exit_code, 0) << automatic.err << inst.Log();
  dump = inst.Dump("configurations/reports/main");
  EXPECT_EQ(dump.find("[configurations/reports/main/obsolete]"), std::string::npos) << dump;
  EXPECT_EQ(inst.LogCount("VRNBuild::Run building configuration (-update) "), 1);
}

TEST(BuildE2E, CheckModeListsTheOpenDecisionsAndWritesNothing) {
  BuildInstallation inst;
  ASSERT_EQ(BuildReports(inst).exit_code, 0);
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
  EXPECT_EQ(Mode(inst.File("list.xml")), 0600u);
  VrnRunResult second = inst.Build(args);
  ASSERT_EQ(second.exit_code, 0) << second.err << inst.Log();
  ExpectGolden("updatelist2.xml", VrnReadFile(inst.File("list.xml")));
  EXPECT_EQ(inst.Dump(), before);
}

TEST(BuildE2E, TheBuildErrorsLeaveTheStoreUnchanged) {
  BuildInstallation inst;
  ASSERT_EQ(BuildReports(inst).exit_code, 0);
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
  const Case cases[] = {
      {{"-update=" + inst.File("one.ini"), "-check", "SchemaType=reports", "InstallName=main"},
       "Parameter -updatelist is missing."},
      {{"-update=" + inst.File("one.ini"), "InstallName=main"}, "Parameter SchemaType is missing"},
      {{"-config", "InstallName=x"}, "Parameter SchemaType is missing"},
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
  EXPECT_FALSE(fs::exists(inst.File("list.xml")));
}

TEST(BuildE2E, ExtractsWithBothVersionsAndMergesTheRelaygateIni) {
  BuildInstallation inst({E2ETestdata("relaygate.cs")});
  ASSERT_EQ(BuildReports(inst).exit_code, 0);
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
    EXPECT_EQ(Mode(out + "/reports_main.ini"), 0600u);
    EXPECT_EQ(inst.Dump(), before);
  }
  // Nothing stray in the working folder or beside the target.
  EXPECT_FALSE(fs::exists(inst.File("out3500\\qx_Quillex1.ini")));

  // One configuration only, and one schema type only.
  const std::string one = inst.File("one");
  fs::create_directories(one);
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
  VrnRunResult rebuilt = fresh.Build({"-config=" + extracted});
  ASSERT_EQ(rebuilt.exit_code, 0) << rebuilt.err << fresh.Log();
  const std::string second = fresh.File("second");
  fs::create_directories(second);
  ASSERT_EQ(fresh.Build({"-extract=" + second, "-ver=3502", "SchemaType=reports",
                         "InstallName=main"})
                .exit_code,
            0);
  EXPECT_EQ(VrnReadFile(second + "/reports_main.ini"), VrnReadFile(extracted));
  EXPECT_EQ(fresh.Dump("configurations/reports"), inst.Dump("configurations/reports"));
}

TEST(BuildE2E, ComponentInfoAndTheEditionIni) {
  BuildInstallation inst;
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
  EXPECT_EQ(VrnReadFile(inst.HpnDir() + "/vrn_hpn.ini"),
            "[desktop]\ncomponent = /ZTL_Software/vrnkel/Config/configurations/qx/qxmain\n"
            "security_type = none\n");

  ASSERT_EQ(inst.Build({"-hpn=" + ExampleFile("build_tool/hpn.ini"), "-application=viewer",
                        "ComponentId=c7"})
                .exit_code,
            0);
  EXPECT_EQ(VrnReadFile(inst.HpnDir() + "/viewer.ini"),
            "[desktop]\ncomponent = c7\nsecurity_type = none\n");
  EXPECT_EQ(inst.LogCount("VRNBuild::Run building vrn_hpn (-application) "), 1);

  // -updateinfo removes the listed registration.
  VrnWriteFile(inst.File("gone.ini"), "[reports-main]\n");
  ASSERT_EQ(inst.Build({"-info=" + inst.File("gone.ini"), "-updateinfo"}).exit_code, 0);
  EXPECT_EQ(inst.Dump("component-info").find("[component-info/reports-main]"), std::string::npos);
  EXPECT_EQ(inst.LogCount("Deleting component id reports-main"), 1);

  // -updatehpnini with -product=vrnhpn, first step of an update.
  ASSERT_EQ(BuildReports(inst).exit_code, 0);
  VrnWriteFile(inst.File("vrn_hpn.ini"), "[desktop]\nsecurity_type = none\n");
  ASSERT_EQ(inst.Build({"-update", "SchemaType=reports", "InstallName=main", "-noauto",
                        "-product=vrnhpn", "-updatehpnini=" + inst.File("vrn_hpn.ini")})
                .exit_code,
            0);
  EXPECT_EQ(VrnReadFile(inst.File("vrn_hpn.ini")), "[desktop]\nsecurity_type = corba\n");
}

TEST(BuildE2E, AMissingStoreOrEntryFailsAndCreatesNothing) {
  BuildInstallation inst;
  VrnWriteFile(inst.File("connections.ini"), "[configserver]\napplication-root = approot\n"
                                             "store = absent.db\ncomponent-id = x\n");
  VrnRunResult no_store = BuildReports(inst);
  EXPECT_EQ(no_store.exit_code, 1);
  EXPECT_NE(no_store.err.find("ztl-vrn-build: "), std::string::npos);
  EXPECT_FALSE(fs::exists(inst.File("absent.db")));

  VrnWriteFile(inst.File("connections.ini"), "[qx]\nstore = store.db\n");
  VrnRunResult no_entry = BuildReports(inst);
  EXPECT_EQ(no_entry.exit_code, 1);
  EXPECT_NE(no_entry.err.find("configserver"), std::string::npos) << no_entry.err;
  EXPECT_EQ(inst.Dump().find("[configurations/reports/main]"), std::string::npos);
}

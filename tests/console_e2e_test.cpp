// What every program shows an administrator: each one run into its usual
// failures, with and without a log file, never shows the folders the tool
// set was built in; a run that goes well is quiet on standard error when
// no log file is set; a configuration utility's error is shown once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "test_support/test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string kSource = VRN_SOURCE_ROOT;
const std::string kExamples = kSource + "/examples";

// The installations the programs run on: a copy of the example
// installation with a seeded store; one whose process configuration lacks
// an optional item; a broken one (a connection file whose store is no
// store, and an application root without a catalog); and a connection file
// that does not exist. Also inputs the programs refuse.
enum class Installation { kGood, kLacking, kBroken, kMissing };

class Site {
 public:
  Site() {
    fs::copy(kExamples + "/installation", dir_.File("inst"), fs::copy_options::recursive);
    Must(Run(VRN_CS_PROGRAM, {"init", Store()}));
    Must(Run(VRN_CS_PROGRAM, {"load", Store(), File("inst/seed.cs")}));
    fs::copy(kExamples + "/installation", dir_.File("lacking"), fs::copy_options::recursive);
    std::string seed = VrnReadFile(File("lacking/seed.cs"));
    const std::string item = "time-format = hh-mm\n";
    EXPECT_NE(seed.find(item), std::string::npos);
    VrnWriteFile(File("lacking/seed.cs"), seed.erase(seed.find(item), item.size()));
    Must(Run(VRN_CS_PROGRAM, {"init", File("lacking/store.db")}));
    Must(Run(VRN_CS_PROGRAM, {"load", File("lacking/store.db"), File("lacking/seed.cs")}));
    fs::create_directories(File("broken/approot/config"));
    VrnWriteFile(File("broken/connections.ini"),
                 "[qx]\napplication-root = approot\nstore = store.db\ncomponent-id = x\n"
                 "[configserver]\napplication-root = approot\nstore = store.db\ncomponent-id = x\n");
    VrnWriteFile(File("broken/store.db"), "not a store\n");
    VrnWriteFile(File("bad-report.ini"), "[report]\ndata = missing.csv\noutput = out.csv\ncolour = red\n");
    VrnWriteFile(File("bad.cs"), "[component-info/x]\nbroken line\n");
  }
  std::string File(const std::string& name) const { return dir_.File(name); }
  std::string Store() const { return File("inst/store.db"); }
  std::string Connections(Installation which = Installation::kGood) const {
    switch (which) {
      case Installation::kLacking:
        return File("lacking/connections.ini");
      case Installation::kBroken:
        return File("broken/connections.ini");
      case Installation::kMissing:
        return File("none/connections.ini");
      default:
        return File("inst/connections.ini");
    }
  }
  std::string Log() const { return File("log.txt"); }

  // Runs the program on the installation and, when `log` is set, with the
  // log file; the log starts empty.
  VrnRunResult Run(const std::string& program, const std::vector<std::string>& args,
                   Installation which = Installation::kGood, bool log = false) const {
    setenv("VRN_CONNECTION_FILE", Connections(which).c_str(), 1);
    std::error_code ignored;
    fs::remove(Log(), ignored);
    if (log) {
      setenv("VRN_LOG_FILE", Log().c_str(), 1);
    } else {
      unsetenv("VRN_LOG_FILE");
    }
    VrnRunResult run = VrnRun(program, args);
    unsetenv("VRN_LOG_FILE");
    return run;
  }
  std::string LogText() const { return VrnFileExists(Log()) ? VrnReadFile(Log()) : ""; }

 private:
  static void Must(const VrnRunResult& run) { ASSERT_EQ(run.exit_code, 0) << run.err; }
  VrnTempDir dir_;
};

struct Failure {
  const char* name;
  std::string program;
  std::vector<std::string> args;
  Installation installation;
};

std::vector<Failure> Failures(const Site& site) {
  const std::string missing = site.File("missing.ini");
  using I = Installation;
  return {
      {"initialization without a connection file", VRN_INIT_PROGRAM, {"dump"}, I::kMissing},
      {"initialization without a store", VRN_INIT_PROGRAM, {"dump"}, I::kBroken},
      {"initialization, strict, an optional item missing", VRN_INIT_PROGRAM, {"dump", "1"}, I::kLacking},
      {"initialization, csload before csinit", VRN_INIT_PROGRAM, {"csload"}, I::kGood},
      {"initialization, csinit without a file", VRN_INIT_PROGRAM, {"csinit"}, I::kGood},
      {"initialization, unknown mode", VRN_INIT_PROGRAM, {"load"}, I::kGood},
      {"export without a connection file", VRN_EXPORT_PROGRAM, {site.File("out")}, I::kMissing},
      {"export without a store", VRN_EXPORT_PROGRAM, {site.File("out")}, I::kBroken},
      {"export into a missing folder", VRN_EXPORT_PROGRAM, {site.File("no/such/folder"), "ini"}, I::kLacking},
      {"export before anything is uploaded", VRN_EXPORT_PROGRAM, {site.File("inst"), "ini"}, I::kGood},
      {"build tool without a connection file", VRN_BUILD_PROGRAM, {"-config=" + missing}, I::kMissing},
      {"build tool without a store", VRN_BUILD_PROGRAM, {"-config=" + missing}, I::kBroken},
      {"build tool, missing template", VRN_BUILD_PROGRAM, {"-config=" + missing}, I::kGood},
      {"schema builder, missing ini", VRN_SCHEMA_PROGRAM, {"-s=" + missing}, I::kGood},
      {"schema builder without a store", VRN_SCHEMA_PROGRAM, {"-s=" + kExamples + "/schema/qx_schema.ini"},
       I::kBroken},
      {"repository builder, missing ini", VRN_REPINFO_PROGRAM, {"-rep=" + missing}, I::kGood},
      {"repository builder, extract into a missing folder", VRN_REPINFO_PROGRAM,
       {"-extract=" + site.File("no/such/folder/repos.ini")}, I::kGood},
      {"repository builder without a connection file", VRN_REPINFO_PROGRAM, {"-extract=" + site.File("r.ini")},
       I::kMissing},
      {"statistics, missing definition", VRN_STATISTICS_PROGRAM, {missing}, I::kGood},
      {"statistics, bad definition", VRN_STATISTICS_PROGRAM, {site.File("bad-report.ini")}, I::kGood},
      {"vrn-cs, not a store", VRN_CS_PROGRAM, {"dump", site.File("broken/store.db")}, I::kGood},
      {"vrn-cs, bad line", VRN_CS_PROGRAM, {"load", site.Store(), site.File("bad.cs")}, I::kGood},
      {"gateway without a request", VRN_SOAPGW_PROGRAM, {}, I::kGood},
  };
}

// No message of a failing run, on either stream or in the log, names a
// folder of the machine the tool set was built on.
TEST(ConsoleE2E, FailuresShowNoBuildFolders) {
  Site site;
  for (const Failure& f : Failures(site)) {
    for (bool log : {false, true}) {
      SCOPED_TRACE(std::string(f.name) + (log ? " (log file)" : " (no log file)"));
      VrnRunResult run = site.Run(f.program, f.args, f.installation, log);
      // The gateway answers every request with a document and exit code 0.
      if (f.program == VRN_SOAPGW_PROGRAM) {
        EXPECT_EQ(run.exit_code, 0);
      } else {
        EXPECT_NE(run.exit_code, 0);
      }
      std::string log_text = site.LogText();
      for (const std::string* text : {&run.out, &run.err, &log_text}) {
        EXPECT_EQ(text->find(kSource), std::string::npos) << *text;
        EXPECT_EQ(text->find(VRN_BINARY_ROOT), std::string::npos) << *text;
      }
      // Every failing program says so on standard error, log file or not.
      if (f.program != VRN_SOAPGW_PROGRAM) {
        EXPECT_NE(run.err, "");
      }
      // A console line shows an error's text, never its code, severity
      // and place.
      for (const std::string* text : {&run.out, &run.err}) {
        EXPECT_EQ(text->find("(code "), std::string::npos) << *text;
        EXPECT_EQ(text->find(".cpp:"), std::string::npos) << *text;
      }
    }
  }
}

// Lines of a text that hold a part.
int CountLines(const std::string& text, const std::string& part) {
  std::istringstream lines(text);
  int n = 0;
  for (std::string line; std::getline(lines, line);) n += line.find(part) != std::string::npos;
  return n;
}

// Without a log file a run that goes well writes nothing to standard
// error: its progress records are traces, kept only in a log file.
TEST(ConsoleE2E, QuietWithoutALogFile) {
  Site site;
  struct Run {
    const char* name;
    std::string program;
    std::vector<std::string> args;
  };
  const std::vector<Run> runs = {
      {"schema build", VRN_SCHEMA_PROGRAM, {"-s=" + kExamples + "/schema/qx_schema.ini"}},
      {"repository load", VRN_REPINFO_PROGRAM, {"-rep=" + kExamples + "/repository/repositories.ini"}},
      {"repository reload", VRN_REPINFO_PROGRAM, {"-rep=" + kExamples + "/repository/repositories.ini"}},
      {"repository extract", VRN_REPINFO_PROGRAM, {"-extract=" + site.File("repos.ini")}},
      {"initialization csinit", VRN_INIT_PROGRAM, {"csinit"}},
      {"initialization dump", VRN_INIT_PROGRAM, {"dump"}},
      {"initialization csload", VRN_INIT_PROGRAM, {"csload"}},
      {"export", VRN_EXPORT_PROGRAM, {site.File("inst"), "ini"}},
      {"vrn-cs dump", VRN_CS_PROGRAM, {"dump", site.Store(), "component-info"}},
  };
  fs::copy_file(site.File("inst/qxinit.ini"), site.File("inst/approot/config/qxinit.ini"));
  for (const Run& r : runs) {
    SCOPED_TRACE(r.name);
    VrnRunResult quiet = site.Run(r.program, r.args);
    EXPECT_EQ(quiet.exit_code, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
  }
  // The same progress is all in the log file when one is set.
  VrnRunResult logged =
      site.Run(VRN_SCHEMA_PROGRAM, {"-s=" + kExamples + "/schema/qx_schema.ini"}, Installation::kGood, true);
  EXPECT_EQ(logged.exit_code, 0);
  EXPECT_EQ(logged.err, "");
  EXPECT_GE(CountLines(site.LogText(), " 1 "), 10) << site.LogText();
}

// A configuration utility's error is one line on standard error, with or
// without a log file; the log file holds it as one record. A log file that
// cannot be written is said once, and the records go to standard error.
TEST(ConsoleE2E, AnErrorIsShownOnce) {
  Site site;
  const std::string missing = site.File("missing.ini");
  const std::string line = "ztl-vrn-build-repinfo: ";
  for (bool log : {false, true}) {
    SCOPED_TRACE(log ? "log file" : "no log file");
    VrnRunResult run = site.Run(VRN_REPINFO_PROGRAM, {"-rep=" + missing}, Installation::kGood, log);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.rfind(line, 0), 0u) << run.err;
    EXPECT_EQ(CountLines(run.err, missing), 1) << run.err;
    if (log) {
      EXPECT_EQ(CountLines(site.LogText(), missing), 1) << site.LogText();
    }
  }

  const std::string unwritable = site.File("no/such/folder/log.txt");
  setenv("VRN_LOG_FILE", unwritable.c_str(), 1);
  setenv("VRN_CONNECTION_FILE", site.Connections().c_str(), 1);
  VrnRunResult run = VrnRun(VRN_SCHEMA_PROGRAM, {"-s=" + kExamples + "/schema/qx_schema.ini"});
  unsetenv("VRN_LOG_FILE");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(CountLines(run.err, "cannot write the log file " + unwritable), 1) << run.err;
  EXPECT_GE(CountLines(run.err, " 1 "), 10) << run.err;
}

// The first csload or export on a store that holds no uploaded settings
// says so and how they get there, and the mode's record names its file;
// with a log file the console has it as one line, with its cause.
TEST(ConsoleE2E, NothingUploadedYetIsSaidAsSuch) {
  Site site;
  const std::string qxinit = site.File("inst/approot/config/qxinit.ini");
  const std::string cause = "ZTLQXS1228E The settings tree has no record metadata: " + qxinit +
                            " (the store holds no uploaded settings of process qx yet; "
                            "ztl-vrn-qx-initialization csinit uploads them)";
  VrnRunResult csload = site.Run(VRN_INIT_PROGRAM, {"csload"}, Installation::kGood, true);
  EXPECT_EQ(csload.exit_code, 255);
  EXPECT_EQ(csload.err, "ztl-vrn-qx-initialization: ZTLQXS2207E The settings could not be saved to the "
                        "attribute file: " + qxinit + " (" + cause + ")\n");
  EXPECT_EQ(CountLines(site.LogText(), cause), 1) << site.LogText();

  VrnRunResult exported = site.Run(VRN_EXPORT_PROGRAM, {site.File("inst"), "ini"});
  EXPECT_EQ(exported.exit_code, 255);
  EXPECT_EQ(CountLines(exported.err, "ZTLQXS1228E The settings tree has no record metadata: " +
                                         site.File("inst/qxinit_qxmain.ini") +
                                         " (the store holds no uploaded settings of component "),
            1)
      << exported.err;
  EXPECT_FALSE(VrnFileExists(site.File("inst/qxinit_qxmain.ini")));
}

// Without a log file a large run that goes well keeps to a screen: the
// first notices, then one line that counts the others and says how to keep
// them. The log file keeps every one, and the console stays empty.
TEST(ConsoleE2E, ALargeRunThatGoesWellKeepsToAScreen) {
  Site site;
  VrnRunResult schema = VrnRun(VRN_CS_PROGRAM, {"load", site.Store(), kExamples + "/build_tool/schema.cs"});
  ASSERT_EQ(schema.exit_code, 0) << schema.err;
  const int items = 25;
  std::string items_list, sections;
  for (int i = 1; i <= items; ++i) {
    items_list += (i > 1 ? "," : "") + std::string("p") + std::to_string(i);
    sections += "[printers/p" + std::to_string(i) + "]\nitemtype = __item__\n";
  }
  VrnWriteFile(site.File("printers.ini"),
               "[root]\nschema_type = reports\nname = main\nproperties = class-id\nclass-id = reports\n"
               "new = printers\n[printers]\nitemtype = __class__\nnew = " +
                   items_list + "\n" + sections);
  const std::string config = "-config=" + site.File("printers.ini");
  const std::string update = "-update=" + site.File("printers.ini");
  ASSERT_EQ(site.Run(VRN_BUILD_PROGRAM, {config}).exit_code, 0);

  VrnRunResult quiet = site.Run(VRN_BUILD_PROGRAM, {update, "SchemaType=reports", "InstallName=main"});
  EXPECT_EQ(quiet.exit_code, 0) << quiet.err;
  EXPECT_EQ(CountLines(quiet.err, " 2 - Already has item p"), 10) << quiet.err;
  EXPECT_EQ(std::count(quiet.err.begin(), quiet.err.end(), '\n'), 11) << quiet.err;
  EXPECT_NE(quiet.err.find("\nztl-vrn-build: 15 more notices not shown here (set VRN_LOG_FILE to keep every "
                           "record in a log file)\n"),
            std::string::npos)
      << quiet.err;

  VrnRunResult logged =
      site.Run(VRN_BUILD_PROGRAM, {update, "SchemaType=reports", "InstallName=main"}, Installation::kGood, true);
  EXPECT_EQ(logged.exit_code, 0);
  EXPECT_EQ(logged.err, "");
  EXPECT_EQ(CountLines(site.LogText(), " 2 - Already has item p"), items) << site.LogText();
}

// Standard output that cannot be written fails every program with one
// line that says so, and says what was done before the line failed.
TEST(ConsoleE2E, StandardOutputThatCannotBeWrittenIsAFailure) {
  Site site;
  const std::string qxinit = site.File("inst/approot/config/qxinit.ini");
  fs::copy_file(site.File("inst/qxinit.ini"), qxinit);
  VrnWriteFile(site.File("report.ini"), "[report]\ndata = data.csv\noutput = report.csv\n");
  VrnWriteFile(site.File("data.csv"), "2026-12-01T10:00:00,login,ann,12,ok\n");
  struct Case {
    const char* name;
    std::string program;
    std::vector<std::string> args;
    int exit_code;
    std::string err;
  };
  const std::string init = "ztl-vrn-qx-initialization: Cannot write to standard output";
  const std::vector<Case> cases = {
      {"csinit", VRN_INIT_PROGRAM, {"csinit"}, 255, init + "; the upload is committed to the store\n"},
      {"dump", VRN_INIT_PROGRAM, {"dump"}, 255, init + "\n"},
      {"csload", VRN_INIT_PROGRAM, {"csload"}, 255, init + "; " + qxinit + " is written\n"},
      {"export", VRN_EXPORT_PROGRAM, {site.File("out"), "ini"}, 255,
       "ztl-vrn-qx-exportconfig: Cannot write to standard output; the export files are written\n"},
      {"statistics report", VRN_STATISTICS_PROGRAM, {site.File("report.ini")}, 1,
       "Failed to generate the Statistics report. Cannot write to standard output\n"},
      {"statistics usage", VRN_STATISTICS_PROGRAM, {}, 1,
       "ztl-vrn-qx-statistics-reporting-cli: Cannot write to standard output\n"},
      {"vrn-cs help", VRN_CS_PROGRAM, {"help"}, 1, "vrn-cs: Cannot write to standard output\n"},
      {"build tool usage", VRN_BUILD_PROGRAM, {"-?"}, 1, "ztl-vrn-build: Cannot write to standard output\n"},
  };
  fs::create_directory(site.File("out"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> line = {"-c", "exec \"$0\" \"$@\" > /dev/full", c.program};
    line.insert(line.end(), c.args.begin(), c.args.end());
    setenv("VRN_CONNECTION_FILE", site.Connections().c_str(), 1);
    unsetenv("VRN_LOG_FILE");
    VrnRunResult run = VrnRun("/bin/sh", line);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.err, c.err);
  }
  // The work that was done before the line failed is there.
  EXPECT_NE(VrnReadFile(qxinit).find("metadata for general items"), std::string::npos);
  EXPECT_TRUE(VrnFileExists(site.File("out/qxinit_qxmain.ini")));
  EXPECT_FALSE(VrnFileExists(site.File("report.csv")));
}

}  // namespace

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
      {"initialization, unknown mode", VRN_INIT_PROGRAM, {"load"}, I::kGood},
      {"export without a connection file", VRN_EXPORT_PROGRAM, {site.File("out")}, I::kMissing},
      {"export without a store", VRN_EXPORT_PROGRAM, {site.File("out")}, I::kBroken},
      {"export into a missing folder", VRN_EXPORT_PROGRAM, {site.File("no/such/folder"), "ini"}, I::kLacking},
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

}  // namespace

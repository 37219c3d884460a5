/*
 * Tests VRNConfigurationUtility in process through ProbeUtility, whose Run, CheckOptions and usage
 * lines are set by public fields, and RunProbe, which routes both streams into strings so exit
 * codes and texts compare exactly. The last test runs the built demo program as a child process,
 * with environment variables pointing it at a temporary connection file and log file.
 */
#include "platform/app/configuration_utility.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>

#include <functional>
#include <stdexcept>

#include "platform/osl/log_capture.h"
#include "platform/osl/vrn_error.h"
#include "platform/rb/key.h"
#include "platform/rb/test_support.h"

namespace {

// In-process runs: the streams are captured, Run's body is a function.
class ProbeUtility : public VRNConfigurationUtility {
 public:
  // The counter lets a test prove the frame stopped before Run; with no body the run ends with
  // SUCCEED, exit code 0.
  int Run() override {
    ++runs;
    if (body) return body(*this);
    return SUCCEED;
  }
  OptionCheckResult CheckOptions() override { return check; }
  // The counter shows usage lines are asked for once per run. The "=<defines>" makes -d need a
  // value while -noauto takes none; second-list options are accepted in either form without a
  // usage line.
  void AddUsageLines() override {
    ++usage_calls;
    AddUsageLine("-d=<defines> - comma list of defines");
    AddUsageLine("-noauto no automatic update");
    GetSecondOptionList() = {"-helpme", "-name"};
  }

  std::function<int(ProbeUtility&)> body;
  // Returned as it stands, so the default lets a run proceed.
  OptionCheckResult check;
  int runs = 0;
  int usage_calls = 0;
};

// The heading names "probe", the argv[0] RunProbe passes, not the application name.
const std::string kProbeUsage =
    "Usage: probe\n\t-d=<defines> - comma list of defines\n\t-noauto no automatic update\n";

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// args is taken by value so the c_str pointers stay valid through RunUtility; the application name
// given here prefixes every error line.
Outcome RunProbe(ProbeUtility& probe, std::vector<std::string> args) {
  std::vector<const char*> argv{"probe"};
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  probe.SetStreams(out, err);
  int code = probe.RunUtility(static_cast<int>(argv.size()), argv.data(), "ztl-vrn-probe");
  return {code, out.str(), err.str()};
}

}  // namespace

TEST(ConfigurationUtility, HelpAnywherePrintsTheUsageOnStandardOutput) {
  // Help is found in any position, even with a failing check that must never be reached: usage
  // goes to out, err stays empty, Run is not called.
  for (const char* help : {"-?", "-h", "-help", "--help", "/?"}) {
    ProbeUtility probe;
    probe.check = {1, "never asked"};
    Outcome o = RunProbe(probe, {"-a=1", help, "free"});
    EXPECT_EQ(o.code, 0) << help;
    EXPECT_EQ(o.out, kProbeUsage) << help;
    EXPECT_EQ(o.err, "") << help;
    EXPECT_EQ(probe.runs, 0);
    EXPECT_EQ(probe.usage_calls, 1);
  }
  ProbeUtility probe;
  // -helpme is a second-list option and x=-h a free name=value argument, so neither reads as help.
  EXPECT_EQ(RunProbe(probe, {"-helpme", "x=-h"}).code, 0);  // neither is a help request
  EXPECT_EQ(probe.runs, 1);
}

TEST(ConfigurationUtility, AnIncompleteCommandLineShowsItsMessageAndTheUsage) {
  ProbeUtility probe;
  probe.check = {1, "Missing -s or -update"};
  Outcome o = RunProbe(probe, {});
  // A nonzero check code becomes exit code 2, with the message, then the usage, on err.
  EXPECT_EQ(o.code, 2);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "Missing -s or -update\n" + kProbeUsage);
  EXPECT_EQ(probe.runs, 0);

  ProbeUtility quiet;
  quiet.check = {1, ""};
  o = RunProbe(quiet, {});
  EXPECT_EQ(o.code, 2);
  EXPECT_EQ(o.err, kProbeUsage);
}

TEST(ConfigurationUtility, AnArgumentOnNeitherOptionListIsRefusedWithTheUsage) {
  struct Case {
    std::vector<std::string> args;
    std::string message;  // "" : the program runs
  } cases[] = {
      {{"-dd=x"}, "unknown option -dd"},
      {{"--d=x"}, "unknown option --d"},
      {{"-D=x"}, "unknown option -D"},  // names compare exactly
      {{"foo"}, "unknown argument foo"},
      {{"-"}, "unknown argument -"},
      {{"-d"}, "-d needs =<defines>"},
      {{"-noauto=yes"}, "-noauto takes no value"},
      {{"Name=value", "-d=a", "typo"}, "unknown argument typo"},
      // Free name=value arguments, an empty value, options of the second
      // list in either form.
      {{"-d=", "-noauto", "Name=value", "x==y", "-name=a", "-helpme"}, ""},
  };
  for (const Case& c : cases) {
    ProbeUtility probe;
    // The frame's own check comes first.
    if (!c.message.empty()) probe.check = {1, "never shown"};
    Outcome o = RunProbe(probe, c.args);
    if (c.message.empty()) {
      EXPECT_EQ(o.code, 0) << o.err;
      EXPECT_EQ(probe.runs, 1);
      continue;
    }
    EXPECT_EQ(o.code, 2) << c.message;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, c.message + "\n" + kProbeUsage);
    EXPECT_EQ(probe.runs, 0) << c.message;
  }
}

TEST(ConfigurationUtility, WhatARunCommittedIsInTheStoreFileAloneWhenItEnds) {
  VrnTempDir dir;
  // A session of this process stays open on the store all along, so the
  // close alone would leave the run's changes in the write-ahead log.
  VRNConnection other = VrnMakeStore(dir.File("cs.db"));
  VrnWriteFile(dir.File("connections.ini"), "[configserver]\nstore = cs.db\n");
  for (const bool fails : {false, true}) {
    const std::string name = fails ? "failed-run" : "good-run";
    ProbeUtility probe;
    probe.SetConnectionFile(dir.File("connections.ini"));
    probe.body = [&](ProbeUtility& p) -> int {
      p.Connect(false);
      VRNRBTransaction write(p.GetConnection(), VRNRBTransaction::Kind::kWrite);
      VRNRBRootKey("repository", p.GetConnection()).CreateSubkey(name);
      write.Commit();
      if (fails) throw VRNError("a later step failed", 0, 12);
      return VRNConfigurationUtility::SUCCEED;
    };
    LogCapture log;
    EXPECT_EQ(RunProbe(probe, {}).code, fails ? 1 : 0);
    EXPECT_FALSE(probe.IsConnected());
    // Each run copies to its own name, as copy_file refuses an existing target; only the copy is
    // opened, so the other session cannot supply the data.
    const std::string copy = dir.File(name + ".db");
    std::filesystem::copy_file(dir.File("cs.db"), copy);
    EXPECT_TRUE(VRNRBRootKey("repository", VRNConnection::OpenStore(copy)).HasSubkey(name))
        << name;
  }
}

TEST(ConfigurationUtility, AnErrorLeavingRunIsOneLineOneRecordAndExitOne) {
  struct Case {
    std::function<int(ProbeUtility&)> body;
    std::string text;
  } cases[] = {
      {[](ProbeUtility&) -> int { throw VRNError("\"schema_type\" is missing", 99, 12); },
       "\"schema_type\" is missing"},
      {[](ProbeUtility&) -> int { throw std::runtime_error("bad_alloc or such"); },
       "bad_alloc or such"},
      {[](ProbeUtility&) -> int { throw 7; }, "unexpected error"},
  };
  // Each thrown kind gives exit code 1, one err line prefixed by the application name and one log
  // record with the same text; a thrown int reads "unexpected error".
  for (const auto& c : cases) {
    ProbeUtility probe;
    probe.body = c.body;
    LogCapture log;
    Outcome o = RunProbe(probe, {});
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.err, "ztl-vrn-probe: " + c.text + "\n");
    auto records = log.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].severity, 3);
    EXPECT_EQ(records[0].text, c.text);
  }
}

TEST(ConfigurationUtility, RunsResultAndOptionsReachTheProgram) {
  ProbeUtility probe;
  std::vector<std::string> defines;
  // Empty pieces of ",UNIX,,WIN," are dropped, leaving UNIX and WIN; only text before the first
  // '=' is the name, so -name keeps "Zürich=Größe" whole.
  probe.body = [&](ProbeUtility& p) {
    p.TokenizeOptionValue("-d", defines, ",");
    EXPECT_EQ(p.GetOptionValue("-d"), ",UNIX,,WIN,");
    EXPECT_EQ(p.GetOptionValue("-absent"), "");
    EXPECT_TRUE(p.HasOption("-noauto"));
    EXPECT_EQ(p.GetOptionValue("-noauto"), "");
    EXPECT_EQ(p.GetOptionValue("-name"), "Zürich=Größe");
    return 5;
  };
  Outcome o = RunProbe(probe, {"-d=,UNIX,,WIN,", "-noauto", "-name=Zürich=Größe"});
  // Run's return value becomes RunUtility's result unchanged.
  EXPECT_EQ(o.code, 5);
  EXPECT_EQ(defines, (std::vector<std::string>{"UNIX", "WIN"}));
  std::vector<std::string> none{"stale"};
  // Tokenizing an absent option clears the vector.
  probe.TokenizeOptionValue("-absent", none, ",");
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(VRNConfigurationUtility::SUCCEED, 0);
}

TEST(ConfigurationUtility, ConnectOpensTheConfigserverEntryOrFailsCreatingNothing) {
  VrnTempDir dir;
  VrnMakeStore(dir.File("cs.db"));
  VrnWriteFile(dir.File("connections.ini"), "[configserver]\nstore = cs.db\n[other]\nstore = none.db\n");
  VrnWriteFile(dir.File("noentry.ini"), "[other]\nstore = cs.db\n");
  VrnWriteFile(dir.File("nostore.ini"), "[configserver]\nstore = missing.db\n");

  ProbeUtility probe;
  probe.SetConnectionFile(dir.File("connections.ini"));
  EXPECT_FALSE(probe.IsConnected());
  EXPECT_TRUE(probe.Connect(false));
  EXPECT_EQ(probe.GetConnection().GetStorePath(), dir.File("cs.db"));
  VRNConnection first = probe.GetConnection();
  // Connect(false) keeps an open connection; Connect(true) replaces it.
  EXPECT_TRUE(probe.Connect(false));
  EXPECT_TRUE(probe.GetConnection() == first);  // kept
  EXPECT_TRUE(probe.Connect(true));
  EXPECT_FALSE(probe.GetConnection() == first);  // opened anew

  // A missing configserver section, a missing store and a missing connection file each end the run
  // with exit 1 and no connection, creating no file.
  for (const char* file : {"noentry.ini", "nostore.ini", "absent.ini"}) {
    ProbeUtility failing;
    failing.SetConnectionFile(dir.File(file));
    failing.body = [](ProbeUtility& p) {
      p.Connect(false);
      return 0;
    };
    LogCapture log;
    Outcome o = RunProbe(failing, {});
    EXPECT_EQ(o.code, 1) << file;
    EXPECT_EQ(o.err.rfind("ztl-vrn-probe: ", 0), 0u) << o.err;
    EXPECT_FALSE(failing.IsConnected());
  }
  EXPECT_FALSE(VrnFileExists(dir.File("missing.db")));
  EXPECT_FALSE(VrnFileExists(dir.File("absent.ini")));
}

TEST(ConfigurationUtility, GetInstanceMakesOneInstance) {
  ProbeUtility* a = VRNConfigurationUtility::GetInstanceOf<ProbeUtility>();
  ProbeUtility* b = VRNConfigurationUtility::GetInstanceOf<ProbeUtility>();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
}

// The real program: exit codes and the two streams as a user sees them.
TEST(ConfigurationUtilityProgram, EachPathOfTheFrame) {
  // Overwriting the variables keeps values from the runner's environment out of the demo.
  VrnTempDir dir;
  VrnMakeStore(dir.File("cs.db"));
  VrnWriteFile(dir.File("connections.ini"), "[configserver]\nstore = cs.db\n");
  ::setenv("VRN_CONNECTION_FILE", dir.File("connections.ini").c_str(), 1);
  ::setenv("VRN_LOG_FILE", dir.File("log.txt").c_str(), 1);
  const std::string program = VRN_CFG_UTIL_DEMO;
  // The heading shows the program path as passed, since usage names argv[0].
  const std::string usage =
      "Usage: " + program + "\n\t-x=<value> - the value the demo requires\n"
      "\t-connect open the configuration server\n";

  VrnRunResult r = VrnRun(program, {"-require", "--help"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, usage);
  EXPECT_EQ(r.err, "");

  // Output that cannot be written fails the run: the usage, and what a
  // run prints.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, std::vector<std::string>{"-connect"}}) {
    // sh passes the program as $0 and the arguments as $@; exec binds its standard output to
    // /dev/full, where every write fails.
    std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" > /dev/full", program};
    shell.insert(shell.end(), args.begin(), args.end());
    r = VrnRun("/bin/sh", shell);
    EXPECT_EQ(r.exit_code, 1) << args[0];
    EXPECT_EQ(r.err, "vrn-cfg-util-demo: Cannot write to standard output\n") << args[0];
  }

  r = VrnRun(program, {"-require"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, "");
  // Without -x, -require fails CheckOptions with code 1, so exit code 2.
  EXPECT_EQ(r.err, "Missing -x\n" + usage);

  r = VrnRun(program, {"-require", "-quiet"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, usage);

  struct Failure {
    const char* kind;
    const char* text;
  } failures[] = {{"vrn", "the demo failed"},
                  {"store", "the store is busy"},
                  {"std", "a standard error"},
                  {"other", "unexpected error"}};
  for (const auto& f : failures) {
    r = VrnRun(program, {std::string("-fail=") + f.kind});
    EXPECT_EQ(r.exit_code, 1) << f.kind;
    EXPECT_EQ(r.out, "") << f.kind;
    EXPECT_EQ(r.err, std::string("vrn-cfg-util-demo: ") + f.text + "\n") << f.kind;
  }
  std::string log = VrnReadFile(dir.File("log.txt"));
  EXPECT_NE(log.find("the demo failed"), std::string::npos) << log;
  EXPECT_NE(log.find("a standard error"), std::string::npos) << log;

  r = VrnRun(program, {"-connect", "-list=a,,b", "Größe=ü", "-x=1", "-require"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The empty token in "a,,b" is dropped and the free argument Größe=ü is echoed after "ran".
  EXPECT_EQ(r.out, "connected " + dir.File("cs.db") + "\nitem a\nitem b\nran Größe=ü\n");
  EXPECT_EQ(r.err, "");

  // What a run committed is in the store file itself when the program
  // ends, also when a later step fails: a plain copy of the file holds it.
  r = VrnRun(program, {"-write=committed", "-fail=vrn"});
  EXPECT_EQ(r.exit_code, 1);
  // -write commits before -fail throws, so the copy must hold the subkey.
  std::filesystem::copy_file(dir.File("cs.db"), dir.File("copy.db"));
  EXPECT_TRUE(
      VRNRBRootKey("repository", VRNConnection::OpenStore(dir.File("copy.db"))).HasSubkey("committed"));
  r = VrnRun(program, {"-connect", "-writ=x"});
  // Names match exactly, so -writ is refused before Run and -connect never acts.
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "unknown option -writ\n" + usage);

  VrnWriteFile(dir.File("connections.ini"), "[configserver]\nstore = gone.db\n");
  r = VrnRun(program, {"-connect"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err.rfind("vrn-cfg-util-demo: ", 0), 0u) << r.err;
  // Connecting to a missing store fails without creating it.
  EXPECT_FALSE(VrnFileExists(dir.File("gone.db")));
  ::unsetenv("VRN_CONNECTION_FILE");
  ::unsetenv("VRN_LOG_FILE");
}

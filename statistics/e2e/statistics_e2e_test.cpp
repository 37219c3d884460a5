// Runs the real statistics report command against copies of the shipped
// example in temporary folders.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/osl/sanitizers.h"
#include "test_support/test_support.h"

// The test's own environment, passed unchanged to each spawned process.
extern char** environ;

namespace fs = std::filesystem;

namespace {

const std::string kExample = std::string(VRN_SOURCE_ROOT) + "/examples/statistics";
const std::string kTestdata = std::string(VRN_SOURCE_ROOT) + "/statistics/testdata";

// Expected byte for byte on stdout for every argument form that asks for help or has the wrong
// count.
const char kUsage[] =
    "VERON Quillex Server 7.1.0 ztl-vrn-qx-statistics-reporting-cli.exe utility,\n"
    "\n"
    "Generates Quillex Server statistics reports\n"
    "\n"
    "Usage: ztl-vrn-qx-statistics-reporting-cli.exe <report definition file>\n"
    "\n";
const char kFailure[] = "Failed to generate the Statistics report. ";

struct Result {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Each test gets a fresh temporary folder. work holds copies of the example files and receives the
// reports. .io holds the captured stdout and stderr, so WorkFiles sees only the command's own
// files.
class StatisticsCli : public ::testing::Test {
 protected:
  void SetUp() override {
    io_ = dir_ + "/.io";
    fs::create_directory(io_);
    work_ = dir_ + "/work";
    fs::create_directory(work_);
    for (const char* f : {"report.ini", "users-hourly.ini", "requests.csv"})
      fs::copy_file(kExample + "/" + f, work_ + "/" + f);
  }

  // Starts the command directly, without a shell. stdout and stderr go into .io/out and .io/err,
  // truncated on each run. It then waits for the command and reads both files back.
  Result Run(const std::vector<std::string>& args) {
    std::vector<std::string> argv_text = {VRN_STATISTICS_CLI};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into argv_text's strings, which stay alive and unchanged until posix_spawn
    // returns.
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string out = io_ + "/out", err = io_ + "/err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    Result r;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(rc, 0);
    // A failed spawn leaves exit_code at -1, which no test accepts.
    if (rc != 0) return r;
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by a signal also gives -1, so a crash never counts as exit 0 or 1.
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = VrnReadFile(out);
    r.err = VrnReadFile(err);
    return r;
  }

  // The command through the shell, after `limits` ("ulimit -v ...").
  Result RunLimited(const std::string& limits, const std::string& definition) {
    std::string out = io_ + "/out", err = io_ + "/err";
    // After the -c script, the next argument becomes $0, so $0 to $3 are the command, definition,
    // out and err. exec replaces the shell, so the limits apply to the command and its exit status
    // is the one waited for.
    std::string script = limits + "\nexec \"$0\" \"$1\" >\"$2\" 2>\"$3\"";
    std::vector<std::string> argv_text = {"/bin/sh", "-c", script, VRN_STATISTICS_CLI, definition, out, err};
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    Result r;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return r;
    int status = 0;
    waitpid(pid, &status, 0);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = VrnReadFile(out);
    r.err = VrnReadFile(err);
    return r;
  }

  std::vector<std::string> WorkFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(work_)) names.push_back(e.path().filename().string());
    // Sorted so two listings compare equal whatever order the directory returns.
    std::sort(names.begin(), names.end());
    return names;
  }

  VrnTempDir temp_;
  // Initialized after temp_ because members initialize in declaration order; swapping the two
  // declarations would call Path on an unconstructed object.
  std::string dir_ = temp_.Path();
  std::string io_, work_;
};

TEST_F(StatisticsCli, ExampleGivesTheStepsAndTheGoldenReports) {
  Result r = Run({work_ + "/report.ini"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  // Only the file names of the definition, data and report are printed, although the full work_
  // path was passed.
  EXPECT_EQ(r.out,
            "Reading report definition: report.ini\n"
            "Reading statistics data: requests.csv\n"
            "Aggregating 18 records into 9 groups per day and request type\n"
            "Writing html report: report.html\n");
  VrnExpectGolden(kTestdata + "/report.html", VrnReadFile(work_ + "/report.html"));

  r = Run({work_ + "/users-hourly.ini"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "Reading report definition: users-hourly.ini\n"
            "Reading statistics data: requests.csv\n"
            "Aggregating 18 records into 6 groups per hour and user\n"
            "Writing csv report: users-hourly.csv\n");
  VrnExpectGolden(kTestdata + "/users-hourly.csv", VrnReadFile(work_ + "/users-hourly.csv"));
  // Nothing may remain in work besides the three inputs and the two reports.
  EXPECT_EQ(WorkFiles(), (std::vector<std::string>{"report.html", "report.ini", "requests.csv",
                                                   "users-hourly.csv", "users-hourly.ini"}));
}

TEST_F(StatisticsCli, WrongArgumentCountAndHelpPrintTheUsage) {
  // No arguments, two arguments and the four exact help spellings must all print the usage and
  // exit 0.
  std::vector<std::vector<std::string>> cases = {
      {}, {"a.ini", "b.ini"}, {"/?"}, {"-?"}, {"/help"}, {"-help"}};
  for (const auto& args : cases) {
    Result r = Run(args);
    std::string shown = args.empty() ? "(none)" : args[0];
    EXPECT_EQ(r.exit_code, 0) << shown;
    EXPECT_EQ(r.out, kUsage) << shown;
    EXPECT_EQ(r.err, "") << shown;
  }
  // Help options are exact: other letters or dashes name a definition file.
  for (const char* arg : {"/HELP", "--help"}) {
    Result r = Run({arg});
    EXPECT_EQ(r.exit_code, 1) << arg;
    // The argument is read as a definition path and only its file name is printed: "/HELP" shows
    // "HELP" and "--help" shows "--help".
    EXPECT_EQ(r.out, std::string("Reading report definition: ") + fs::path(arg).filename().string() + "\n") << arg;
    EXPECT_EQ(r.err.rfind(kFailure, 0), 0u) << r.err;
  }
}

TEST_F(StatisticsCli, FailuresGoToStandardErrorExitOneAndLeaveNoReport) {
  std::string csv = VrnReadFile(work_ + "/requests.csv");
  struct Case {
    const char* name;
    std::string definition;  // written to work/case.ini
    std::string data;        // written to work/case.csv when not empty
    std::string error;       // expected after the failure text
  } cases[] = {
      {"missing definition", "", "", "Cannot read the report definition file " + work_ + "/case.ini"},
      {"missing data", "[report]\ndata=absent.csv\noutput=case.html\n", "",
       "Cannot open the statistics data file " + work_ + "/absent.csv: No such file or directory"},
      {"bad record", "[report]\ndata=case.csv\noutput=case.html\n",
       csv + "2026-12-03T10:00:00,search,bob,12,maybe\n",
       work_ + "/case.csv line 21: bad record: bad result \"maybe\" (expected ok, error or a status code 100-599)"},
      {"output is a folder", "[report]\ndata=case.csv\noutput=.io-like\n", csv,
       "Cannot write the report file " + work_ + "/.io-like: it is a folder"},
      {"output folder missing", "[report]\ndata=case.csv\noutput=no/such/case.csv\n", csv,
       "Cannot write the report file " + work_ + "/no/such/case.csv: cannot create a file in its folder: No such file or directory"},
  };
  // Created once; writing a report over it must fail, and it must stay empty.
  fs::create_directory(work_ + "/.io-like");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both inputs are removed first, so a file from one case never reaches the next; the
    // missing-definition case relies on this.
    fs::remove(work_ + "/case.ini");
    fs::remove(work_ + "/case.csv");
    if (!c.definition.empty()) VrnWriteFile(work_ + "/case.ini", c.definition);
    if (!c.data.empty()) VrnWriteFile(work_ + "/case.csv", c.data);
    auto before = WorkFiles();
    Result r = Run({work_ + "/case.ini"});
    EXPECT_EQ(r.exit_code, 1);
    // All of stderr is one line: the failure text, the case's message and a newline. Relative data
    // and output paths appear resolved against work_, the definition's folder.
    EXPECT_EQ(r.err, kFailure + c.error + "\n");
    EXPECT_EQ(r.out.rfind("Reading report definition: case.ini\n", 0), 0u) << r.out;
    // before was taken after the inputs were written, so any difference is a report or temporary
    // file left by the failed run.
    EXPECT_EQ(WorkFiles(), before);  // no report, no temporary file
    EXPECT_TRUE(fs::is_empty(work_ + "/.io-like"));
  }
}

// A line too long for the memory the command may use ends nothing early:
// the command fails and writes no report from the records before it.
TEST_F(StatisticsCli, ALineThatCannotBeAllocatedIsAFailure) {
  if (kVrnSanitized) GTEST_SKIP() << "an address-space limit and the sanitizers do not mix";
  VrnWriteFile(work_ + "/case.ini", "[report]\ndata=case.csv\noutput=case.html\n");
  VrnWriteFile(work_ + "/case.csv", VrnReadFile(work_ + "/requests.csv"));
  // 2ull << 30 is 2 GiB; the appended zero bytes contain no newline, so they form one line far
  // beyond what the ulimit -v 400000 address space can hold.
  fs::resize_file(work_ + "/case.csv", 2ull << 30);  // sparse: one endless line of NUL bytes
  auto before = WorkFiles();
  Result r = RunLimited("ulimit -v 400000", work_ + "/case.ini");
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  // Only the start of stderr is fixed; the text after "Cannot read the statistics data file" is
  // not checked.
  EXPECT_EQ(r.err.rfind(std::string(kFailure) + "Cannot read the statistics data file", 0), 0u) << r.err;
  EXPECT_EQ(WorkFiles(), before);
}

}  // namespace

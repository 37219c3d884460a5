// The report is written through the one safe save: what `output` names is
// kept. A link stays a link and the file it names gets the report; a device
// or FIFO is written in place; a write error (/dev/full) and a dangling
// link fail the run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "test_support/test_support.h"

namespace fs = std::filesystem;

namespace {

// All targets get their report from this one data file, so each must match the same reference
// report.
const std::string kData = std::string(VRN_SOURCE_ROOT) + "/examples/statistics/requests.csv";
const char kFailure[] = "Failed to generate the Statistics report. ";

// fifo is declared after dir, so it is destroyed first when a Site goes away.
struct Site {
  VrnTempDir dir;
  std::unique_ptr<VrnFifoReader> fifo;
};

struct Target {
  const char* name;
  // Makes what `output` names; returns the path for `output`.
  std::function<std::string(Site& site)> make;
  // saved sets the expected outcome: exit 0 with empty stderr, or exit 1 with stderr starting with
  // kFailure.
  bool saved;
  std::function<void(Site& site, const std::string& output, const std::string& report)> check;
};

// Writes a csv-format definition naming kData and output into the site folder, then runs the
// statistics command on it.
VrnRunResult RunReport(const Site& site, const std::string& output) {
  std::string definition = site.dir.File("report.ini");
  VrnWriteFile(definition, "[report]\ndata = " + kData + "\noutput = " + output + "\nformat = csv\n");
  return VrnRun(VRN_STATISTICS_CLI, {definition});
}

TEST(ReportTargetsE2E, TheReportKeepsWhatOutputNames) {
  // The report the data gives, written to a plain new file.
  Site plain;
  ASSERT_EQ(RunReport(plain, plain.dir.File("plain.csv")).exit_code, 0);
  // The reference bytes that every saved target must receive.
  const std::string report = VrnReadFile(plain.dir.File("plain.csv"));
  ASSERT_FALSE(report.empty());

  const std::vector<Target> targets = {
      {"regular file",
       [](Site& s) {
         VrnWriteFile(s.dir.File("daily.csv"), "old\n");
         return s.dir.File("daily.csv");
       },
       true,
       [](Site&, const std::string& output, const std::string& report) {
         EXPECT_EQ(VrnTypeOf(output), S_IFREG);
         EXPECT_EQ(VrnReadFile(output), report);
       }},
      {"link into another folder",
       [](Site& s) {
         fs::create_directory(s.dir.File("reports"));
         VrnWriteFile(s.dir.File("reports/daily.csv"), "old\n");
         // The link target is relative, so it resolves against the link's own folder; the link
         // must remain a link after the run.
         fs::create_symlink("reports/daily.csv", s.dir.File("daily.csv"));
         return s.dir.File("daily.csv");
       },
       true,
       [](Site& s, const std::string& output, const std::string& report) {
         EXPECT_EQ(VrnTypeOf(output), S_IFLNK);
         EXPECT_EQ(VrnReadFile(s.dir.File("reports/daily.csv")), report);
       }},
      {"link to a link",
       [](Site& s) {
         VrnWriteFile(s.dir.File("daily-3.csv"), "old\n");
         fs::create_symlink("daily-3.csv", s.dir.File("daily-2.csv"));
         // Two hops, daily.csv to daily-2.csv to daily-3.csv: both links must survive, and only
         // the final file gets the report.
         fs::create_symlink("daily-2.csv", s.dir.File("daily.csv"));
         return s.dir.File("daily.csv");
       },
       true,
       [](Site& s, const std::string& output, const std::string& report) {
         EXPECT_EQ(VrnTypeOf(output), S_IFLNK);
         EXPECT_EQ(VrnTypeOf(s.dir.File("daily-2.csv")), S_IFLNK);
         EXPECT_EQ(VrnReadFile(s.dir.File("daily-3.csv")), report);
       }},
      {"dangling link",
       [](Site& s) {
         fs::create_symlink("missing.csv", s.dir.File("daily.csv"));
         return s.dir.File("daily.csv");
       },
       false,
       [](Site& s, const std::string& output, const std::string&) {
         EXPECT_EQ(VrnTypeOf(output), S_IFLNK);
         // The run fails, and it must not create the file the link names.
         EXPECT_FALSE(VrnFileExists(s.dir.File("missing.csv")));
       }},
      {"/dev/null", [](Site& s) { return VrnDeviceNode(s.dir, "null"); }, true,
       [](Site&, const std::string& output, const std::string&) { EXPECT_EQ(VrnTypeOf(output), S_IFCHR); }},
      {"/dev/full", [](Site& s) { return VrnDeviceNode(s.dir, "full"); }, false,
       [](Site&, const std::string& output, const std::string&) { EXPECT_EQ(VrnTypeOf(output), S_IFCHR); }},
      {"FIFO",
       [](Site& s) {
         std::string fifo = s.dir.File("daily.csv");
         EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
         // Set up before the run, because writing into a FIFO needs a reader on its other end; the
         // check compares Finish() with the report.
         s.fifo = std::make_unique<VrnFifoReader>(fifo);
         return fifo;
       },
       true,
       [](Site& s, const std::string& output, const std::string& report) {
         EXPECT_EQ(VrnTypeOf(output), S_IFIFO);
         EXPECT_EQ(s.fifo->Finish(), report);
       }},
  };
  for (const Target& t : targets) {
    SCOPED_TRACE(t.name);
    // A fresh Site for each target, so no target sees another's files.
    Site site;
    std::string output = t.make(site);
    VrnRunResult run = RunReport(site, output);
    if (t.saved) {
      EXPECT_EQ(run.exit_code, 0) << run.err;
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_EQ(run.exit_code, 1);
      // rfind at position 0 matches only at the start, so this checks that stderr begins with the
      // failure text.
      EXPECT_EQ(run.err.rfind(kFailure, 0), 0u) << run.err;
    }
    t.check(site, output, report);
  }
}

}  // namespace

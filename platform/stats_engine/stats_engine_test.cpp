/*
 * Tests the engine from record parsing through aggregation, data-file reading, rendering and
 * definition checks, up to full generator runs and the atomic write. The helpers parse or
 * aggregate literal lines with gtest expectations built in. TempDir gives each file-based test its
 * own folder, whose sorted listing shows whether stray files were left behind.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/stats_engine/report_model.h"
#include "platform/stats_engine/statistics_generator.h"
#include "test_support/test_support.h"

using namespace vrn_stats;

namespace {

// A temporary folder with the files a test writes into it.
class TempDir {
 public:
  std::string File(const std::string& name, const std::string& content) const {
    std::string p = dir_.File(name);
    // Binary mode writes the content byte for byte, so CRLF line ends and the byte-order mark
    // reach the reader unchanged.
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  const std::string& path() const { return dir_.Path(); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.Path()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  VrnTempDir dir_;
};

RequestRecord Parse(std::string_view line) {
  RequestRecord r;
  std::string reason;
  // The record is returned even on failure, and the reason is printed next to the failing line.
  EXPECT_TRUE(ParseRecord(line, r, reason)) << line << ": " << reason;
  return r;
}

std::string ParseError(std::string_view line) {
  RequestRecord r;
  std::string reason;
  // Returns the reason so that tests can look for a fragment of it.
  EXPECT_FALSE(ParseRecord(line, r, reason)) << line;
  return reason;
}

std::vector<ReportRow> Aggregate(Period period, Grouping grouping,
                                 const std::vector<std::string>& lines) {
  Aggregator a(period, grouping);
  for (const auto& l : lines) a.Add(Parse(l));
  return a.Rows();
}

struct Listener : CQVStatisticsGeneratorStepListener {
  std::vector<std::string> steps;
  void OnStep(const CQVStatisticsGeneratorStepInfo& s) override {
    steps.push_back(s.getDescription());
  }
};

}  // namespace

TEST(RecordParse, AcceptsFieldFormsAndResults) {
  RequestRecord r = Parse("2026-12-01T10:15:00,search,alice,340,ok");
  EXPECT_EQ(r.type, "search");
  EXPECT_EQ(r.user, "alice");
  EXPECT_EQ(r.duration_ms, 340u);
  EXPECT_FALSE(r.error);
  EXPECT_EQ(r.year, 2026);
  EXPECT_EQ(r.month, 12);
  EXPECT_EQ(r.day, 1);
  EXPECT_EQ(r.hour, 10);

  // Exercises leading blanks, a blank instead of T, a leap day, second 60, a fraction with Z, a
  // quoted type holding a comma and doubled quotes, an uppercase ERROR and a trailing carriage
  // return.
  r = Parse(" 2024-02-29 23:59:60.125Z , \"a, \"\"b\"\"\" ,\"x\",0, ERROR\r");
  EXPECT_EQ(r.type, "a, \"b\"");
  EXPECT_EQ(r.user, "x");
  EXPECT_TRUE(r.error);

  // Among status codes, 399 is the last success and 400 the first error.
  struct { const char* result; bool error; } cases[] = {
      {"ok", false}, {"OK", false}, {"error", true}, {"200", false},
      {"304", false}, {"399", false}, {"400", true}, {"503", true}};
  for (const auto& c : cases) {
    r = Parse(std::string("2026-01-01T00:00:00,t,u,1,") + c.result);
    EXPECT_EQ(r.error, c.error) << c.result;
  }
}

TEST(RecordParse, RejectsBadRecordsWithReason) {
  struct { const char* line; const char* reason; } cases[] = {
      {"2026-12-01T10:15:00,search,alice,340", "expected 5 fields"},
      {"2026-12-01T10:15:00,search,alice,340,ok,extra", "more than 5 fields"},
      {"2026-13-01T10:15:00,search,alice,340,ok", "bad time"},
      {"2026-02-29T10:15:00,search,alice,340,ok", "bad time"},  // not a leap year
      {"2026-12-01T24:00:00,search,alice,340,ok", "bad time"},
      {"2026-12-01T10:15:00+01:00,search,alice,340,ok", "bad time"},
      {"01.12.2026 10:15,search,alice,340,ok", "bad time"},
      {"2026-12-01T10:15:00,,alice,340,ok", "empty request type"},
      {"2026-12-01T10:15:00,search,,340,ok", "empty user"},
      {"2026-12-01T10:15:00,search,alice,-1,ok", "bad duration"},
      {"2026-12-01T10:15:00,search,alice,1.5,ok", "bad duration"},
      {"2026-12-01T10:15:00,search,alice,1000000000,ok", "bad duration"},
      {"2026-12-01T10:15:00,search,alice,,ok", "bad duration"},
      {"2026-12-01T10:15:00,search,alice,340,fine", "bad result"},
      {"2026-12-01T10:15:00,search,alice,340,600", "bad result"},
      {"2026-12-01T10:15:00,\"search,alice,340,ok", "unterminated quoted field"},
      {"2026-12-01T10:15:00,\"se\"arch,alice,340,ok", "text after a quoted field"},
      {"2026-12-01T10:15:00,se\"arch,alice,340,ok", "quote inside an unquoted field"},
  };
  for (const auto& c : cases) {
    // Only a fragment of each reason is checked, so the wording after it may change.
    EXPECT_NE(ParseError(c.line).find(c.reason), std::string::npos) << c.line;
  }
}

TEST(Aggregation, CountsErrorsMeanAndMaxPerGroup) {
  // The three search records of the first day give 100+201+50 = 351 ms, a mean of 117.0, and two
  // errors (error and 500). The 404 on the next day forms its own row, and login sorts before
  // search.
  auto rows = Aggregate(Period::Day, Grouping::RequestType,
                        {"2026-12-01T10:00:00,search,a,100,ok",
                         "2026-12-01T11:00:00,search,b,201,error",
                         "2026-12-01T23:59:59,search,c,50,500",
                         "2026-12-01T12:00:00,login,a,7,ok",
                         "2026-12-02T00:00:00,search,a,9,404"});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].period, "2026-12-01");
  EXPECT_EQ(rows[0].group, "login");
  EXPECT_EQ(rows[0].stats.count, 1u);
  EXPECT_EQ(rows[1].group, "search");
  EXPECT_EQ(rows[1].stats.count, 3u);
  EXPECT_EQ(rows[1].stats.errors, 2u);
  EXPECT_EQ(rows[1].stats.max_ms, 201u);
  EXPECT_EQ(FormatMean(rows[1].stats), "117.0");
  EXPECT_EQ(rows[2].period, "2026-12-02");
  EXPECT_EQ(rows[2].stats.errors, 1u);

  // Means round to one decimal, halves up, without floating-point drift.
  struct { uint64_t count, total; const char* mean; } means[] = {
      {4, 5705, "1426.3"}, {3, 1, "0.3"}, {6, 1, "0.2"}, {1, 999999999, "999999999.0"},
      {0, 0, "0.0"}};
  // 1426.25 rounds up to 1426.3, 1/3 = 0.33 rounds down to 0.3, and 1/6 = 0.17 rounds up to 0.2.
  // The largest duration and a zero count check the edges.
  for (const auto& m : means) {
    EXPECT_EQ(FormatMean(GroupStats{m.count, 0, m.total, 0}), m.mean) << m.total << "/" << m.count;
  }
}

TEST(Aggregation, BucketsByHourDayMonthAndGroupsByUser) {
  // The first two records straddle midnight, and the second and third share the hour 00:00, so
  // each period length groups them differently.
  std::vector<std::string> lines = {"2026-11-30T23:59:59,t,bob,1,ok",
                                    "2026-12-01T00:00:00,t,bob,2,ok",
                                    "2026-12-01T00:59:59,t,bob,4,ok",
                                    "2026-12-31T01:00:00,t,amy,8,ok"};
  // Within one month, two users give two rows, ordered by their group names.
  struct { Period period; std::vector<std::pair<std::string, uint64_t>> buckets; } cases[] = {
      {Period::Hour, {{"2026-11-30 23:00", 1}, {"2026-12-01 00:00", 2}, {"2026-12-31 01:00", 1}}},
      {Period::Day, {{"2026-11-30", 1}, {"2026-12-01", 2}, {"2026-12-31", 1}}},
      {Period::Month, {{"2026-11", 1}, {"2026-12", 1}, {"2026-12", 2}}},  // amy, then bob
  };
  for (const auto& c : cases) {
    auto rows = Aggregate(c.period, Grouping::User, lines);
    ASSERT_EQ(rows.size(), c.buckets.size()) << PeriodName(c.period);
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].period, c.buckets[i].first);
      EXPECT_EQ(rows[i].stats.count, c.buckets[i].second);
    }
  }
  // Months: amy sorts before bob within 2026-12.
  auto rows = Aggregate(Period::Month, Grouping::User, lines);
  EXPECT_EQ(rows[1].group, "amy");
  EXPECT_EQ(rows[2].group, "bob");
  // The second user's two December records give (2+4)/2 = 3.0.
  EXPECT_EQ(FormatMean(rows[2].stats), "3.0");
}

TEST(DataFile, SkipsHeaderCommentsAndBlankLinesAndNamesTheBadLine) {
  TempDir dir;
  // The file starts with a byte-order mark and a header, mixes CRLF and LF, holds a comment and a
  // blank line, and ends without a line break. Only the two records count, giving a mean of
  // (10+30)/2 = 20.0.
  std::string ok = dir.File("ok.csv",
                            "\xEF\xBB\xBFtime,type,user,duration_ms,result\r\n"
                            "# comment\n\n"
                            "2026-12-01T10:00:00,search,a,10,ok\r\n"
                            "2026-12-01T10:00:00,search,a,30,ok");  // no final line end
  Aggregator a(Period::Day, Grouping::RequestType);
  ReadStatisticsData(ok, a);
  EXPECT_EQ(a.RecordCount(), 2u);
  EXPECT_EQ(FormatMean(a.Rows()[0].stats), "20.0");

  std::string bad = dir.File("bad.csv",
                             "2026-12-01T10:00:00,search,a,10,ok\n"
                             "# comment\n"
                             "2026-12-01T10:00:00,search,a,ten,ok\n");
  Aggregator b(Period::Day, Grouping::RequestType);
  try {
    ReadStatisticsData(bad, b);
    FAIL() << "bad record accepted";
  } catch (const CQVException& e) {
    EXPECT_NE(e.what().find("bad.csv line 3: bad record: bad duration \"ten\""),
              std::string::npos)
        << e.what();
  }

  try {
    // A missing file fails at open, before any line is read.
    ReadStatisticsData(dir.path() + "/missing.csv", b);
    FAIL();
  } catch (const CQVException& e) {
    EXPECT_NE(e.what().find("Cannot open the statistics data file"), std::string::npos);
  }
}

TEST(Writers, EscapeEveryTextAndQuoteCsvFields) {
  ReportDefinition d;
  d.title = "A&B <report>";
  d.data_name = "x\"y'.csv";
  d.grouping = Grouping::User;
  // The stats {3, 1, 10, 5} give a mean of 10/3, rounded to 3.3.
  std::vector<ReportRow> rows = {{"2026-12", "<b>O'Neil & \"co\"</b>", {3, 1, 10, 5}}};
  std::string html = RenderHtml(d, rows);
  EXPECT_NE(html.find("<title>A&amp;B &lt;report&gt;</title>"), std::string::npos);
  EXPECT_NE(html.find("from x&quot;y&#39;.csv"), std::string::npos);
  EXPECT_NE(html.find("<td>&lt;b&gt;O&#39;Neil &amp; &quot;co&quot;&lt;/b&gt;</td>"
                      "<td>3</td><td>1</td><td>3.3</td><td>5</td>"),
            std::string::npos)
      << html;
  // No raw <b> may survive, which proves the group text was escaped.
  EXPECT_EQ(html.find("<b>"), std::string::npos);

  rows[0].group = "a,\"b\"";
  // The group with a comma and quotes is quoted, with its quotes doubled, while the plain period
  // label stays bare.
  EXPECT_EQ(RenderCsv(d, rows),
            "period,user,count,errors,mean_ms,max_ms\n"
            "2026-12,\"a,\"\"b\"\"\",3,1,3.3,5\n");
}

TEST(Definition, ResolvesRelativePathsAndRejectsBadSettings) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() + "/sub");
  // The definition lives in a subfolder, so ../data.csv must resolve to the parent folder and
  // out.HTML must stay beside the definition. The uppercase Month and USER check that values are
  // lowercased.
  std::string def = dir.File("sub/r.ini",
                             "[report]\ndata = ../data.csv\noutput = out.HTML\n"
                             "period = Month\ngroup = USER\n");
  ReportDefinition d = ReadReportDefinition(def);
  EXPECT_EQ(d.data_path, dir.path() + "/data.csv");
  EXPECT_EQ(d.output_path, dir.path() + "/sub/out.HTML");
  EXPECT_EQ(d.format, Format::Html);  // from the extension
  EXPECT_EQ(d.period, Period::Month);
  EXPECT_EQ(d.grouping, Grouping::User);

  struct { const char* text; const char* error; } cases[] = {
      {"[other]\ndata=a\n", "no [report] section"},
      {"[report]\noutput=o.csv\n", "names no \"data\" file"},
      {"[report]\ndata=a.csv\n", "names no \"output\" file"},
      {"[report]\ndata=a.csv\noutput=o.csv\nperiod=week\n", "Bad period \"week\""},
      {"[report]\ndata=a.csv\noutput=o.csv\ngroup=host\n", "Bad group \"host\""},
      {"[report]\ndata=a.csv\noutput=o.csv\nformat=pdf\n", "Bad format \"pdf\""},
      {"[report]\ndata=a.csv\noutput=o.csv\nperoid=day\n", "Unknown key \"peroid\""},
      {"[report]\ndata=a.csv\noutput=./a.csv\n", "is the statistics data file itself"},
  };
  for (const auto& c : cases) {
    try {
      // Each case overwrites the same bad.ini. For ./a.csv no a.csv exists, so the lexical
      // comparison, not the file-identity check, must catch it.
      ReadReportDefinition(dir.File("bad.ini", c.text));
      ADD_FAILURE() << c.text;
    } catch (const CQVException& e) {
      EXPECT_NE(e.what().find(c.error), std::string::npos) << e.what();
    }
  }
}

TEST(Generator, ReportsStepsAndWritesNothingOnFailure) {
  TempDir dir;
  // Two records of different types on one day give two rows, with login first by byte order and
  // means of 4.0 and 10.0.
  dir.File("data.csv", "2026-12-01T10:00:00,search,a,10,ok\n2026-12-01T11:00:00,login,b,4,error\n");
  std::string def = dir.File("r.ini", "[report]\ndata=data.csv\noutput=out.csv\n");
  Listener listener;
  CQVStatisticsGenerator g;
  g.setStepListener(&listener);
  g.initialize(def);
  g.generate();
  EXPECT_EQ(listener.steps, (std::vector<std::string>{
                                "Reading report definition: r.ini",
                                "Reading statistics data: data.csv",
                                "Aggregating 2 records into 2 groups per day and request type",
                                "Writing csv report: out.csv"}));
  EXPECT_EQ(VrnReadFile(dir.path() + "/out.csv"),
            "period,request_type,count,errors,mean_ms,max_ms\n"
            "2026-12-01,login,1,1,4.0,4\n"
            "2026-12-01,search,1,0,10.0,10\n");

  // A bad record later: the old report stays as it was, no temporary file is left.
  dir.File("data.csv", "2026-12-01T10:00:00,search,a,10,ok\nbroken\n");
  // The data now has a line with one field. A fresh generator reads the same definition and must
  // throw before writing, so the listing still holds exactly three files and out.csv keeps its old
  // rows.
  CQVStatisticsGenerator g2;
  g2.initialize(def);
  EXPECT_THROW(g2.generate(), CQVException);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"data.csv", "out.csv", "r.ini"}));
  EXPECT_NE(VrnReadFile(dir.path() + "/out.csv").find("login"), std::string::npos);

  CQVStatisticsGenerator g3;
  EXPECT_THROW(g3.generate(), CQVException);  // not initialized
}

TEST(AtomicWrite, FailsCleanlyWhenTheOutputCannotBeWritten) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() + "/folder");
  // A folder as the target and a target inside a missing folder both fail. The listing afterwards
  // shows that no temporary file was left in either place.
  EXPECT_THROW(WriteFileAtomically(dir.path() + "/folder", "x"), CQVException);
  EXPECT_THROW(WriteFileAtomically(dir.path() + "/nowhere/out.csv", "x"), CQVException);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"folder"}));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() + "/folder"));

  // With umask 022, a newly created report must be readable by others. The old mask is restored
  // right after the write.
  mode_t old_mask = umask(022);
  WriteFileAtomically(dir.path() + "/out.csv", "new");
  umask(old_mask);
  EXPECT_EQ(VrnReadFile(dir.path() + "/out.csv"), "new");
  auto perms = std::filesystem::status(dir.path() + "/out.csv").permissions();
  EXPECT_NE(perms & std::filesystem::perms::others_read, std::filesystem::perms::none)
      << "report kept mkstemp's private mode";
}

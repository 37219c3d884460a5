/*
 * Reads a report definition ini file into a ReportDefinition and checks it along the way. The file
 * is probed before the ini parser loads it, and every key of the [report] section must be a known
 * one. The data and output names are required and are resolved against the definition's folder.
 * Period, group and format fall back to defaults when they are absent. Every problem surfaces as a
 * CQVException that names the file.
 */
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/osl/ini.h"
#include "platform/osl/strings.h"
#include "platform/osl/vrn_error.h"
#include "platform/stats_engine/report_model.h"
#include "platform/stats_engine/statistics_generator.h"

namespace vrn_stats {
namespace {

constexpr const char* kSection = "report";

// Absolute names come back unchanged. Relative ones are joined to the definition's folder and
// normalized lexically, without touching the disk. Example: definition dir/sub/r.ini and name
// ../data.csv give dir/data.csv. A definition path with no folder part leaves the name relative to
// the working directory.
std::string Resolve(const std::string& definition_path, const std::string& name) {
  std::filesystem::path p(name);
  if (p.is_absolute()) return name;
  std::filesystem::path base = std::filesystem::path(definition_path).parent_path();
  return (base / p).lexically_normal().string();
}

}  // namespace

const char* PeriodName(Period period) {
  switch (period) {
    case Period::Hour: return "hour";
    case Period::Day: return "day";
    // Any value other than Hour and Day is named month.
    default: return "month";
  }
}

const char* GroupingName(Grouping grouping) {
  return grouping == Grouping::RequestType ? "request type" : "user";
}

const char* FormatName(Format format) { return format == Format::Csv ? "csv" : "html"; }

ReportDefinition ReadReportDefinition(const std::string& path) {
  Ini ini;
  {
    // A missing file and a folder get the same message as a load failure. The error_code overload
    // keeps is_directory from throwing.
    std::ifstream probe(path);
    std::error_code ec;
    if (!probe || std::filesystem::is_directory(path, ec)) {
      throw CQVException("Cannot read the report definition file " + path);
    }
  }
  try {
    ini.Load(path);
  } catch (const VRNError&) {
    throw CQVException("Cannot read the report definition file " + path);
  }
  const IniKeyMap* keys = ini.GetGroupProperty(kSection);
  if (!keys) {
    throw CQVException("The report definition " + path + " has no [report] section");
  }
  // The first key outside this set stops the read, so a misspelt key such as peroid fails instead
  // of leaving its setting at the default.
  static const std::set<std::string, NoCaseLess> kKnown = {"data", "output", "period",
                                                           "group", "format", "title"};
  for (const auto& [key, value] : *keys) {
    if (!kKnown.count(key)) {
      throw CQVException("Unknown key \"" + key + "\" in the report definition " + path +
                         " (known: data, output, period, group, format, title)");
    }
  }
  // An empty value throws, with the key's name in the message.
  auto required = [&](const char* key) {
    std::string v = ini.GetKeyValue(kSection, key);
    if (v.empty()) {
      throw CQVException(std::string("The report definition ") + path + " names no \"" +
                         key + "\" file");
    }
    return v;
  };

  ReportDefinition d;
  d.data_name = required("data");
  d.output_name = required("output");
  d.data_path = Resolve(path, d.data_name);
  d.output_path = Resolve(path, d.output_name);

  std::string period = ToLower(ini.GetKeyValue(kSection, "period", "day"));
  if (period == "hour") d.period = Period::Hour;
  else if (period == "day") d.period = Period::Day;
  else if (period == "month") d.period = Period::Month;
  else throw CQVException("Bad period \"" + period + "\" in " + path + " (hour, day or month)");

  std::string group = ToLower(ini.GetKeyValue(kSection, "group", "type"));
  if (group == "type") d.grouping = Grouping::RequestType;
  else if (group == "user") d.grouping = Grouping::User;
  else throw CQVException("Bad group \"" + group + "\" in " + path + " (type or user)");

  // Without a format key the output's extension decides, in any letter case: out.HTML or a.htm
  // give html, and anything else gives csv. An explicit format key wins over the extension.
  std::string ext = ToLower(std::filesystem::path(d.output_path).extension().string());
  std::string format = ToLower(
      ini.GetKeyValue(kSection, "format", (ext == ".html" || ext == ".htm") ? "html" : "csv"));
  if (format == "csv") d.format = Format::Csv;
  else if (format == "html") d.format = Format::Html;
  else throw CQVException("Bad format \"" + format + "\" in " + path + " (csv or html)");

  d.title = ini.GetKeyValue(kSection, "title", "Quillex Server statistics report");

  // Writing the report over its own data would destroy the data.
  std::error_code ec;
  // equivalent catches two existing names for one file. It reports false through ec when the
  // output does not exist yet, so the lexical comparison still catches a.csv against ./a.csv.
  if (std::filesystem::equivalent(d.data_path, d.output_path, ec) ||
      std::filesystem::path(d.data_path).lexically_normal() ==
          std::filesystem::path(d.output_path).lexically_normal()) {
    throw CQVException("The report output " + d.output_path +
                       " is the statistics data file itself");
  }
  return d;
}

}  // namespace vrn_stats

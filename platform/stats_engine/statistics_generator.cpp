/*
 * Drives one report run. initialize reads and keeps the definition. generate streams the data into
 * an Aggregator, renders the rows and writes the file, announcing each phase to the listener
 * before it starts. Both public calls run their work inside Guarded, so std::exception types leave
 * them only as CQVException.
 */
#include "platform/stats_engine/statistics_generator.h"

#include <exception>
#include <filesystem>
#include <new>

#include "platform/stats_engine/report_model.h"

using namespace vrn_stats;

CQVStatisticsGenerator::CQVStatisticsGenerator() = default;
CQVStatisticsGenerator::~CQVStatisticsGenerator() = default;

void CQVStatisticsGenerator::setStepListener(CQVStatisticsGeneratorStepListener* listener) {
  listener_ = listener;
}

void CQVStatisticsGenerator::Step(const std::string& text) {
  if (listener_) listener_->OnStep(CQVStatisticsGeneratorStepInfo(text));
}

namespace {

// The engine's callers see only CQVException: anything else raised inside
// (memory, file system) becomes one with its text.
template <typename F>
void Guarded(F&& body) {
  // bad_alloc is caught before std::exception, which it derives from. Exceptions of any other type
  // pass through untouched.
  try {
    body();
  } catch (const CQVException&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw CQVException("Out of memory");
  } catch (const std::exception& e) {
    throw CQVException(e.what());
  }
}

}  // namespace

void CQVStatisticsGenerator::initialize(const std::string& definition_path) {
  Guarded([&] { Initialize(definition_path); });
}

void CQVStatisticsGenerator::generate() {
  Guarded([&] { Generate(); });
}

void CQVStatisticsGenerator::Initialize(const std::string& definition_path) {
  if (definition_path.empty()) throw CQVException("No report definition file given");
  // Dropping the old definition first means that after a failed re-initialize, generate throws the
  // not-initialized error rather than reusing the old definition.
  definition_.reset();
  Step("Reading report definition: " +
       std::filesystem::path(definition_path).filename().string());
  definition_ = std::make_unique<ReportDefinition>(ReadReportDefinition(definition_path));
}

void CQVStatisticsGenerator::Generate() {
  if (!definition_) throw CQVException("The statistics generator was not initialized");
  const ReportDefinition& d = *definition_;

  Step("Reading statistics data: " + d.data_name);
  Aggregator aggregator(d.period, d.grouping);
  ReadStatisticsData(d.data_path, aggregator);

  Step("Aggregating " + std::to_string(aggregator.RecordCount()) + " records into " +
       std::to_string(aggregator.GroupCount()) + " groups per " + PeriodName(d.period) +
       " and " + GroupingName(d.grouping));
  std::vector<ReportRow> rows = aggregator.Rows();
  // The whole report is rendered in memory before anything is written, so a bad record throws
  // while the old report is still untouched.
  std::string content = d.format == Format::Csv ? RenderCsv(d, rows) : RenderHtml(d, rows);

  Step("Writing " + std::string(FormatName(d.format)) + " report: " + d.output_name);
  WriteFileAtomically(d.output_path, content);
}

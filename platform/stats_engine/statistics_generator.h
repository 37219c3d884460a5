// The statistics report engine: reads a report definition (an ini file),
// streams the request records it names, aggregates them per period and
// group, and writes the report as a CSV or HTML table.
//
// Use: build a generator, set a step listener, initialize with the
// definition file's path, then generate. Both initialize and generate throw
// CQVException on failure; a failed generation leaves no report file.
#pragma once

#include <memory>
#include <string>

// The engine's error. Deliberately not derived from std::exception: callers
// tell it apart from other exceptions by catch order, and what() gives a
// string reference rather than a C string.
class CQVException {
 public:
  explicit CQVException(std::string text) : text_(std::move(text)) {}
  const std::string& what() const { return text_; }

 private:
  std::string text_;
};

// One step of a generation, as reported to the listener.
class CQVStatisticsGeneratorStepInfo {
 public:
  explicit CQVStatisticsGeneratorStepInfo(std::string description)
      : description_(std::move(description)) {}
  const std::string& getDescription() const { return description_; }

 private:
  std::string description_;
};

// Receives every step of a generation. Listeners are never owned or deleted
// through this interface, hence the protected non-virtual destructor.
class CQVStatisticsGeneratorStepListener {
 public:
  virtual void OnStep(const CQVStatisticsGeneratorStepInfo& step) = 0;

 protected:
  ~CQVStatisticsGeneratorStepListener() = default;
};

namespace vrn_stats {
struct ReportDefinition;
}

class CQVStatisticsGenerator {
 public:
  CQVStatisticsGenerator();
  ~CQVStatisticsGenerator();
  CQVStatisticsGenerator(const CQVStatisticsGenerator&) = delete;
  CQVStatisticsGenerator& operator=(const CQVStatisticsGenerator&) = delete;

  // The listener is not owned; nullptr silences the steps.
  void setStepListener(CQVStatisticsGeneratorStepListener* listener);
  // Reads and checks the definition file (the first step).
  void initialize(const std::string& definition_path);
  // Reads the data, aggregates it and writes the report, step by step.
  void generate();

 private:
  void Initialize(const std::string& definition_path);
  void Generate();
  void Step(const std::string& text);

  CQVStatisticsGeneratorStepListener* listener_ = nullptr;
  std::unique_ptr<vrn_stats::ReportDefinition> definition_;
};

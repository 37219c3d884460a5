// Test support: collects every log record written while it lives.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/osl/log.h"

// Collects every record CLog emits while the object lives, by installing itself as CLog's
// observer, which also keeps those records from any log file or standard error. Records are copied
// in under this object's own mutex, since the observer runs on whichever thread writes the record.
// Only one capture works at a time: a newer one replaces the observer.
class LogCapture {
 public:
  LogCapture() {
    CLog::Instance().SetObserver([this](const LogRecord& r) {
      std::lock_guard<std::mutex> lock(mutex_);
      records_.push_back(r);
    });
  }
  // Clears the observer even if a newer capture installed its own, so later records go to the file
  // or console again.
  ~LogCapture() { CLog::Instance().SetObserver(nullptr); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogRecord> Records() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_;
  }
  size_t Count() const { return Records().size(); }
  // Records whose text contains `needle`.
  size_t CountContaining(std::string_view needle) const {
    // Counts over a snapshot copy, so the lock is not held while searching.
    size_t n = 0;
    for (const auto& r : Records()) {
      if (r.text.find(needle) != std::string::npos) ++n;
    }
    return n;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<LogRecord> records_;
};

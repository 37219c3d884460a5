// Test support: builds settings trees from (dotted path, value) lists and
// runs tables of getters, each with its expected value and the number of log
// records it writes.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/osl/log_capture.h"
#include "settings/attribute.h"
#include "settings/value.h"

namespace vocab_test {

using Leaf = std::pair<const char*, std::variant<double, const char*>>;

// A new tree (the caller or SetSysConfiguration owns it).
inline CDirectory* Tree(const std::vector<Leaf>& leaves) {
  auto* root = new CDirectory();
  for (const auto& [path, value] : leaves) {
    bool ok = std::holds_alternative<double>(value)
                  ? root->SetValue(CNamePath(path), CNumberValue(std::get<double>(value)), true)
                  : root->SetValue(CNamePath(path), CStringValue(std::get<const char*>(value)), true);
    EXPECT_TRUE(ok) << path;
  }
  return root;
}

struct Row {
  const char* what;
  std::function<std::string()> get;
  std::string want;
  size_t records;
};

inline void Check(const std::vector<Row>& rows) {
  for (const auto& r : rows) {
    LogCapture log;
    EXPECT_EQ(r.get(), r.want) << r.what;
    EXPECT_EQ(log.Count(), r.records) << r.what;
  }
}

}  // namespace vocab_test

#define VOCAB_S(expr) [&] { return std::string(expr); }
#define VOCAB_N(expr) [&] { return std::to_string(expr); }

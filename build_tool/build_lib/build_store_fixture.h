// Test fixture of the builder and extractor tests: a fresh store in a
// temporary folder, seeded with the schema "reports" (testdata/
// reports_schema.cs) in the store tool's text format, and helpers to read
// templates, dump the store and compare with golden files.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "build_tool/build_lib/configuration_build.h"
#include "platform/osl/ini.h"
#include "platform/rb/test_support.h"
#include "platform/rb/cs_text.h"

inline std::string BuildTestDataPath(const std::string& name) {
  return std::string(VRN_SOURCE_ROOT) + "/build_tool/build_lib/testdata/" + name;
}

class BuildStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { Seed(VrnReadFile(BuildTestDataPath("reports_schema.cs"))); }

  // Loads store text in one transaction.
  void Seed(const std::string& text) {
    connection_.BeginTransaction();
    VRNCSLoader(connection_.Store()).LoadText(text, "seed.cs");
    connection_.Commit();
  }

  static Ini TemplateFromText(const std::string& text) {
    Ini ini;
    ini.LoadFromText(text);
    return ini;
  }
  static Ini TemplateFile(const std::string& name) {
    return TemplateFromText(VrnReadFile(BuildTestDataPath(name)));
  }

  // The store text of everything below a root key ("" for the whole store).
  std::string Dump(const std::string& root = "configurations") {
    std::ostringstream out, warnings;
    std::vector<std::string> names;
    if (!root.empty()) names.push_back(root);
    VRNCSDump(connection_.Store(), names, out, warnings);
    return out.str();
  }

  // Builds "main" of "reports" from the template file.
  void BuildMain(const std::string& template_name = "reports_template.ini") {
    VRNConfigurationBuild(TemplateFile(template_name), connection_).New("reports", "main");
  }

  // Makes the store refuse every insert and update of a value of that name
  // (a trigger that aborts the statement): a write that fails half-way.
  void RefuseValue(const std::string& name) {
    for (const char* event : {"INSERT", "UPDATE"}) {
      std::string sql = std::string("CREATE TRIGGER refuse_") + event + " BEFORE " + event +
                        " ON value WHEN NEW.name_fold = '" + name +
                        "' BEGIN SELECT RAISE(ABORT, 'refused'); END;";
      connection_.Store().Exec(sql.c_str());
    }
  }

  // Compares with the golden file testdata/<name> (VrnExpectGolden).
  static void ExpectGolden(const std::string& actual, const std::string& name) {
    VrnExpectGolden(BuildTestDataPath(name), actual);
  }

  VrnTempDir dir_;
  VRNConnection connection_ = VrnMakeStore(dir_.File("store.db"));
};

/*
 * Tests the extraction name rules from tables of inputs. Each name row carries a fragment of the
 * expected reason or nullptr for a name that passes. Each configuration row is checked both
 * through the reason function and through the throwing check.
 */
#include "config_utility/build_names.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/osl/vrn_error.h"

namespace {

TEST(ExtractableNames, ANameIsRefusedWhereTheExtractionCouldNotWriteItBack) {
  struct Case {
    std::string name;
    // Reasons are matched by substring, so their wording can grow without breaking a row.
    const char* reason;  // part of the reason; nullptr: the name is fine
  } cases[] = {
      {"", "is empty"},
      {"..", "path step"},
      {"a/b", "holds \"/\""},
      {"a\\b", "holds \"\\\""},
      {"a\tb", "control character"},
      {"a,b", "holds \",\""},
      {" lead", "begins or ends with a blank"},
      {"trail ", "begins or ends with a blank"},
      {"x$(y)", "holds \"$(\""},
      {"50%", nullptr},
      {"a%2Fb", nullptr},
      {";x", nullptr},
      {"[x]", nullptr},
      {"#ifUNIX_x", nullptr},
      {"a b", nullptr},
      {"$x(", nullptr},
      {"Grüße €", nullptr},
      {std::string(300, 'n'), nullptr},
  };
  // The 300-byte name passes: only a configuration's file name has a length limit, not a plain
  // name.
  for (const Case& c : cases) {
    const std::string reason = UnextractableNameReason(c.name);
    if (c.reason) {
      EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
    } else {
      EXPECT_EQ(reason, "") << c.name;
    }
  }
  // Below the configuration's root a child "root" would have its section.
  EXPECT_EQ(UnextractableNameReason("Root"), "");
  // Only with below_configuration_root set is "Root" refused, whatever its letter case.
  EXPECT_NE(UnextractableNameReason("Root", true).find("the configuration's own"), std::string::npos);
  EXPECT_EQ(UnextractableNameReason("roots", true), "");
}

// The 12 bytes are the 8 of "reports_" and the 4 of ".ini", so a 243-byte name makes the longest
// allowed file name, 255 bytes.
TEST(ExtractableNames, AConfigurationAlsoNamesAFileAndAnEntryOfTheComponentList) {
  // "reports_" + name + ".ini": 12 bytes besides the name.
  const std::string longest(255 - 12, 'n');
  struct Case {
    std::string schema_type;
    std::string name;
    const char* which;   // nullptr: the configuration is fine
    const char* reason;
  } cases[] = {
      {"reports", longest, nullptr, nullptr},
      {"reports", longest + "n", "name", "file name 256 bytes long (at most 255)"},
      {"reports", "Grüße", nullptr, nullptr},
      {"reports", "a\xff" "b", "name", "not UTF-8"},
      {"reports", "a\xef\xbf\xbf", "name", "not UTF-8"},  // U+FFFF
      {"rep orts ", "main", "schema type", "begins or ends with a blank"},
      {"reports", "a,b", "name", "holds \",\""},
  };
  for (const Case& c : cases) {
    std::string which;
    const std::string reason = UnextractableConfigurationReason(c.schema_type, c.name, &which);
    // An accepted configuration must also pass the throwing check without an exception.
    if (!c.which) {
      EXPECT_EQ(reason, "") << c.name;
      EXPECT_NO_THROW(CheckExtractableConfiguration(c.schema_type, c.name));
      continue;
    }
    // Only for a refused configuration is the reported part compared, and the check must throw
    // VRNError.
    EXPECT_EQ(which, c.which) << c.name;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
    EXPECT_THROW(CheckExtractableConfiguration(c.schema_type, c.name), VRNError);
  }
}

}  // namespace

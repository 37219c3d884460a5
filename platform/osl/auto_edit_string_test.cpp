/*
 * Checks one-pass substitution against a table of patterns, the depth cutoff of recursive
 * resolution, and a derived class replacing the pattern between calls.
 */
#include <gtest/gtest.h>

#include "platform/osl/auto_edit_string.h"

namespace {

TEST(VRNAutoEditString, ResolvesDefinedVariables) {
  struct Case {
    const char* pattern;
    const char* expected;
  } cases[] = {
      {"$(SchemaType)_$(InstallName).ini", "Quillex_Q1.ini"},
      {"no variables", "no variables"},
      {"$(Unknown) stays", "$(Unknown) stays"},
      {"$(schematype) is another name", "$(schematype) is another name"},
      {"open $(SchemaType", "open $(SchemaType"},
      {"$() and $ and $SchemaType", "$() and $ and $SchemaType"},
      {"$(Empty)|", "|"},
      {"$($(InstallName))", "$(Q1)"},
      {"$(Ref)", "$(SchemaType)"},  // one pass: inserted values stay
      {"", ""},
  };
  VRNAutoEditString ae("");
  ae.AddVariable("SchemaType", "Quillex");
  ae.AddVariable("InstallName", "Q0");
  ae.AddVariable("InstallName", "Q1");  // replaces
  ae.AddVariable("Empty", "");
  ae.AddVariable("Ref", "$(SchemaType)");
  // For "$($(InstallName))", the first "$(" holds the name "$(InstallName", which is unknown and
  // kept; the scan resumes inside it and inserts Q1, giving "$(Q1)".
  for (const auto& c : cases) {
    VRNAutoEditString one(c.pattern);
    // Each pattern gets its own instance with copies of the shared variables.
    for (const auto& [k, v] : ae.Variables()) one.AddVariable(k, v);
    EXPECT_EQ(one.Resolve(false), c.expected) << c.pattern;
  }
}

TEST(VRNAutoEditString, RecursiveResolveStopsOnCycles) {
  VRNAutoEditString ae("<$(A)>");
  ae.AddVariable("A", "$(B)");
  ae.AddVariable("B", "b");
  EXPECT_EQ(ae.Resolve(true), "<b>");
  VRNAutoEditString loop("$(L)");
  loop.AddVariable("L", "x$(L)");
  std::string out = loop.Resolve(true);
  // Each resolved level adds an x and the last value goes in raw, so the output is seventeen x
  // followed by "$(L)".
  EXPECT_EQ(out.substr(0, 3), "xxx");
  EXPECT_NE(out.find("$(L)"), std::string::npos);
}

class Derived : public VRNAutoEditString {
 public:
  Derived() : VRNAutoEditString("") {}
  void SetPattern(const std::string& p) { pattern_ = p; }
};

TEST(VRNAutoEditString, DerivedClassReplacesThePattern) {
  Derived d;
  d.AddVariable("x", "1");
  d.SetPattern("a$(x)");
  EXPECT_EQ(d.Resolve(false), "a1");
  d.SetPattern("$(x)$(x)");
  EXPECT_EQ(d.Resolve(false), "11");
}

}  // namespace

/*
 * Checks how arguments split into names and values, that lookups are exact and answer with the
 * first occurrence, that reading in order and removal keep the cursor right, and that a missing
 * argv is tolerated.
 */
#include <gtest/gtest.h>

#include "platform/osl/command_line.h"

namespace {

TEST(VRNCommandLine, ParsesOptionsFlagsAndFreeArguments) {
  const char* argv[] = {"ztl-vrn-build", "-config=abc", "-noauto", "SchemaType=Quillex",
                        "-d=A=B,C", "-ver=", "-", "plain"};
  VRNCommandLine cl(8, argv);
  EXPECT_EQ(cl.ProgramName(), "ztl-vrn-build");
  struct Case {
    const char* name;
    bool present;
    const char* value;
  } cases[] = {
      {"-config", true, "abc"},   {"-noauto", true, ""}, {"-d", true, "A=B,C"},
      {"-ver", true, ""},         {"-update", false, ""}, {"-CONFIG", false, ""},
      {"", false, ""},            {"SchemaType", false, ""},
  };
  // "-CONFIG" fails because letter case counts, "" never matches, and "SchemaType" is only the
  // start of a free argument, so it is no option.
  for (const auto& c : cases) {
    EXPECT_EQ(cl.HasOption(c.name), c.present) << c.name;
    EXPECT_EQ(cl.GetOptionValue(c.name), c.value) << c.name;
    // Starting from "stale" shows that FindAndReadOption always overwrites the value, clearing it
    // when the option is absent.
    std::string v = "stale";
    EXPECT_EQ(cl.FindAndReadOption(c.name, v), c.present) << c.name;
    EXPECT_EQ(v, c.value) << c.name;
  }
}

TEST(VRNCommandLine, ReadsEveryArgumentInOrder) {
  VRNCommandLine cl(std::vector<std::string>{"-a=1", "x=y", "-b", "free"});
  std::vector<std::pair<std::string, std::string>> seen;
  std::string name, value;
  while (cl.IsMore()) {
    ASSERT_TRUE(cl.ReadOption(name, value));
    seen.emplace_back(name, value);
  }
  std::vector<std::pair<std::string, std::string>> expected = {
      {"-a", "1"}, {"", "x=y"}, {"-b", ""}, {"", "free"}};
  EXPECT_EQ(seen, expected);
  // Past the end, ReadOption must clear both outs rather than leave the last pair in place.
  name = value = "stale";
  EXPECT_FALSE(cl.ReadOption(name, value));
  EXPECT_EQ(name, "");
  EXPECT_EQ(value, "");
  // A copy reads from its own position.
  cl.Rewind();
  // The copy is taken at position 0 and has its own cursor, so reading from it leaves cl still at
  // "-a".
  VRNCommandLine copy = cl;
  copy.ReadOption(name, value);
  EXPECT_EQ(name, "-a");
  cl.ReadOption(name, value);
  EXPECT_EQ(name, "-a");
}

TEST(VRNCommandLine, RemoveAndPushReplaceAnOption) {
  VRNCommandLine cl(std::vector<std::string>{"-config=dir", "-x", "-config=again"});
  EXPECT_EQ(cl.GetOptionValue("-config"), "dir");  // the first occurrence answers
  EXPECT_TRUE(cl.RemoveOption("-config", true));
  EXPECT_FALSE(cl.HasOption("-config"));
  EXPECT_FALSE(cl.RemoveOption("-config", true));
  cl.PushOption("-config", "dir/a.ini");
  EXPECT_EQ(cl.GetOptionValue("-config"), "dir/a.ini");
  // What is left is "-x" and the pushed "-config"; both original "-config" entries are gone.
  EXPECT_EQ(cl.Count(), 2u);

  VRNCommandLine one(std::vector<std::string>{"-k=1", "-k=2"});
  // With all false, only "-k=1" is removed, so "-k=2" now answers.
  EXPECT_TRUE(one.RemoveOption("-k", false));
  EXPECT_EQ(one.GetOptionValue("-k"), "2");
}

TEST(VRNCommandLine, RemovingBehindTheCursorKeepsThePosition) {
  VRNCommandLine cl(std::vector<std::string>{"-a", "-b", "-c"});
  std::string name, value;
  cl.ReadOption(name, value);
  cl.ReadOption(name, value);  // at "-c"
  // Removing "-a" ahead of the cursor shifts "-c" to index 1, and the cursor must move down with
  // it.
  cl.RemoveOption("-a");
  ASSERT_TRUE(cl.ReadOption(name, value));
  EXPECT_EQ(name, "-c");
  EXPECT_FALSE(cl.IsMore());
}

TEST(VRNCommandLine, ToleratesMissingArguments) {
  // argc 0 with a null argv builds an empty command line without reading argv.
  VRNCommandLine none(0, static_cast<const char* const*>(nullptr));
  EXPECT_FALSE(none.IsMore());
  EXPECT_EQ(none.ProgramName(), "");
}

}  // namespace

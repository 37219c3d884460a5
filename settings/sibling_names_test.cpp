#include "settings/sibling_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Two names given to children of one directory, one after the other: the
// second is refused when the lookup would take it for the first, or the
// first for it, in either order.
TEST(SiblingNames, NamesThatDifferOnlyInDashAndUnderscoreClash) {
  struct Case {
    const char* first;
    const char* second;
    bool clash;
  } cases[] = {
      {"a-b", "a_b", true},        // the lookup finds a-b for a_b
      {"a_b", "a-b", true},        // a-b would stand beside a_b
      {"Report-List", "REPORT_LIST", true},
      {"a_b-c", "a-b_c", true},    // one dashed form, both with "_"
      {"a_b-c", "a-b-c", true},
      {"x_y_z", "x-y_z", true},
      {"a_b", "A_B", false},       // one name
      {"a-b", "A-B", false},
      {"a-b", "a-c", false},
      {"ab", "a_b", false},
      {"a_b", "ab", false},
      {"a__b", "a_b", false},
  };
  for (const Case& c : cases) {
    // A directory of this read's own (no look-up needed for a name without
    // "_"), and one that may hold anything.
    for (bool parent_is_new : {false, true}) {
      CDirectory parent;
      CSiblingNames names;
      CNameId clash;
      const CNameId first(c.first);
      EXPECT_EQ(names.Find(parent, first, clash, parent_is_new), nullptr) << c.first;
      ASSERT_TRUE(clash.IsEmpty()) << c.first;
      CAttribute* made = parent.AddDirectory(first);
      const CNameId second(c.second);
      if (parent_is_new && second == first) continue;  // a new directory holds no child of the name
      CAttribute* again = names.Find(parent, second, clash, parent_is_new);
      if (c.clash) {
        EXPECT_EQ(again, nullptr) << c.first << " " << c.second;
        EXPECT_EQ(clash, first) << c.first << " " << c.second;
      } else {
        EXPECT_TRUE(clash.IsEmpty()) << c.first << " " << c.second;
        EXPECT_EQ(again, first == second ? made : nullptr) << c.first << " " << c.second;
      }
    }
  }
}

TEST(SiblingNames, OnlySiblingsClash) {
  CDirectory root;
  CAttribute* one = root.AddDirectory(CNameId("one"));
  CAttribute* two = root.AddDirectory(CNameId("two"));
  CSiblingNames names;
  CNameId clash;
  EXPECT_EQ(names.Find(*one, CNameId("a_b"), clash), nullptr);
  one->AddDirectory(CNameId("a_b"));
  EXPECT_EQ(names.Find(*two, CNameId("a-b"), clash), nullptr);
  EXPECT_TRUE(clash.IsEmpty());
  // A leaf is a sibling as much as a directory is.
  one->AddLeaf(CNameId("x-y"), 1.0);
  EXPECT_EQ(names.Find(*one, CNameId("x_y"), clash), nullptr);
  EXPECT_EQ(clash, CNameId("x-y"));
  // More than ten children: the index finds the same.
  for (int i = 0; i < 20; ++i) one->AddLeaf(CNameId("n" + std::to_string(i)), 1.0);
  EXPECT_EQ(names.Find(*one, CNameId("x_y"), clash), nullptr);
  EXPECT_EQ(clash, CNameId("x-y"));
  EXPECT_NE(names.Find(*one, CNameId("n7"), clash), nullptr);
  EXPECT_TRUE(clash.IsEmpty());
  // Forgotten names clash no more (the directory itself still does).
  names.Clear();
  EXPECT_EQ(names.Find(*one, CNameId("a-b"), clash), nullptr);
  EXPECT_TRUE(clash.IsEmpty());
  EXPECT_EQ(names.Find(*one, CNameId("x_y"), clash), nullptr);
  EXPECT_EQ(clash, CNameId("x-y"));
}

}  // namespace

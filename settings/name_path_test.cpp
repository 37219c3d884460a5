/*
 * Tests CNamePath, which splits dotted text into parts (CNameId values, so names fold to lower
 * case) and prints them back joined by dots. It covers round trips and empty parts,
 * case-insensitive equality, order by interning order, in-place edits, and the limit on the number
 * of parts, whose breach is logged once and refused.
 */
#include "settings/name_path.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/osl/log_capture.h"

// Each dot adds a part, so n dots give n + 1 parts: "a..b" has three with an empty middle one, and
// even "" parses to one empty part.
TEST(NamePath, ParseAndText) {
  struct Row {
    const char* text;
    size_t size;
    const char* back;
  } rows[] = {
      {"user.generalsettings", 2, "user.generalsettings"},
      {"User.Extentions", 2, "user.extentions"},
      {"a..b", 3, "a..b"},
      {".a", 2, ".a"},
      {"a.", 2, "a."},
      {".", 2, "."},
      {"", 1, ""},
  };
  for (const Row& r : rows) {
    CNamePath p(r.text);
    EXPECT_EQ(p.Size(), r.size) << r.text;
    EXPECT_EQ(p.ToString(), r.back) << r.text;
    // Parsing the printed text again gives an equal path, empty parts included.
    EXPECT_EQ(CNamePath(p.ToString()), p) << r.text;
  }
  CNamePath dots("a..b");
  EXPECT_TRUE(dots[1].IsEmpty());
  EXPECT_TRUE(CNamePath(".a").First().IsEmpty());
  EXPECT_TRUE(CNamePath("").First().IsEmpty());
  // A path holding one empty part is not empty; only a path with no parts is.
  EXPECT_FALSE(CNamePath("").IsEmpty());
}

TEST(NamePath, CaseInsensitiveEquality) {
  EXPECT_EQ(CNamePath("User.Extentions"), CNamePath("user.extentions"));
  EXPECT_EQ(CNamePath("User.Extentions"), CNamePath("USER.EXTENTIONS"));
  CNamePath built;
  // Add returns the path itself, so calls chain on the same object.
  built.Add("User").Add("GeneralSettings").Add("QxPort");
  EXPECT_EQ(built, CNamePath("User.GeneralSettings.QxPort"));
  CNamePath user("User");
  // The copy is edited on its own; the size check below shows that the original still has its one
  // part.
  CNamePath copy = user;
  copy.Add("GeneralSettings").Add(CNameId("QxPort"));
  EXPECT_EQ(copy, built);
  EXPECT_EQ(user.Size(), 1);
  EXPECT_NE(CNamePath("a.b"), CNamePath("a.c"));
}

TEST(NamePath, EmptyPath) {
  CNamePath p;
  EXPECT_TRUE(p.IsEmpty());
  EXPECT_EQ(p.Size(), 0);
  EXPECT_TRUE(p.First().IsEmpty());
  EXPECT_EQ(p.ToString(), "");
  p.RemoveLast();
  EXPECT_TRUE(p.IsEmpty());
  // Equality compares parts, not printed text: zero parts against one empty part.
  EXPECT_NE(p, CNamePath(""));  // both print as "", but differ in size
}

TEST(NamePath, Order) {
  // A proper prefix sorts before the longer path, and no path is less than itself.
  CNamePath ab("ord_a.ord_b"), abc("ord_a.ord_b.ord_c");
  EXPECT_TRUE(ab < abc);
  EXPECT_FALSE(abc < ab);
  EXPECT_FALSE(ab < ab);
  // Ids follow order of first interning, so "ord_z_first", interned before "ord_a_second", sorts
  // first against the alphabet.
  CNameId later_first("ord_z_first");
  CNameId later_second("ord_a_second");
  EXPECT_TRUE(CNamePath(later_first) < CNamePath(later_second));
}

TEST(NamePath, EditOperations) {
  CNamePath p("a.b");
  p.RemoveLast();
  EXPECT_EQ(p, CNamePath("a"));
  CNamePath q("a.b");
  q.Prepend(CNameId("x"));
  EXPECT_EQ(q.ToString(), "x.a.b");
  CNamePath r("a");
  // A number appends its decimal text "7", and the empty string appends an empty part, giving the
  // ".." in "a.7..c.d".
  r.Append(7);
  r.Append(std::string(""));
  r.Append(CNamePath("c.d"));
  EXPECT_EQ(r.ToString(), "a.7..c.d");
  // Appending a path to itself doubles it.
  r.Append(r);
  EXPECT_EQ(r.ToString(), "a.7..c.d.a.7..c.d");
  EXPECT_EQ(r.Last().GetText(), "d");
}

TEST(NamePath, TooManyPartsIsRefused) {
  LogCapture log;
  // kMaxSize - 1 dots give exactly kMaxSize parts, the most accepted; one more dot is refused,
  // leaving the path empty and logging one record.
  std::string ok(CNamePath::kMaxSize - 1, '.');  // 65535 empty parts
  CNamePath full(ok);
  EXPECT_EQ(full.Size(), 65535);
  EXPECT_EQ(log.Count(), 0u);
  std::string too_long(CNamePath::kMaxSize, '.');  // 65536 parts
  CNamePath refused(too_long);
  EXPECT_TRUE(refused.IsEmpty());
  EXPECT_EQ(log.Count(), 1u);
  EXPECT_EQ(log.CountContaining("ZTLQXS1226E"), 1u);
  // Append on a full path returns false and changes nothing.
  EXPECT_FALSE(full.Append(CNameId("x")));
  EXPECT_EQ(full.Size(), 65535);
  CNamePath two("a.b");
  // A failed Parse keeps the path's old parts.
  EXPECT_FALSE(two.Parse(too_long));
  EXPECT_EQ(two.ToString(), "a.b");
}

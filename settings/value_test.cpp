/*
 * Tests the value classes: clones are independent copies, the type codes are 1, 2 and 3, numbers
 * keep double precision, Assign accepts only the same kind, the printed forms with masking, and
 * the equality rules.
 */
#include "settings/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {
// Prints v as a leaf named name inside a directory named dir, the two names AppendAsText uses to
// decide on masking.
std::string Print(const CValueObj& v, const char* name, const char* dir = "") {
  std::string out;
  v.AppendAsText(out, CNameId(name), CNameId(dir));
  return out;
}
}  // namespace

TEST(Values, TypesAndClones) {
  CStringValue s("abc");
  std::unique_ptr<CValueObj> c(s.Clone());
  ASSERT_EQ(c->GetType(), kStringValue);
  // Changing the clone leaves the original at abc, so the clone holds its own text.
  static_cast<CStringValue*>(c.get())->SetString("xyz");
  EXPECT_EQ(s.GetString(), "abc");
  EXPECT_EQ(CNumberValue(1).GetType(), 1);
  EXPECT_EQ(CStringValue().GetType(), 2);
  EXPECT_EQ(CErrorValue(4).GetType(), 3);
  std::unique_ptr<CValueObj> e(CErrorValue(5).Clone());
  EXPECT_EQ(static_cast<CErrorValue*>(e.get())->GetCode(), 5);
  std::unique_ptr<CValueObj> n(CNumberValue(2.5).Clone());
  EXPECT_EQ(static_cast<CNumberValue*>(n.get())->GetNumber(), 2.5);
}

TEST(Values, NumbersKeepDoublePrecision) {
  // Above 2^24 a float would round; the server's values must survive.
  CNumberValue big(16777217.0);
  // 16777217 is 2^24 + 1; as a double it is kept exactly and prints as a whole number with no
  // decimal part.
  EXPECT_EQ(big.GetNumber(), 16777217.0);
  EXPECT_EQ(Print(big, "x"), "16777217");
  // The largest int32 value also prints in full.
  EXPECT_EQ(Print(CNumberValue(2147483647.0), "x"), "2147483647");
}

TEST(Values, AssignOnlyFromTheSameKind) {
  CStringValue s("keep");
  // A number is refused, so the text stays.
  s.Assign(CNumberValue(3));
  EXPECT_EQ(s.GetString(), "keep");
  s.Assign(CStringValue("new"));
  EXPECT_EQ(s.GetString(), "new");
  // Self-assignment leaves the text as it was.
  s.Assign(s);
  EXPECT_EQ(s.GetString(), "new");
  CNumberValue n(1);
  // An error value given to a number is ignored, just as a number given to a text is.
  n.Assign(CErrorValue(2));
  EXPECT_EQ(n.GetNumber(), 1);
  n.Assign(CNumberValue(9));
  EXPECT_EQ(n.GetNumber(), 9);
  CErrorValue e(1);
  e.Assign(CErrorValue(7));
  EXPECT_EQ(e.GetCode(), 7);
}

TEST(Values, PrintedForms) {
  struct Row {
    const CValueObj& value;
    const char* name;
    const char* dir;
    const char* want;
  };
  CStringValue x("x");
  CNumberValue seven(7), frac(2.5), neg(-3);
  CErrorValue five(5);
  CValueObj plain(9);
  // Masking covers the fixed names in any letter case, names containing password or secret, and a
  // secret directory name; confirmed and user are not masked, and neither is a number under
  // password.
  Row rows[] = {
      {seven, "a", "", "7"},
      {frac, "a", "", "2.5"},
      {neg, "a", "", "-3"},
      {x, "PASSWORD", "", "\"*****\""},
      {x, "NewPassword", "", "\"*****\""},
      {x, "Confirm", "", "\"*****\""},
      {x, "Password2", "", "\"*****\""},  // contains "password"
      {x, "proxyPassWord", "", "\"*****\""},
      {x, "ClientSecret", "", "\"*****\""},
      {x, "value", "OAuth2ClientSecret", "\"*****\""},
      {x, "value", "adminpassword", "\"*****\""},
      {x, "value", "oauth2clientid", "\"x\""},
      {x, "confirmed", "", "\"x\""},
      {x, "user", "", "\"x\""},
      {seven, "password", "", "7"},  // only strings are masked
      {CErrorValue::GetInstance(), "a", "", "Error(0)"},
      {five, "a", "", "Error(5)"},
      {plain, "a", "", "Type(9)"},
  };
  // Each failure message carries the leaf and directory names.
  for (const Row& r : rows) EXPECT_EQ(Print(r.value, r.name, r.dir), r.want) << r.name << "/" << r.dir;
  CStringValue quote("a\"b");
  // The text goes between the quotes exactly as stored, inner quote included.
  EXPECT_EQ(Print(quote, "q"), "\"a\"b\"");
}

TEST(Values, Equality) {
  EXPECT_TRUE(CNumberValue(1).IsEqual(CNumberValue(1)));
  EXPECT_FALSE(CNumberValue(1).IsEqual(CStringValue("1")));
  EXPECT_FALSE(CStringValue("1").IsEqual(CNumberValue(1)));
  // Text equality ignores letter case.
  EXPECT_TRUE(CStringValue("On").IsEqual(CStringValue("ON")));
  EXPECT_TRUE(CStringValue("Abc").IsEqual(CStringValue("aBC")));
  EXPECT_FALSE(CStringValue("Abc").IsEqual(CStringValue("Abd")));
  // Zero equals negative zero, and NaN does not equal itself.
  EXPECT_TRUE(CNumberValue(0.0).IsEqual(CNumberValue(-0.0)));
  CNumberValue nan(std::nan(""));
  EXPECT_FALSE(nan.IsEqual(nan));
  EXPECT_TRUE(CErrorValue::GetInstance().IsEqual(CErrorValue(0)));
  EXPECT_FALSE(CErrorValue::GetInstance().IsEqual(CErrorValue(1)));
  // GetInstance returns the same object on every call.
  EXPECT_EQ(&CErrorValue::GetInstance(), &CErrorValue::GetInstance());
  EXPECT_EQ(CErrorValue::GetInstance().GetCode(), 0);
}

/*
 * Checks VRNRBValue against fixed tables of cases: its text and long forms, which values count as
 * empty or equal, and that the stored form reads back to an equal value.
 */
#include "platform/rb/value.h"

#include <gtest/gtest.h>

#include "platform/rb/rb_error.h"

TEST(ValueTest, TextForms) {
  struct Case {
    VRNRBValue value;
    const char* text;
  } cases[] = {
      {VRNRBValue(), ""},
      {VRNRBValue(true), "true"},
      {VRNRBValue(false), "false"},
      {VRNRBValue("Quillex"), "Quillex"},
      {VRNRBValue(600.0), "600"},
      {VRNRBValue(2.75), "2.75"},
      {VRNRBValue(0.1), "0.1"},
      {VRNRBValue(-3), "-3"},
      {VRNRBValue(std::vector<std::string>{"alpha", "beta"}), "alpha,beta"},
      {VRNRBValue(std::vector<std::string>{}), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value.ToString(), c.text) << c.text;
  // This assignment uses the implicit string conversion, which goes through ToString.
  std::string implicit = VRNRBValue(16777217.0);
  EXPECT_EQ(implicit, "16777217");
}

TEST(ValueTest, LongForms) {
  struct Case {
    VRNRBValue value;
    int64_t expected;
  } cases[] = {
      {VRNRBValue("42"), 42},        {VRNRBValue("  42 "), 42},
      {VRNRBValue("-7"), -7},        {VRNRBValue("2.75"), 2},
      {VRNRBValue("-3.9"), -3},      {VRNRBValue(2.75), 2},
      {VRNRBValue(600.0), 600},      {VRNRBValue("+5"), 5},
      {VRNRBValue("9007199254740993"), 9007199254740993LL},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value.ToLong(), c.expected) << c.value.ToString();

  // Each of these fails a different check: empty text, trailing letters, a non-digit start ("abc",
  // "true", "nan", "inf"), overflow in from_chars, and a double beyond the int64 range.
  const VRNRBValue bad[] = {VRNRBValue(),      VRNRBValue(""),    VRNRBValue("  "),
                            VRNRBValue("12abc"), VRNRBValue("abc"), VRNRBValue(true),
                            VRNRBValue("nan"), VRNRBValue("inf"), VRNRBValue("1e400"),
                            VRNRBValue(1e300)};
  for (const VRNRBValue& value : bad) {
    EXPECT_THROW(value.ToLong(), VRNRBexception) << value.ToString();
    // The test requires VRNRBexception to be catchable as a VRNError.
    EXPECT_THROW(value.ToLong(), VRNError) << "a VRNRBexception is a VRNError";
  }
}

TEST(ValueTest, EmptinessAndEquality) {
  EXPECT_TRUE(VRNRBValue().IsEmpty());
  EXPECT_TRUE(VRNRBValue("").IsEmpty());
  EXPECT_TRUE(VRNRBValue(std::list<std::string>{}).IsEmpty());
  EXPECT_FALSE(VRNRBValue(" ").IsEmpty());
  EXPECT_FALSE(VRNRBValue(false).IsEmpty());
  EXPECT_FALSE(VRNRBValue(0.0).IsEmpty());

  EXPECT_EQ(VRNRBValue("a"), VRNRBValue(std::string("a")));
  EXPECT_NE(VRNRBValue("a"), VRNRBValue("A"));
  // Equality needs the same type, so text never equals a bool or a number with the same text.
  EXPECT_NE(VRNRBValue("true"), VRNRBValue(true));
  EXPECT_NE(VRNRBValue("600"), VRNRBValue(600));
  // The int constructor converts to double, so these two are the same value.
  EXPECT_EQ(VRNRBValue(600), VRNRBValue(600.0));
  EXPECT_EQ(VRNRBValue(), VRNRBValue());
}

TEST(ValueTest, StoredFormRoundTrips) {
  const VRNRBValue values[] = {
      VRNRBValue(),
      VRNRBValue(true),
      VRNRBValue("text, with comma \\ and backslash"),
      VRNRBValue(1.0 / 3.0),
      VRNRBValue(-0.0),
      VRNRBValue(std::vector<std::string>{"a,b", "c\\d", "", "e\\,"}),
  };
  for (const VRNRBValue& value : values) {
    VRNRBValue back = VRNRBValue::FromStored(value.GetType(), value.StoredData());
    EXPECT_EQ(back, value) << value.StoredData();
  }
  EXPECT_THROW(VRNRBValue::FromStored(VRNRBValue::Type::Bool, "yes"), VRNRBexception);
  // A comma is not a decimal point in the stored form.
  EXPECT_THROW(VRNRBValue::FromStored(VRNRBValue::Type::Double, "1,5"), VRNRBexception);
}

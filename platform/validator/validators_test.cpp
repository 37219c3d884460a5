/*
 * Tests the validator classes through the factory. It covers each class's own characters, the
 * refusal of invalid UTF-8, the three set keys, and LimitedStringValidator's counting, limit
 * parsing and wrapping. It also checks the exact error text of bad specs. Each test gets a fresh
 * ValidatorPrototypes from the fixture, so all eleven classes are registered while it runs and
 * unregistered after it.
 */
#include "platform/validator/validators.h"

#include <gtest/gtest.h>

#include "platform/osl/vrn_error.h"
#include "platform/validator/validator_factory.h"

namespace {

class ValidatorsTest : public ::testing::Test {
 protected:
  ref_count<StringValidator> Make(const ValidatorSpec& spec) {
    return ValidatorFactory::GetInstance()->Clone(spec);
  }
  // The error text of a clone that must fail.
  std::string CloneError(const ValidatorSpec& spec) {
    try {
      Make(spec);
    } catch (const VRNError& e) {
      return e.What();
    }
    // Returning a marker instead of throwing turns a spec that unexpectedly clones into a visible
    // mismatch in the caller's comparison.
    return "(no error)";
  }
  ValidatorPrototypes prototypes_;
};

TEST_F(ValidatorsTest, EachClassAcceptsItsOwnCharacters) {
  struct Row {
    const char* type;
    const char* text;
    bool valid;
  };
  // The LimitedStringValidator row runs against the prototype's default inner validator with limit
  // 0, so even a trailing tab is accepted.
  const Row rows[] = {
      {"PasswordCharsValidator", "s3cr!t~{}", true},
      {"PasswordCharsValidator", "two words", false},
      {"PasswordCharsValidator", "caf\xc3\xa9", false},
      {"NamesCharsValidator", "Main printer_2.old-a", true},
      {"NamesCharsValidator", "a/b", false},
      {"VisualCharsValidator", "Anything <goes> & caf\xc3\xa9", true},
      {"VisualCharsValidator", "tab\there", false},
      {"VisualCharsValidator", "del\x7f", false},
      {"VisualCharsValidator", "c1\xc2\x85", false},
      {"HostCharsValidator", "qx-1.example.test", true},
      {"HostCharsValidator", "fe80::1", true},
      {"HostCharsValidator", "host name", false},
      {"HostCharsValidator", "a_b", false},
      {"NumericCharsValidator", "0123456789", true},
      {"NumericCharsValidator", "-1", false},
      {"NumericCharsValidator", "1.5", false},
      {"PathCharsValidator", "C:\\Program Files\\x/y.ini", true},
      {"PathCharsValidator", "a*b", false},
      {"PathCharsValidator", "a|b", false},
      {"PathCharsValidator", "new\nline", false},
      {"EmailAddressCharsValidator", "first.last+tag@mail.example", true},
      {"EmailAddressCharsValidator", "a b@c", false},
      {"EmailAddressCharsValidator", "a,b@c", false},
      {"CleanupCharsValidator", "plain text, 100%", true},
      {"CleanupCharsValidator", "<script>", false},
      {"CleanupCharsValidator", "it's", false},
      {"UserCharsValidator", "DOMAIN\\j.doe@x", true},
      {"UserCharsValidator", "j doe", false},
      {"AlphaNumericCharsValidator", "abcXYZ019", true},
      {"AlphaNumericCharsValidator", "a_b", false},
      {"LimitedStringValidator", "anything at all\t", true},
  };
  // Besides each row's text, every class must accept the empty text and report the class name it
  // was asked for.
  for (const Row& row : rows) {
    auto v = Make({{"validator-type", row.type}});
    // A failed make stops here, because the checks below dereference v.
    ASSERT_TRUE(v) << row.type;
    EXPECT_EQ(v->GetClassName(), row.type);
    EXPECT_EQ(v->IsValid(row.text), row.valid) << row.type << " \"" << row.text << "\"";
    EXPECT_TRUE(v->IsValid("")) << row.type;
  }
}

TEST_F(ValidatorsTest, InvalidUtf8IsRefusedByEveryCharacterValidator) {
  // Looping over the registered names covers LimitedStringValidator too. It refuses these texts
  // through CountUtf8Chars before its limit is looked at.
  for (const std::string& type : ValidatorFactory::GetInstance()->GetClassNames()) {
    auto v = Make({{"validator-type", type}});
    for (const char* text : {"\xff", "a\xc3", "\xc0\xaf", "\xed\xa0\x80"}) {
      EXPECT_FALSE(v->IsValid(text)) << type;
    }
  }
}

TEST_F(ValidatorsTest, SetKeysReplaceAddToAndTakeFromTheSet) {
  // "a-f0-9" replaces the digit set with two ranges, so hex letters pass and "g" is refused.
  auto pattern = Make({{"validator-type", "NumericCharsValidator"}, {"set-pattern", "a-f0-9"}});
  EXPECT_TRUE(pattern->IsValid("deadbeef09"));
  EXPECT_FALSE(pattern->IsValid("g"));

  // "set-also" keeps the digits and adds "." and "-", but the comma of "1,5" is still refused.
  auto also = Make({{"validator-type", "NumericCharsValidator"}, {"set-also", ".-"}});
  EXPECT_TRUE(also->IsValid("-1.5"));
  EXPECT_FALSE(also->IsValid("1,5"));

  // The exception wins over the addition and over the set.
  auto except = Make({{"validator-type", "AlphaNumericCharsValidator"},
                      {"set-also", "_x"},
                      {"set-except", "x0"}});
  EXPECT_TRUE(except->IsValid("a_b1"));
  EXPECT_FALSE(except->IsValid("x"));
  // "10" fails only on its "0", which is in the alphanumeric set yet named by "set-except".
  EXPECT_FALSE(except->IsValid("10"));

  // A "-" first or last and an escaped one are themselves; "\" escapes.
  auto literal = Make({{"validator-type", "NumericCharsValidator"}, {"set-pattern", "-a\\-c\\\\z-"}});
  // After C++ unescaping, the pattern reads as: a leading "-", "a", an escaped "-", "c", an
  // escaped "\", "z" and a trailing "-". The set is therefore "-", "a", "c", "\" and "z".
  EXPECT_TRUE(literal->IsValid("-ac\\z"));
  // Refusing "b" shows that "a\-c" is not the range a to c.
  EXPECT_FALSE(literal->IsValid("b"));

  // Non-ASCII ranges and characters work by code point.
  auto greek = Make({{"validator-type", "NumericCharsValidator"},
                     {"set-pattern", "\xce\xb1-\xcf\x89"},
                     {"set-also", "\xc3\xa9"}});
  EXPECT_TRUE(greek->IsValid("\xce\xbb\xc3\xa9"));
  EXPECT_FALSE(greek->IsValid("a"));
}

TEST_F(ValidatorsTest, LimitedStringCountsCharactersAndWrapsAnotherValidator) {
  auto plain = Make({{"validator-type", "LimitedStringValidator"}, {"chars-limit", "3"}});
  // With no "set-validator" the inner validator is the default one, so only the count matters: the
  // tab counts as one of three characters.
  EXPECT_TRUE(plain->IsValid("a\tc"));
  EXPECT_TRUE(plain->IsValid("\xc3\xa9\xc3\xa9\xc3\xa9"));  // three characters, six bytes
  EXPECT_FALSE(plain->IsValid("abcd"));

  auto wrapped = Make({{"validator-type", "LimitedStringValidator"},
                       {"chars-limit", "4"},
                       {"set-validator", "NumericCharsValidator"},
                       {"set-also", "-"}});
  EXPECT_TRUE(wrapped->IsValid("-123"));
  // "12345" has five characters against the limit 4 and fails the count. "12a" fits the count but
  // is refused by the numeric inner validator.
  EXPECT_FALSE(wrapped->IsValid("12345"));
  EXPECT_FALSE(wrapped->IsValid("12a"));
  auto& limited = dynamic_cast<const LimitedStringValidator&>(*wrapped);
  EXPECT_EQ(limited.GetLimit(), 4);
  // The inner validator is a clone of the NumericCharsValidator prototype with "set-also" applied,
  // so the class name survives the wrapping.
  EXPECT_EQ(limited.GetInner().GetClassName(), "NumericCharsValidator");

  auto unlimited = Make({{"validator-type", "LimitedStringValidator"}, {"chars-limit", "0"}});
  // 70000 is above any 16-bit limit, so this shows that 0 lifts the count check.
  EXPECT_TRUE(unlimited->IsValid(std::string(70000, 'x')));
  auto widest = Make({{"validator-type", "LimitedStringValidator"}, {"chars-limit", "65535"}});
  EXPECT_TRUE(widest->IsValid(std::string(65535, 'x')));
  // 65535 is the widest limit: a text of exactly that many characters passes and one more fails.
  EXPECT_FALSE(widest->IsValid(std::string(65536, 'x')));

  // Leading zeros do not change the number.
  for (const char* text : {"000005", "0000000000005", "05"}) {
    auto zeros = Make({{"validator-type", "LimitedStringValidator"}, {"chars-limit", text}});
    EXPECT_EQ(dynamic_cast<const LimitedStringValidator&>(*zeros).GetLimit(), 5) << text;
  }
  // All zeros leave a single "0", the no-limit value.
  auto zero = Make({{"validator-type", "LimitedStringValidator"}, {"chars-limit", "00000000"}});
  EXPECT_EQ(dynamic_cast<const LimitedStringValidator&>(*zero).GetLimit(), 0);
}

TEST_F(ValidatorsTest, BadSpecsFailWithATextThatSaysWhy) {
  struct Row {
    ValidatorSpec spec;
    const char* error;
  };
  // The factory checks the type first, then every key against the known six, then the class name
  // by exact case. Only after that does the prototype's clone refuse keys it does not read or
  // values it cannot use. "StringValidator" is unknown because the default validator never
  // registers.
  const Row rows[] = {
      {{}, "Validator spec without \"validator-type\""},
      {{{"validator-type", ""}}, "Validator spec without \"validator-type\""},
      {{{"validator-type", "NoSuchValidator"}}, "Unknown validator type \"NoSuchValidator\""},
      {{{"validator-type", "numericcharsvalidator"}},
       "Unknown validator type \"numericcharsvalidator\""},
      {{{"validator-type", "StringValidator"}}, "Unknown validator type \"StringValidator\""},
      {{{"validator-type", "NumericCharsValidator"}, {"set-colour", "red"}},
       "Unknown validator key \"set-colour\""},
      {{{"validator-type", "NumericCharsValidator"}, {"chars-limit", "3"}},
       "Validator key \"chars-limit\" does not apply to NumericCharsValidator"},
      {{{"validator-type", "HostCharsValidator"}, {"set-validator", "NumericCharsValidator"}},
       "Validator key \"set-validator\" does not apply to HostCharsValidator"},
      {{{"validator-type", "NumericCharsValidator"}, {"set-pattern", "z-a"}},
       "Validator key \"set-pattern\" of NumericCharsValidator: a range runs backwards"},
      {{{"validator-type", "NumericCharsValidator"}, {"set-pattern", ""}},
       "Validator key \"set-pattern\" of NumericCharsValidator: empty"},
      {{{"validator-type", "NumericCharsValidator"}, {"set-pattern", "a\\"}},
       "Validator key \"set-pattern\" of NumericCharsValidator: ends in \"\\\""},
      {{{"validator-type", "NumericCharsValidator"}, {"set-also", "\xff"}},
       "Validator key \"set-also\" of NumericCharsValidator: not valid UTF-8"},
      {{{"validator-type", "LimitedStringValidator"}, {"chars-limit", "65536"}},
       "Validator key \"chars-limit\" of LimitedStringValidator: not a number from 0 to 65535"},
      {{{"validator-type", "LimitedStringValidator"}, {"chars-limit", "0065536"}},
       "Validator key \"chars-limit\" of LimitedStringValidator: not a number from 0 to 65535"},
      {{{"validator-type", "LimitedStringValidator"}, {"chars-limit", "100000"}},
       "Validator key \"chars-limit\" of LimitedStringValidator: not a number from 0 to 65535"},
      {{{"validator-type", "LimitedStringValidator"}, {"chars-limit", "-1"}},
       "Validator key \"chars-limit\" of LimitedStringValidator: not a number from 0 to 65535"},
      {{{"validator-type", "LimitedStringValidator"}, {"chars-limit", "ten"}},
       "Validator key \"chars-limit\" of LimitedStringValidator: not a number from 0 to 65535"},
      {{{"validator-type", "LimitedStringValidator"}, {"chars-limit", ""}},
       "Validator key \"chars-limit\" of LimitedStringValidator: not a number from 0 to 65535"},
      {{{"validator-type", "LimitedStringValidator"}, {"set-validator", "LimitedStringValidator"}},
       "Validator key \"set-validator\" of LimitedStringValidator: cannot wrap itself"},
      {{{"validator-type", "LimitedStringValidator"}, {"set-validator", "Nope"}},
       "Validator key \"set-validator\" of LimitedStringValidator: unknown validator type "
       "\"Nope\""},
      // The set keys reach the inner validator, which "set-validator" must
      // name: the default one has no character set.
      {{{"validator-type", "LimitedStringValidator"}, {"set-also", "x"}},
       "Validator key \"set-also\" of LimitedStringValidator: needs \"set-validator\" naming "
       "the character validator it applies to"},
      {{{"validator-type", "LimitedStringValidator"}, {"set-validator", "StringValidator"},
        {"set-pattern", "a-z"}},
       "Validator key \"set-pattern\" of LimitedStringValidator: needs \"set-validator\" naming "
       "the character validator it applies to"},
  };
  // The last two rows fail in FinishSpec, after every key was read, so their messages name
  // LimitedStringValidator rather than an inner class.
  for (const Row& row : rows) EXPECT_EQ(CloneError(row.spec), row.error);
}

TEST_F(ValidatorsTest, AnEmptyKeyFromAStraySeparatorMeansNothing) {
  // The empty key passes the factory's key check and is skipped by Clone, yet GetSpec keeps it, so
  // the stored spec still has both entries.
  auto v = Make({{"validator-type", "NumericCharsValidator"}, {"", ""}});
  EXPECT_TRUE(v->IsValid("12"));
  EXPECT_EQ(v->GetSpec().size(), 2u);
}

}  // namespace

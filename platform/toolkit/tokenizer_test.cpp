/*
 * Table tests of os_tokenizer covering default dropping of empty pieces, keeping them when
 * allowed, several separator characters, a text without separators and empty input.
 */
#include "platform/toolkit/tokenizer.h"

#include <gtest/gtest.h>

TEST(Tokenizer, SplitsWithoutEmptyPiecesByDefault) {
  struct Case {
    const char* seps;
    const char* text;
    bool allow_empty;
    std::vector<std::string> want;
  } cases[] = {
      {",", "a,b,,c", false, {"a", "b", "c"}},
      {",", "a,b,,c", true, {"a", "b", "", "c"}},
      {",;", ";a;b,", false, {"a", "b"}},
      {",", "plain", false, {"plain"}},
      {",", "", false, {}},
      {",", ",,,", false, {}},
      {"/", "/a/b", true, {"", "a", "b"}},
  };
  for (const auto& c : cases) {
    os_tokenizer t;
    t.separators(c.seps);
    t.allow_empty_tokens(c.allow_empty);
    EXPECT_EQ(t.tokenize(c.text), c.want) << c.text;
  }
}

TEST(Tokenizer, AppendsIntoAGivenList) {
  os_tokenizer t(",");
  // The existing "x" stays first, which shows tokenize appends to the list rather than replacing
  // it.
  std::vector<std::string> out{"x"};
  t.tokenize("a,b", out);
  EXPECT_EQ(out, (std::vector<std::string>{"x", "a", "b"}));
}

// Splits a text at any of a set of separator characters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class os_tokenizer {
 public:
  // Default separators: blank, tab, carriage return, line feed.
  os_tokenizer() = default;
  explicit os_tokenizer(std::string separators) : separators_(std::move(separators)) {}

  void separators(std::string separators) { separators_ = std::move(separators); }
  const std::string& separators() const { return separators_; }
  void allow_empty_tokens(bool allow) { allow_empty_ = allow; }
  bool allow_empty_tokens() const { return allow_empty_; }

  // The pieces between separator characters, in order; without empty
  // pieces unless they are allowed. A text without separators is one piece
  // (the empty text gives none unless empty tokens are allowed).
  std::vector<std::string> tokenize(std::string_view text) const;
  void tokenize(std::string_view text, std::vector<std::string>& out) const;

 private:
  std::string separators_ = " \t\r\n";
  bool allow_empty_ = false;
};

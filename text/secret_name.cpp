#include "text/secret_name.h"

namespace {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// True when word (lower case) occurs in text, ASCII letters compared
// without regard to case.
bool ContainsFolded(std::string_view text, std::string_view word) {
  if (word.size() > text.size()) return false;
  for (size_t start = 0; start + word.size() <= text.size(); ++start) {
    size_t i = 0;
    while (i < word.size() && FoldAscii(text[start + i]) == word[i]) ++i;
    if (i == word.size()) return true;
  }
  return false;
}

}  // namespace

bool IsSecretName(std::string_view name) {
  return ContainsFolded(name, "password") || ContainsFolded(name, "secret");
}

std::string ShownValue(std::string_view name, std::string_view value) {
  return std::string(IsSecretName(name) ? kMaskedValue : value);
}

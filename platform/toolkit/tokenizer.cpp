/*
 * Splits text at separator characters; the returning form fills a fresh vector through the
 * appending one.
 */
#include "platform/toolkit/tokenizer.h"

std::vector<std::string> os_tokenizer::tokenize(std::string_view text) const {
  std::vector<std::string> out;
  tokenize(text, out);
  return out;
}

void os_tokenizer::tokenize(std::string_view text, std::vector<std::string>& out) const {
  size_t start = 0;
  while (true) {
    size_t pos = text.find_first_of(separators_, start);
    // With no further separator the piece runs to the end, so "a," with empty tokens allowed gives
    // "a", then "" for the text after the last separator.
    std::string_view piece = text.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start);
    if (!piece.empty() || allow_empty_) out.emplace_back(piece);
    if (pos == std::string_view::npos) break;
    start = pos + 1;
  }
}

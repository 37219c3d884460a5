#include "repository_info/repository_names.h"

#include "config_utility/ini_routines.h"
#include "platform/osl/strings.h"
#include "platform/osl/utf8.h"

namespace repinfo {

bool IsTemplateOrCommon(std::string_view name) {
  return StrCmpI(name, kVRepDefault) || StrCmpI(name, kVRepCommon) ||
         StrCmpI(name, kKsvRepDefault) || StrCmpI(name, kKsvRepCommon);
}

bool IsRepositoryName(std::string_view key) { return StrCmpI(key, kRepositoryName); }

bool IsOfKind(std::string_view name, std::string_view kind) {
  return name.size() >= kind.size() && StrCmpI(name.substr(0, kind.size()), kind);
}

namespace {

void ReplaceFirst(std::string& text, std::string_view from, std::string_view to) {
  size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
}

// The byte length of the text's first character: its UTF-8 sequence, or
// one byte where the text is not UTF-8 there.
size_t FirstCharLength(std::string_view text) {
  if (text.empty()) return 0;
  char32_t code;
  const size_t length = DecodeUtf8(text, 0, code);
  return length ? length : 1;
}

}  // namespace

std::string ConvertAttributeName(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c == '_') c = '-';
  }
  static constexpr std::string_view kLevel = "-level";
  const size_t first = FirstCharLength(out);
  if (first > 0 && out.find(kLevel) == first) {
    out = "level-" + out.substr(0, first) + out.substr(first + kLevel.size());
  }
  ReplaceFirst(out, "-sort-orders", "-sort-order");
  ReplaceFirst(out, "-sort-fields", "-sort-field");
  return out;
}

std::vector<std::string> SplitSetting(std::string_view key, std::string_view value) {
  std::vector<std::string> tokens;
  // The repository's name stays one token (the ini has trimmed it); every
  // other value is a comma list by the builders' one rule.
  if (IsRepositoryName(key)) {
    if (!value.empty()) tokens.emplace_back(value);
  } else {
    SplitCommaList(value, tokens);
  }
  return tokens;
}

}  // namespace repinfo

#include "repository_info/repository_names.h"

#include "config_utility/ini_routines.h"
#include "platform/osl/strings.h"

namespace repinfo {

bool IsTemplateOrCommon(std::string_view name) {
  return name == kVRepDefault || name == kVRepCommon || name == kKsvRepDefault ||
         name == kKsvRepCommon;
}

namespace {

void ReplaceFirst(std::string& text, std::string_view from, std::string_view to) {
  size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
}

}  // namespace

std::string ConvertAttributeName(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c == '_') c = '-';
  }
  static constexpr std::string_view kLevel = "-level";
  if (out.find(kLevel) == 1) {
    out = "level-" + out.substr(0, 1) + out.substr(1 + kLevel.size());
  }
  ReplaceFirst(out, "-sort-orders", "-sort-order");
  ReplaceFirst(out, "-sort-fields", "-sort-field");
  return out;
}

std::vector<std::string> SplitSetting(std::string_view key, std::string_view value) {
  // No separator at all for the repository's name: it stays one token.
  std::vector<std::string> tokens;
  TokenizeText(std::string(value), tokens, key == kRepositoryName ? "" : ",");
  return tokens;
}

}  // namespace repinfo

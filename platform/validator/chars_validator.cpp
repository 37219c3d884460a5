/*
 * Implements character-set validation: spec keys are parsed into sorted, merged code-point ranges,
 * and a text is accepted when it decodes as UTF-8 and every code point passes Accepts. Accepts
 * checks the exceptions first, then the additions, and only then either the pattern or the class's
 * own set, so an excepted character is refused even if also listed.
 */
#include "platform/validator/chars_validator.h"

#include <algorithm>

CharsValidator::CharsValidator(std::string class_name, CharClass own_set)
    : StringValidator(std::move(class_name)), own_set_(own_set) {}

bool CharsValidator::InRanges(const std::vector<Range>& ranges, char32_t c) {
  // The ranges are sorted and do not overlap: the candidate is the last
  // range that starts at or before c.
  auto it = std::upper_bound(ranges.begin(), ranges.end(), c,
                             [](char32_t v, const Range& r) { return v < r.first; });
  // No range starts at or before c, so c lies below every range.
  if (it == ranges.begin()) return false;
  --it;
  return c <= it->second;
}

bool CharsValidator::Accepts(char32_t c) const {
  if (InRanges(except_, c)) return false;
  if (InRanges(also_, c)) return true;
  return has_pattern_ ? InRanges(pattern_, c) : own_set_(c);
}

bool CharsValidator::IsValid(std::string_view text) const {
  std::u32string chars;
  if (!DecodeUtf8(text, chars)) return false;
  for (char32_t c : chars) {
    if (!Accepts(c)) return false;
  }
  return true;
}

std::vector<CharsValidator::Range> CharsValidator::ParseSet(const std::string& key,
                                                            const std::string& text,
                                                            bool ranges) const {
  std::u32string chars;
  if (!DecodeUtf8(text, chars)) RejectValue(key, "not valid UTF-8");
  // Each character, with "\" taking the next one as it is.
  std::vector<std::pair<char32_t, bool>> items;  // (character, escaped)
  for (size_t i = 0; i < chars.size(); ++i) {
    // Backslash escapes only in patterns, where "\-" gives a literal '-' that cannot form a range;
    // in also and except lists every character, a backslash included, stands for itself.
    if (ranges && chars[i] == U'\\') {
      if (i + 1 == chars.size()) RejectValue(key, "ends in \"\\\"");
      items.emplace_back(chars[++i], true);
    } else {
      items.emplace_back(chars[i], false);
    }
  }
  std::vector<Range> out;
  for (size_t i = 0; i < items.size(); ++i) {
    char32_t low = items[i].first;
    char32_t high = low;
    // A range needs a low, an unescaped '-' and a high: "a-z_" gives (a,z) and (_,_), while a '-'
    // first or last, as in "-a" or "a-", is a plain character.
    if (ranges && i + 2 < items.size() && items[i + 1].first == U'-' && !items[i + 1].second) {
      high = items[i + 2].first;
      if (high < low) RejectValue(key, "a range runs backwards");
      i += 2;
    }
    out.emplace_back(low, high);
  }
  std::sort(out.begin(), out.end());
  std::vector<Range> merged;
  for (const Range& r : out) {
    // Overlapping or touching ranges are joined: (a,c) and (d,f) become (a,f) since d is c+1,
    // which keeps InRanges' single-candidate search correct.
    if (!merged.empty() && r.first <= merged.back().second + 1) {
      merged.back().second = std::max(merged.back().second, r.second);
    } else {
      merged.push_back(r);
    }
  }
  return merged;
}

void CharsValidator::ApplySpecKey(const std::string& key, const std::string& value) {
  // An empty pattern is rejected; empty also and except values give no ranges.
  if (key == validator_spec::kPattern) {
    if (value.empty()) RejectValue(key, "empty");
    pattern_ = ParseSet(key, value, true);
    has_pattern_ = true;
  } else if (key == validator_spec::kAlso) {
    also_ = ParseSet(key, value, false);
  } else if (key == validator_spec::kExcept) {
    except_ = ParseSet(key, value, false);
  } else {
    RejectKey(key);
  }
}

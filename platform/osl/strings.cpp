/*
 * Decimal conversion, ASCII case folding, case-insensitive comparison, ini trimming and random
 * decimal text. StrCmpI and cmp_nocase fold by the same AsciiLower rule from the header, StrCmpI
 * word-wide through AsciiLowerWord and LoadTailBytes, so they agree on which texts are equal.
 */
#include "platform/osl/strings.h"

#include <charconv>
#include <cstring>
#include <random>

std::string ItoA(int64_t value) {
  char buffer[24];
  return ItoA(value, buffer);
}

char* ItoA(int64_t value, char* buffer) {
  // The range ends at 21 so that the terminating NUL always fits: the longest text,
  // "-9223372036854775808" for INT64_MIN, is 20 characters, leaving result.ptr at most at index
  // 20.
  auto result = std::to_chars(buffer, buffer + 21, value);
  *result.ptr = '\0';
  return buffer;
}

std::string ToLower(std::string_view text) {
  std::string out(text);
  ToLower2(out);
  return out;
}

std::string ToUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

void ToLower2(std::string& text) {
  for (char& c : text) c = AsciiLower(c);
}

bool StrCmpI(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const char* p = a.data();
  const char* q = b.data();
  size_t n = a.size();
  // Eight bytes at a time; words that differ are compared lower-cased.
  for (; n >= 8; p += 8, q += 8, n -= 8) {
    uint64_t x;
    uint64_t y;
    std::memcpy(&x, p, 8);
    std::memcpy(&y, q, 8);
    // Equal words need no folding; only differing ones pay for AsciiLowerWord.
    if (x != y && AsciiLowerWord(x) != AsciiLowerWord(y)) return false;
  }
  if (n == 0) return true;
  // Both tails are padded with the same zero bytes, so only the n real bytes can differ.
  uint64_t x = LoadTailBytes(p, n);
  uint64_t y = LoadTailBytes(q, n);
  return x == y || AsciiLowerWord(x) == AsciiLowerWord(y);
}

int cmp_nocase(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  // Equal bytes are equal in any case: the long common prefixes of sorted
  // names ("folder/item0001", "folder/item0002") are skipped without
  // folding.
  size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  for (; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(AsciiLower(a[i]));
    unsigned char cb = static_cast<unsigned char>(AsciiLower(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::string_view TrimIniSpace(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && (s[b] == ' ' || s[b] == '\t')) ++b;
  size_t e = s.size();
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

std::string RandomNumber() {
  // One engine per thread, seeded once from random_device, so threads need no lock.
  static thread_local std::mt19937 engine{std::random_device{}()};
  // At most 2147483647, so the text has 1 to 10 digits and no sign.
  std::uniform_int_distribution<uint32_t> dist(0, 0x7fffffff);
  return std::to_string(dist(engine));
}

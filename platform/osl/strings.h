// Byte-string helpers of the portability layer. Case handling is ASCII only:
// bytes 0x80-0xFF are never changed, whatever the process locale.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// Plain decimal text, "-" for negatives.
std::string ItoA(int64_t value);
// Writes the decimal text into buffer (at least 21 bytes) and returns it.
char* ItoA(int64_t value, char* buffer);

std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);
void ToLower2(std::string& text);  // in place

// True when a and b are equal without regard to ASCII case.
bool StrCmpI(std::string_view a, std::string_view b);
// Negative, zero or positive, comparing bytes as unsigned after ASCII
// lower-casing; a shorter prefix sorts first.
int cmp_nocase(std::string_view a, std::string_view b);

// Strict-weak ordering for maps keyed without regard to case.
struct NoCaseLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    return cmp_nocase(a, b) < 0;
  }
};

// Hash and equality for unordered containers keyed without regard to
// case: names equal under cmp_nocase hash alike.
struct NoCaseHash {
  size_t operator()(std::string_view text) const {
    // FNV-1a over the lower-cased bytes.
    uint64_t hash = 14695981039346656037ull;
    for (char c : text) {
      char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
      hash = (hash ^ static_cast<unsigned char>(lower)) * 1099511628211ull;
    }
    return static_cast<size_t>(hash);
  }
};
struct NoCaseEqual {
  bool operator()(std::string_view a, std::string_view b) const { return StrCmpI(a, b); }
};

// Without the blanks and tabs at both ends and a carriage return at the
// end: the trimming of ini lines.
std::string_view TrimIniSpace(std::string_view text);

// The text without one UTF-8 byte-order mark (EF BB BF) at its start, which
// editors may write before the first line of a file: the readers of ini
// texts skip it, so that the first line is read as the editor shows it.
inline std::string_view SkipUtf8Bom(std::string_view text) {
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.remove_prefix(3);
  return text;
}

// The n bytes (0 to 7) at p as the low bytes of a word (first byte lowest),
// the others zero: the tail of a text read word-wide, without a loop.
inline uint64_t LoadTailBytes(const char* p, size_t n) {
  if (n >= 4) {
    uint32_t first;
    uint32_t last;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, p + n - 4, 4);  // overlaps `first` unless n is 8
    return static_cast<uint64_t>(first) | (static_cast<uint64_t>(last) << (8 * (n - 4)));
  }
  if (n == 0) return 0;
  return static_cast<uint64_t>(static_cast<unsigned char>(p[0])) |
         (static_cast<uint64_t>(static_cast<unsigned char>(p[n / 2])) << (8 * (n / 2))) |
         (static_cast<uint64_t>(static_cast<unsigned char>(p[n - 1])) << (8 * (n - 1)));
}

// True when the text holds a byte below 0x20 other than tab, or 0x7F (DEL):
// what a line of an ini file cannot carry back as it was meant (a CR inside
// the line, a NUL, an escape). Tab is allowed (HasControlByteOrTab refuses
// it too).
inline bool HasControlByteExceptTab(std::string_view text) {
  auto bad = [](unsigned char b) { return (b < 0x20 && b != '\t') || b == 0x7F; };
  const char* p = text.data();
  const char* end = p + text.size();
  // Eight bytes at a time: a word with no byte below 0x20 and none equal to
  // 0x7F is passed whole; one that has (a tab, most often) is looked at
  // byte by byte.
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  for (; end - p >= 8; p += 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    uint64_t below_space = (word - kOnes * 0x20) & ~word & kHighs;
    uint64_t del = word ^ (kOnes * 0x7F);
    uint64_t is_del = (del - kOnes) & ~del & kHighs;
    if ((below_space | is_del) == 0) continue;
    for (int i = 0; i < 8; ++i) {
      if (bad(static_cast<unsigned char>(p[i]))) return true;
    }
  }
  if (p == end) return false;
  // The tail as one word; the zero bytes above it do not count.
  size_t n = static_cast<size_t>(end - p);
  uint64_t word = LoadTailBytes(p, n);
  uint64_t below_space = (word - kOnes * 0x20) & ~word & kHighs;
  uint64_t del = word ^ (kOnes * 0x7F);
  uint64_t is_del = (del - kOnes) & ~del & kHighs;
  if (((below_space | is_del) & (~0ull >> (8 * (8 - n)))) == 0) return false;
  for (; p != end; ++p) {
    if (bad(static_cast<unsigned char>(*p))) return true;
  }
  return false;
}

// True when the text holds any byte below 0x20 (tab included) or 0x7F: what
// a name must not hold where it becomes part of a file name or a section.
inline bool HasControlByteOrTab(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// True when the text holds a carriage return or a line feed.
inline bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// True for a name that may become one part of a file name or an ini
// section: not empty, not "." or "..", without "/", "\" or any control
// byte (tab included).
inline bool IsPathSafeName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find_first_of("/\\") != std::string_view::npos) return false;
  return !HasControlByteOrTab(name);
}

// The decimal text of a random non-negative number.
std::string RandomNumber();

inline char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
inline char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The eight bytes of a word with 'A'-'Z' made 'a'-'z' (0x20 added to each),
// the others as they were.
inline uint64_t AsciiLowerWord(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  uint64_t low7 = word & ~kHighs;
  uint64_t from_a = low7 + kOnes * (0x80 - 'A');      // high bit: low7 >= 'A'
  uint64_t past_z = low7 + kOnes * (0x80 - 'Z' - 1);  // high bit: low7 > 'Z'
  uint64_t upper = from_a & ~past_z & ~word & kHighs;
  return word | (upper >> 2);
}

// A 64-bit hash of the text without regard to ASCII case: texts that StrCmpI
// finds equal hash alike. Eight bytes at a time, each word lower-cased in
// place, so a name needs no lower-case copy to be looked up.
inline uint64_t HashNoCase(std::string_view text) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  auto lower = AsciiLowerWord;
  uint64_t h = (text.size() + 1) * kMul;
  const char* p = text.data();
  size_t n = text.size();
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    h = (h ^ lower(word)) * kMul;
    h ^= h >> 29;
  }
  if (n > 0) h = (h ^ lower(LoadTailBytes(p, n))) * kMul;
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93ull;
  h ^= h >> 32;
  return h;
}

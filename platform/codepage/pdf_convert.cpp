/*
 * Converts single-byte text to UTF-8 through 256-entry tables mapping each byte to a code point.
 * Tables come from ".cpg" files that PDF_set_option reads into the PDF object under a lower-cased
 * key, or from iconv, built once per process and shared under a mutex. PDF_convert_to_unicode
 * looks up own keys before built-in names and keeps its result and last error inside the object,
 * so the returned pointers point into it.
 */
#include "platform/codepage/pdf_convert.h"

#include "platform/osl/utf8.h"

#include <iconv.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace {

constexpr uint32_t kUndefined = 0xFFFFFFFF;
using ByteTable = std::array<uint32_t, 256>;

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// At most eight digits keeps the value within 32 bits in either base; signs, prefixes and empty
// input fail.
std::optional<uint32_t> ParseNumber(std::string_view s, int base) {
  if (s.empty() || s.size() > 8) return std::nullopt;
  uint32_t v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return std::nullopt;
    v = v * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
  }
  return v;
}

std::optional<uint32_t> ParseCodePoint(std::string_view s) {
  // Only "0x" or "uni" (any case) followed by hex is accepted, e.g. "uni00E9" and "0xE9" both give
  // 0xE9; a bare number is refused.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) return ParseNumber(s.substr(2), 16);
  if (s.size() > 3 && Lower(s.substr(0, 3)) == "uni") return ParseNumber(s.substr(3), 16);
  return std::nullopt;
}

std::optional<uint32_t> ParseByte(std::string_view s) {
  std::optional<uint32_t> v;
  // "0xE9" and "233" give the same byte; "0x" alone falls to decimal and fails on the 'x'.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    v = ParseNumber(s.substr(2), 16);
  } else {
    v = ParseNumber(s, 10);
  }
  if (v && *v > 255) return std::nullopt;
  return v;
}

bool ReadCpgFile(const std::string& path, ByteTable& table, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the code-page file " + path;
    return false;
  }
  // Bytes the file never names stay kUndefined, and a later line for a byte overwrites an earlier
  // one. Callers pass a scratch table, so a failure part way leaves stored tables untouched.
  table.fill(kUndefined);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    size_t pct = line.find('%');
    // A comment-only or blank line yields no word and is skipped.
    if (pct != std::string::npos) line.erase(pct);
    std::istringstream words(line);
    std::string code, byte, extra;
    if (!(words >> code)) continue;
    // Exactly two words are required; errors name the 1-based line.
    if (!(words >> byte) || (words >> extra)) {
      error = path + ":" + std::to_string(number) + ": expected a Unicode value and a byte value";
      return false;
    }
    auto cp = ParseCodePoint(code);
    auto b = ParseByte(byte);
    // Surrogates and values above U+10FFFF are refused.
    if (!cp || *cp > 0x10FFFF || (*cp >= 0xD800 && *cp <= 0xDFFF) || !b) {
      error = path + ":" + std::to_string(number) + ": bad Unicode or byte value";
      return false;
    }
    table[*b] = *cp;
  }
  return true;
}

const char* IconvName(const std::string& name) {
  static const std::map<std::string, std::string> names = [] {
    std::map<std::string, std::string> m = {
        {"winansi", "CP1252"}, {"host", "CP1252"},        {"auto", "CP1252"},
        {"macroman", "MACINTOSH"}, {"ebcdic", "IBM1047"}, {"ebcdic_37", "IBM037"},
    };
    // cp1250 to cp1258 map to CP1250 to CP1258, iso8859-N to ISO-8859-N.
    for (int i = 1250; i <= 1258; ++i) m["cp" + std::to_string(i)] = "CP" + std::to_string(i);
    for (int i = 1; i <= 16; ++i) {
      if (i == 12) continue;  // there is no ISO 8859-12
      m["iso8859-" + std::to_string(i)] = "ISO-8859-" + std::to_string(i);
    }
    return m;
  }();
  auto it = names.find(name);
  return it == names.end() ? nullptr : it->second.c_str();
}

// Built-in tables, built once per name from iconv, one byte at a time.
const ByteTable* BuiltinTable(const std::string& name) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<ByteTable>> tables;
  const char* iconv_name = IconvName(name);
  if (!iconv_name) return nullptr;
  // The lock covers the cache lookup and the build, so one name is built once even across threads.
  std::lock_guard<std::mutex> lock(mutex);
  auto& slot = tables[name];
  if (slot) return slot.get();
  iconv_t cd = iconv_open("UTF-32LE", iconv_name);
  // If the converter cannot open, the slot stays empty and a later call tries again.
  if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
  auto table = std::make_unique<ByteTable>();
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    unsigned char out[8];
    char* inp = &in;
    size_t inleft = 1;
    char* outp = reinterpret_cast<char*>(out);
    size_t outleft = sizeof out;
    // Resetting the state before each byte converts every byte independently.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    size_t r = iconv(cd, &inp, &inleft, &outp, &outleft);
    // A rejected byte, or output other than one 4-byte UTF-32 unit, is undefined; otherwise the
    // bytes join little-endian, e.g. E9 00 00 00 gives 0xE9.
    if (r == static_cast<size_t>(-1) || outleft != 4) {
      (*table)[b] = kUndefined;
    } else {
      (*table)[b] = static_cast<uint32_t>(out[0]) | (static_cast<uint32_t>(out[1]) << 8) |
                    (static_cast<uint32_t>(out[2]) << 16) | (static_cast<uint32_t>(out[3]) << 24);
    }
  }
  iconv_close(cd);
  // Stored only once complete.
  slot = std::move(table);
  return slot.get();
}


}  // namespace

struct PDF {
  // Lower-cased like the lookup in PDF_convert_to_unicode, so keys ignore case.
  std::map<std::string, ByteTable> own;  // key (lower case) -> table
  std::string result;
  std::string error;
};

PDF* PDF_new() { return new PDF(); }

void PDF_delete(PDF* p) { delete p; }

bool PDF_set_option(PDF* p, const char* optlist) {
  if (!p || !optlist) return false;
  std::string_view opt(optlist);
  constexpr std::string_view kHead = "Encoding={";
  // The search starts after the head, whose own "={" would match first. E.g. "Encoding={k={p}}":
  // sep is 11, key "k", path "p"; empty key or path is refused below.
  size_t sep = opt.find("={", kHead.size());
  if (opt.substr(0, kHead.size()) != kHead || sep == std::string_view::npos ||
      opt.size() < sep + 4 || opt.substr(opt.size() - 2) != "}}") {
    p->error = "unsupported option: " + std::string(opt);
    return false;
  }
  std::string key = Lower(opt.substr(kHead.size(), sep - kHead.size()));
  std::string path(opt.substr(sep + 2, opt.size() - 2 - (sep + 2)));
  if (key.empty() || path.empty()) {
    p->error = "unsupported option: " + std::string(opt);
    return false;
  }
  ByteTable table;
  if (!ReadCpgFile(path, table, p->error)) return false;
  // A repeated key replaces its table.
  p->own[key] = table;
  return true;
}

const char* PDF_convert_to_unicode(PDF* p, const char* inputformat, const char* input, int len,
                                   int* outlen, const char* optlist) {
  if (!p) return nullptr;
  // Zeroed first, so every failure reports zero length.
  if (outlen) *outlen = 0;
  // len 0 with null input yields an empty string.
  if (!inputformat || len < 0 || (len > 0 && !input)) {
    p->error = "invalid arguments";
    return nullptr;
  }
  // Any optlist containing "outputformat=utf8" passes; no outputformat at all means UTF-8.
  if (optlist && std::strstr(optlist, "outputformat=") && !std::strstr(optlist, "outputformat=utf8")) {
    p->error = "only outputformat=utf8 is supported";
    return nullptr;
  }
  std::string key = Lower(inputformat);
  const ByteTable* table = nullptr;
  auto it = p->own.find(key);
  // An own key shadows a built-in name such as cp1250.
  if (it != p->own.end()) {
    table = &it->second;
  } else {
    table = BuiltinTable(key);
  }
  if (!table) {
    p->error = "unknown code page " + key;
    return nullptr;
  }
  // Overwriting the result invalidates pointers from earlier calls.
  p->result.clear();
  // Two bytes per input byte; longer sequences just grow the string.
  p->result.reserve(static_cast<size_t>(len) * 2);
  for (int i = 0; i < len; ++i) {
    // An undefined byte (kUndefined, above U+10FFFF) becomes U+FFFD.
    AppendUtf8(p->result, (*table)[static_cast<unsigned char>(input[i])]);
  }
  if (outlen) *outlen = static_cast<int>(p->result.size());
  return p->result.c_str();
}

// Success does not clear the text, so it describes the last failure; a null object gets a fixed
// message.
const char* PDF_get_errmsg(PDF* p) { return p ? p->error.c_str() : "no object"; }

#include "soap_gateway/markup_limits.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// How the code units of the text are read.
struct CUnitReader {
  size_t width = 1;         // bytes per code unit
  bool bigEndian = true;    // for widths 2 and 4
  bool ebcdic = false;      // byte-wide EBCDIC: the markup characters mapped
  size_t start = 0;         // a byte order mark is skipped

  // The code unit at byte offset i as an ASCII markup character, or 0x80
  // for anything else (only markup characters matter here).
  uint32_t At(std::string_view text, size_t i) const {
    auto byte = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(text[i + k])); };
    uint32_t unit = 0;
    if (width == 1) {
      unit = byte(0);
    } else {
      for (size_t k = 0; k < width; ++k) unit = (unit << 8) | byte(bigEndian ? k : width - 1 - k);
    }
    if (ebcdic) return FromEbcdic(unit);
    return unit < 0x80 ? unit : 0x80;
  }

  // The markup characters of EBCDIC code page 037 (the invariant ones are
  // the same in every EBCDIC code page), and the letters, digits and
  // blanks an XML declaration is written in.
  static uint32_t FromEbcdic(uint32_t b) {
    if (b >= 0x81 && b <= 0x89) return 'a' + (b - 0x81);
    if (b >= 0x91 && b <= 0x99) return 'j' + (b - 0x91);
    if (b >= 0xA2 && b <= 0xA9) return 's' + (b - 0xA2);
    if (b >= 0xC1 && b <= 0xC9) return 'A' + (b - 0xC1);
    if (b >= 0xD1 && b <= 0xD9) return 'J' + (b - 0xD1);
    if (b >= 0xE2 && b <= 0xE9) return 'S' + (b - 0xE2);
    if (b >= 0xF0 && b <= 0xF9) return '0' + (b - 0xF0);
    switch (b) {
      case 0x40: return ' ';
      case 0x05: return '\t';
      case 0x0D: return '\r';
      case 0x15: case 0x25: return '\n';
      case 0x4B: return '.';
      case 0x6D: return '_';
      case 0x7A: return ':';
      case 0x4C: return '<';
      case 0x6E: return '>';
      case 0x7E: return '=';
      case 0x7D: return '\'';
      case 0x7F: return '"';
      case 0x61: return '/';
      case 0x6F: return '?';
      case 0x60: return '-';
      case 0x5A: return '!';
      case 0xBA: return '[';
      case 0xBB: return ']';
      default: return 0x80;
    }
  }
};

// The encoding family from the first four bytes (the autodetection rules
// of the XML recommendation's appendix on encodings).
CUnitReader DetectReader(std::string_view text) {
  CUnitReader r;
  auto starts = [&](std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; };
  using namespace std::string_view_literals;
  if (starts("\x00\x00\xFE\xFF"sv)) {
    r.width = 4, r.start = 4;
  } else if (starts("\xFF\xFE\x00\x00"sv)) {
    r.width = 4, r.bigEndian = false, r.start = 4;
  } else if (starts("\x00\x00\x00\x3C"sv)) {
    r.width = 4;
  } else if (starts("\x3C\x00\x00\x00"sv)) {
    r.width = 4, r.bigEndian = false;
  } else if (starts("\xFE\xFF"sv)) {
    r.width = 2, r.start = 2;
  } else if (starts("\xFF\xFE"sv)) {
    r.width = 2, r.bigEndian = false, r.start = 2;
  } else if (starts("\x00\x3C\x00\x3F"sv)) {
    r.width = 2;
  } else if (starts("\x3C\x00\x3F\x00"sv)) {
    r.width = 2, r.bigEndian = false;
  } else if (starts("\x4C\x6F\xA7\x94"sv)) {
    r.ebcdic = true;
  }
  return r;
}

enum class State {
  kText,
  kTagOpen,      // after "<"
  kStartTag,     // inside a start tag, outside attribute values
  kQuoted,       // inside an attribute value
  kEndTag,       // inside an end tag
  kBang,         // after "<!"
  kBangDash,     // after "<!-"
  kDeclaration,  // "<!" declaration up to ">"
  kComment,
  kCommentDash,
  kCommentDashDash,
  kCdata,
  kCdataBracket,
  kCdataBracketBracket,
  kPi,
  kPiQuestion,
};

// The state after code unit c inside markup that can hold no attribute: a
// declaration, a comment, a CDATA section or a processing instruction, or
// the first units after "<!" that tell which of them it is. Only the end
// of the construct matters.
State AfterSkippedUnit(State state, uint32_t c) {
  switch (state) {
    case State::kBang:
      return c == '-' ? State::kBangDash : c == '[' ? State::kCdata : State::kDeclaration;
    case State::kBangDash:
      return c == '-' ? State::kComment : State::kDeclaration;
    case State::kDeclaration:
      return c == '>' ? State::kText : state;
    case State::kComment:
      return c == '-' ? State::kCommentDash : state;
    case State::kCommentDash:
      return c == '-' ? State::kCommentDashDash : State::kComment;
    case State::kCommentDashDash:
      return c == '>' ? State::kText : c == '-' ? state : State::kComment;
    case State::kCdata:
      return c == ']' ? State::kCdataBracket : state;
    case State::kCdataBracket:
      return c == ']' ? State::kCdataBracketBracket : State::kCdata;
    case State::kCdataBracketBracket:
      return c == '>' ? State::kText : c == ']' ? state : State::kCdata;
    case State::kPi:
      return c == '?' ? State::kPiQuestion : state;
    case State::kPiQuestion:
      return c == '>' ? State::kText : c == '?' ? state : State::kPi;
    default:
      return state;
  }
}

// The walk over the code units from start: text, tags and attribute values
// here, everything else through AfterSkippedUnit. read(i) gives the unit
// at byte offset i; skip(i, c) the offset of the next unit c from i on
// (or the end), or just i where it cannot look ahead faster than the walk.
template <class Read, class Skip>
bool Scan(std::string_view body, size_t start, size_t width, size_t maxAttributes, Read&& read, Skip&& skip) {
  State state = State::kText;
  uint32_t quote = 0;
  size_t attributes = 0;
  for (size_t i = start; i + width <= body.size(); i += width) {
    // Text and attribute values end only at one character each.
    if (state == State::kText || state == State::kQuoted) {
      i = skip(i, state == State::kText ? '<' : quote);
      if (i + width > body.size()) break;
    }
    const uint32_t c = read(i);
    switch (state) {
      case State::kText:
        if (c == '<') state = State::kTagOpen;
        break;
      case State::kTagOpen:
        if (c == '!') {
          state = State::kBang;
        } else if (c == '?') {
          state = State::kPi;
        } else if (c == '/') {
          state = State::kEndTag;
        } else {
          state = State::kStartTag;
          attributes = 0;
        }
        break;
      case State::kStartTag:
        if (c == '"' || c == '\'') {
          quote = c;
          state = State::kQuoted;
        } else if (c == '=') {
          // Outside a value, "=" stands only between an attribute's name
          // and its value.
          if (++attributes > maxAttributes) return false;
        } else if (c == '>') {
          state = State::kText;
        }
        break;
      case State::kQuoted:
        if (c == quote) state = State::kStartTag;
        break;
      case State::kEndTag:
        if (c == '>') state = State::kText;
        break;
      default:
        state = AfterSkippedUnit(state, c);
        break;
    }
  }
  return true;
}

}  // namespace

bool StartTagAttributesWithin(std::string_view body, size_t maxAttributes) {
  const CUnitReader reader = DetectReader(body);
  if (reader.width == 1 && !reader.ebcdic) {
    // The common case, kept free of the general reader's branches.
    auto read = [&](size_t i) {
      uint32_t b = static_cast<unsigned char>(body[i]);
      return b < 0x80 ? b : 0x80u;
    };
    auto skip = [&](size_t i, uint32_t c) {
      const void* found = std::memchr(body.data() + i, static_cast<int>(c), body.size() - i);
      return found != nullptr ? static_cast<size_t>(static_cast<const char*>(found) - body.data()) : body.size();
    };
    return Scan(body, reader.start, 1, maxAttributes, read, skip);
  }
  return Scan(
      body, reader.start, reader.width, maxAttributes, [&](size_t i) { return reader.At(body, i); },
      [](size_t i, uint32_t) { return i; });
}

namespace {

// The first characters of a declared encoding name that a fault shows:
// letters, digits, ".", "_" and "-" as they are, anything else as "?".
constexpr size_t kShownEncodingChars = 64;

bool IsEncodingChar(uint32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// The value of the "encoding" pseudo-attribute of the XML declaration at
// the start of body, read with reader from byte offset at: true when the
// declaration names one, with its first characters in shown and whether
// there were more in longer. The walk stops at the first unit that does
// not fit the declaration's grammar; it takes each unit once.
bool FindEncodingPseudoAttribute(std::string_view body, const CUnitReader& reader, size_t at, std::string& shown,
                                 bool& longer) {
  constexpr uint32_t kEnd = 0xFFFFFFFF;
  const size_t w = reader.width;
  auto unit = [&]() { return at + w <= body.size() ? reader.At(body, at) : kEnd; };
  auto space = [](uint32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  auto skipSpaces = [&]() {
    while (space(unit())) at += w;
  };
  for (char c : std::string_view("<?xml")) {
    if (unit() != static_cast<uint32_t>(c)) return false;
    at += w;
  }
  if (!space(unit())) return false;
  while (true) {
    skipSpaces();
    std::string name;
    for (uint32_t c = unit(); IsEncodingChar(c) || c == ':'; c = unit()) {
      if (name.size() < 16) name += static_cast<char>(c);
      at += w;
    }
    if (name.empty()) return false;
    skipSpaces();
    if (unit() != '=') return false;
    at += w;
    skipSpaces();
    const uint32_t quote = unit();
    if (quote != '"' && quote != '\'') return false;
    at += w;
    std::string value;
    bool more = false;
    for (uint32_t c = unit(); c != quote; c = unit()) {
      if (c == kEnd) return false;
      if (value.size() < kShownEncodingChars) value += IsEncodingChar(c) ? static_cast<char>(c) : '?';
      else more = true;
      at += w;
    }
    at += w;
    if (name == "encoding") {
      shown = std::move(value);
      longer = more;
      return true;
    }
  }
}

}  // namespace

bool DeclaredEncodingReadable(std::string_view body, std::string& declared) {
  const CUnitReader reader = DetectReader(body);
  size_t at = reader.start;
  using namespace std::string_view_literals;
  if (reader.width == 1 && !reader.ebcdic && body.substr(0, 3) == "\xEF\xBB\xBF"sv) at = 3;
  std::string name;
  bool longer = false;
  const bool named = FindEncodingPseudoAttribute(body, reader, at, name, longer);
  if (reader.ebcdic) {
    declared = named ? name : "EBCDIC";
    return false;
  }
  if (!named) return true;
  std::vector<std::string_view> readable;
  if (reader.width == 1) readable = {"UTF-8", "US-ASCII"};
  if (reader.width == 2) readable = {"UTF-16", reader.bigEndian ? "UTF-16BE" : "UTF-16LE"};
  for (std::string_view r : readable)
    if (!longer && EqualsNoCase(name, r)) return true;
  declared = name;
  return false;
}

bool PrologHoldsDoctype(std::string_view body) {
  const CUnitReader reader = DetectReader(body);
  const size_t width = reader.width;
  size_t i = reader.start;
  if (width == 1 && !reader.ebcdic && body.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
  auto at = [&](size_t k) -> uint32_t { return k + width <= body.size() ? reader.At(body, k) : 0; };
  auto starts = [&](size_t k, std::string_view text) {
    for (char c : text) {
      if (at(k) != static_cast<unsigned char>(c)) return false;
      k += width;
    }
    return true;
  };
  // The offset just past the first `text` from k on, or npos.
  auto past = [&](size_t k, std::string_view text) {
    for (; k + width <= body.size(); k += width) {
      if (starts(k, text)) return k + text.size() * width;
    }
    return std::string_view::npos;
  };
  while (i != std::string_view::npos) {
    while (at(i) == ' ' || at(i) == '\t' || at(i) == '\r' || at(i) == '\n') i += width;
    if (starts(i, "<?")) {
      i = past(i + 2 * width, "?>");
    } else if (starts(i, "<!--")) {
      i = past(i + 4 * width, "-->");
    } else {
      return starts(i, "<!DOCTYPE");
    }
  }
  return false;
}

#include "soap_gateway/request_text.h"

#include <array>
#include <cstring>

#include "soap_gateway/soap_fault.h"

namespace {

// How a byte is coded once:
//   plain byte       itself
//   escaped byte b   "%" and the two hex digits of b
//   blank            "+"
// and n times: a plain byte stays itself, an escaped byte gets "25" (the
// coded "%") n-1 times after its "%", a blank is "+" coded n-1 times.
enum : unsigned char { kPlain = 0, kBlank = 1, kEscaped = 2 };

constexpr std::array<unsigned char, 256> MakeByteClasses() {
  std::array<unsigned char, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = (b < 0x20 || b >= 0x80) ? kEscaped : kPlain;
  for (const char* p = "!#$%&'()*+./:<=?\\^{|}~\""; *p; ++p) table[static_cast<unsigned char>(*p)] = kEscaped;
  table[' '] = kBlank;
  return table;
}
constexpr std::array<unsigned char, 256> kByteClass = MakeByteClasses();
constexpr char kHexDigits[] = "0123456789ABCDEF";

// The most bytes one byte coded times times can take.
constexpr size_t MaxCodedSize(int times) { return static_cast<size_t>(2 * times + 1); }

// Size of byte b coded times times.
inline size_t CodedSize(unsigned char b, int times) {
  if (times == 0) return 1;
  switch (kByteClass[b]) {
    case kPlain: return 1;
    case kBlank: return times == 1 ? 1 : static_cast<size_t>(2 * times - 1);
    default: return static_cast<size_t>(2 * times + 1);
  }
}

inline void WriteEscaped(char*& out, unsigned char b, int times) {
  *out++ = '%';
  for (int i = 1; i < times; ++i) {
    *out++ = '2';
    *out++ = '5';
  }
  *out++ = kHexDigits[b >> 4];
  *out++ = kHexDigits[b & 0x0F];
}

// Writes byte b coded times times at out, which has room for it.
inline void WriteCoded(char*& out, unsigned char b, int times) {
  if (times == 0 || kByteClass[b] == kPlain) {
    *out++ = static_cast<char>(b);
  } else if (kByteClass[b] == kBlank) {
    if (times == 1) *out++ = '+';
    else WriteEscaped(out, '+', times - 1);
  } else {
    WriteEscaped(out, b, times);
  }
}

// Every ASCII byte coded once: its length and its bytes. The value of a
// first-level element is coded once, so most of any request takes this way.
struct COnceCoded {
  unsigned char size;
  char bytes[3];
};
constexpr std::array<COnceCoded, 128> MakeOnceCoded() {
  std::array<COnceCoded, 128> table{};
  for (int b = 0; b < 128; ++b) {
    if (kByteClass[b] == kPlain) {
      table[b] = {1, {static_cast<char>(b), 0, 0}};
    } else if (kByteClass[b] == kBlank) {
      table[b] = {1, {'+', 0, 0}};
    } else {
      table[b] = {3, {'%', kHexDigits[b >> 4], kHexDigits[b & 0x0F]}};
    }
  }
  return table;
}
constexpr std::array<COnceCoded, 128> kOnceCoded = MakeOnceCoded();

const char* const kNestedTooDeeply = "SOAP GW: Request nested too deeply";
const char* const kTextTooLong = "SOAP GW: Request text too long";

size_t Length(const XMLCh* text) {
  size_t n = 0;
  if (text != nullptr)
    while (text[n] != 0) ++n;
  return n;
}

}  // namespace

size_t CodedSize(std::string_view text, int times) {
  size_t n = 0;
  for (unsigned char c : text) n += CodedSize(c, times);
  return n;
}

void AppendCoded(std::string& out, std::string_view text, int times) {
  size_t at = out.size();
  out.resize(at + CodedSize(text, times));
  char* next = out.data() + at;
  for (unsigned char c : text) WriteCoded(next, c, times);
}

// ---------------------------------------------------------------------------

CRequestTextBuilder::CRequestTextBuilder(std::string& out, size_t maxBytes, size_t tailBytes, int firstLevel)
    : m_out(out),
      m_startSize(out.size()),
      m_maxBytes(maxBytes),
      m_tailBytes(tailBytes),
      m_firstLevel(firstLevel),
      m_level(firstLevel - 1),
      m_size(out.size()) {
  // A text past the bound already is refused once a first-level
  // parameter is complete, as a text that grows past it.
  m_over = !Within(m_size);
}

bool CRequestTextBuilder::Within(size_t size) const {
  return m_tailBytes <= m_maxBytes && size <= m_maxBytes - m_tailBytes;
}

void CRequestTextBuilder::Fail(const char* message) {
  if (m_fault == nullptr) m_fault = message;
}

void CRequestTextBuilder::Flush() {
  m_out.append(m_stage, static_cast<size_t>(m_next - m_stage));
  m_next = m_stage;
}

void CRequestTextBuilder::Put(unsigned char byte, int times) {
  const size_t n = CodedSize(byte, times);
  if (!m_over && !Within(m_size + n)) m_over = true;
  m_size += n;
  if (m_over) return;
  if (static_cast<size_t>(m_stage + sizeof m_stage - m_next) < n) Flush();
  WriteCoded(m_next, byte, times);
}

void CRequestTextBuilder::PutText(const XMLCh* text, size_t length, int times, CUtf8Bytes& utf8) {
  auto put = [&](unsigned char c) { Put(c, times); };
  // One code unit gives at most three UTF-8 bytes (a pair of units four),
  // and a surrogate left waiting before gives three more.
  const size_t most = (3 * length + 3) * MaxCodedSize(times);
  const size_t unitRoom = 7 * MaxCodedSize(times);
  if (m_over || !Within(m_size + most)) {
    utf8.Put(text, length, put);
    return;
  }
  // The whole piece fits: no bound to check on the way, only the room
  // left in the stage.
  const size_t before = m_out.size() + static_cast<size_t>(m_next - m_stage);
  auto write = [&](unsigned char c) { WriteCoded(m_next, c, times); };
  for (size_t i = 0; i < length; ++i) {
    if (static_cast<size_t>(m_stage + sizeof m_stage - m_next) < unitRoom) Flush();
    const XMLCh unit = text[i];
    if (times == 1 && unit < 0x80 && !utf8.Waiting()) {
      const COnceCoded& coded = kOnceCoded[unit];
      std::memcpy(m_next, coded.bytes, sizeof coded.bytes);
      m_next += coded.size;
    } else {
      utf8.Put(&text[i], 1, write);
    }
  }
  m_size += m_out.size() + static_cast<size_t>(m_next - m_stage) - before;
}

void CRequestTextBuilder::StartElement(const XMLCh* localName) {
  if (Failed()) return;
  if (m_level >= m_firstLevel) {
    // An element child: the element is a list, its first text no value.
    if (m_first == CFirstChild::kTextRun || m_first == CFirstChild::kDone) TakeBackValue();
    m_first = CFirstChild::kElements;
  }
  if (++m_level > kMaxRequestNesting) {
    Fail(kNestedTooDeeply);
    return;
  }
  const int times = m_level - m_firstLevel;
  CUtf8Bytes name;
  PutText(localName, Length(localName), times, name);
  name.End([&](unsigned char c) { Put(c, times); });
  Put('=', times);
  m_first = CFirstChild::kNone;
  m_valueStart = m_size;
}

void CRequestTextBuilder::EndElement() {
  if (Failed() || m_level < m_firstLevel) return;
  EndRun();
  Put('&', m_level - m_firstLevel);
  --m_level;
  if (m_level >= m_firstLevel) {
    m_first = CFirstChild::kElements;
  } else if (m_over) {
    // A whole parameter of the first level is past the bound.
    Fail(kTextTooLong);
  }
}

void CRequestTextBuilder::Characters(const XMLCh* chars, size_t length) {
  if (Failed() || m_level < m_firstLevel) return;
  if (m_first == CFirstChild::kNone) m_first = CFirstChild::kTextRun;
  if (m_first == CFirstChild::kTextRun) PutText(chars, length, m_level - m_firstLevel + 1, m_run);
}

void CRequestTextBuilder::ValueNode(const XMLCh* value, size_t length) {
  if (Failed() || m_level < m_firstLevel) return;
  if (m_first == CFirstChild::kTextRun) {
    EndRun();
  } else if (m_first == CFirstChild::kNone) {
    const int times = m_level - m_firstLevel + 1;
    CUtf8Bytes utf8;
    if (value != nullptr) PutText(value, length, times, utf8);
    utf8.End([&](unsigned char c) { Put(c, times); });
    m_first = CFirstChild::kDone;
  }
}

void CRequestTextBuilder::EndRun() {
  if (m_first != CFirstChild::kTextRun) return;
  const int times = m_level - m_firstLevel + 1;
  m_run.End([&](unsigned char c) { Put(c, times); });
  m_first = CFirstChild::kDone;
}

void CRequestTextBuilder::TakeBackValue() {
  m_run = CUtf8Bytes();
  Flush();
  // A value that was written started within the bound: the text is
  // within it again.
  if (m_valueStart <= m_out.size() && Within(m_valueStart)) {
    m_out.resize(m_valueStart);
    m_over = false;
  }
  m_size = m_valueStart;
}

void CRequestTextBuilder::Finish() {
  Flush();
  if (!Failed() && m_over) Fail(kTextTooLong);
  if (Failed()) {
    m_out.resize(m_startSize);
    throw CQxSoapFault(CQxSoapFault::kClient, m_fault, 0, "");
  }
}

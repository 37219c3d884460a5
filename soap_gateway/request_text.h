// The Quillex request text: "name=value&" parameters with URL-coded values,
// where an element with element children has the coded list of its
// children as its value.
//
// A value is coded once where it is added, and a nested list is coded
// again as its parent's value, at every level up to the request element.
// Coding a byte n times has a closed form, so each byte is written once,
// straight into its final form, as the request element's content arrives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <xercesc/util/XercesDefs.hpp>

#include "platform/osl/utf8.h"

// Elements deeper than this below the request element are refused.
constexpr int kMaxRequestNesting = 64;

// The most request text one byte of a request body can give: a character
// of up to three UTF-8 bytes (from one byte of a single-byte encoding),
// each byte coded at the deepest level. Element names and the "=" and "&"
// around them take less per body byte.
constexpr size_t kMaxTextBytesPerBodyByte = 3 * (2 * (kMaxRequestNesting + 1) + 1);

// Size of text coded times times.
size_t CodedSize(std::string_view text, int times);
// Appends text coded times times to out, grown once to its new size.
void AppendCoded(std::string& out, std::string_view text, int times);

// Parser text (UTF-16) as UTF-8 bytes, given in pieces: a surrogate pair
// split between two pieces is joined, a lone surrogate gives U+FFFD.
class CUtf8Bytes {
 public:
  // Calls f with every UTF-8 byte of the length code units at text.
  template <class F>
  void Put(const XMLCh* text, size_t length, F&& f);
  // Ends the text: a high surrogate still waiting gives U+FFFD.
  template <class F>
  void End(F&& f);
  // True while a high surrogate waits for its low half.
  bool Waiting() const { return m_high != 0; }

 private:
  template <class F>
  static void Emit(char32_t code, F& f);
  char32_t m_high = 0;
};

// Writes the parameters of a request element's content, event by event in
// document order, into out. Each element child adds "name=value&", its
// value being the value of its first child node (the text of a text node,
// the content of a CDATA section, the text of a comment, the data of a
// processing instruction) or, when it has element children, the list of
// their parameters; text beside child elements and every other node are
// dropped. An element's first text is written as it arrives and taken back
// when an element child follows.
//
// Faults are not thrown where they arise but kept, the first one only, and
// thrown by Finish: "Request nested too deeply" for an element more than
// kMaxRequestNesting levels below the request element, "Request text too
// long" when out would grow past maxBytes. Past a fault every event is
// ignored; past maxBytes nothing more is written, only counted, until the
// text that went past it is taken back.
class CRequestTextBuilder {
 public:
  // out gets the parameters appended; it must not grow past maxBytes, of
  // which tailBytes are kept for what the caller appends after Finish.
  // firstLevel is the level below the request element of the elements
  // started first (1 for the request element's children); every level is
  // coded once more than the one above it, the first level not at all.
  CRequestTextBuilder(std::string& out, size_t maxBytes, size_t tailBytes = 0, int firstLevel = 1);
  CRequestTextBuilder(const CRequestTextBuilder&) = delete;
  CRequestTextBuilder& operator=(const CRequestTextBuilder&) = delete;

  void StartElement(const XMLCh* localName);
  void EndElement();
  // One piece of a run of character data; pieces with no other event
  // between them are one text node.
  void Characters(const XMLCh* chars, size_t length);
  // A child node with a value of its own (CDATA section, comment,
  // processing instruction); null for a node without a value.
  void ValueNode(const XMLCh* value, size_t length);

  // True once a fault is kept.
  bool Failed() const { return m_fault != nullptr; }
  // Writes what is staged; throws the kept fault (a client CQxSoapFault),
  // out then holds what it held before the first event.
  void Finish();

 private:
  enum class CFirstChild { kNone, kTextRun, kDone, kElements };

  bool Within(size_t size) const;
  void Put(unsigned char byte, int times);
  void PutText(const XMLCh* text, size_t length, int times, CUtf8Bytes& utf8);
  void EndRun();
  void TakeBackValue();
  void Flush();
  void Fail(const char* message);

  std::string& m_out;
  const size_t m_startSize;
  const size_t m_maxBytes;
  const size_t m_tailBytes;
  const int m_firstLevel;
  // The level of the innermost open element; m_firstLevel - 1 outside all.
  int m_level;
  // What the innermost open element holds so far, and where its value
  // starts in the text.
  CFirstChild m_first = CFirstChild::kNone;
  size_t m_valueStart = 0;
  // The UTF-8 conversion of the text run being written.
  CUtf8Bytes m_run;
  // The text's size as written: out, the staged bytes, and past maxBytes
  // the bytes only counted.
  size_t m_size;
  bool m_over = false;
  const char* m_fault = nullptr;
  char m_stage[16384];
  char* m_next = m_stage;
};

// ---------------------------------------------------------------------------

template <class F>
void CUtf8Bytes::Emit(char32_t code, F& f) {
  if (code < 0x80) {
    f(static_cast<unsigned char>(code));
    return;
  }
  char bytes[4];
  size_t n = EncodeUtf8(code, bytes);
  for (size_t k = 0; k < n; ++k) f(static_cast<unsigned char>(bytes[k]));
}

template <class F>
void CUtf8Bytes::Put(const XMLCh* text, size_t length, F&& f) {
  for (size_t i = 0; i < length; ++i) {
    char32_t c = static_cast<uint16_t>(text[i]);
    if (m_high != 0) {
      if (c >= 0xDC00 && c <= 0xDFFF) {
        Emit(0x10000 + ((m_high - 0xD800) << 10) + (c - 0xDC00), f);
        m_high = 0;
        continue;
      }
      m_high = 0;
      Emit(0xFFFD, f);
    }
    if (c >= 0xD800 && c <= 0xDBFF) {
      m_high = c;
    } else {
      Emit(c, f);  // a lone low surrogate gives U+FFFD there
    }
  }
}

template <class F>
void CUtf8Bytes::End(F&& f) {
  if (m_high == 0) return;
  m_high = 0;
  Emit(0xFFFD, f);
}

/*
 * Drives CRequestTextBuilder with hand-written event sequences and compares the text it writes, or
 * the message of the fault Finish throws, with the expected string. The first test covers which
 * child node becomes a value and how nested lists are coded once more at each level. The second
 * covers the byte bound, taking back a value, the nesting limit and which of two faults is kept.
 */
#include "soap_gateway/request_text.h"

#include <gtest/gtest.h>

#include <string>

#include "soap_gateway/soap_fault.h"

namespace {

using XString = std::u16string;

// The text the builder wrote, or the message of its fault.
template <class Events>
std::string Build(Events&& events, size_t maxBytes = 1 << 20, std::string start = "") {
  std::string out = start;
  // No tail bytes and a first level of 1: names and "=" of the elements started first are written
  // uncoded, and their values are coded once.
  CRequestTextBuilder builder(out, maxBytes);
  events(builder);
  try {
    builder.Finish();
  } catch (const CQxSoapFault& fault) {
    // Finish must shrink out back to what it held when the builder was made, start included.
    EXPECT_EQ(out, start) << "a refused text is taken back";
    return "fault: " + fault.m_message;
  }
  return out;
}

void Text(CRequestTextBuilder& b, const XString& text) { b.Characters(text.data(), text.size()); }
void Node(CRequestTextBuilder& b, const XString& text) { b.ValueNode(text.data(), text.size()); }

}  // namespace

// A value arrives in pieces; what follows its first node decides what it is.
TEST(RequestTextBuilder, FirstChildNodeGivesTheValueAndElementChildrenMakeAList) {
  struct Case {
    const char* what;
    void (*events)(CRequestTextBuilder&);
    std::string text;
  };
  const Case cases[] = {
      {"pieces of one run", [](CRequestTextBuilder& b) {
         b.StartElement(u"a"); Text(b, u"x y"); Text(b, u"=z"); b.EndElement();
       }, "a=x+y%3Dz&"},
      {"a node ends the run", [](CRequestTextBuilder& b) {
         b.StartElement(u"a"); Text(b, u"one"); Node(b, u"comment"); Text(b, u"two"); b.EndElement();
       }, "a=one&"},
      {"a node first", [](CRequestTextBuilder& b) {
         b.StartElement(u"a"); Node(b, u"c d"); Text(b, u"two"); b.EndElement();
       }, "a=c+d&"},
      {"a node without a value", [](CRequestTextBuilder& b) {
         b.StartElement(u"a"); b.ValueNode(nullptr, 0); Text(b, u"two"); b.EndElement();
       }, "a=&"},
      {"text, then an element child", [](CRequestTextBuilder& b) {
         // "lead" is written, then taken back when a starts; "trail" is dropped because o already
         // holds elements.
         b.StartElement(u"o"); Text(b, u"lead"); b.StartElement(u"a"); Text(b, u"1"); b.EndElement();
         Text(b, u"trail"); b.EndElement();
       }, "o=a%3D1%26&"},
      {"a node, then an element child", [](CRequestTextBuilder& b) {
         b.StartElement(u"o"); Node(b, u"note"); b.StartElement(u"a"); b.EndElement(); b.EndElement();
       }, "o=a%3D%26&"},
      {"content outside every element", [](CRequestTextBuilder& b) {
         // Events at level 0, outside every element, write nothing.
         Text(b, u"lead"); Node(b, u"x"); b.StartElement(u"a"); b.EndElement(); Text(b, u"mid");
       }, "a=&"},
      {"three levels", [](CRequestTextBuilder& b) {
         // Each level codes once more: n's "=" gives %3D and a's gives %253D. The text is coded
         // three times, so " " becomes "+" coded twice (%252B) and "%" becomes %252525. The
         // closing "&" of a, n and o come out as %2526, %26 and &.
         b.StartElement(u"o"); b.StartElement(u"n"); b.StartElement(u"a"); Text(b, u"a b%");
         b.EndElement(); b.EndElement(); b.EndElement();
       }, "o=n%3Da%253Da%252Bb%252525%2526%26&"},
      {"a surrogate pair split between pieces", [](CRequestTextBuilder& b) {
         // U+D83D and U+DE00 join into U+1F600, whose four UTF-8 bytes are F0 9F 98 80.
         b.StartElement(u"a"); Text(b, u"x\xD83D"); Text(b, u"\xDE00y"); b.EndElement();
       }, "a=x%F0%9F%98%80y&"},
      {"a high surrogate left at the end of a run", [](CRequestTextBuilder& b) {
         // The node ends the run, so the waiting high half gives U+FFFD; the lone low half in b
         // gives U+FFFD too.
         b.StartElement(u"a"); Text(b, u"x\xD83D"); Node(b, u"c"); b.EndElement();
         b.StartElement(u"b"); Text(b, u"\xDE00"); b.EndElement();
       }, "a=x%EF%BF%BD&b=%EF%BF%BD&"},
  };
  for (const Case& c : cases) EXPECT_EQ(Build(c.events), c.text) << c.what;
}

TEST(RequestTextBuilder, BoundsTakeBackAndFaults) {
  const XString longText(100, u'%');  // 300 bytes coded
  auto longValueThenChild = [&](CRequestTextBuilder& b) {
    b.StartElement(u"o");
    Text(b, longText);
    b.StartElement(u"a");
    b.EndElement();
    b.EndElement();
  };
  // The long text went past the bound, but it is no value: what stays fits.
  EXPECT_EQ(Build(longValueThenChild, 12), "o=a%3D%26&");
  EXPECT_EQ(Build(longValueThenChild, 9), "fault: SOAP GW: Request text too long");

  auto longValue = [&](CRequestTextBuilder& b) {
    b.StartElement(u"a");
    Text(b, longText);
    b.EndElement();
  };
  // "a=", 300 bytes and "&" make 303, so a bound of 303 holds them exactly and 302 does not. With
  // "x=1&" before them the total is 307, past 305.
  EXPECT_EQ(Build(longValue, 303).size(), 303u);
  EXPECT_EQ(Build(longValue, 302), "fault: SOAP GW: Request text too long");
  // What the text held before counts, and stays when the rest is refused.
  EXPECT_EQ(Build(longValue, 305, "x=1&"), "fault: SOAP GW: Request text too long");

  auto deep = [](int levels) {
    return [levels](CRequestTextBuilder& b) {
      for (int i = 0; i < levels; ++i) b.StartElement(u"a");
      for (int i = 0; i < levels; ++i) b.EndElement();
    };
  };
  // rfind at position 0 only checks that the text starts with the outer levels.
  EXPECT_EQ(Build(deep(kMaxRequestNesting)).rfind("a=a%3Da%253D", 0), 0u);
  EXPECT_EQ(Build(deep(kMaxRequestNesting + 1)), "fault: SOAP GW: Request nested too deeply");
  // The first fault is the one kept: here the nesting, inside the first
  // parameter, before that parameter was found too long.
  auto longThenDeep = [&](CRequestTextBuilder& b) {
    b.StartElement(u"a");
    b.StartElement(u"b");
    Text(b, longText);
    b.EndElement();
    deep(kMaxRequestNesting)(b);
    b.EndElement();
  };
  // b's text, coded twice, is 500 bytes and sets the overflow, but that fault waits until a ends.
  // deep then opens levels 2 to 65 inside a, so the nesting fault is kept first.
  EXPECT_EQ(Build(longThenDeep, 100), "fault: SOAP GW: Request nested too deeply");
}

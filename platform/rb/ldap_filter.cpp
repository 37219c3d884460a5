/*
 * Parses a search filter by recursive descent into an immutable tree of nodes, then evaluates the
 * tree against a caller's lookup that gives each attribute's value or nothing. And, Or and Not
 * nodes combine their children with short-circuit evaluation. Leaf nodes test equality, presence
 * or a substring pattern without regard to ASCII case. VRNRBWildcardMatch is a separate glob
 * matcher on "*" alone.
 */
#include "platform/rb/ldap_filter.h"

#include "platform/osl/strings.h"
#include "platform/rb/rb_error.h"

// op decides which fields are used: children for And, Or and Not; attribute for leaves, with value
// for Equal and pieces for Substring.
struct VRNRBFilter::Node {
  enum class Op { And, Or, Not, Equal, Present, Substring } op;
  std::vector<std::shared_ptr<const Node>> children;
  std::string attribute;
  // Substring pieces: initial (maybe empty), any..., final (maybe empty).
  std::vector<std::string> pieces;
  std::string value;
};

namespace {

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::shared_ptr<const VRNRBFilter::Node> Parse() {
    auto node = ParseFilter();
    // A filter must use the whole text, so "(a=b))" fails here.
    if (pos_ != text_.size()) Fail("text after the end of the filter");
    return node;
  }

 private:
  using Node = VRNRBFilter::Node;

  [[noreturn]] void Fail(const std::string& why) {
    throw VRNRBexception("malformed search filter \"" + std::string(text_) + "\": " + why +
                             " at position " + std::to_string(pos_ + 1),
                         0, 12, __FILE__, __LINE__);
  }

  char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

  void Expect(char c) {
    if (pos_ >= text_.size() || text_[pos_] != c) Fail(std::string("expected '") + c + "'");
    ++pos_;
  }

  std::shared_ptr<const Node> ParseFilter() {
    // Caps recursion, so deeply nested parentheses throw instead of exhausting the stack.
    if (++depth_ > 100) Fail("nested too deeply");
    Expect('(');
    auto node = std::make_shared<Node>();
    char c = Peek();
    if (c == '&' || c == '|') {
      ++pos_;
      node->op = c == '&' ? Node::Op::And : Node::Op::Or;
      while (Peek() == '(') node->children.push_back(ParseFilter());
      if (node->children.empty()) Fail("an empty filter list");
    } else if (c == '!') {
      ++pos_;
      node->op = Node::Op::Not;
      // Not takes exactly one child: a second one leaves "(" where Expect(')') runs, and parsing
      // fails.
      node->children.push_back(ParseFilter());
    } else {
      ParseItem(*node);
    }
    Expect(')');
    --depth_;
    return node;
  }

  void ParseItem(Node& node) {
    size_t start = pos_;
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '_' || c == '.' || c == ';';
      if (!ok) break;
      ++pos_;
    }
    if (pos_ == start) Fail("an attribute name is missing");
    node.attribute = std::string(text_.substr(start, pos_ - start));
    char c = Peek();
    if (c == '~' || c == '>' || c == '<') Fail("approximate and ordering matches are not supported");
    if (c == ':') Fail("extensible matches are not supported");
    Expect('=');
    // The value: pieces between unescaped '*'.
    std::vector<std::string> pieces(1);
    while (pos_ < text_.size() && text_[pos_] != ')') {
      char v = text_[pos_];
      if (v == '(') Fail("an unescaped '(' in a value");
      if (v == '*') {
        pieces.emplace_back();
        ++pos_;
      } else if (v == '\\') {
        // The two hex digits cannot be the last characters of the text, since the closing ')' must
        // still follow.
        if (pos_ + 2 >= text_.size() || !IsHex(text_[pos_ + 1]) || !IsHex(text_[pos_ + 2])) {
          Fail("a '\\' that is not followed by two hex digits");
        }
        // An escaped character joins the current piece, so "\2a" is a literal '*' and not a
        // separator.
        pieces.back() += static_cast<char>(Hex(text_[pos_ + 1]) * 16 + Hex(text_[pos_ + 2]));
        pos_ += 3;
      } else {
        pieces.back() += v;
        ++pos_;
      }
    }
    if (pieces.size() == 1) {
      node.op = Node::Op::Equal;
      node.value = pieces[0];
    } else if (pieces.size() == 2 && pieces[0].empty() && pieces[1].empty()) {
      node.op = Node::Op::Present;
    } else {
      // Only inner pieces must be non-empty; an empty first or last piece leaves the pattern open
      // at that end.
      for (size_t i = 1; i + 1 < pieces.size(); ++i) {
        if (pieces[i].empty()) Fail("two '*' in a row");
      }
      node.op = Node::Op::Substring;
      node.pieces = std::move(pieces);
    }
  }

  static bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }
  static int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
  }

  std::string_view text_;
  size_t pos_ = 0;
  int depth_ = 0;
};

// Finds piece case-insensitively at or after from and moves from past the leftmost match, leaving
// the most text for later pieces.
bool Contains(std::string_view text, std::string_view piece, size_t& from) {
  if (piece.empty()) return true;
  for (size_t i = from; i + piece.size() <= text.size(); ++i) {
    if (StrCmpI(text.substr(i, piece.size()), piece)) {
      from = i + piece.size();
      return true;
    }
  }
  return false;
}

bool SubstringMatch(const std::vector<std::string>& pieces, std::string_view text) {
  const std::string& initial = pieces.front();
  const std::string& final_piece = pieces.back();
  if (text.size() < initial.size() || !StrCmpI(text.substr(0, initial.size()), initial)) return false;
  size_t from = initial.size();
  for (size_t i = 1; i + 1 < pieces.size(); ++i) {
    if (!Contains(text, pieces[i], from)) return false;
  }
  if (final_piece.empty()) return true;
  // The final piece must fit after the consumed text: "a*b*b" on "ab" consumes through the "b"
  // (from = 2), so the final "b" cannot reuse it and the match fails.
  if (text.size() < from + final_piece.size()) return false;
  return StrCmpI(text.substr(text.size() - final_piece.size()), final_piece);
}

bool Evaluate(const VRNRBFilter::Node& node, const VRNRBFilter::Lookup& lookup) {
  using Op = VRNRBFilter::Node::Op;
  switch (node.op) {
    case Op::And:
      for (const auto& child : node.children) {
        if (!Evaluate(*child, lookup)) return false;
      }
      return true;
    case Op::Or:
      for (const auto& child : node.children) {
        if (Evaluate(*child, lookup)) return true;
      }
      return false;
    case Op::Not: return !Evaluate(*node.children.front(), lookup);
    default: break;
  }
  std::optional<std::string> value = lookup(node.attribute);
  // An absent attribute fails every leaf test, so "(!(missing=x))" is true.
  if (!value) return false;
  if (node.op == Op::Present) return true;
  if (node.op == Op::Equal) return StrCmpI(*value, node.value);
  return SubstringMatch(node.pieces, *value);
}

}  // namespace

VRNRBFilter::VRNRBFilter(std::string_view text) : root_(Parser(text).Parse()) {}

bool VRNRBFilter::Matches(const Lookup& lookup) const { return Evaluate(*root_, lookup); }

bool VRNRBFilter::IsPresence(std::string_view attribute) const {
  // True only when the whole filter is one presence item, such as "(key=*)" for "key"; a presence
  // test inside And or Or does not count.
  return root_->op == Node::Op::Present && StrCmpI(root_->attribute, attribute);
}

bool VRNRBWildcardMatch(std::string_view pattern, std::string_view text) {
  // Iterative glob with backtracking to the last '*'.
  size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && AsciiLower(pattern[p]) == AsciiLower(text[t])) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

#include "settings/attribute_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iostream>
#include <memory>
#include <set>
#include <unordered_map>
#include <typeinfo>
#include <vector>

#include "platform/osl/file_read.h"
#include "platform/osl/safe_save.h"
#include "platform/osl/strings.h"
#include "settings/color.h"
#include "settings/ini_view.h"
#include "settings/settings_log.h"
#include "text/text_functions.h"

using vrn_settings::LogErrorWithExtras;

namespace {

struct KeyWords {
  CNameId metadata{"MetaData"};
  CNameId path{"Path"};
  CNameId recordtype{"RecordType"};
  CNameId commentno{"CommentNo"};
  CNameId comment{"Comment"};
  CNameId savetocs{"SaveToCS"};
  CNameId attrno{"AttrNo"};
  CNameId attr{"Attr"};
  CNameId name{"Name"};
  CNameId type{"Type"};
  CNameId int_word{"Int"};
  CNameId string_word{"String"};
  CNameId color_word{"Color"};
  CNameId bgcolor{"bgcolor"};
};

const KeyWords& K() {
  static const KeyWords* words = new KeyWords();
  return *words;
}

// The stem's text followed by the decimal number ("comment3").
std::string NumberedText(const CNameId& stem, int64_t i) {
  std::string text = stem.GetText();
  text += GetNumberText(static_cast<int32_t>(i));
  return text;
}
CNameId NumberedId(const CNameId& stem, int64_t i) { return CNameId(NumberedText(stem, i)); }

// A name for a log record: control bytes shown as "?".
std::string Printable(std::string_view text) {
  std::string out(text.substr(0, 80));
  for (char& c : out) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = '?';
  }
  return out;
}

// Blanks and tabs around a structural value (a path, a name, a type word).
std::string_view Blankless(std::string_view text) {
  size_t b = 0;
  while (b < text.size() && (text[b] == ' ' || text[b] == '\t')) ++b;
  size_t e = text.size();
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  return text.substr(b, e - b);
}

const CNumberValue* AsNumber(const CValueObj* value);
const CStringValue* AsString(const CValueObj* value);

const CStringValue* StringChild(const CAttribute& node, const CNameId& id) {
  const CAttribute* child = node.FindChild(id);
  return child ? AsString(child->GetMyValue()) : nullptr;
}
const CNumberValue* NumberChild(const CAttribute& node, const CNameId& id) {
  const CAttribute* child = node.FindChild(id);
  return child ? AsNumber(child->GetMyValue()) : nullptr;
}
const std::string& StringOrEmpty(const CAttribute& node, const CNameId& id) {
  const CStringValue* v = StringChild(node, id);
  return v ? v->GetString() : GetEmptyString();
}

// ---------------------------------------------------------------- writer

// Builds the text and checks that the reader gives back exactly what was
// written: a key line is "key = value" and reads back with the value
// verbatim, so a value may hold anything but a control byte other than tab
// (a CR or LF would split the line); a key must come first in its line as
// it stands; section names are trimmed by the reader and must be unique
// without regard to case, records and record types together. The first
// problem is kept for one error record, which names the section and the
// key but never the value (it may be a password); from then on no text is
// made, since none of it will be used.
//
// Three ways: the whole text in `out`; the text handed to a save a block
// at a time as it is made (never held whole); or the checks alone, no text.
class Writer {
 public:
  enum class Mode { kText, kBlocks, kCheck };
  static constexpr size_t kBlock = 64 * 1024;

  // `sink` for kBlocks. `quiet`: the records of problems that do not stop
  // the save are left out (a pass over the tree that an earlier pass has
  // already reported).
  explicit Writer(Mode mode = Mode::kText, SafeSaveOutput* sink = nullptr, bool quiet = false)
      : mode_(mode), sink_(sink), quiet_(quiet) {
    if (mode_ != Mode::kCheck) buffer_ = std::make_unique<char[]>(kBuffer);
  }

  // The whole text (kText), once Finish has run.
  std::string out;

  void Line(std::string_view text) {
    if (HasControlByteExceptTab(text)) {
      Problem(HasLineBreak(text) ? "a line break in a comment" : "a control byte in a comment", section_, "");
    }
    if (!Making()) return;
    Put(text);
    Put('\n');
    Spill();
  }
  void Section(const CAttribute& node) {
    const std::string& name = node.GetName();  // the name table's text: lives on
    section_ = name;
    if (HasControlByteExceptTab(name)) {
      Problem(HasLineBreak(name) ? "a line break in a section name" : "a control byte in a section name", name, "");
    } else if (name.empty() || Blankless(name) != name) {
      Problem("a section name that is empty or begins or ends with a blank", name, "");
    } else if (!FirstSection(node.GetNameId().GetNumber())) {  // ids ignore case
      Problem("two sections of one name (a record named like a record type, or two records of one name)", name, "");
    }
    if (!Making()) return;
    Put("\n[");
    Put(name);
    Put("]\n");
    Spill();
  }
  void Key(std::string_view key, std::string_view value) {
    if (!KeyFine(key)) {
      KeyProblem(key);
    } else if (HasControlByteExceptTab(value)) {
      Problem(HasLineBreak(value) ? "a line break in the value" : "a control byte in the value", section_, key);
    }
    if (!Making()) return;
    PutLine(key, " = ", value);
    Spill();
  }
  // A key line with a whole number as its value, in ItoA's form. A key that
  // `KeyFine` passed already may say so (`key_fine`).
  void Key(std::string_view key, int64_t value, bool key_fine = false) {
    if (!key_fine && !KeyFine(key)) KeyProblem(key);
    if (!Making()) return;
    char digits[24];  // 20 digits and a sign at most
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    PutLine(key, " = ", std::string_view(digits, static_cast<size_t>(result.ptr - digits)));
    Spill();
  }
  // The same for a text value.
  void Key(std::string_view key, std::string_view value, bool key_fine) {
    if (!key_fine) {
      Key(key, value);
      return;
    }
    if (HasControlByteExceptTab(value)) {
      Problem(HasLineBreak(value) ? "a line break in the value" : "a control byte in the value", section_, key);
    }
    if (!Making()) return;
    PutLine(key, " = ", value);
    Spill();
  }
  // Whether a key reads back as written and holds no control byte.
  static bool KeyFine(std::string_view key) { return !HasControlByteExceptTab(key) && KeyReadsBack(key); }
  // Hands the rest of the text to the sink; false when a write failed.
  // Hands the rest of the text on (kText: into `out`); false when a write
  // failed.
  bool Finish() {
    if (Making()) HandOn();
    return sink_ok_;
  }
  bool Quiet() const { return quiet_; }
  bool Broken() const { return !problem_.empty(); }
  void LogProblem() const {
    LogErrorWithExtras("CAttributeFile::SaveToFile", "ZTLQXS1209E", problem_, problem_section_, problem_key_);
  }

 private:
  void KeyProblem(std::string_view key) {
    if (HasControlByteExceptTab(key)) {
      Problem(HasLineBreak(key) ? "a line break in a key" : "a control byte in a key", section_, key);
    } else {
      Problem("a key that does not read back as written", section_, key);
    }
  }
  // False when a section of that name id was written before.
  bool FirstSection(int32_t id) {
    if (id < 0) return true;
    size_t i = static_cast<size_t>(id);
    if (i >= sections_.size()) sections_.resize(std::max(i + 1, sections_.size() * 2), 0);
    if (sections_[i]) return false;
    sections_[i] = 1;
    return true;
  }
  // The reader splits a key line at its first "=" and trims the key.
  static bool KeyReadsBack(std::string_view key) {
    return !key.empty() && Blankless(key) == key && key[0] != ';' && key[0] != '[' &&
           key.find('=') == std::string_view::npos;
  }
  // Whether text is still made: not for the checks alone, after a problem
  // or after the sink failed.
  bool Making() const { return mode_ != Mode::kCheck && sink_ok_ && !Broken(); }
  // The text is made in a buffer of its own (a line's pieces are copied
  // with no capacity check of a string each) and handed on a block at a
  // time: to the sink, or appended to `out`.
  static constexpr size_t kBuffer = kBlock + 4096;
  void Put(std::string_view piece) {
    if (piece.size() > kBuffer - used_) {
      HandOn();
      if (piece.size() > kBuffer) {
        HandOn(piece);
        return;
      }
    }
    std::memcpy(buffer_.get() + used_, piece.data(), piece.size());
    used_ += piece.size();
  }
  // a, b, c and a line end.
  void PutLine(std::string_view a, std::string_view b, std::string_view c) {
    size_t n = a.size() + b.size() + c.size() + 1;
    if (n > kBuffer - used_) {
      Put(a);
      Put(b);
      Put(c);
      Put('\n');
      return;
    }
    char* p = buffer_.get() + used_;
    p = CopyShort(p, a);
    p = CopyShort(p, b);
    p = CopyShort(p, c);
    *p = '\n';
    used_ += n;
  }
  // Copies a piece: one of up to 16 bytes as two words that may overlap,
  // without a call.
  static char* CopyShort(char* to, std::string_view piece) {
    const char* from = piece.data();
    size_t n = piece.size();
    if (n >= 8 && n <= 16) {
      uint64_t first;
      uint64_t last;
      std::memcpy(&first, from, 8);
      std::memcpy(&last, from + n - 8, 8);
      std::memcpy(to, &first, 8);
      std::memcpy(to + n - 8, &last, 8);
    } else if (n >= 4 && n < 8) {
      uint32_t first;
      uint32_t last;
      std::memcpy(&first, from, 4);
      std::memcpy(&last, from + n - 4, 4);
      std::memcpy(to, &first, 4);
      std::memcpy(to + n - 4, &last, 4);
    } else if (n < 4) {
      for (size_t i = 0; i < n; ++i) to[i] = from[i];
    } else {
      std::memcpy(to, from, n);
    }
    return to + n;
  }
  void Put(char c) {
    if (used_ == kBuffer) HandOn();
    buffer_[used_++] = c;
  }
  void HandOn() {
    HandOn(std::string_view(buffer_.get(), used_));
    used_ = 0;
  }
  void HandOn(std::string_view text) {
    if (text.empty() || !sink_ok_) return;
    if (mode_ == Mode::kBlocks) {
      sink_ok_ = sink_->Write(text);
    } else {
      out.append(text);
    }
  }
  void Spill() {
    if (used_ >= kBlock) HandOn();
  }
  void Problem(const char* what, std::string_view section, std::string_view key) {
    if (Broken()) return;
    problem_ = what;
    problem_section_ = Printable(section);
    problem_key_ = Printable(key);
  }
  Mode mode_;
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
  SafeSaveOutput* sink_;
  bool quiet_;
  bool sink_ok_ = true;
  std::string_view section_;
  std::vector<uint8_t> sections_;  // by name id: 1 for the sections written
  std::string problem_;
  std::string problem_section_;
  std::string problem_key_;
};

struct AttributeSpec {
  CNameId id;       // the attribute's name as an id
  CNameId type;     // its type word
  bool as_color;    // a number is written as a color
  bool key_fine;    // the name passed Writer::KeyFine
};

// The leaf's value as a number or a text (exactly these classes first, the
// common case, without a dynamic_cast); nullptr when it is neither.
const CNumberValue* AsNumber(const CValueObj* value) {
  if (value && typeid(*value) == typeid(CNumberValue)) return static_cast<const CNumberValue*>(value);
  if (value && typeid(*value) == typeid(CStringValue)) return nullptr;
  return dynamic_cast<const CNumberValue*>(value);
}
const CStringValue* AsString(const CValueObj* value) {
  if (value && typeid(*value) == typeid(CStringValue)) return static_cast<const CStringValue*>(value);
  if (value && typeid(*value) == typeid(CNumberValue)) return nullptr;
  return dynamic_cast<const CStringValue*>(value);
}

// A count leaf of a type directory: 0 when missing or not a number; false
// when out of range.
bool CountOf(const CAttribute& type_dir, const CNameId& id, int64_t& count) {
  count = 0;
  const CNumberValue* v = NumberChild(type_dir, id);
  if (!v) return true;
  count = ClampToInt64(v->GetNumber());
  if (count < 0 || count > CAttributeFile::kMaxCount) {
    LogErrorWithExtras("CAttributeFile::SaveMetaDataKeys", "ZTLQXS1209E", type_dir.GetName(), id.GetText(),
                       ItoA(count));
    return false;
  }
  return true;
}

bool SaveMetaDataKeys(Writer& w, const CAttribute& type_dir) {
  const KeyWords& k = K();
  w.Key(k.path.GetText(), StringOrEmpty(type_dir, k.path));
  w.Key(k.recordtype.GetText(), k.metadata.GetText());
  std::vector<const std::string*> comments;
  if (NumberChild(type_dir, k.commentno)) {
    int64_t n;
    if (!CountOf(type_dir, k.commentno, n)) return false;
    w.Key(k.commentno.GetText(), ItoA(n));
    for (int64_t i = 1; i <= n; ++i) {
      const std::string& text = StringOrEmpty(type_dir, NumberedId(k.comment, i));
      comments.push_back(&text);
      w.Key(NumberedText(k.comment, i), text);
    }
  }
  if (const CNumberValue* flag = NumberChild(type_dir, k.savetocs)) {
    w.Key(k.savetocs.GetText(), ItoA(ClampToInt64(flag->GetNumber())));
  }
  int64_t attrs;
  if (!CountOf(type_dir, k.attrno, attrs)) return false;
  w.Key(k.attrno.GetText(), ItoA(attrs));
  for (int64_t i = 1; i <= attrs; ++i) {
    const CAttribute* attr = type_dir.FindChild(NumberedId(k.attr, i));
    if (!attr) return false;
    w.Key(NumberedText(k.name, i), StringOrEmpty(*attr, k.name));
    w.Key(NumberedText(k.type, i), StringOrEmpty(*attr, k.type));
  }
  w.Line(CAttributeFile::GetSeparatorLine());
  for (const std::string* c : comments) {
    std::string line = ";";
    line += *c;
    w.Line(line);
  }
  w.Line(CAttributeFile::GetSeparatorLine());
  return true;
}

bool SaveMetaData(Writer& w, const CAttribute& type_dir) {
  w.Line(CAttributeFile::GetSeparatorLine());
  std::string banner = ";\tmetadata for ";
  banner += type_dir.GetName();
  banner += " items.";
  w.Line(banner);
  w.Line(CAttributeFile::GetSeparatorLine());
  w.Section(type_dir);
  return SaveMetaDataKeys(w, type_dir);
}

// The value text that the reader turns back into the same value.
bool SaveItemAttribute(Writer& w, const CAttribute& record, const AttributeSpec& spec) {
  const CAttribute* child = record.FindChild(spec.id);
  const CValueObj* value = child ? child->GetMyValue() : nullptr;
  if (const auto* number = AsNumber(value)) {
    int64_t integer = ClampToInt64(number->GetNumber());
    if (spec.as_color) {
      w.Key(spec.id.GetText(), ColorText(integer), spec.key_fine);
    } else {
      w.Key(spec.id.GetText(), integer, spec.key_fine);
    }
    return true;
  }
  if (const auto* text = AsString(value)) {
    w.Key(spec.id.GetText(), text->GetString(), spec.key_fine);
    return true;
  }
  if (!w.Quiet()) {
    LogErrorWithExtras("CAttributeFile::SaveItemAttribute", "ZTLQXS1230E", record.GetName(), spec.id.GetText());
  }
  return false;
}

bool SaveItem(Writer& w, const CAttribute& record, const CAttribute& type_dir,
              const std::vector<AttributeSpec>& specs, bool specs_complete) {
  w.Section(record);
  w.Key(K().recordtype.GetText(), type_dir.GetName(), true);
  for (const AttributeSpec& spec : specs) SaveItemAttribute(w, record, spec);
  return specs_complete;
}

bool SaveItemsData(Writer& w, const CAttribute& root, const CAttribute& type_dir) {
  const KeyWords& k = K();
  const CStringValue* path = StringChild(type_dir, k.path);
  if (!path) return false;
  const CAttribute* dir = root.FindPath(CNamePath(Blankless(path->GetString())));
  if (!dir) {
    if (!w.Quiet()) LogErrorWithExtras("CAttributeFile::SaveItemsData", "ZTLQXS1229E");
    return false;
  }
  // The attributes of the type, looked up once for all its records.
  std::vector<AttributeSpec> specs;
  bool complete = true;
  int64_t attrs = 0;
  if (const CNumberValue* n = NumberChild(type_dir, k.attrno)) attrs = std::clamp<int64_t>(ClampToInt64(n->GetNumber()), 0, CAttributeFile::kMaxCount);
  for (int64_t i = 1; i <= attrs; ++i) {
    const CAttribute* attr = type_dir.FindChild(NumberedId(k.attr, i));
    const CStringValue* name = attr ? StringChild(*attr, k.name) : nullptr;
    if (!name) {
      complete = false;
      break;
    }
    AttributeSpec spec{CNameId(Blankless(name->GetString())), CNameId(Blankless(StringOrEmpty(*attr, k.type))),
                       false, false};
    spec.as_color = spec.type == k.color_word || (spec.id == k.bgcolor && spec.type != k.int_word);
    spec.key_fine = Writer::KeyFine(spec.id.GetText());
    specs.push_back(spec);
  }
  // Records in name order; a directory filled in that order (as the reader
  // fills it from a file this wrote) needs no sort.
  std::vector<const CAttribute*> records(dir->ChildrenBegin(), dir->ChildrenEnd());
  auto by_name = [](const CAttribute* a, const CAttribute* b) { return a->GetName() < b->GetName(); };
  if (!std::is_sorted(records.begin(), records.end(), by_name)) {
    std::stable_sort(records.begin(), records.end(), by_name);
  }
  for (const CAttribute* record : records) {
    const CStringValue* type = StringChild(*record, k.recordtype);
    if (!type || !StrCmpI(type->GetString(), type_dir.GetName())) continue;
    if (!SaveItem(w, *record, type_dir, specs, complete)) return false;
  }
  return true;
}

// ---------------------------------------------------------------- reader

// A count key: digits (an optional sign) and nothing else, 0 to kMaxCount.
bool ParseCount(std::string_view text, int64_t& count) {
  text = Blankless(text);
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  auto result = std::from_chars(begin, end, count);
  return result.ec == std::errc() && result.ptr == end && count >= 0 && count <= CAttributeFile::kMaxCount;
}

// Text to integer the lenient way: leading digits, 0 when there are none.
int64_t LeadingInteger(std::string_view text) {
  text = Blankless(text);
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  int64_t value = 0;
  std::from_chars(begin, end, value);
  return value;
}

// Text to number: a leading decimal floating-point text, 0 when there is none.
double LeadingNumber(std::string_view text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin != end && (*begin == ' ' || *begin == '\t')) ++begin;
  if (begin != end && *begin == '+') ++begin;
  {
    // Up to 15 digits with nothing after them that could go on the number
    // (a fraction, an exponent): exactly the whole number, read directly.
    const char* p = begin;
    bool negative = p != end && *p == '-';
    if (negative) ++p;
    const char* digits = p;
    int64_t whole = 0;
    while (p != end && p - digits < 16 && *p >= '0' && *p <= '9') whole = whole * 10 + (*p++ - '0');
    size_t count = static_cast<size_t>(p - digits);
    if (count > 0 && count <= 15 && (p == end || (*p != '.' && *p != 'e' && *p != 'E' && (*p < '0' || *p > '9')))) {
      double value = static_cast<double>(whole);
      return negative ? -value : value;
    }
  }
  double value = 0;
  auto result = std::from_chars(begin, end, value);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: read with strtod's rules.
    value = std::strtod(std::string(begin, end).c_str(), nullptr);
  } else if (result.ec != std::errc()) {
    value = 0;
  }
  return value;
}

struct TypeInfo {
  bool has_path = false;   // "path" present and not too deep
  CNamePath path;
  bool has_count = false;  // "attrno" present and in range
  struct Attribute {
    CNameId name;
    std::string key;       // lower-case key of the value in a record
    CNameId type;
  };
  std::vector<Attribute> attributes;  // up to the first empty name or type
  bool complete = false;   // every attribute up to attrno is named and typed
  // No attribute's leaf is found by the name of the record type's leaf or
  // of an earlier attribute (same name, or "_" for "-"): in a record that
  // was empty, each leaf can be added without a look for an existing one.
  bool distinct = true;
  CAttribute* directory = nullptr;  // where the records go, once found
};

class Reader {
 public:
  Reader(const IniView& ini, CAttribute& root, std::string_view file) : ini_(ini), root_(root), file_(file) {}

  bool Run() {
    const KeyWords& k = K();
    // A value that the writer could not have written (a CR inside the line,
    // another control byte): the file is refused before anything is read
    // into the tree. The record names the place, never the value.
    if (ini_.BadValueCount() > 0) {
      const IniView::BadValue& bad = ini_.FirstBadValue();
      LogErrorWithExtras("CAttributeFile::LoadFromFile", "ZTLQXS1209E", FileName(),
                         "line " + std::to_string(bad.line), Printable(bad.key),
                         "a value holding a control byte (the file is not read)");
      return false;
    }
    // A file without a single record type is no attribute file (an empty
    // file, a text or binary file of another kind): refused as a whole.
    bool any_type = false;
    for (size_t g = 0; g < ini_.GroupCount() && !any_type; ++g) {
      if (ini_.GroupName(g).empty()) continue;
      any_type = CNameId(Blankless(Get(g, k.recordtype.GetText(), 0))) == k.metadata;
    }
    if (!any_type) {
      LogErrorWithExtras("CAttributeFile::LoadFromFile", "ZTLQXS1209E", FileName(),
                         "no record type (no section with recordtype = metadata): not an attribute file");
      return false;
    }
    for (size_t g = 0; g < ini_.GroupCount(); ++g) {
      if (ini_.GroupName(g).empty()) continue;  // keys before the first section
      CNameId type_id(Blankless(Get(g, k.recordtype.GetText(), 0)));
      if (type_id == k.metadata) {
        LoadMetaData(g);
      } else {
        LoadItem(g, type_id);
      }
    }
    return ok_;
  }

 private:
  std::string FileName() const { return file_.empty() ? std::string("(text)") : std::string(file_); }

  // The key's value; the empty text when it is missing.
  std::string_view Get(size_t group, std::string_view key) const {
    const std::string_view* value = ini_.Find(group, key);
    return value ? *value : std::string_view();
  }
  // The same, looking first at the group's key at `place` (where the writer
  // puts it).
  std::string_view Get(size_t group, std::string_view key, size_t place) const {
    const std::string_view* value = ini_.Find(group, key, place);
    return value ? *value : std::string_view();
  }

  void LogBad(const char* source, std::string_view section, std::string_view key, std::string_view value) {
    ok_ = false;
    std::string place = LowerCase(section);
    place += '\n';
    place += key;
    if (!logged_.insert(place).second) return;  // a type's section is read twice
    LogErrorWithExtras(source, "ZTLQXS1209E", std::string(section), std::string(key), std::string(value));
  }

  bool PathInRange(const char* source, std::string_view section, std::string_view path) {
    size_t parts = static_cast<size_t>(std::count(path.begin(), path.end(), '.')) + 1;
    if (parts > CAttributeFile::kMaxPathDepth) {
      LogBad(source, section, "path", "more than 256 levels");
      return false;
    }
    // The record types live under MetaData: records put there would be
    // taken for types by the writer, and the file would not read back.
    std::string_view first = Blankless(path.substr(0, path.find('.')));
    if (CNameId(first) == K().metadata) {
      LogBad(source, section, "path", "inside MetaData");
      return false;
    }
    return true;
  }

  bool LoadMetaData(size_t g) {
    const KeyWords& k = K();
    std::string_view section = ini_.GroupName(g);
    std::string_view path = Get(g, k.path.GetText());
    if (Blankless(path).empty()) return false;
    if (!PathInRange("CAttributeFile::LoadMetaData", section, path)) return false;
    CAttribute* meta = root_.GetOrCreateDirectory(k.metadata);
    CAttribute* type_dir = meta ? meta->GetOrCreateDirectory(CNameId(section)) : nullptr;
    if (!type_dir) return false;
    if (!type_dir->SetChildString(k.path, path)) return false;
    std::string_view value = Get(g, k.commentno.GetText());
    if (!value.empty()) {
      int64_t n;
      if (!ParseCount(value, n)) {
        LogBad("CAttributeFile::LoadMetaData", section, k.commentno.GetText(), value);
        return false;
      }
      if (!LoadComments(g, *type_dir, n)) return false;
    }
    value = Get(g, k.savetocs.GetText());
    if (!value.empty() && LeadingInteger(value) == 1 && !type_dir->SetChildNumber(k.savetocs, 1)) return false;
    value = Get(g, k.attrno.GetText());
    if (!value.empty()) {
      int64_t n;
      if (!ParseCount(value, n)) {
        LogBad("CAttributeFile::LoadMetaData", section, k.attrno.GetText(), value);
        return false;
      }
      return LoadAttributes(g, *type_dir, n);
    }
    return true;
  }

  bool LoadComments(size_t g, CAttribute& type_dir, int64_t n) {
    const KeyWords& k = K();
    if (!type_dir.SetChildNumber(k.commentno, static_cast<double>(n))) return false;
    for (int64_t i = 1; i <= n; ++i) {
      std::string key = NumberedText(k.comment, i);
      if (!type_dir.SetChildString(CNameId(key), Get(g, key))) return false;
    }
    return true;
  }

  bool LoadAttributes(size_t g, CAttribute& type_dir, int64_t n) {
    const KeyWords& k = K();
    if (!type_dir.SetChildNumber(k.attrno, static_cast<double>(n))) return false;
    for (int64_t i = 1; i <= n; ++i) {
      CAttribute* attr = type_dir.GetOrCreateDirectory(NumberedId(k.attr, i));
      if (!attr) return false;
      if (!attr->SetChildString(k.name, Get(g, NumberedText(k.name, i))) ||
          !attr->SetChildString(k.type, Get(g, NumberedText(k.type, i)))) {
        return false;
      }
    }
    return true;
  }

  // What a record needs of its type's section, read once per type.
  TypeInfo& Type(const CNameId& type_id) {
    auto it = types_.find(type_id.GetNumber());
    if (it != types_.end()) return it->second;
    TypeInfo& info = types_[type_id.GetNumber()];
    if (type_id.IsEmpty()) return info;
    const KeyWords& k = K();
    const std::string& section = type_id.GetText();
    size_t g = ini_.FindGroup(section);
    if (g == IniView::npos) return info;
    std::string_view path = Blankless(Get(g, k.path.GetText()));
    if (path.empty()) return info;
    if (!PathInRange("CAttributeFile::LoadItem", section, path)) return info;
    info.has_path = true;
    info.path = CNamePath(path);
    std::string_view count = Get(g, k.attrno.GetText());
    if (count.empty()) return info;
    int64_t n;
    if (!ParseCount(count, n)) {
      LogBad("CAttributeFile::LoadItem", section, k.attrno.GetText(), count);
      return info;
    }
    info.has_count = true;
    info.complete = true;
    for (int64_t i = 1; i <= n; ++i) {
      std::string_view name = Blankless(Get(g, NumberedText(k.name, i)));
      std::string_view type = Blankless(Get(g, NumberedText(k.type, i)));
      if (name.empty() || type.empty()) {
        info.complete = false;
        break;
      }
      CNameId name_id(name);
      info.attributes.push_back({name_id, name_id.GetText(), CNameId(type)});
      if (info.distinct) info.distinct = !FoundByEarlier(info, name_id);
    }
    return info;
  }

  // Whether a leaf of that name is found (CAttribute::FindChild) by the
  // record type's name or by an attribute's name before the last.
  static bool FoundByEarlier(const TypeInfo& info, const CNameId& name) {
    const KeyWords& k = K();
    CNameId dashed = name.GetText().find('_') == std::string::npos ? CNameId() : MakeDashedNameId(name);
    auto finds = [&](const CNameId& earlier) { return earlier == name || (!dashed.IsEmpty() && earlier == dashed); };
    if (finds(k.recordtype)) return true;
    for (size_t i = 0; i + 1 < info.attributes.size(); ++i) {
      if (finds(info.attributes[i].name)) return true;
    }
    return false;
  }

  bool LoadItem(size_t g, const CNameId& type_id) {
    const KeyWords& k = K();
    TypeInfo& info = Type(type_id);
    if (!info.has_path) return false;
    // The tree only grows while a file is read, so the directory found for
    // the first record of a type stays valid for the others.
    if (!info.directory) info.directory = root_.GetOrCreateDirectoryPath(info.path);
    CAttribute* dir = info.directory;
    CAttribute* record = dir ? dir->GetOrCreateDirectory(CNameId(ini_.GroupName(g))) : nullptr;
    if (!record) return false;
    // A new record (the common case) gets its leaves added straight away.
    bool fresh = record->GetChildCount() == 0 && info.distinct;
    if (fresh ? !record->AddLeaf(k.recordtype, type_id.GetText())
              : !record->SetChildString(k.recordtype, type_id.GetText())) {
      return false;
    }
    if (!info.has_count) return false;  // the record and its RecordType stay
    for (size_t i = 0; i < info.attributes.size(); ++i) {
      const TypeInfo::Attribute& attr = info.attributes[i];
      SetAttrValue(g, *record, attr.name, attr.type, Get(g, attr.key, i + 1), fresh);
    }
    return info.complete;
  }

  // `fresh`: the record holds no leaf of that name (see TypeInfo::distinct).
  bool SetAttrValue(size_t g, CAttribute& record, const CNameId& attr, const CNameId& type, std::string_view value,
                    bool fresh) {
    const KeyWords& k = K();
    auto set_number = [&](double number) {
      return fresh ? record.AddLeaf(attr, number) != nullptr : record.SetChildNumber(attr, number);
    };
    if (type == k.int_word) {
      double number = LeadingNumber(value);
      if (!std::isfinite(number)) {
        // "nan", "inf" or a number beyond the double range: a NaN leaf would
        // not even equal itself. Read as a missing value.
        LogErrorWithExtras("CAttributeFile::SetAttrValue", "ZTLQXS1209E", FileName(),
                           std::string(ini_.GroupName(g)), attr.GetText(), "not a finite number; read as 0");
        number = 0;
      }
      return set_number(number);
    }
    if (type == k.string_word) return fresh ? record.AddLeaf(attr, value) != nullptr : record.SetChildString(attr, value);
    if (type == k.color_word) return set_number(ParseColor(value));
    LogErrorWithExtras("CAttributeFile::SetAttrValue", "ZTLQXS1226E", attr.GetText());
    return false;
  }

  const IniView& ini_;
  CAttribute& root_;
  std::string_view file_;  // the file's name for records; empty for a text
  bool ok_ = true;
  std::unordered_map<int32_t, TypeInfo> types_;
  std::set<std::string> logged_;  // "section\nkey" already reported
};

}  // namespace

const std::string& CAttributeFile::GetSeparatorLine() {
  static const std::string* line = new std::string(";" + std::string(66, '-'));
  return *line;
}

namespace {

// Writes the tree through w; false, with one error record, when the tree
// cannot be written.
bool WriteTree(const CAttribute& root, Writer& w) {
  const KeyWords& k = K();
  const CAttribute* meta = root.FindChild(k.metadata);
  if (!meta) {
    LogErrorWithExtras("CAttributeFile::SaveToFile", "ZTLQXS1228E");
    return false;
  }
  for (const CAttribute* type_dir : meta->Children()) {
    if (!SaveMetaData(w, *type_dir)) {
      LogErrorWithExtras("CAttributeFile::SaveToFile", "ZTLQXS1209E", type_dir->GetName());
      return false;
    }
    SaveItemsData(w, root, *type_dir);  // a type without records is no error
  }
  if (w.Broken()) {
    w.LogProblem();
    return false;
  }
  return true;
}

}  // namespace

bool CAttributeFile::SaveToText(const CAttribute& root, std::string& text) {
  Writer w;
  if (!WriteTree(root, w)) return false;
  w.Finish();
  text = std::move(w.out);
  return true;
}

bool CAttributeFile::SaveToFile(std::ostream& out, const CAttribute& root) {
  std::string text;
  if (!SaveToText(root, text)) return false;
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  return static_cast<bool>(out);
}

bool CAttributeFile::SaveToPath(const CAttribute& root, const std::string& path) {
  // The text goes to the file a block at a time as it is made. A tree found
  // wanting on the way abandons the save, which leaves the old file as it
  // was; a device or FIFO, where nothing can be taken back, gets the checks
  // alone first. Only the first pass over the tree reports what it finds.
  int passes = 0;
  bool refused = false;
  SafeSaveContent content;
  content.check = [&] {
    Writer w(Writer::Mode::kCheck, nullptr, passes++ > 0);
    refused = !WriteTree(root, w);
    return !refused;
  };
  content.write = [&](SafeSaveOutput& out) {
    Writer w(Writer::Mode::kBlocks, &out, passes++ > 0);
    refused = !WriteTree(root, w);
    return !refused && w.Finish();
  };
  // Owner-only: the file holds passwords.
  SafeSaveResult saved = SaveFileSafely(path, content, 0600);
  if (refused) return false;  // the tree's own record says why
  if (!saved.ok) {
    LogErrorWithExtras("CAttributeFile::SaveToPath", "ZTLQXS1209E", path, saved.Text());
    return false;
  }
  return true;
}

namespace {

bool LoadText(std::string_view text, CAttribute& root, std::string_view file) {
  try {
    IniView ini(text);
    return Reader(ini, root, file).Run();
  } catch (const std::exception& e) {
    LogErrorWithExtras("CAttributeFile::LoadFromFile", "ZTLQXS1209E", std::string(file), std::string(e.what()));
    return false;
  }
}

}  // namespace

bool CAttributeFile::LoadFromText(std::string_view text, CAttribute& root) { return LoadText(text, root, ""); }

bool CAttributeFile::LoadFromFile(const std::string& path, CAttribute& root) {
  std::string text;
  try {
    FileReadResult read = ReadRegularFile(path, text);
    if (!read.ok()) {
      LogErrorWithExtras("CAttributeFile::LoadFromFile", "ZTLQXS1209E", path, read.Reason());
      return false;
    }
  } catch (const std::exception& e) {
    // Most often memory: a file too large to hold.
    LogErrorWithExtras("CAttributeFile::LoadFromFile", "ZTLQXS1209E", path, std::string(e.what()));
    return false;
  }
  return LoadText(text, root, path);
}

// The attribute file's writer: a settings tree as the file's text, checked
// on the way to read back exactly as it stands (see attribute_file.h).
#include "settings/attribute_file.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <typeinfo>
#include <vector>

#include "platform/osl/safe_save.h"
#include "platform/osl/strings.h"
#include "settings/attribute_file_words.h"
#include "settings/color.h"
#include "settings/settings_log.h"
#include "text/text_functions.h"

using vrn_settings::LogErrorWithExtras;
using namespace vrn_attribute_file;

namespace {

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
      CopyTwoWords<uint64_t>(to, from, n);
    } else if (n >= 4 && n < 8) {
      CopyTwoWords<uint32_t>(to, from, n);
    } else if (n < 4) {
      for (size_t i = 0; i < n; ++i) to[i] = from[i];
    } else {
      std::memcpy(to, from, n);
    }
    return to + n;
  }
  // The first and the last word of n bytes (one word to two words long).
  template <class Word>
  static void CopyTwoWords(char* to, const char* from, size_t n) {
    Word first;
    Word last;
    std::memcpy(&first, from, sizeof(Word));
    std::memcpy(&last, from + n - sizeof(Word), sizeof(Word));
    std::memcpy(to, &first, sizeof(Word));
    std::memcpy(to + n - sizeof(Word), &last, sizeof(Word));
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
  const FileKeyWords& words = FileKeyWordIds();
  w.Key(words.path.GetText(), StringOrEmpty(type_dir, words.path));
  w.Key(words.recordtype.GetText(), words.metadata.GetText());
  std::vector<const std::string*> comments;
  if (NumberChild(type_dir, words.commentno)) {
    int64_t n;
    if (!CountOf(type_dir, words.commentno, n)) return false;
    w.Key(words.commentno.GetText(), ItoA(n));
    for (int64_t i = 1; i <= n; ++i) {
      const std::string& text = StringOrEmpty(type_dir, NumberedId(words.comment, i));
      comments.push_back(&text);
      w.Key(NumberedText(words.comment, i), text);
    }
  }
  if (const CNumberValue* flag = NumberChild(type_dir, words.savetocs)) {
    w.Key(words.savetocs.GetText(), ItoA(ClampToInt64(flag->GetNumber())));
  }
  int64_t attrs;
  if (!CountOf(type_dir, words.attrno, attrs)) return false;
  w.Key(words.attrno.GetText(), ItoA(attrs));
  for (int64_t i = 1; i <= attrs; ++i) {
    const CAttribute* attr = type_dir.FindChild(NumberedId(words.attr, i));
    if (!attr) return false;
    w.Key(NumberedText(words.name, i), StringOrEmpty(*attr, words.name));
    w.Key(NumberedText(words.type, i), StringOrEmpty(*attr, words.type));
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
  w.Key(FileKeyWordIds().recordtype.GetText(), type_dir.GetName(), true);
  for (const AttributeSpec& spec : specs) SaveItemAttribute(w, record, spec);
  return specs_complete;
}

bool SaveItemsData(Writer& w, const CAttribute& root, const CAttribute& type_dir) {
  const FileKeyWords& words = FileKeyWordIds();
  const CStringValue* path = StringChild(type_dir, words.path);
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
  if (const CNumberValue* n = NumberChild(type_dir, words.attrno)) attrs = std::clamp<int64_t>(ClampToInt64(n->GetNumber()), 0, CAttributeFile::kMaxCount);
  for (int64_t i = 1; i <= attrs; ++i) {
    const CAttribute* attr = type_dir.FindChild(NumberedId(words.attr, i));
    const CStringValue* name = attr ? StringChild(*attr, words.name) : nullptr;
    if (!name) {
      complete = false;
      break;
    }
    AttributeSpec spec{CNameId(Blankless(name->GetString())), CNameId(Blankless(StringOrEmpty(*attr, words.type))),
                       false, false};
    spec.as_color = spec.type == words.color_word || (spec.id == words.bgcolor && spec.type != words.int_word);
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
    const CStringValue* type = StringChild(*record, words.recordtype);
    if (!type || !StrCmpI(type->GetString(), type_dir.GetName())) continue;
    if (!SaveItem(w, *record, type_dir, specs, complete)) return false;
  }
  return true;
}

// Writes the tree through w; false, with one error record, when the tree
// cannot be written.
bool WriteTree(const CAttribute& root, Writer& w) {
  const FileKeyWords& words = FileKeyWordIds();
  const CAttribute* meta = root.FindChild(words.metadata);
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

const std::string& CAttributeFile::GetSeparatorLine() {
  static const std::string* line = new std::string(";" + std::string(66, '-'));
  return *line;
}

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
  SafeSaveResult saved = SaveFileSafely(path, content, 0600, SaveAccess::kOwnerOnly);
  if (refused) return false;  // the tree's own record says why
  if (!saved.ok) {
    LogErrorWithExtras("CAttributeFile::SaveToPath", "ZTLQXS1209E", path, saved.Text());
    return false;
  }
  return true;
}

// The attribute file's reader: the file's text into a settings tree (see
// attribute_file.h).
#include "settings/attribute_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/osl/file_read.h"
#include "platform/osl/strings.h"
#include "settings/attribute_file_words.h"
#include "settings/color.h"
#include "settings/ini_view.h"
#include "settings/settings_log.h"
#include "settings/sibling_names.h"
#include "text/text_functions.h"

using vrn_settings::LogErrorWithExtras;
using namespace vrn_attribute_file;

namespace {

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
  bool path_refused = false;        // no directory can stand at the path
};

class Reader {
 public:
  Reader(const IniView& ini, CAttribute& root, std::string_view file) : ini_(ini), root_(root), file_(file) {}

  bool Run() {
    const FileKeyWords& words = FileKeyWordIds();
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
      any_type = CNameId(Blankless(Get(g, words.recordtype.GetText(), 0))) == words.metadata;
    }
    if (!any_type) {
      LogErrorWithExtras("CAttributeFile::LoadFromFile", "ZTLQXS1209E", FileName(),
                         "no record type (no section with recordtype = metadata): not an attribute file");
      return false;
    }
    for (size_t g = 0; g < ini_.GroupCount(); ++g) {
      if (ini_.GroupName(g).empty()) continue;  // keys before the first section
      CNameId type_id(Blankless(Get(g, words.recordtype.GetText(), 0)));
      if (type_id == words.metadata) {
        LoadMetaData(g);
      } else {
        LoadItem(g, type_id);
      }
    }
    return ok_;
  }

 private:
  std::string FileName() const { return file_.empty() ? std::string("(text)") : std::string(file_); }

  // The directory `id` (spelled `spelled` in the file) of `parent`, made
  // when it is missing; nullptr when a leaf of that name stands there, or
  // when another child of `parent` differs from it only in "-" and "_"
  // (the lookup would take the one for the other): then one record names
  // both, and nothing of the later is read. `section` is where the name
  // comes from.
  CAttribute* ChildDirectory(CAttribute& parent, const CNameId& id, std::string_view spelled,
                             std::string_view section) {
    CNameId clash;
    CAttribute* child = siblings_.Find(parent, id, clash);
    if (!clash.IsEmpty()) {
      LogClash(section, "names", clash.GetText(), spelled);
      return nullptr;
    }
    if (child) return child->IsDirectory() ? child : nullptr;
    return parent.AddDirectory(id);
  }
  // The same level by level: the directory at a type's path, made as needed.
  CAttribute* DirectoryPath(const CNamePath& path, std::string_view type) {
    CAttribute* node = &root_;
    for (const CNameId& level : path) {
      node = ChildDirectory(*node, level, level.GetText(), type);
      if (!node) return nullptr;
    }
    return node;
  }
  // Two names of siblings that differ only in "-" and "_" ("a-b", "a_b"):
  // one record names both; the file is not read as it stands.
  void LogClash(std::string_view section, const char* what, std::string_view earlier, std::string_view later) {
    ok_ = false;
    LogErrorWithExtras("CAttributeFile::LoadFromFile", "ZTLQXS1209E", FileName(), "[" + Printable(section) + "]",
                       std::string(what) + " \"" + Printable(earlier) + "\" and \"" + Printable(later) +
                           "\" differ only in \"-\" and \"_\", which makes them one name in the settings; \"" +
                           Printable(later) + "\" is not read");
  }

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
    if (CNameId(first) == FileKeyWordIds().metadata) {
      LogBad(source, section, "path", "inside MetaData");
      return false;
    }
    return true;
  }

  bool LoadMetaData(size_t g) {
    const FileKeyWords& words = FileKeyWordIds();
    std::string_view section = ini_.GroupName(g);
    std::string_view path = Get(g, words.path.GetText());
    if (Blankless(path).empty()) return false;
    if (!PathInRange("CAttributeFile::LoadMetaData", section, path)) return false;
    CAttribute* meta = root_.GetOrCreateDirectory(words.metadata);
    CAttribute* type_dir = meta ? ChildDirectory(*meta, CNameId(section), section, section) : nullptr;
    if (!type_dir) return false;
    if (!type_dir->SetChildString(words.path, path)) return false;
    std::string_view value = Get(g, words.commentno.GetText());
    if (!value.empty()) {
      int64_t n;
      if (!ParseCount(value, n)) {
        LogBad("CAttributeFile::LoadMetaData", section, words.commentno.GetText(), value);
        return false;
      }
      if (!LoadComments(g, *type_dir, n)) return false;
    }
    value = Get(g, words.savetocs.GetText());
    if (!value.empty() && LeadingInteger(value) == 1 && !type_dir->SetChildNumber(words.savetocs, 1)) return false;
    value = Get(g, words.attrno.GetText());
    if (!value.empty()) {
      int64_t n;
      if (!ParseCount(value, n)) {
        LogBad("CAttributeFile::LoadMetaData", section, words.attrno.GetText(), value);
        return false;
      }
      return LoadAttributes(g, *type_dir, n);
    }
    return true;
  }

  bool LoadComments(size_t g, CAttribute& type_dir, int64_t n) {
    const FileKeyWords& words = FileKeyWordIds();
    if (!type_dir.SetChildNumber(words.commentno, static_cast<double>(n))) return false;
    for (int64_t i = 1; i <= n; ++i) {
      std::string key = NumberedText(words.comment, i);
      if (!type_dir.SetChildString(CNameId(key), Get(g, key))) return false;
    }
    return true;
  }

  bool LoadAttributes(size_t g, CAttribute& type_dir, int64_t n) {
    const FileKeyWords& words = FileKeyWordIds();
    if (!type_dir.SetChildNumber(words.attrno, static_cast<double>(n))) return false;
    for (int64_t i = 1; i <= n; ++i) {
      CAttribute* attr = type_dir.GetOrCreateDirectory(NumberedId(words.attr, i));
      if (!attr) return false;
      if (!attr->SetChildString(words.name, Get(g, NumberedText(words.name, i))) ||
          !attr->SetChildString(words.type, Get(g, NumberedText(words.type, i)))) {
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
    const FileKeyWords& words = FileKeyWordIds();
    const std::string& section = type_id.GetText();
    size_t g = ini_.FindGroup(section);
    if (g == IniView::npos) return info;
    std::string_view path = Blankless(Get(g, words.path.GetText()));
    if (path.empty()) return info;
    if (!PathInRange("CAttributeFile::LoadItem", section, path)) return info;
    info.has_path = true;
    info.path = CNamePath(path);
    std::string_view count = Get(g, words.attrno.GetText());
    if (count.empty()) return info;
    int64_t n;
    if (!ParseCount(count, n)) {
      LogBad("CAttributeFile::LoadItem", section, words.attrno.GetText(), count);
      return info;
    }
    info.has_count = true;
    info.complete = true;
    // Attribute names by their dashed form, to find two that are one leaf
    // of a record to the lookup (see CSiblingNames).
    std::unordered_map<int32_t, CNameId> dashed;
    for (int64_t i = 1; i <= n; ++i) {
      std::string_view name = Blankless(Get(g, NumberedText(words.name, i)));
      std::string_view type = Blankless(Get(g, NumberedText(words.type, i)));
      if (name.empty() || type.empty()) {
        info.complete = false;
        break;
      }
      CNameId name_id(name);
      if (name.find_first_of("-_") != std::string_view::npos) {
        CNameId form = name.find('_') == std::string_view::npos ? name_id : MakeDashedNameId(name_id);
        auto [earlier, added] = dashed.try_emplace(form.GetNumber(), name_id);
        if (!added && earlier->second != name_id) {
          LogClash(section, "attributes", earlier->second.GetText(), name);
          continue;  // the records get the earlier one only
        }
      }
      info.attributes.push_back({name_id, name_id.GetText(), CNameId(type)});
      if (info.distinct) info.distinct = !FoundByEarlier(info, name_id);
    }
    return info;
  }

  // Whether a leaf of that name is found (CAttribute::FindChild) by the
  // record type's name or by an attribute's name before the last.
  static bool FoundByEarlier(const TypeInfo& info, const CNameId& name) {
    const FileKeyWords& words = FileKeyWordIds();
    CNameId dashed = name.GetText().find('_') == std::string::npos ? CNameId() : MakeDashedNameId(name);
    auto finds = [&](const CNameId& earlier) { return earlier == name || (!dashed.IsEmpty() && earlier == dashed); };
    if (finds(words.recordtype)) return true;
    for (size_t i = 0; i + 1 < info.attributes.size(); ++i) {
      if (finds(info.attributes[i].name)) return true;
    }
    return false;
  }

  bool LoadItem(size_t g, const CNameId& type_id) {
    const FileKeyWords& words = FileKeyWordIds();
    TypeInfo& info = Type(type_id);
    if (!info.has_path) return false;
    // The tree only grows while a file is read, so the directory found for
    // the first record of a type stays valid for the others.
    if (!info.directory && !info.path_refused) {
      info.directory = DirectoryPath(info.path, type_id.GetText());
      info.path_refused = !info.directory;
    }
    CAttribute* dir = info.directory;
    std::string_view name = ini_.GroupName(g);
    CAttribute* record = dir ? ChildDirectory(*dir, CNameId(name), name, name) : nullptr;
    if (!record) return false;
    // A new record (the common case) gets its leaves added straight away.
    bool fresh = record->GetChildCount() == 0 && info.distinct;
    if (fresh ? !record->AddLeaf(words.recordtype, type_id.GetText())
              : !record->SetChildString(words.recordtype, type_id.GetText())) {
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
    const FileKeyWords& words = FileKeyWordIds();
    auto set_number = [&](double number) {
      return fresh ? record.AddLeaf(attr, number) != nullptr : record.SetChildNumber(attr, number);
    };
    if (type == words.int_word) {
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
    if (type == words.string_word) return fresh ? record.AddLeaf(attr, value) != nullptr : record.SetChildString(attr, value);
    if (type == words.color_word) return set_number(ParseColor(value));
    LogErrorWithExtras("CAttributeFile::SetAttrValue", "ZTLQXS1226E", attr.GetText());
    return false;
  }

  const IniView& ini_;
  CAttribute& root_;
  std::string_view file_;  // the file's name for records; empty for a text
  bool ok_ = true;
  std::unordered_map<int32_t, TypeInfo> types_;
  std::set<std::string> logged_;  // "section\nkey" already reported
  CSiblingNames siblings_;
};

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

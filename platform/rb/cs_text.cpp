/*
 * Reads and writes the store tool's line-based text. VRNCSLoader takes a text line by line. A
 * section line resolves its key path through Child, which caches ids by folded path and creates
 * missing keys, then sets current_; each later value or %kind line writes to current_, and a value
 * line before any section is an error. Errors raised on a line are rethrown as VRNError prefixed
 * with the file name and line number. VRNCSDump opens one read transaction, finds the start key
 * and hands it to Dumper, whose Tree turns ReadSubtree callbacks into section and value lines in a
 * buffered block and counts values the loader would read back differently.
 */
#include "platform/rb/cs_text.h"

#include <algorithm>
#include <cstring>
#include <ostream>

#include "platform/osl/file_read.h"
#include "platform/osl/strings.h"
#include "platform/rb/connection.h"
#include "platform/rb/key_path.h"
#include "platform/rb/rb_error.h"

namespace {

// Strips only spaces and tabs from both ends; an all-blank text gives an empty view.
std::string_view Trim(std::string_view text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

// Carries the message for one bad line; LoadText catches it and adds the file name and line
// number.
struct LineError {
  std::string what;
};

[[noreturn]] void Bad(const std::string& what) { throw LineError{what}; }

// The inverse of the @ ? ! parsing in ValueLine; name space 0 gets no prefix.
const char* NsPrefix(int ns) {
  switch (ns) {
    case 1: return "@";
    case 2: return "?";
    case 3: return "!";
    default: return "";
  }
}

// Strings, and any type not listed here, get no suffix, which the loader reads back with its
// default type 's'.
const char* TypeSuffix(VRNRBValue::Type type) {
  switch (type) {
    case VRNRBValue::Type::Double: return ":d";
    case VRNRBValue::Type::Bool: return ":b";
    case VRNRBValue::Type::List: return ":l";
    case VRNRBValue::Type::Empty: return ":e";
    default: return "";
  }
}

}  // namespace

VRNCSLoader::VRNCSLoader(VRNRBStore& store) : store_(store) {}

void VRNCSLoader::LoadFile(const std::string& path) {
  // A folder opens as a stream that reads nothing: only a regular file is
  // a seed, so that a wrong path is an error and not an empty load.
  std::string text;
  FileReadResult read = ReadRegularFile(path, text);
  // Each failure status throws, so LoadText runs only on a file that was fully read.
  switch (read.status) {
    case FileReadResult::Status::kOk:
      break;
    case FileReadResult::Status::kNotFound:
      VRN_THROW(path + ": cannot be read (" + read.Reason() + ")", 0, 12);
    case FileReadResult::Status::kNotRegular:
      VRN_THROW(path + ": is not a regular file", 0, 12);
    default:
      VRN_THROW(path + ": cannot be read", 0, 12);
  }
  LoadText(text, path);
}

// Splits on '\n' and drops one trailing '\r', so CRLF files load the same. A last line without a
// newline is still read, and a final newline adds no empty line because pos then equals the size.
void VRNCSLoader::LoadText(std::string_view text, const std::string& file_name) {
  // Each text starts with no current key, so a value line before its first section fails even when
  // an earlier file ended inside a section.
  current_ = 0;
  size_t line_number = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    std::string_view line = text.substr(pos, end == std::string_view::npos ? text.npos : end - pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view trimmed = Trim(line);
    try {
      // A comment is recognised only after leading blanks are trimmed, and only ';' starts one; a
      // line beginning with '#' is an error.
      if (trimmed.empty() || trimmed.front() == ';') continue;
      if (trimmed.front() == '[') {
        if (trimmed.back() != ']') Bad("a section line must end with \"]\"");
        // Only the brackets are cut off here; Section trims the inside again, so "[ a/b ]" names
        // a/b.
        Section(trimmed.substr(1, trimmed.size() - 2));
      } else {
        if (current_ == 0) Bad("a value before the first section");
        ValueLine(trimmed);
      }
    } catch (const LineError& error) {
      throw VRNError(file_name + ":" + std::to_string(line_number) + ": " + error.what, 0, 12);
    } catch (const VRNError& error) {
      throw VRNError(file_name + ":" + std::to_string(line_number) + ": " + error.What(),
                     error.Code(), error.Severity());
    }
  }
}

// ids_ lives as long as the loader, so later sections and later files reuse ids, and a path
// spelled differently but folding to the same text reaches the first key and keeps its first
// spelling.
int64_t VRNCSLoader::Child(int64_t parent, const std::string& folded_path, const std::string& name) {
  auto found = ids_.find(folded_path);
  if (found != ids_.end()) return found->second;
  VRNRBStore::Node node;
  int64_t id;
  // A key that already exists is reused; only missing keys below a root key are created, and
  // always as plain keys.
  if (store_.FindChild(parent, name, &node)) {
    id = node.id;
  } else {
    // Parent 0 is the store root. Root keys are never created here, so a section's first name must
    // already exist.
    if (parent == 0) Bad("\"" + name + "\" is not a root key of the store");
    id = store_.CreateChild(parent, name, VRNRBKind::Key).id;
  }
  ids_.emplace(folded_path, id);
  return id;
}

void VRNCSLoader::Section(std::string_view path) {
  std::string text(Trim(path));
  if (text.empty()) Bad("an empty section name");
  // A leading or trailing '/' would give an empty first or last name, so it is refused before
  // splitting.
  if (text.front() == '/' || text.back() == '/') Bad("a section path must not begin or end with \"/\"");
  std::vector<std::string> names = VRNRBSplitKeyPath(text, nullptr);
  // The depth is checked before any key is looked up or created, so a path that is too deep
  // creates nothing.
  if (names.size() > static_cast<size_t>(VRNRBStore::kMaxDepth)) {
    Bad("the section path is " + std::to_string(names.size()) + " levels deep; keys may be at most " +
        std::to_string(VRNRBStore::kMaxDepth) + " levels deep");
  }
  int64_t id = 0;
  std::string folded;
  for (const std::string& name : names) {
    // Names are encoded before being joined with '/', so a '/' inside a name cannot be confused
    // with the separator. For [repository/A/B] the cache is asked for the folded forms of
    // repository, then repository/A, then repository/A/B.
    folded += VRNRBEncodeName(VRNRBFold(name));
    id = Child(id, folded, name);
    folded += '/';
  }
  current_ = id;
}

// Splits at the first '=', so the value text may itself hold '=', as in validator-type=regex. The
// part on the left may carry a name-space prefix and a type suffix.
void VRNCSLoader::ValueLine(std::string_view line) {
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) Bad("not a section, a comment or a \"name = value\" line");
  std::string_view left = Trim(line.substr(0, eq));
  std::string text(Trim(line.substr(eq + 1)));
  if (left.empty()) Bad("a value line without a name");

  // %kind is the only setting; it changes the current key's kind and takes no prefix or suffix.
  if (left.front() == '%') {
    if (left != "%kind") Bad("unknown setting \"" + std::string(left) + "\" (only %kind)");
    if (!VRNRBKind::IsValid(text)) Bad("unknown kind \"" + text + "\"");
    store_.SetKind(current_, text);
    return;
  }
  int ns = 0;
  if (left.front() == '@') ns = 1;
  else if (left.front() == '?') ns = 2;
  else if (left.front() == '!') ns = 3;
  // At most one prefix character is removed, so "@@x" names "@x" in name space 1.
  if (ns) left.remove_prefix(1);

  char type = 's';
  // The last ':' marks the suffix, so "a:b:d" is the double named "a:b". The suffix must be one
  // letter out of d, b, l and e. The name is trimmed again, so "refresh :d" names refresh.
  size_t colon = left.rfind(':');
  if (colon != std::string_view::npos) {
    std::string_view suffix = left.substr(colon + 1);
    if (suffix.size() != 1 || std::string_view("dble").find(suffix[0]) == std::string_view::npos) {
      Bad("unknown type suffix \":" + std::string(suffix) + "\" (use :d, :b, :l or :e)");
    }
    type = suffix[0];
    left = Trim(left.substr(0, colon));
  }
  // Checked again after the prefix and suffix are removed, which catches lines such as "@:d = 1".
  if (left.empty()) Bad("a value line without a name");

  // For :e the value is left default-made; the test reads it back as Empty.
  VRNRBValue value;
  switch (type) {
    // A bad number such as 12x is reported with its file and line, as the test expects.
    case 'd': value = VRNRBValue(VRNRBValue::ParseDouble(text)); break;
    case 'b':
      if (text == "true") value = VRNRBValue(true);
      else if (text == "false") value = VRNRBValue(false);
      else Bad("\"" + text + "\" is not a bool (true or false)");
      break;
    case 'l': value = VRNRBValue(VRNRBValue::SplitList(text)); break;
    case 'e':
      if (!text.empty()) Bad("an empty value (:e) takes no text");
      break;
    default: value = VRNRBValue(text); break;
  }
  store_.SetValue(current_, ns, left, value);
}

// ---------------------------------------------------------------- dump

namespace {

// One pass over the text for the bytes a line cannot hold as they are
// (every value of a dump is tested).
bool HasAny(std::string_view text, bool equals_or_colon) {
  for (char c : text) {
    if (c == '\n' || c == '\r' || (equals_or_colon && (c == '=' || c == ':'))) return true;
  }
  return false;
}

// True only when the loader would read the name back unchanged. The name must be nonempty, with no
// edge blanks and no line break. It must hold no '=' or ':', since those split the line or mark a
// suffix. Its first character must not start a prefix, a setting, a comment or a section.
bool NameIsPlain(std::string_view name) {
  if (name.empty() || name.size() != Trim(name).size()) return false;
  if (HasAny(name, true)) return false;
  char c = name.front();
  return c != '@' && c != '?' && c != '!' && c != '%' && c != ';' && c != '[';
}

// The loader trims the value text, so a blank at either end would be lost; an empty text is plain.
bool TextIsPlain(std::string_view text) {
  if (HasAny(text, false)) return false;
  if (text.empty()) return true;
  const char first = text.front(), last = text.back();
  return first != ' ' && first != '\t' && last != ' ' && last != '\t';
}

// The dump's text goes out in blocks, not a write per piece.
constexpr size_t kDumpBlock = 64 * 1024;

// Writes subtrees into block and flushes it to out whenever it reaches kDumpBlock. first is shared
// across Tree calls, so the sections of later root keys are still separated by a blank line.
struct Dumper {
  Dumper(VRNRBStore& s, std::ostream& o, std::ostream& w) : store(s), out(o), warnings(w) {}
  VRNRBStore& store;
  std::ostream& out;
  std::ostream& warnings;
  int64_t unfaithful = 0;
  bool first = true;
  std::string block;

  void Flush() {
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
    block.clear();
  }

  // The key `id` at `names` (its path from the root) and everything below
  // it, in one read of the subtree.
  void Tree(int64_t id, std::vector<std::string>& names) {
    // names holds the start key's path, so base is the index of its own name; the levels that
    // ReadSubtree reports count from the start key.
    const size_t base = names.size() - 1;
    // Each key's section path is its parent's and its own name: the paths
    // of the keys above the one being written, by level.
    std::vector<size_t> path_size;
    std::string path;
    std::string text;
    block.reserve(kDumpBlock + 4096);
    // The store refuses deeper keys; one made by other means ends the dump
    // with an error instead of a walk as deep as the tree (one level more
    // is read to find it).
    const int below = VRNRBStore::kMaxDepth - static_cast<int>(base + 1) + 1;
    // Worked through: a start key at depth 2 has base 1, so below is kMaxDepth - 1 and the read
    // reaches depth kMaxDepth + 1, one past the limit. The max keeps the limit from going negative
    // when the start key is already too deep.
    store.ReadSubtree(
        id, std::max(below, 0), -1,
        [&](const VRNRBStore::TreeKey& key) {
          const size_t level = static_cast<size_t>(key.level);
          // The walk is depth first, so resizing names to the key's level drops the names of
          // branches already left.
          names.resize(base + level + 1);
          if (level > 0) names.back().assign(key.name);
          if (names.size() > static_cast<size_t>(VRNRBStore::kMaxDepth)) {
            // What is already in block is written out before the error, so the output keeps the
            // sections read so far.
            Flush();
            VRNRB_THROW("a key below [" +
                        VRNRBJoinRelativePath(std::vector<std::string>(names.begin(), names.begin() + 8)) +
                        "] is deeper than " + std::to_string(VRNRBStore::kMaxDepth) +
                        " levels (remove it with vrn-cs rm)");
          }
          // The start key's path is built once from all of names. Each deeper key cuts the path
          // back to the size recorded at its parent's level, then appends its own encoded name.
          if (level == 0) {
            path = VRNRBJoinRelativePath(names);
          } else {
            path.resize(path_size[level - 1]);
            path += '/';
            path += VRNRBEncodeName(key.name);
          }
          path_size.resize(level + 1);
          path_size[level] = path.size();
          // A blank line goes between sections, never before the first one.
          if (!first) block += '\n';
          first = false;
          block += '[';
          block += path;
          block += "]\n";
          // %kind is written only when the kind differs from the plain key kind, which the loader
          // gives to new keys.
          if (key.kind != VRNRBKind::Key) {
            block += "%kind = ";
            block += key.kind;
            block += '\n';
          }
          if (block.size() >= kDumpBlock) Flush();
        },
        [&](const VRNRBStore::TreeValue& value) {
          VRNRBValue::Type type = VRNRBValue::Type::String;
          std::string_view shown = value.data;
          // Strings are shown as stored. Other types are decoded and turned back into loader text,
          // with lists going through JoinList; text holds that string so shown stays valid.
          if (value.type != VRNRBValue::TypeName(VRNRBValue::Type::String)) {
            VRNRBValue decoded = VRNRBStore::DecodeValue(std::string(value.type), std::string(value.data));
            type = decoded.GetType();
            text = type == VRNRBValue::Type::List ? VRNRBValue::JoinList(decoded.GetList()) : decoded.ToString();
            shown = text;
          }
          const std::string_view name = value.name;
          // A value that fails either test is still written as it is, so the returned count equals
          // the number of warning lines.
          if (!NameIsPlain(name) || !TextIsPlain(shown)) {
            ++unfaithful;
            warnings << "vrn-cs: warning: value \"" << name << "\" of [" << path << "] cannot be written so that load reads it back the same\n";
          }
          block += NsPrefix(value.ns);
          block += name;
          block += TypeSuffix(type);
          // An empty text ends the line with " =", as in "nothing:e =".
          block += shown.empty() ? " =" : " = ";
          block += shown;
          block += '\n';
          if (block.size() >= kDumpBlock) Flush();
        });
    // Flushes the rest of the subtree and puts names back to the start key's path for the caller.
    Flush();
    names.resize(base + 1);
  }
};

}  // namespace

// One child lookup per name from the root; empty names also give 0.
int64_t VRNCSFind(VRNRBStore& store, const std::vector<std::string>& names) {
  int64_t id = 0;
  for (const std::string& name : names) {
    VRNRBStore::Node node;
    if (!store.FindChild(id, name, &node)) return 0;
    id = node.id;
  }
  return id;
}

int64_t VRNCSDump(VRNRBStore& store, const std::vector<std::string>& names, std::ostream& out,
                  std::ostream& warnings) {
  // One read transaction: the dump is one committed state of the store.
  VRNRBTransaction read(store, VRNRBTransaction::Kind::kRead);
  Dumper dumper(store, out, warnings);
  if (names.empty()) {
    // With no names every root key is dumped in the store's order.
    for (const VRNRBStore::Node& root : store.Children(0)) {
      std::vector<std::string> path = {root.name};
      dumper.Tree(root.id, path);
    }
    return dumper.unfaithful;
  }
  std::vector<std::string> path;
  int64_t id = 0;
  std::string kind;
  for (const std::string& name : names) {
    VRNRBStore::Node node;
    if (!store.FindChild(id, name, &node)) {
      VRNRB_THROW("no key " + VRNRBJoinRelativePath(names) + " in the store");
    }
    id = node.id;
    kind = node.kind;
    // The path takes the stored spelling of each key, not the caller's.
    path.push_back(node.name);
  }
  dumper.Tree(id, path);
  return dumper.unfaithful;
}

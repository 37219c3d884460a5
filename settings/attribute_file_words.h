// What the attribute file's writer and reader share: the interned ids of
// the file's key words and of the tree's names for a record type's parts,
// and the small text rules both apply to names and structural values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "settings/name_table.h"

namespace vrn_attribute_file {

// The key words of the file ("path", "recordtype", "commentno", ...) and the
// names of a record type's directory (MetaData/<type>/Path, AttrNo,
// Attr<i>/Name, ...), one id each (ids ignore case); the three type words
// and the one attribute written as a colour name complete the set.
struct FileKeyWords {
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

// The ids, interned once for the process.
inline const FileKeyWords& FileKeyWordIds() {
  static const FileKeyWords* words = new FileKeyWords();
  return *words;
}

// The stem's text followed by the decimal number ("comment3").
inline std::string NumberedText(const CNameId& stem, int64_t i) {
  std::string text = stem.GetText();
  text += GetNumberText(static_cast<int32_t>(i));
  return text;
}
inline CNameId NumberedId(const CNameId& stem, int64_t i) { return CNameId(NumberedText(stem, i)); }

// A name for a log record: at most 80 bytes, control bytes shown as "?".
inline std::string Printable(std::string_view text) {
  std::string out(text.substr(0, 80));
  for (char& c : out) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = '?';
  }
  return out;
}

// Blanks and tabs around a structural value (a path, a name, a type word).
inline std::string_view Blankless(std::string_view text) {
  size_t b = 0;
  while (b < text.size() && (text[b] == ' ' || text[b] == '\t')) ++b;
  size_t e = text.size();
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  return text.substr(b, e - b);
}

}  // namespace vrn_attribute_file

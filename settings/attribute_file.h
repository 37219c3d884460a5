// The attribute file ("qxinit.ini"): the ini text form of a settings tree.
// Metadata sections describe a record type (where its records live, which
// attributes they have and their types); data sections hold one record
// each. MetaData/<type> in the tree holds the descriptions. All operations
// are static; nothing throws to the caller.
//
// Round trip: every tree the writer accepts reads back equal, texts byte for
// byte. A key line is written as "key = value"; the reader splits it at the
// first "=" and, that "=" standing between two blanks, keeps the rest of
// the line after " = " verbatim (blanks and tabs at either end included),
// while a hand-written "key=value" line is trimmed (see IniView). A value may hold
// any byte but a control byte other than tab; the writer refuses a tree with
// such a value, a key or section name the reader would read differently, or
// two sections of one name (a record named like a record type, two records
// of one name in two types), and the reader refuses a file with such a
// value. Structural values (path, record type, counts, attribute names and
// type words) are compared without blanks and tabs around them.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include "settings/attribute.h"

class CAttributeFile {
 public:
  // Largest "commentno"/"attrno" the reader accepts and the writer writes.
  static constexpr int64_t kMaxCount = 10000;
  // Most levels a type's "path" may have (bounds the depth of a read tree).
  static constexpr size_t kMaxPathDepth = 256;

  // Writes the tree. Writes nothing and returns false when the root has no
  // MetaData, a type's metadata cannot be written, a count is out of range,
  // or the file cannot carry a text or name of the tree as it stands (one
  // error record, which never shows a value).
  static bool SaveToFile(std::ostream& out, const CAttribute& root);
  // The file text, or false as SaveToFile.
  static bool SaveToText(const CAttribute& root, std::string& text);
  // Saves to a path safely: the text goes to a temporary file (mode 0600) in
  // the target's folder a block at a time as it is made, never held whole,
  // and the file replaces the target only when everything was written;
  // otherwise false and the old file is untouched. A device or FIFO is
  // written in place, and only after the whole tree was found writable: a
  // refused tree writes nothing to it.
  static bool SaveToPath(const CAttribute& root, const std::string& path);

  // Reads a file into the tree below root (existing nodes are reused, values
  // overwritten). False when the file cannot be read, or when a count or a
  // path in it is out of range (the rest of the file is still read). False
  // with nothing read when the file holds no record type (it is no attribute
  // file) or a value with a control byte other than tab (one record naming
  // the file, the line and the key). An Int value that is not a finite
  // number ("nan", "inf") reads as 0 with one record.
  static bool LoadFromFile(const std::string& path, CAttribute& root);
  static bool LoadFromText(std::string_view text, CAttribute& root);

  // ";" and 66 "-".
  static const std::string& GetSeparatorLine();
};

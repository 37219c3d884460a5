// The attribute file ("qxinit.ini"): the ini text form of a settings tree.
// Metadata sections describe a record type (where its records live, which
// attributes they have and their types); data sections hold one record
// each. MetaData/<type> in the tree holds the descriptions. All operations
// are static; nothing throws to the caller.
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
  // or a text to be written holds a line break (one error record each).
  static bool SaveToFile(std::ostream& out, const CAttribute& root);
  // The file text, or false as SaveToFile.
  static bool SaveToText(const CAttribute& root, std::string& text);
  // Saves to a path safely: the text goes to a temporary file (mode 0600) in
  // the target's folder, which replaces the target only when everything was
  // written; otherwise false and the old file is untouched.
  static bool SaveToPath(const CAttribute& root, const std::string& path);

  // Reads a file into the tree below root (existing nodes are reused, values
  // overwritten). False when the file cannot be read, or when a count or a
  // path in it is out of range (the rest of the file is still read).
  static bool LoadFromFile(const std::string& path, CAttribute& root);
  static bool LoadFromText(std::string_view text, CAttribute& root);

  // ";" and 66 "-".
  static const std::string& GetSeparatorLine();
};

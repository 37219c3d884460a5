// The process-wide extension tables: file extension -> converter id and
// file extension -> MIME type, both falling back to the entry of the
// pseudo-extension "ExtDefault". They are filled from the extension
// directories of the settings tree each time a tree is installed
// (ApplyExtensionSettings) and have no lock: they are written by the thread
// that installs a tree and read at other times.
#pragma once

#include <string>
#include <string_view>

#include "settings/name_table.h"

// The id of "none": the converter of an extension without entry and
// without default.
const CNameId& NoneConverterId();
// The id of "default" (reserved; nothing reads it).
const CNameId& DefaultConverterId();
const std::string& MimeApplicationType();     // "application"
const std::string& MimeOctetStreamSubtype();  // "octet-stream"

// The entry of the extension, else the ExtDefault entry, else "none".
CNameId GetConverter(const CNameId& extension);
// Enters or overwrites the entry.
void SetConverter(const CNameId& extension, const CNameId& converter);
void RemoveConverter(const CNameId& extension);

// The MIME text of the lower-cased extension, else of "extdefault"; found
// tells whether either was there. When neither is, found is false and the
// result is the extension text as given. Returned by value, so a caller may
// pass a temporary.
std::string GetMimeType(std::string_view extension, bool& found);
// Enters or overwrites the entry under the lower-cased extension.
void SetMimeType(std::string_view extension, std::string_view mime_type);
void RemoveMimeType(std::string_view extension);

// A MIME type split into type and subtype.
class CMimeType {
 public:
  // "application" / "octet-stream".
  CMimeType();
  // The MIME type of the extension (GetMimeType): an unknown extension or an
  // empty MIME text gives application/octet-stream; otherwise the text is
  // split at its first "/" (the subtype keeps any further "/"). A text
  // without "/" writes one ZTLQXS0003E record and leaves both parts empty.
  explicit CMimeType(std::string_view extension);

  // Appends type, "/" and subtype.
  void ToString(std::string& out) const;
  std::string ToString() const;

  std::string type;
  std::string subtype;
};

// Fills both tables from the children of User.Extentions of the current
// tree, in child order: a string leaf "MimeType" enters the MIME type, a
// string leaf "Converter" the converter. Existing entries are overwritten;
// entries of extensions the tree no longer has stay. Nothing happens when
// the directory is missing.
void ApplyExtensionSettings();

// Test support: empties both tables.
void ClearExtensionTablesForTesting();

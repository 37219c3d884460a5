// The LDAP attribute list: the (category, name) pairs that a schema or a
// set of repository definitions would define, collected in order and
// written to one text file.
//
// File format: one line per entry, in the order the entries were added,
// the category, one tab and the name, each line ended by "\n"; repeated
// entries are written again, an empty list gives an empty file. The file is
// written through a temporary file renamed over the target, so a failed
// Save leaves the old file as it was.
#pragma once

#include <string>
#include <utility>
#include <vector>

class VrnCfg_LDAPAttributes {
 public:
  using Entry = std::pair<std::string, std::string>;  // category, name

  explicit VrnCfg_LDAPAttributes(std::string file_name);

  // Appends one entry. A category that is empty or holds a tab or a line
  // break, or a name that holds a line break, would not read back as one
  // entry: it throws VRNError (code 0, severity 12) and nothing is added.
  void AddAttribute(const std::string& category, const std::string& name);

  // Writes every entry to the file; throws VRNError (code 0, severity 12)
  // when the file name is empty or the file cannot be written.
  void Save() const;

  const std::string& FileName() const { return file_name_; }
  const std::vector<Entry>& Entries() const { return entries_; }
  // The file's text as Save writes it.
  std::string ToText() const;

 private:
  std::string file_name_;
  std::vector<Entry> entries_;
};

// The configuration extractor: writes one configuration of the store into
// a configuration ini "<dir>/<schema type>_<name>.ini" from which the
// builder makes the same configuration again.
//
// Sections: "root" and one per folder or item, named by its path of own
// names (an item of a Class folder too; its display name is one of its
// properties). Every folder section lists its items, then its sub-folders,
// in store order, under "new" for a folder of type Class and "update"
// otherwise. Property and attribute names are brought to the current
// naming (NormalizeKeyName, "owner" -> "report-owner", "host" ->
// "host-name" in configurations named "...Quillex...") unless the version
// is "3502"; the current form leaves out "__display_name__" (it would
// become a second "display-name"); "date-format" and "time-format" values are
// normalised for every version.
//
// The configuration is read inside one transaction and the file is written
// at the end only, owner-only (0600) through a temporary file renamed over
// the target. What the ini cannot carry back is refused with a VRNError
// that names it, and no file is written: a configuration, folder or item
// name that the builder would not store either (UnextractableNameReason,
// UnextractableConfigurationReason); a property or attribute name that holds a control
// character, "=" or ",", begins with ";" or "[", begins or ends with a
// blank, is a key word of its section, or that two properties or
// attributes of one object (or a property and an attribute of one item)
// would share; and a value with a line break or another control character
// than the tab. Logged values of password or secret names are masked.
#pragma once

#include <string>
#include <vector>

#include "platform/osl/ini.h"
#include "platform/rb/configuration.h"
#include "platform/rb/connection.h"

class CConfigurationExtractor {
 public:
  CConfigurationExtractor(const VRNConnection& connection, const std::string& directory,
                          const std::string& version);

  // Reads the configuration into the document, refusing what the ini
  // cannot carry back; writes nothing.
  void Read(const std::string& schema_type, const std::string& name);
  // Read, then writes the file; returns its path.
  std::string Extract(const std::string& schema_type, const std::string& name);
  // "<schema type>_<name>.ini".
  static std::string IniFileName(const std::string& schema_type, const std::string& name);

  // The document Read filled.
  const Ini& GetDocument() const { return ini_; }
  // "<directory>/<schema type>_<name>.ini".
  std::string FileName(const std::string& schema_type, const std::string& name) const;

  void ExtractFolder(const std::string& section, const VRNRB_ConfigurationFolder& folder);
  // Both return the names written.
  std::vector<std::string> ExtractFolderProperties(const std::string& section,
                                                   const VRNRB_ConfigurationFolder& folder,
                                                   const std::string& version, Ini& ini);
  std::vector<std::string> ExtractItemProperties(const std::string& section,
                                                 const VRNRB_ConfigurationItem& item,
                                                 const std::string& version, Ini& ini);
  void ExtractItemAttributes(const std::string& section, const VRNRB_ConfigurationItem& item,
                             const std::vector<std::string>& property_names);
  void MapAttributeName(std::string& text) const;

 private:
  std::vector<std::string> ExtractProperties(const std::string& section,
                                             const VRNRB_NodeView& object,
                                             const std::string& version, Ini& ini);

  Ini ini_;
  VRNConnection connection_;
  std::string directory_;
  std::string version_;
  std::string name_;
};

// Removes the leading and trailing runs of "_" and turns every other "_"
// into "-": "__report_type__" -> "report-type".
void NormalizeKeyName(std::string& text);

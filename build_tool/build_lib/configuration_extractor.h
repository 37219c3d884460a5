// The configuration extractor: writes one configuration of the store into
// a configuration ini "<dir>/<schema type>_<name>.ini" from which the
// builder makes the same configuration again.
//
// Sections: "root" and one per folder or item, named by its path. Every
// folder section lists its items, then its sub-folders, in store order,
// under "new" for a folder of type Class and "update" otherwise; an item of
// a Class folder is named by its "display-name" (or "__display_name__"),
// and by its own name when it has neither. Property and attribute names
// are brought to the current naming (NormalizeKeyName, "owner" ->
// "report-owner", "host" -> "host-name" in configurations named
// "...Quillex...") unless the version is "3502"; "date-format" and
// "time-format" values are normalised for every version.
//
// The configuration is read inside one transaction and the file is written
// at the end only, owner-only (0600) through a temporary file renamed over
// the target. What the ini cannot carry back is refused with a VRNError
// that names it, and no file is written: a configuration, folder or item
// name that is not path-safe (IsPathSafeName), a property or attribute
// name with a control character or "=", one that is a key word of its
// section or that an item has both as property and as attribute, and a
// value with a line break. Logged values of password or secret names are
// masked.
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

  // Writes the file; returns its path.
  std::string Extract(const std::string& schema_type, const std::string& name);

  // The document Extract filled (tests).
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

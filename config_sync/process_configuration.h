// The process configuration of one component on the configuration server,
// and its moves between the server and a settings tree.
//
// The loaders read the items of the UI, cache, communication and request
// groups and set them as typed leaves at fixed settings paths (the item
// table in process_configuration.cpp); the savers read the same paths from
// a tree and write the items back. The list groups "customerror", "tagicon"
// and "transformers" become directories and the process-wide maps of
// process_groups.h. Date and time formats are stored on the server with
// dashes ("dd-mm-yyyy", "hh-mm") and shown to users with slashes and colons
// ("dd/mm/yyyy", "hh:mm").
//
// Errors: the loaders let configuration-server errors (VRNError,
// VRNRBexception) pass to their caller, which writes the record; only the
// optional items (those with a default) and the writes of the savers catch
// them, writing one record at LogSeverity 1 each.
#pragma once

#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/rb/rb.h"
#include "settings/attribute.h"

// One row of a format table: the form shown to users and the form stored on
// the configuration server.
struct CFormatPair {
  const char* display;
  const char* stored;
};
using CFormatTable = std::span<const CFormatPair>;

// "dd/mm/yyyy" <-> "dd-mm-yyyy", "mm/dd/yyyy", "yyyy/dd/mm", "yyyy/mm/dd".
CFormatTable GetDateFormatTable();
// "hh:mm" <-> "hh-mm", "hh:mm:ss" <-> "hh-mm-ss".
CFormatTable GetTimeFormatTable();

// Item attribute names to their texts.
using CItemAttributeMap = std::map<std::string, std::string>;

class CProcessConfiguration {
 public:
  CProcessConfiguration();
  ~CProcessConfiguration();
  CProcessConfiguration(const CProcessConfiguration&) = delete;
  CProcessConfiguration& operator=(const CProcessConfiguration&) = delete;

  // Replaces the server object by one on the component id and connection
  // and loads it. True; a server error arrives as an exception (the new
  // object then stays in place).
  bool Load(const VRNRB_ComponentID& component_id, const VRNConnection& connection);
  // The property "name" of the process configuration; "" without a server
  // object or when it cannot be read. Never throws.
  std::string GetProcessName() const;

  // The load chain: UI, cache, request and communication items, then the
  // custom errors, tag icons, transformers and custom error texts. Stops at
  // the first loader that gives false (StrictMode) and gives false; false
  // without a server object. Server errors leave as exceptions; what was
  // set before stays set in the tree.
  bool LoadSettingsToAttribute(CAttribute& tree);
  // The save chain: the saved UI, cache, communication and request items.
  // False without a server object, when the write of a required item
  // failed, and under StrictMode when any write failed (the chain stops
  // there); a failed optional item is otherwise skipped after its record.
  bool LoadSettingsToCS(const CAttribute& tree);
  // Fills an Ini with the process's log settings and hands the group
  // `log_name` to CLog. False without a server object, else true; server
  // errors leave as exceptions.
  bool LoadLogConfiguration(const std::string& log_name);
  // The attributes of one group item ("group/item" or an item name) as
  // texts; `out` is cleared first. False without a server object; a
  // missing item throws VRNRBexception.
  bool GetItemAttributes(const std::string& item_name, CItemAttributeMap& out);

  // The server object, or nullptr before Load.
  VRNRB_ProcessConfiguration* GetServerObject() const { return server_.get(); }

  // ---- Group loaders and savers on a server object and a tree's root.

  static bool LoadUISettingsToAttribute(const VRNRB_ProcessConfiguration& server, CAttribute& tree);
  static bool LoadCacheSettingsToAttribute(const VRNRB_ProcessConfiguration& server, CAttribute& tree);
  static bool LoadCommunicationSettingsToAttribute(const VRNRB_ProcessConfiguration& server,
                                                   CAttribute& tree);
  static bool LoadRequestSettingsToAttribute(const VRNRB_ProcessConfiguration& server, CAttribute& tree);
  // Nothing to load; no chain runs it.
  static bool LoadAuditSettingsToAttribute(const VRNRB_ProcessConfiguration& server, CAttribute& tree);

  // True, except under StrictMode after a failed write (the rows after it
  // are not written).
  static bool LoadUISettingsToCS(VRNRB_ProcessConfiguration& server, const CAttribute& tree);
  static bool LoadCacheSettingsToCS(VRNRB_ProcessConfiguration& server, const CAttribute& tree);
  // Ports are written only when the tree holds a number greater than 0.
  static bool LoadCommunicationSettingsToCS(VRNRB_ProcessConfiguration& server, const CAttribute& tree);
  static bool LoadRequestSettingsToCS(VRNRB_ProcessConfiguration& server, const CAttribute& tree);

  // Groups that hold lists (process_groups.cpp). Each gives true; server
  // errors (a missing group included) leave as exceptions.
  // "customerror" into User.CustomErrors, one directory per item, one
  // string leaf per attribute (added or overwritten, never removed).
  static bool LoadCustomErrorsSettingsToAttribute(const VRNRB_ProcessConfiguration& server,
                                                  CAttribute& tree);
  // "tagicon" into User.TagIcons, the same way.
  static bool LoadTagIconsSettingsToAttribute(const VRNRB_ProcessConfiguration& server, CAttribute& tree);
  // "transformers" into GetTransformersMap, with one empty directory per
  // item under User.transformers.
  static bool LoadTransformersSettingsToAttribute(const VRNRB_ProcessConfiguration& server,
                                                  CAttribute& tree);
  // "customerror" into GetCustomErrorTextsMap.
  static bool LoadCustomErrorSettingsToAttribute(const VRNRB_ProcessConfiguration& server,
                                                 CAttribute& tree);

  // Writes the value at `path` in the tree to the item. A string is
  // translated display to stored when a table is given; a number is
  // written as a double, or as its colour name with `as_color_name`.
  // A missing path (one ZTLQXS1201E record) or a value of another kind:
  // false, nothing written. A failed write: one record at LogSeverity 1,
  // then false under StrictMode, else true.
  static bool SetAttrToConfigServer(VRNRB_ProcessConfiguration& server, const CAttribute& tree,
                                    const std::string& item_name, const CNamePath& path,
                                    CFormatTable table, bool as_color_name);

  // The other form of the first pair (ignoring case) whose stored form
  // (to_display) or display form (!to_display) equals the text. A text the
  // table does not hold comes back as it stands, with `known` false.
  static std::string TranslateFormat(CFormatTable table, std::string_view text, bool to_display,
                                     bool* known = nullptr);

 private:
  std::unique_ptr<VRNRB_ProcessConfiguration> server_;
};

/*
 * Moves process settings between a configuration server object and a settings tree, driven by one
 * table whose rows name each item, its tree path, how its value is converted, whether a failed
 * read may fall back to a default and whether it is written back. LoadGroup reads one group's rows
 * into the tree, and SaveGroup writes them back through WriteItem, which SetAttrToConfigServer
 * also wraps. Date and time formats are translated between stored and display texts through two
 * tables of pairs. Every public member except TranslateFormat and the table getters needs a prior
 * Load, and returns false or an empty name while no server is held. StrictMode turns tolerated
 * failures into a false result.
 */
#include "config_sync/process_configuration.h"

#include <ostream>

#include "config_sync/config_log.h"
#include "config_sync/strict_mode.h"
#include "platform/osl/ini.h"
#include "platform/osl/log.h"
#include "platform/osl/message.h"
#include "platform/osl/strings.h"
#include "settings/color.h"
#include "settings/general_settings.h"
#include "settings/settings_access.h"

namespace {

// ---- Settings paths of the items: the vocabulary's accessors, and two
// words of the UI loader's own that the vocabulary has no accessor for.
namespace item_paths {
// Built once on first call and returned by reference, so an ItemRow can hold it as a plain
// function pointer, just like the vocabulary's own accessors.
const CNamePath& BGColorPath() {
  static const CNamePath path = CNamePath(GeneralSettingsPath()).Add("BGColor");
  return path;
}
const CNamePath& BGImagePath() {
  static const CNamePath path = CNamePath(GeneralSettingsPath()).Add("BGImage");
  return path;
}
}  // namespace item_paths

// ---- The item table.

enum class Group { kUI, kCache, kCommunication, kRequest };

// Tells ReadItem how to turn an item's server value into a leaf, and tells DefaultOf which
// fallback to use; the two constant kinds read nothing from the server.
enum class Kind {
  kText,           // string leaf of the item's text
  kNumber,         // number leaf of the item read as a long
  kFlag,           // number leaf: 1 when the long is not 0, else 0
  kNotZero,        // number leaf: 0 when the text is "0", else 1
  kPort,           // number leaf: 0 when the value is empty, else the long
  kCountText,      // number leaf of the text's leading number, only when not empty
  kDateFormat,     // text translated stored -> display with the date table
  kTimeFormat,     // the same with the time table
  kColorConstant,  // number leaf: the colour number of the row's text
  kTextConstant,   // string leaf: the row's text
};

// kWhenPositive rows are written only when their leaf is a number greater than 0, so a port read
// as 0 from an empty value is never written back.
enum class Saved { kNo, kYes, kWhenPositive };

struct ItemRow {
  Group group;
  const char* item;  // nullptr for the constants
  const CNamePath& (*path)();
  Kind kind;
  bool optional;           // read failures fall back to the default
  double default_number;   // for the number kinds
  const char* text;        // default of a text kind, or a constant's text
  Saved saved;
};

using namespace item_paths;

// Rows are handled in this order within each group. Rows with a null item must stay Saved::kNo,
// because SaveGroup passes row.item on as the item name. Only optional rows use default_number and
// text as fallbacks: for example, csrefreshtime falls back to 600 and use-freeze-titles to 1.
constexpr ItemRow kItems[] = {
    // UI
    {Group::kUI, "language", LanguagePath, Kind::kText, false, 0, nullptr, Saved::kYes},
    {Group::kUI, nullptr, BGColorPath, Kind::kColorConstant, false, 0, "grey", Saved::kNo},
    {Group::kUI, nullptr, BGImagePath, Kind::kTextConstant, false, 0, "gif/logtop.gif", Saved::kNo},
    {Group::kUI, "date-format", CurrentDateFormatPath, Kind::kDateFormat, false, 0, nullptr, Saved::kYes},
    {Group::kUI, "date-separator", CurrentDateSeparatorPath, Kind::kText, false, 0, nullptr, Saved::kYes},
    {Group::kUI, "time-format", CurrentTimeFormatPath, Kind::kTimeFormat, true, 0, "hh-mm", Saved::kYes},
    {Group::kUI, "display-date-format", CurrentDisplayDateFormatPath, Kind::kText, false, 0, nullptr,
     Saved::kYes},
    {Group::kUI, "two-digit-year-anchor", CurrentTwoDigitYearAnchorPath, Kind::kNumber, false, 0, nullptr,
     Saved::kNo},
    {Group::kUI, "templates-refresh", TemplatesRefreshTimePath, Kind::kNumber, false, 0, nullptr, Saved::kYes},
    {Group::kUI, "folder-tree-view", FolderTreeViewPath, Kind::kFlag, false, 0, nullptr, Saved::kYes},
    {Group::kUI, "show-export-definition-icons", ShowExportDefinitionIconsPath, Kind::kNumber, false, 0,
     nullptr, Saved::kYes},
    {Group::kUI, "reports-target", ReportsTargetPath, Kind::kNumber, true, 0, nullptr, Saved::kYes},
    {Group::kUI, "csrefreshtime", CSRefreshTimePath, Kind::kNumber, true, 600, nullptr, Saved::kYes},
    {Group::kUI, "log-info-level", LogInfoLevelPath, Kind::kNumber, true, 1, nullptr, Saved::kYes},
    {Group::kUI, "use-freeze-titles", UseFreezeTitlesPath, Kind::kFlag, true, 1, nullptr, Saved::kYes},
    // cache
    {Group::kCache, "max-attr", MaxAttrCacheSizePath, Kind::kNumber, false, 0, nullptr, Saved::kYes},
    {Group::kCache, "max-report", MaxReportCacheSizePath, Kind::kNumber, false, 0, nullptr, Saved::kYes},
    // communication
    {Group::kCommunication, "qx-host", QxHostPath, Kind::kText, false, 0, nullptr, Saved::kYes},
    {Group::kCommunication, "qx-port", QxPortPath, Kind::kPort, false, 0, nullptr, Saved::kWhenPositive},
    {Group::kCommunication, "proxy-name", ProxyAddressPath, Kind::kText, false, 0, nullptr, Saved::kYes},
    {Group::kCommunication, "proxy-port", ProxyPortPath, Kind::kPort, false, 0, nullptr, Saved::kWhenPositive},
    {Group::kCommunication, "qx-secured-host", QxSecuredHostPath, Kind::kText, false, 0, nullptr, Saved::kYes},
    {Group::kCommunication, "qx-secured-port", QxSecuredPortPath, Kind::kPort, false, 0, nullptr,
     Saved::kWhenPositive},
    {Group::kCommunication, "protected-access", ProtectedAccessPath, Kind::kNotZero, false, 0, nullptr,
     Saved::kYes},
    {Group::kCommunication, "using-ssl", UsingSSLPath, Kind::kNotZero, false, 0, nullptr, Saved::kYes},
    {Group::kCommunication, "ssl-cipher", SSLCipherPath, Kind::kText, false, 0, nullptr, Saved::kYes},
    {Group::kCommunication, "ssl-identity", SSLIdentityPath, Kind::kText, false, 0, nullptr, Saved::kYes},
    {Group::kCommunication, "ssl-log-level", SSLLogLevelPath, Kind::kText, false, 0, nullptr, Saved::kYes},
    {Group::kCommunication, "ssl-protocol", SSLProtocolPath, Kind::kText, false, 0, nullptr, Saved::kYes},
    {Group::kCommunication, "ssl-security-level", SSLSecurityLevelPath, Kind::kText, false, 0, nullptr,
     Saved::kYes},
    {Group::kCommunication, "public-key-filename", PublicKeyFilenamePath, Kind::kText, false, 0, nullptr,
     Saved::kYes},
    // request
    {Group::kRequest, "reports", ReportListMaxSizePath, Kind::kNumber, false, 0, nullptr, Saved::kYes},
    {Group::kRequest, "pages", ReportMaxSizePath, Kind::kNumber, false, 0, nullptr, Saved::kYes},
    {Group::kRequest, "indvalues", IdxMaxValuePath, Kind::kNumber, false, 0, nullptr, Saved::kYes},
    {Group::kRequest, "debug-mode", DebuggingModePath, Kind::kNumber, true, 0, nullptr, Saved::kNo},
    {Group::kRequest, "request-threads", RequestThreadsPath, Kind::kCountText, true, 0, "", Saved::kNo},
    {Group::kRequest, "str-table-size", StrTableSizePath, Kind::kCountText, true, 0, "", Saved::kNo},
    {Group::kRequest, "request-threads-limit", ThreadPoolUpperLimitPath, Kind::kCountText, true, 0, "",
     Saved::kNo},
};

// Each pair links one stored text to one display text; TranslateFormat returns the partner of the
// first pair that matches, in either direction.
constexpr CFormatPair kDateFormats[] = {
    {"dd/mm/yyyy", "dd-mm-yyyy"},
    {"mm/dd/yyyy", "mm-dd-yyyy"},
    {"yyyy/dd/mm", "yyyy-dd-mm"},
    {"yyyy/mm/dd", "yyyy-mm-dd"},
};
constexpr CFormatPair kTimeFormats[] = {
    {"hh:mm", "hh-mm"},
    {"hh:mm:ss", "hh-mm-ss"},
};

// Sources of log records; the cache and communication loaders pass their own literals of the same
// form.
const char kLoadUISource[] = "CProcessConfiguration::LoadUISettingsToAttribute";
const char kLoadRequestSource[] = "CProcessConfiguration::LoadRequestSettingsToAttribute";
const char kSetAttrSource[] = "CProcessConfiguration::SetAttrToConfigServer";

// One record at LogSeverity 1 for an item the server could not give or take.
void LogItemError(const char* source, const VRNError& error) {
  LogStoreErrorRecord(source, 1, "ZTLQXS1233E", error);
}

// One record at LogSeverity 1 for a date or time format that the table does
// not hold; the text is kept as it stands.
void LogUnknownFormat(const char* source, const char* item, const std::string& text) {
  // The severity goes both to the record and into the stream; the message text is followed by the
  // item name and the unknown text before the flush.
  CLogMsg log(source, "", LogSeverity(1));
  log << LogSeverity(1) << Message("")["ZTLQXS1230E"].Text() << item << text << std::flush;
}

// The item's value converted to a long; a value that is no number throws
// with the item's name in the message.
int64_t ToLong(const VRNRBValue& value, const char* item) {
  // Rethrows as VRNRBexception with the original code, severity, file, line and operation; only
  // the message changes, with the item's name put in front, e.g. item "max-attr": followed by the
  // original text.
  try {
    return value.ToLong();
  } catch (const VRNError& error) {
    throw VRNRBexception(std::string("item \"") + item + "\": " + error.What(), error.Code(),
                         error.Severity(), error.File(), error.Line(), error.Operation());
  }
}

// What one item puts into the tree: a number, a text, or nothing.
struct ItemValue {
  // kNone means no leaf is set, so SetLeaf leaves whatever the tree already held at the path.
  enum { kNone, kNumber, kText } type = kNone;
  double number = 0;
  std::string text;
  static ItemValue Number(double n) { return {kNumber, n, {}}; }
  static ItemValue Text(std::string t) { return {kText, 0, std::move(t)}; }
};

// Reads the item and applies its kind. Throws what the server throws.
ItemValue ReadItem(const VRNRB_ProcessConfiguration& server, const ItemRow& row) {
  // A failed Get, or a failed conversion in ToLong below, throws out of ReadItem; LoadGroup
  // decides whether that is fatal.
  VRNRBValue value = server.Get(row.item);
  switch (row.kind) {
    case Kind::kText:
      return ItemValue::Text(value.ToString());
    case Kind::kNumber:
      return ItemValue::Number(static_cast<double>(ToLong(value, row.item)));
    case Kind::kFlag:
      return ItemValue::Number(ToLong(value, row.item) != 0 ? 1 : 0);
    case Kind::kNotZero:
      // A StrCmpI match with "0" gives 0; any other text, the empty one included, gives 1.
      return ItemValue::Number(StrCmpI(value.ToString(), "0") ? 0 : 1);
    case Kind::kPort:
      // An empty value reads as port 0 and is not sent to the long conversion, which could fail on
      // it.
      return ItemValue::Number(value.IsEmpty() ? 0 : static_cast<double>(ToLong(value, row.item)));
    case Kind::kCountText: {
      std::string text = value.ToString();
      // An empty text sets nothing; otherwise ParseLeadingInt takes the number from the start of
      // the text.
      if (text.empty()) return ItemValue();
      return ItemValue::Number(ParseLeadingInt(text));
    }
    case Kind::kDateFormat:
    case Kind::kTimeFormat:
      // The raw stored text is returned; LoadGroup translates it to the display form afterwards.
      return ItemValue::Text(value.ToString());
    case Kind::kColorConstant:
    case Kind::kTextConstant:
      // Constants never reach here from LoadGroup, which sets them before any read; if they did,
      // they would give no value.
      break;
  }
  return ItemValue();
}

// The value of an optional item when its read fails.
ItemValue DefaultOf(const ItemRow& row) {
  // For text kinds a null row.text falls back to the empty string.
  switch (row.kind) {
    case Kind::kText:
    case Kind::kDateFormat:
    case Kind::kTimeFormat:
      return ItemValue::Text(row.text ? row.text : "");
    case Kind::kCountText:
      return ItemValue();  // nothing set: the tree keeps what it had
    // Flag defaults become 0 or 1, so use-freeze-titles with 1 gives 1; other number kinds take
    // default_number as it is, such as 600 for csrefreshtime.
    default:
      return ItemValue::Number(row.kind == Kind::kFlag ? (row.default_number != 0 ? 1 : 0)
                                                       : row.default_number);
  }
}

// Writes a number or string leaf; a kNone value changes nothing.
void SetLeaf(CAttribute& tree, const CNamePath& path, const ItemValue& value) {
  if (value.type == ItemValue::kNumber) {
    tree.SetValue(path, CNumberValue(value.number), true);
  } else if (value.type == ItemValue::kText) {
    tree.SetValue(path, CStringValue(value.text), true);
  }
}

// Runs the loader of one group over its rows in table order. False only
// under StrictMode after an optional item could not be read.
bool LoadGroup(const VRNRB_ProcessConfiguration& server, CAttribute& tree, Group group, const char* source) {
  // Each call scans the whole table and keeps only this group's rows, so the tree gets them in
  // table order.
  for (const ItemRow& row : kItems) {
    if (row.group != group) continue;
    const CNamePath& path = row.path();
    if (row.kind == Kind::kColorConstant) {
      // Constants are set on every load, whatever the server holds.
      tree.SetValue(path, CNumberValue(ParseColor(row.text)), true);
      continue;
    }
    if (row.kind == Kind::kTextConstant) {
      tree.SetValue(path, CStringValue(row.text), true);
      continue;
    }
    ItemValue value;
    if (row.optional) {
      // The default is put in place before the read so that it stays when the read throws; a read
      // that succeeds overwrites it.
      value = DefaultOf(row);
      try {
        value = ReadItem(server, row);
      } catch (const VRNError& error) {
        LogItemError(source, error);
        // Under StrictMode the load stops here: rows already set stay in the tree, and later rows
        // are not read.
        if (StrictMode()) return false;
      }
    } else {
      // A failed read of a required item is not caught, so its exception leaves LoadGroup and
      // every loader chained after it.
      value = ReadItem(server, row);
    }
    if (row.kind == Kind::kDateFormat || row.kind == Kind::kTimeFormat) {
      CFormatTable table = row.kind == Kind::kDateFormat ? GetDateFormatTable() : GetTimeFormatTable();
      bool known = true;
      // TranslateFormat sets known; a text that matches no pair comes back unchanged.
      std::string shown = CProcessConfiguration::TranslateFormat(table, value.text, true, &known);
      // Empty texts are not reported, so an empty format goes into the tree without a record.
      if (!known && !value.text.empty()) LogUnknownFormat(source, row.item, value.text);
      value.text = shown;
    }
    SetLeaf(tree, path, value);
  }
  return true;
}

// kSkipped means the leaf at the path is neither a string nor a number; kFailed means the server's
// Set threw.
enum class WriteResult { kWritten, kSkipped, kFailed };

// SetAttrToConfigServer, telling a value the tree does not have (skipped)
// from a write the server refused (failed, one record).
WriteResult WriteItem(VRNRB_ProcessConfiguration& server, const CAttribute& tree, const std::string& item_name,
                      const CNamePath& path, CFormatTable table, bool as_color_name) {
  // String leaves are translated from display to stored text when a table is given, and copied
  // otherwise; number leaves are sent as numbers or, for colour items, as the colour's name.
  const CValueObj* value = tree.GetValue(path);
  VRNRBValue stored;
  if (value->GetType() == kStringValue) {
    const std::string& text = static_cast<const CStringValue*>(value)->GetString();
    // An empty table means no translation.
    if (!table.empty()) {
      bool known = true;
      stored = VRNRBValue(CProcessConfiguration::TranslateFormat(table, text, false, &known));
      if (!known && !text.empty()) LogUnknownFormat(kSetAttrSource, item_name.c_str(), text);
    } else {
      stored = VRNRBValue(text);
    }
  } else if (value->GetType() == kNumberValue) {
    double number = static_cast<const CNumberValue*>(value)->GetNumber();
    if (as_color_name) {
      // The number is clamped by ClampToInt32 before ColorName looks up its name.
      stored = VRNRBValue(ColorName(ClampToInt32(number)));
    } else {
      stored = VRNRBValue(number);
    }
  } else {
    // Nothing is sent to the server for a directory or any other type of leaf.
    return WriteResult::kSkipped;
  }
  try {
    server.Set(item_name, stored);
  } catch (const VRNError& error) {
    LogItemError(kSetAttrSource, error);
    return WriteResult::kFailed;
  }
  return WriteResult::kWritten;
}

// Writes the saved rows of one group in table order. False after a failed
// write of a required item, or of any item under StrictMode.
bool SaveGroup(VRNRB_ProcessConfiguration& server, const CAttribute& tree, Group group) {
  // Rows marked Saved::kNo, which include both constants, debug-mode and the count texts, are
  // never written.
  for (const ItemRow& row : kItems) {
    if (row.group != group || row.saved == Saved::kNo) continue;
    const CNamePath& path = row.path();
    if (row.saved == Saved::kWhenPositive) {
      const CValueObj* value = tree.GetValue(path);
      // A leaf that is not a number, or is NaN, zero or negative, is skipped, since !(x > 0) holds
      // for all of these.
      const auto* number = value->GetType() == kNumberValue ? static_cast<const CNumberValue*>(value) : nullptr;
      if (!number || !(number->GetNumber() > 0)) continue;
    }
    // Only date and time rows get a table, so WriteItem translates just those back to stored
    // texts; colour names are never written from here.
    CFormatTable table;
    if (row.kind == Kind::kDateFormat) table = GetDateFormatTable();
    if (row.kind == Kind::kTimeFormat) table = GetTimeFormatTable();
    // A refused write of a required item ends the save with false, so that
    // the caller's transaction commits nothing; an optional item is skipped
    // after its record unless StrictMode is set.
    if (WriteItem(server, tree, row.item, path, table, false) == WriteResult::kFailed &&
        (StrictMode() || !row.optional)) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Both tables point into the constexpr arrays, which have static storage and so last for the whole
// program.
CFormatTable GetDateFormatTable() { return kDateFormats; }
CFormatTable GetTimeFormatTable() { return kTimeFormats; }

CProcessConfiguration::CProcessConfiguration() = default;
CProcessConfiguration::~CProcessConfiguration() = default;

bool CProcessConfiguration::Load(const VRNRB_ComponentID& component_id, const VRNConnection& connection) {
  // The old server is released before the new one is built, so two never exist at once. If
  // construction throws, server_ stays empty; if Load throws, server_ keeps the new server. The
  // method returns true whenever nothing throws.
  server_.reset();
  server_ = std::make_unique<VRNRB_ProcessConfiguration>(component_id, connection);
  server_->Load();
  return true;
}

std::string CProcessConfiguration::GetProcessName() const {
  if (!server_) return "";
  try {
    // Any exception while reading the "name" property also gives the empty name.
    return server_->GetProperty("name").ToString();
  } catch (...) {
    return "";
  }
}

bool CProcessConfiguration::LoadSettingsToAttribute(CAttribute& tree) {
  if (!server_) return false;
  const VRNRB_ProcessConfiguration& server = *server_;
  // The && chain stops at the first false, and the groups after it are not loaded; exceptions from
  // required items pass straight through.
  return LoadUISettingsToAttribute(server, tree) && LoadCacheSettingsToAttribute(server, tree) &&
         LoadRequestSettingsToAttribute(server, tree) && LoadCommunicationSettingsToAttribute(server, tree) &&
         LoadCustomErrorsSettingsToAttribute(server, tree) && LoadTagIconsSettingsToAttribute(server, tree) &&
         LoadTransformersSettingsToAttribute(server, tree) && LoadCustomErrorSettingsToAttribute(server, tree);
}

bool CProcessConfiguration::LoadSettingsToCS(const CAttribute& tree) {
  if (!server_) return false;
  VRNRB_ProcessConfiguration& server = *server_;
  // Groups are saved in a different order from loading, with communication before request. The
  // first false stops the chain, and the items of later groups stay unwritten.
  return LoadUISettingsToCS(server, tree) && LoadCacheSettingsToCS(server, tree) &&
         LoadCommunicationSettingsToCS(server, tree) && LoadRequestSettingsToCS(server, tree);
}

bool CProcessConfiguration::LoadLogConfiguration(const std::string& log_name) {
  if (!server_) return false;
  Ini ini("", true);
  server_->GetLogConfiguration(ini);
  CLog::Instance().Load(ini, log_name);
  return true;
}

bool CProcessConfiguration::GetItemAttributes(const std::string& item_name, CItemAttributeMap& out) {
  if (!server_) return false;
  // The map is cleared first, so even if GetItem throws it holds nothing stale; each attribute
  // value is stored as its text.
  out.clear();
  VRNRB_ProcessConfigurationItem item = server_->GetItem(item_name);
  for (auto it = item.AttributeBegin(); it != item.AttributeEnd(); ++it) {
    out[it->first] = it->second.ToString();
  }
  return true;
}

bool CProcessConfiguration::LoadUISettingsToAttribute(const VRNRB_ProcessConfiguration& server,
                                                      CAttribute& tree) {
  return LoadGroup(server, tree, Group::kUI, kLoadUISource);
}

bool CProcessConfiguration::LoadCacheSettingsToAttribute(const VRNRB_ProcessConfiguration& server,
                                                         CAttribute& tree) {
  return LoadGroup(server, tree, Group::kCache, "CProcessConfiguration::LoadCacheSettingsToAttribute");
}

bool CProcessConfiguration::LoadCommunicationSettingsToAttribute(const VRNRB_ProcessConfiguration& server,
                                                                 CAttribute& tree) {
  return LoadGroup(server, tree, Group::kCommunication,
                   "CProcessConfiguration::LoadCommunicationSettingsToAttribute");
}

bool CProcessConfiguration::LoadRequestSettingsToAttribute(const VRNRB_ProcessConfiguration& server,
                                                           CAttribute& tree) {
  return LoadGroup(server, tree, Group::kRequest, kLoadRequestSource);
}

bool CProcessConfiguration::LoadAuditSettingsToAttribute(const VRNRB_ProcessConfiguration&, CAttribute&) {
  // Audit settings have no rows: this loader sets nothing and always succeeds.
  return true;
}

bool CProcessConfiguration::LoadUISettingsToCS(VRNRB_ProcessConfiguration& server, const CAttribute& tree) {
  return SaveGroup(server, tree, Group::kUI);
}

bool CProcessConfiguration::LoadCacheSettingsToCS(VRNRB_ProcessConfiguration& server, const CAttribute& tree) {
  return SaveGroup(server, tree, Group::kCache);
}

bool CProcessConfiguration::LoadCommunicationSettingsToCS(VRNRB_ProcessConfiguration& server,
                                                          const CAttribute& tree) {
  return SaveGroup(server, tree, Group::kCommunication);
}

bool CProcessConfiguration::LoadRequestSettingsToCS(VRNRB_ProcessConfiguration& server,
                                                    const CAttribute& tree) {
  return SaveGroup(server, tree, Group::kRequest);
}

bool CProcessConfiguration::SetAttrToConfigServer(VRNRB_ProcessConfiguration& server, const CAttribute& tree,
                                                  const std::string& item_name, const CNamePath& path,
                                                  CFormatTable table, bool as_color_name) {
  // A value the tree lacks gives false even outside StrictMode, while a refused write gives true
  // unless StrictMode is set; the refusal has already been logged.
  switch (WriteItem(server, tree, item_name, path, table, as_color_name)) {
    case WriteResult::kWritten:
      return true;
    case WriteResult::kSkipped:
      return false;
    case WriteResult::kFailed:
      break;
  }
  return !StrictMode();
}

std::string CProcessConfiguration::TranslateFormat(CFormatTable table, std::string_view text, bool to_display,
                                                   bool* known) {
  // The search is linear and stops at the first match. Going to display it compares stored texts;
  // going back it compares display texts.
  for (const CFormatPair& pair : table) {
    const char* compared = to_display ? pair.stored : pair.display;
    if (StrCmpI(compared, text)) {
      if (known) *known = true;
      return to_display ? pair.display : pair.stored;
    }
  }
  // A text that matches no pair comes back as it was, with known set to false; callers that do not
  // need the flag may pass null.
  if (known) *known = false;
  return std::string(text);
}

// The configuration context of one process: it connects the process to the
// configuration store as process "qx", builds the process's settings from
// its private key subtree and its process configuration into a new settings
// tree, installs that tree as the current one, writes the current tree to
// an attribute file, and writes an attribute file back into the store in
// one transaction.
//
// Every public operation catches what the store and the loaders throw,
// writes one log record and returns false; the records of the operations it
// called come first.
#pragma once

#include <string>

#include "config_sync/process_configuration.h"
#include "config_sync/process_groups.h"
#include "config_sync/rb_key_configuration.h"
#include "platform/rb/rb.h"

class CTamberConfiguration {
 public:
  CTamberConfiguration();
  ~CTamberConfiguration();
  CTamberConfiguration(const CTamberConfiguration&) = delete;
  CTamberConfiguration& operator=(const CTamberConfiguration&) = delete;

  // The entry of a process: sets StrictMode when `strict` (a false strict
  // leaves it as it is), connects, sets the log up when `log_name` is not
  // empty, and makes the first load.
  bool InitConnection(const std::string& log_name, bool strict);
  // Opens the process connector and the two store objects; failures arrive
  // as exceptions.
  void Connect();
  // Loads the process's log configuration for `log_name` (or the stored
  // name when it is empty) into the process log.
  bool InitLog(const std::string& log_name);
  // Loads when nothing is loaded yet or the store may have changed.
  bool ReloadIfNeeded();
  // Builds a new settings tree over a copy of the current one and installs
  // it, unless it equals the current tree (which then stays in place).
  bool LoadToSysConfiguration();
  // The refresh hook: always true.
  bool IsRefreshDue() const { return true; }
  static void SetStrictMode();

  // Writes the current tree as an attribute file. The file is replaced
  // only when the whole text was written. An empty path is refused, as by
  // UpdateConfigServer.
  bool SaveToFile(const std::string& path);
  // Reads an attribute file into a tree of its own and writes it, in one
  // transaction, into the private key subtree (raising its change counter)
  // and into the saved items of the process configuration. On any failure
  // nothing is committed. The current tree is not touched.
  bool UpdateConfigServer(const std::string& path);

  // Adds the current language's message file to the shared message map,
  // once per path. A file that cannot be read gives one record and is
  // tried again on the next call.
  void LoadMessagesFiles();
  // The process-wide maps that the list groups fill, for the server program
  // that shares this library.
  static CTextListMap& GetTransformers() { return GetTransformersMap(); }
  static CTextListMap& GetCustomErrorTexts() { return GetCustomErrorTextsMap(); }
  static CTimeStampMap& GetTimeStamps() { return GetTimeStampMap(); }
  // Drops time stamps older than 600 seconds (exactly 600 stay).
  static void PurgeTimeStamps();
  bool GetItemAttributes(const std::string& item_name, CItemAttributeMap& attributes);

  bool IsLoaded() const { return loaded_; }
  const VRNConnection& GetConnection() const { return connection_; }
  const VRNRB_ComponentID& GetComponentID() const { return component_id_; }
  const std::string& GetLogName() const { return log_name_; }

  // The connection-entry name of the process connector: "qx".
  static const std::string& GetProcessConnectorName();

 private:
  CProcessConfiguration process_configuration_;
  CRBKeyConfiguration private_key_;
  VRNConnection connection_;
  VRNRB_ComponentID component_id_;
  std::string log_name_;
  bool loaded_ = false;
};

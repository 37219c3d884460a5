// The loader of one exported component: its private key tree first, so
// that the process configuration laid over it wins where both hold a
// setting.
#include "config_sync/export_command.h"
#include "config_sync/rb_key_configuration.h"

#if __has_include("config_sync/process_configuration.h")
#include "config_sync/process_configuration.h"

void CQxConfiguration::LoadComponentTree(const VRNRB_ComponentID& component, const VRNConnection& connection,
                                         CAttribute& tree) {
  CProcessConfiguration process;
  process.Load(component, connection);
  std::string process_name = process.GetProcessName();
  CRBKeyConfiguration keys;
  keys.LoadConfiguration(process_name, connection);
  keys.LoadToAttribute(tree);
  process.LoadSettingsToAttribute(tree);
}

#else
// Until the process configuration items are part of the library: the
// private key tree alone, found through the process configuration's name.
#include "platform/rb/process_config.h"

void CQxConfiguration::LoadComponentTree(const VRNRB_ComponentID& component, const VRNConnection& connection,
                                         CAttribute& tree) {
  VRNRB_ProcessConfiguration process(component, connection);
  process.Load();
  std::string process_name;
  try {
    process_name = process.GetProperty("name").ToString();
  } catch (...) {
    process_name.clear();
  }
  CRBKeyConfiguration keys;
  keys.LoadConfiguration(process_name, connection);
  keys.LoadToAttribute(tree);
}
#endif

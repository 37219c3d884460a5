// The loader of one exported component: its private key tree first, so
// that the process configuration laid over it wins where both hold a
// setting.
#include "config_sync/export_command.h"
#include "config_sync/rb_key_configuration.h"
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

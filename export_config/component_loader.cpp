// The loader of one exported component: its private key tree first, so
// that the process configuration laid over it wins where both hold a
// setting. The results are not used: a loader that gives false has logged
// why, and whatever it loaded is still exported. The whole tree is read in
// one read transaction, so that it is one committed state of the store.
#include "export_config/export_command.h"
#include "config_sync/process_configuration.h"
#include "config_sync/rb_key_configuration.h"

void CQxConfiguration::LoadComponentTree(const VRNRB_ComponentID& component, const VRNConnection& connection,
                                         CAttribute& tree) {
  VRNRBTransaction read(connection, VRNRBTransaction::Kind::kRead);
  CProcessConfiguration process;
  process.Load(component, connection);
  std::string process_name = process.GetProcessName();
  CRBKeyConfiguration keys;
  keys.LoadConfiguration(process_name, connection);
  keys.LoadToAttribute(tree);
  process.LoadSettingsToAttribute(tree);
}

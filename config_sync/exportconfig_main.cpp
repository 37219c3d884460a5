// ztl-vrn-qx-exportconfig OutputDir [ini|ldap]
#include "config_sync/export_command.h"
#include "platform/osl/batch_heap.h"

// Selects the batch heap first, then returns the export command's status.
int main(int argc, char** argv) {
  VrnUseBatchHeap();
  return RunExportCommand(argc, argv);
}

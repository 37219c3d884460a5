// ztl-vrn-qx-exportconfig OutputDir [ini|ldap]
#include "export_config/export_command.h"
#include "platform/osl/batch_heap.h"

int main(int argc, char** argv) {
  VrnUseBatchHeap();
  // The command's return value becomes the process exit status.
  return RunExportCommand(argc, argv);
}

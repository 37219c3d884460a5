// ztl-vrn-qx-exportconfig OutputDir [ini|ldap]
#include "config_sync/export_command.h"

int main(int argc, char** argv) { return RunExportCommand(argc, argv); }

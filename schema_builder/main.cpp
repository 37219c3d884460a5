// ztl-vrn-build_schema: writes the configuration schema of one schema type
// from schema ini files, or lists the names it defines in an LDAP attribute
// file.
#include "config_utility/build_heap.h"
#include "platform/validator/validators.h"
#include "schema_builder/build_schema.h"

int main(int argc, char** argv) {
  VrnKeepHeapForTheRun();
  int result;
  {
    // The validator prototypes live for the whole run: the schema writer
    // clones every validator from them.
    ValidatorPrototypes prototypes;
    result = VRNBuildSchema::GetInstance()->RunUtility(argc, argv, "ztl-vrn-build_schema");
  }
  return result;
}

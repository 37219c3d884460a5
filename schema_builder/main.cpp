// ztl-vrn-build_schema: writes the configuration schema of one schema type
// from schema ini files, or lists the names it defines in an LDAP attribute
// file.
#include "platform/osl/batch_heap.h"
#include "platform/validator/validators.h"
#include "schema_builder/build_schema.h"

int main(int argc, char** argv) {
  VrnUseBatchHeap();
  int result;
  {
    // The validator prototypes live for the whole run: the schema writer
    // clones every validator from them.
    ValidatorPrototypes prototypes;
    result = VRNBuildSchema::GetInstance()->RunUtility(argc, argv, "ztl-vrn-build_schema");
  }
  return result;
}

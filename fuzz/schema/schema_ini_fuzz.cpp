// Schema ini documents from outside text, walked in LDAP mode (no store):
// the walk either completes or throws VRNError, within its bounds. Every
// validator the walk makes also checks the input text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ldap_attr/ldap_attributes.h"
#include "platform/osl/ini.h"
#include "platform/osl/log.h"
#include "platform/osl/vrn_error.h"
#include "platform/validator/validator_factory.h"
#include "platform/validator/validators.h"
#include "schema_builder/schema_ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ValidatorPrototypes* prototypes = [] {
    CLog::Instance().SetObserver([](const LogRecord&) {});
    return new ValidatorPrototypes();
  }();
  (void)prototypes;
  std::string text(reinterpret_cast<const char*>(data), size);
  Ini ini;
  ini.LoadFromText(text);
  VrnCfg_LDAPAttributes list("unused.txt");
  try {
    CSchemaIni schema_ini(ini, size % 2 == 0 ? 0 : 1, &list);
    VRNConnection none;
    BuildSchema(schema_ini, none);
  } catch (const VRNError&) {
  }
  for (const std::string& type : ValidatorFactory::GetInstance()->GetClassNames()) {
    try {
      auto validator = ValidatorFactory::GetInstance()->Clone(
          {{"validator-type", type}, {"set-pattern", text.substr(0, 64)}});
      validator->IsValid(text);
    } catch (const VRNError&) {
    }
  }
  return 0;
}

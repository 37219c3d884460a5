// Builds a configuration from an arbitrary ini text against a store seeded
// with the schema "reports": New, the update and check modes of Update,
// and an extraction. Every error must be a VRNError or CXmlDocException,
// and a failed New must leave no configuration behind.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "build_tool/build_lib/configuration_build.h"
#include "build_tool/build_lib/configuration_extractor.h"
#include "fuzz/scratch_file.h"
#include "platform/osl/log.h"
#include "platform/osl/vrn_error.h"
#include "platform/rb/store.h"
#include "platform/rb/cs_text.h"

namespace {

struct Site {
  std::string dir;
  VRNConnection connection;
};

Site& TheSite() {
  static Site* site = [] {
    auto* s = new Site;
    s->dir = vrn_fuzz::ScratchDir();
    std::string store = s->dir + "/store.db";
    VRNRBStore::Create(store);
    s->connection = VRNConnection::OpenStore(store);
    std::ifstream in(VRN_SCHEMA_SEED);
    std::stringstream text;
    text << in.rdbuf();
    s->connection.BeginTransaction();
    VRNCSLoader(s->connection.Store()).LoadText(text.str(), "schema");
    s->connection.Commit();
    // Records go to a file that is emptied now and then.
    ::setenv("VRN_LOG_FILE", (s->dir + "/log").c_str(), 1);
    return s;
  }();
  return *site;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  Site& site = TheSite();
  Ini ini;
  ini.LoadFromText(std::string_view(reinterpret_cast<const char*>(data), size));
  VRNRB_Configurations configurations(site.connection);
  bool built = false;
  try {
    VRNConfigurationBuild(ini, site.connection).New("reports", "fuzz");
    built = true;
  } catch (const VRNError&) {
  } catch (const CXmlDocException&) {
  }
  if (!built && configurations.HasConfiguration({"reports", "fuzz"})) ::abort();
  if (site.connection.InTransaction()) ::abort();
  if (built) {
    try {
      VRNConfigurationBuild(ini, site.connection).Update("reports", "fuzz", true, nullptr, true);
      CXmlDoc list;
      list.CreateDoc("updatelist");
      VRNConfigurationBuild(ini, site.connection).Update("reports", "fuzz", true, &list, true);
      list.WriteXmlText();
      CConfigurationExtractor(site.connection, site.dir, "4000").Extract("reports", "fuzz");
    } catch (const VRNError&) {
    } catch (const CXmlDocException&) {
    }
    if (site.connection.InTransaction()) ::abort();
    configurations.DeleteConfiguration({"reports", "fuzz"});
  }
  std::FILE* log = std::fopen((site.dir + "/log").c_str(), "w");
  if (log) std::fclose(log);
  return 0;
}

// The store tool's text format from outside text, loaded into one store in
// a transaction that is rolled back after every input; a load either works
// or throws VRNError, and the store stays a store.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "fuzz/scratch_file.h"
#include "platform/osl/vrn_error.h"
#include "platform/rb/store.h"
#include "platform/rb/cs_text.h"

namespace {
std::shared_ptr<VRNRBStore> OpenScratchStore() {
  std::string path = vrn_fuzz::ScratchDir() + "/store.db";
  VRNRBStore::Create(path);
  return VRNRBStore::Open(path);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::shared_ptr<VRNRBStore> store = OpenScratchStore();
  std::string text(reinterpret_cast<const char*>(data), size);
  store->BeginTransaction();
  try {
    VRNCSLoader(*store).LoadText(text, "fuzz.cs");
    std::ostringstream out, warnings;
    VRNCSDump(*store, {}, out, warnings);
  } catch (const VRNError&) {
  }
  store->Rollback();
  return 0;
}

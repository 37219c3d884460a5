// Test fixture: a fresh store in a temporary folder, filled from the
// example installation's seed (or from a text of the test's own), and the
// message catalog loaded so that records carry their texts.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "config_sync/process_configuration.h"
#include "config_sync/strict_mode.h"
#include "platform/osl/message.h"
#include "platform/rb/test_support.h"
#include "platform/rb/cs_text.h"

inline const char kQuillexComponentId[] = "/ZTL_Software/vrnkel/Config/configurations/qx/qxmain";

inline std::string SeedText() {
  return VrnReadFile(std::string(VRN_SOURCE_ROOT) + "/examples/installation/seed.cs");
}

inline std::string TestDataPath(const std::string& name) {
  return std::string(VRN_SOURCE_ROOT) + "/config_sync/testdata/" + name;
}

class ProcessStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetStrictModeForTesting();
    Message(std::string(VRN_SOURCE_ROOT) + "/resources/messages/general.msg");
  }
  void TearDown() override { ResetStrictModeForTesting(); }

  // Loads the store text in one transaction.
  void Fill(const std::string& text) {
    connection_.BeginTransaction();
    VRNCSLoader(connection_.Store()).LoadText(text, "seed.cs");
    connection_.Commit();
  }
  // The seed, then the process configuration of the component loaded.
  void LoadSeed(const std::string& extra = "") {
    Fill(SeedText() + extra);
    ASSERT_TRUE(process_.Load(VRNRB_ComponentID(kQuillexComponentId), connection_));
  }
  VRNRB_ProcessConfiguration& Server() { return *process_.GetServerObject(); }
  VRNRBKey Items() { return Server().GetKey().GetSubkey("items"); }

  // The store text of a root key and everything below it.
  std::string StoreDump(const std::string& root) {
    std::ostringstream out, warnings;
    VRNCSDump(connection_.Store(), {root}, out, warnings);
    return out.str();
  }

  // Compares with the golden file testdata/<name> (VrnExpectGolden).
  static void ExpectGolden(const std::string& actual, const std::string& name) {
    VrnExpectGolden(TestDataPath(name), actual);
  }

  VrnTempDir dir_;
  VRNConnection connection_ = VrnMakeStore(dir_.File("store.db"));
  CProcessConfiguration process_;
};

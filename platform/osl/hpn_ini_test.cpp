/*
 * Tests check that VrnHPNIni writes "<name>.ini" into the folder named by VRN_HPN_INI_DIR and lays
 * set values over the file already there. They also cover the "vrn_hpn.ini" fallback for an empty
 * name, refused names and a missing folder.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/osl/hpn_ini.h"
#include "platform/osl/ini.h"
#include "platform/osl/vrn_error.h"
#include "test_support/test_support.h"

namespace {

class HpnIni : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("VRN_HPN_INI_DIR", dir_.c_str(), 1); }
  void TearDown() override { ::unsetenv("VRN_HPN_INI_DIR"); }
  VrnTempDir temp_;
  // Initialized from temp_, which is declared first and so constructed first; swapping the two
  // declarations would read an unconstructed directory.
  std::string dir_ = temp_.Path();
};

TEST_F(HpnIni, FlushWritesAndKeepsKeysNotSet) {
  {
    std::ofstream(dir_ + "/viewer.ini") << "[desktop]\nsecurity_type = corba\nold = 1\n";
  }
  VrnHPNIni hpn("viewer", false);
  EXPECT_EQ(hpn.Path(), dir_ + "/viewer.ini");
  hpn.SetProperty("desktop", "old", "2");
  hpn.SetProperty("server", "port", "515");
  hpn.Flush();
  Ini back(dir_ + "/viewer.ini");
  // Never set through SetProperty, so this passes only because Flush reads the disk file before
  // writing.
  EXPECT_EQ(back.GetKeyValue("desktop", "security_type"), "corba");
  EXPECT_EQ(back.GetKeyValue("desktop", "old"), "2");
  EXPECT_EQ(back.GetKeyValue("server", "port"), "515");
}

TEST_F(HpnIni, EmptyNameAndEmptyFlush) {
  VrnHPNIni hpn("", false);
  EXPECT_EQ(hpn.Path(), dir_ + "/vrn_hpn.ini");
  hpn.Flush();
  // Flush with nothing pending still creates the file.
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/vrn_hpn.ini"));
}

TEST_F(HpnIni, RefusesNamesThatLeaveTheFolder) {
  for (const char* bad : {"../evil", "a/b", "a\\b", ".", ".."}) {
    EXPECT_THROW(VrnHPNIni(bad, false), VRNError) << bad;
  }
}

TEST_F(HpnIni, MissingFolderFails) {
  ::setenv("VRN_HPN_INI_DIR", (dir_ + "/missing").c_str(), 1);
  VrnHPNIni hpn("app", false);
  hpn.SetProperty("g", "k", "v");
  // Construction succeeded; the missing folder surfaces only when Flush writes.
  EXPECT_THROW(hpn.Flush(), VRNError);
}

}  // namespace

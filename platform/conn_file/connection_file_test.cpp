/*
 * Tests VRNRBConnectionFile against a connection file written into a temporary folder with three
 * entries. qx has relative paths and no connection-type, configserver has absolute paths and type
 * 2, and broken has only a non-numeric connection-type. The last test changes VRN_CONNECTION_FILE
 * for the whole process and restores it at the end.
 */
#include "platform/conn_file/connection_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/osl/vrn_error.h"
#include "test_support/test_support.h"

namespace {

class ConnectionFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_ + "/connections.ini";
    std::ofstream(path_) << "[qx]\n"
                            "application-root = approot\n"
                            "store = data/store.db\n"
                            "component-id = /ZTL_Software/vrnkel/Config/configurations/qx/qxmain\n"
                            "\n"
                            "[configserver]\n"
                            "application-root = /opt/ztl/root\n"
                            "store = /var/lib/ztl/store.db\n"
                            "component-id = cs1\n"
                            "connection-type = 2\n"
                            "\n"
                            "[broken]\n"
                            "connection-type = two\n";
  }
  VrnTempDir temp_;
  // Initialized from temp_, which is declared first, so the folder exists before SetUp writes into
  // it.
  std::string dir_ = temp_.Path();
  std::string path_;
};

}  // namespace

TEST_F(ConnectionFileTest, PropertiesOfAnEntry) {
  VRNRBConnectionFile file(path_);
  // Relative values come back prefixed with the file's folder.
  EXPECT_EQ(file.GetProperty("qx", VRNConnFileProperties::GetAPPLICATION_ROOT()), dir_ + "/approot");
  // "QX" finds the [qx] group, so entry names are matched without regard to case.
  EXPECT_EQ(file.GetProperty("QX", VRNConnFileProperties::GetSTORE()), dir_ + "/data/store.db");
  EXPECT_EQ(file.GetProperty("qx", VRNConnFileProperties::GetCOMPONENT_ID()),
            "/ZTL_Software/vrnkel/Config/configurations/qx/qxmain");
  // qx has no connection-type, so the default "0" is parsed.
  EXPECT_EQ(file.GetConnectionType("qx"), 0) << "connection-type defaults to 0";
  EXPECT_EQ(file.GetProperty("configserver", VRNConnFileProperties::GetAPPLICATION_ROOT()),
            "/opt/ztl/root");
  EXPECT_EQ(file.GetProperty("configserver", "store"), "/var/lib/ztl/store.db");
  EXPECT_EQ(file.GetConnectionType("configserver"), 2);
}

TEST_F(ConnectionFileTest, MissingFileEntryOrKeyThrows) {
  VRNRBConnectionFile file(path_);
  EXPECT_THROW(file.GetProperty("nothing", VRNConnFileProperties::GetAPPLICATION_ROOT()), VRNError);
  // broken has no application-root key, and its connection-type "two" is not an integer.
  EXPECT_THROW(file.GetProperty("broken", VRNConnFileProperties::GetAPPLICATION_ROOT()), VRNError);
  EXPECT_THROW(file.GetConnectionType("broken"), VRNError);
  VRNRBConnectionFile missing(dir_ + "/none.ini");
  try {
    missing.GetProperty("qx", VRNConnFileProperties::GetAPPLICATION_ROOT());
    ADD_FAILURE() << "a missing file must throw";
  } catch (const VRNError& error) {
    // The message for a missing file must name that file.
    EXPECT_NE(error.What().find("none.ini"), std::string::npos) << error.What();
  }
}

TEST_F(ConnectionFileTest, TheEnvironmentNamesTheFile) {
  const char* old = getenv("VRN_CONNECTION_FILE");
  // The old value is copied because the pointer getenv returns may not stay valid after setenv.
  std::string saved = old ? old : "";
  setenv("VRN_CONNECTION_FILE", path_.c_str(), 1);
  // The default constructor reads the variable on each construction.
  EXPECT_EQ(VRNRBConnectionFile().Path(), path_);
  EXPECT_EQ(VRNRBConnectionFile().GetProperty("configserver", "component-id"), "cs1");
  unsetenv("VRN_CONNECTION_FILE");
  // With the variable unset, the built-in default path is used.
  EXPECT_EQ(VRNRBConnectionFile::DefaultPath(), "/etc/ztl-vrn/connections.ini");
  // Only a value that was set before is restored; otherwise the variable stays unset.
  if (old) setenv("VRN_CONNECTION_FILE", saved.c_str(), 1);
}

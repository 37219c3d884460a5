#include "platform/toolkit/path.h"

#include <gtest/gtest.h>

// Exercises chained cd, filename, dirname and ".." on an absolute path, and the file-system tests
// on the root, the empty text and a path that does not exist.
TEST(OsPath, CdFilenameAndDirname) {
  os_path p("/opt/app");
  p.cd("config").cd("qxinit.ini");
  EXPECT_EQ(p.str(), "/opt/app/config/qxinit.ini");
  EXPECT_EQ(p.filename(), "qxinit.ini");
  EXPECT_EQ(p.dirname(), "/opt/app/config");
  p.cd("..");
  EXPECT_EQ(p.str(), "/opt/app/config");
  EXPECT_TRUE(p == "/opt/app/config");
  // A backslash separates components as well.
  EXPECT_EQ(os_path("a\\b\\c").filename(), "c");
  EXPECT_EQ(os_path("/x").dirname(), "/");
  EXPECT_EQ(os_path::default_path_separator(), '/');
}

TEST(OsFileSystem, Exists) {
  EXPECT_TRUE(os_file_system::exists("/"));
  EXPECT_TRUE(os_file_system::is_directory("/"));
  EXPECT_FALSE(os_file_system::exists(""));
  EXPECT_FALSE(os_file_system::exists("/no/such/path/anywhere"));
}

#include "platform/rb/store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "platform/rb/connection.h"
#include "platform/rb/key.h"
#include "platform/rb/rb_error.h"
#include "platform/rb/test_support.h"

namespace {

std::vector<std::string> FolderListing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void RunSql(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Opening must fail with a VRNError naming the file, and leave the folder
// exactly as it was.
void ExpectRefused(const std::string& dir, const std::string& path, const std::string& reason) {
  std::vector<std::string> before = FolderListing(dir);
  std::string bytes = VrnFileExists(path) ? VrnReadFile(path) : "";
  try {
    VRNConnection::OpenStore(path);
    ADD_FAILURE() << path << " was opened";
  } catch (const VRNError& error) {
    EXPECT_NE(error.What().find(path), std::string::npos) << error.What();
    EXPECT_NE(error.What().find(reason), std::string::npos) << error.What();
  }
  EXPECT_EQ(FolderListing(dir), before);
  if (VrnFileExists(path)) {
    EXPECT_EQ(VrnReadFile(path), bytes);
  }
}

}  // namespace

TEST(StoreTest, FilesThatAreNotStoresAreRefusedUntouched) {
  VrnTempDir dir;
  ExpectRefused(dir.Path(), dir.File("missing.db"), "does not exist");

  VrnWriteFile(dir.File("text.db"), "this is not a database, just some text\n");
  ExpectRefused(dir.Path(), dir.File("text.db"), "not an SQLite database");

  VrnWriteFile(dir.File("empty.db"), "");
  ExpectRefused(dir.Path(), dir.File("empty.db"), "is missing");

  RunSql(dir.File("foreign.db"), "CREATE TABLE node(id INTEGER, other TEXT);");
  ExpectRefused(dir.Path(), dir.File("foreign.db"), "column parent is missing");

  VRNRBStore::Create(dir.File("rootless.db"));
  RunSql(dir.File("rootless.db"), "DELETE FROM node WHERE name = 'repository';");
  ExpectRefused(dir.Path(), dir.File("rootless.db"), "root key repository is missing");

  ExpectRefused(dir.Path(), dir.Path(), "is not a file");
}

TEST(StoreTest, CreateMakesTheRootKeysAndRefusesAnExistingFile) {
  VrnTempDir dir;
  std::string path = dir.File("store.db");
  VRNConnection connection = VrnMakeStore(path);
  VRNRBStore& store = connection.Store();
  std::vector<std::string> roots;
  for (const VRNRBStore::Node& node : store.Children(0)) roots.push_back(node.name);
  EXPECT_EQ(roots, VRNRBRootKeyNames());

  std::string bytes = VrnReadFile(path);
  EXPECT_THROW(VRNRBStore::Create(path), VRNRBexception);
  VrnWriteFile(dir.File("other"), "keep me");
  EXPECT_THROW(VRNRBStore::Create(dir.File("other")), VRNRBexception);
  EXPECT_EQ(VrnReadFile(dir.File("other")), "keep me");
  EXPECT_THROW(VRNRBStore::Create(dir.File("no/such/folder/store.db")), VRNRBexception);
  EXPECT_FALSE(VrnFileExists(dir.File("no")));
}

TEST(StoreTest, NamesAndValuesTravelAsParameters) {
  VrnTempDir dir;
  VRNConnection connection = VrnMakeStore(dir.File("store.db"));
  VRNRBKey root = VRNRBRootKey("repository", connection);
  const std::string hostile = "x'); DROP TABLE node; --";
  root.CreateSubkey(hostile).SetValue(hostile, VRNRBValue(hostile));
  EXPECT_EQ(root.GetSubkey(hostile).GetValue(hostile).ToString(), hostile);
  std::string with_nul("a\0b", 3);
  root.CreateSubkey("nul").SetValue("v", VRNRBValue(with_nul));
  EXPECT_EQ(root.GetSubkey("nul").GetValue("v").ToString(), with_nul);
  EXPECT_NO_THROW(VRNConnection::OpenStore(dir.File("store.db")));
}

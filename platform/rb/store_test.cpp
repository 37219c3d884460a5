#include "platform/rb/store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "platform/rb/connection.h"
#include "platform/rb/cs_text.h"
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

// Runs body, which must throw VRNRBexception with text in its message.
template <typename Body>
void ExpectThrowWith(Body&& body, const std::string& text) {
  try {
    body();
    ADD_FAILURE() << "no error; expected: " << text;
  } catch (const VRNRBexception& error) {
    EXPECT_NE(error.What().find(text), std::string::npos) << error.What();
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

namespace {

// Values of repository/t: the names in store order.
std::vector<std::string> ValueNames(const VRNConnection& connection) {
  VRNRBKey root = VRNRBRootKey("repository", connection);
  std::vector<std::string> names;
  if (!root.HasSubkey("t")) return names;
  for (const auto& [name, value] : root.GetSubkey("t").GetValues()) names.push_back(name);
  return names;
}

}  // namespace

TEST(StoreTest, ATransactionThatSQLiteEndedItselfTakesNoFurtherWrites) {
  VrnTempDir dir;
  std::string path = dir.File("store.db");
  VRNConnection connection = VrnMakeStore(path);
  VRNRBRootKey("repository", connection).CreateSubkey("t");
  // RAISE(ROLLBACK) ends the whole transaction, not only its statement.
  RunSql(path,
         "CREATE TRIGGER refuse BEFORE INSERT ON value WHEN NEW.name_fold = 'b' "
         "BEGIN SELECT RAISE(ROLLBACK, 'refused'); END;");
  VRNRBKey key = VRNRBRootKey("repository", connection).GetSubkey("t");

  connection.BeginTransaction();
  key.SetValue("a", VRNRBValue("1"));
  EXPECT_THROW(key.SetValue("b", VRNRBValue("2")), VRNRBexception);
  // Without the check these would commit one by one.
  EXPECT_THROW(key.SetValue("c", VRNRBValue("3")), VRNRBexception);
  EXPECT_THROW(key.CreateSubkey("d"), VRNRBexception);
  EXPECT_THROW(connection.Commit(), VRNRBexception);
  EXPECT_TRUE(connection.InTransaction());
  connection.Rollback();
  EXPECT_EQ(ValueNames(connection), std::vector<std::string>{});
  EXPECT_FALSE(key.HasSubkey("d"));

  // The session works again after the rollback.
  connection.BeginTransaction();
  key.SetValue("c", VRNRBValue("3"));
  connection.Commit();
  EXPECT_EQ(ValueNames(VRNConnection::OpenStore(path)), std::vector<std::string>{"c"});
}

TEST(StoreTest, ATransactionEndedBehindTheStoresBackTakesNoFurtherWrites) {
  // SQLite ends the session's transaction in a statement that the store's
  // calls did not run, so no failed call of the store noticed it: the next
  // write must find out for itself.
  VrnTempDir dir;
  std::string path = dir.File("store.db");
  VRNConnection connection = VrnMakeStore(path);
  VRNRBKey key = VRNRBRootKey("repository", connection).CreateSubkey("t");
  VRNRBStore& store = connection.Store();
  store.Exec(
      "CREATE TRIGGER refuse BEFORE INSERT ON value WHEN NEW.name_fold = 'b' "
      "BEGIN SELECT RAISE(ROLLBACK, 'refused'); END;");
  connection.BeginTransaction();
  key.SetValue("a", VRNRBValue("1"));
  const std::string insert = "INSERT INTO value(node, ns, name, name_fold, seq, type, data) VALUES(" +
                             std::to_string(key.GetNodeId()) + ", 0, 'b', 'b', 9, 'string', 'x')";
  EXPECT_THROW(store.Exec(insert.c_str()), VRNRBexception);
  ExpectThrowWith([&] { key.SetValue("c", VRNRBValue("3")); }, "was ended by an earlier error");
  ExpectThrowWith([&] { store.SetValue(key.GetNodeId(), VRNRBNs::Values, "d", VRNRBValue("4")); },
                  "was ended by an earlier error");
  EXPECT_THROW(connection.Commit(), VRNRBexception);
  connection.Rollback();
  EXPECT_EQ(ValueNames(VRNConnection::OpenStore(path)), std::vector<std::string>{});
}

TEST(StoreTest, ACallWhoseFailureEndedTheTransactionLeavesNothingOfItRemembered) {
  // Inside one write scope (as the builder holds around its walk) a call
  // fails in a statement after which SQLite has ended the transaction. The
  // call's own scope is nested and undoes nothing, so only the failure
  // itself can tell the session: what it remembered of the transaction (a
  // kind changed in it) is no longer so.
  VrnTempDir dir;
  VRNConnection connection = VrnMakeStore(dir.File("store.db"));
  VRNRBKey key = VRNRBRootKey("repository", connection).CreateSubkey("k");
  VRNRBStore& store = connection.Store();
  store.Exec(
      "CREATE TRIGGER refuse BEFORE INSERT ON value WHEN NEW.name_fold = 'b' "
      "BEGIN SELECT RAISE(ROLLBACK, 'refused'); END;");
  connection.BeginTransaction();
  {
    VRNRBStore::WriteScope writes(store);
    store.SetKind(key.GetNodeId(), VRNRBKind::Folder);
    ASSERT_EQ(key.GetKind(), VRNRBKind::Folder);
    EXPECT_THROW(key.SetValue("b", VRNRBValue("2")), VRNRBexception);
    EXPECT_EQ(key.GetKind(), VRNRBKind::Key) << "SQLite rolled the change of kind back";
  }
  connection.Rollback();
}

TEST(StoreTest, AFailedCallOutsideATransactionLeavesNothingAndTheSessionGoesOn) {
  // A call outside the session's transaction is a transaction of its own;
  // when it fails half-way it is undone, and the next call begins afresh.
  VrnTempDir dir;
  std::string path = dir.File("store.db");
  VRNConnection connection = VrnMakeStore(path);
  VRNRBKey key = VRNRBRootKey("repository", connection).CreateSubkey("t");
  connection.Store().Exec(
      "CREATE TRIGGER refuse BEFORE INSERT ON value WHEN NEW.name_fold = 'b' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  VRNRBValueMap values;
  values[VRNNoCaseString("a")] = VRNRBValue("1");
  values[VRNNoCaseString("b")] = VRNRBValue("2");
  EXPECT_THROW(key.SetValues(values), VRNRBexception);
  key.SetValue("c", VRNRBValue("3"));
  EXPECT_FALSE(connection.InTransaction());
  EXPECT_EQ(ValueNames(VRNConnection::OpenStore(path)), std::vector<std::string>{"c"});
}

TEST(StoreTest, AWriteScopeThatFilledTheStoreKeepsNothing) {
  // The scope is a transaction of its own; a write in it fails on a full
  // store (SQLite keeps the transaction), and the caller goes on: the
  // scope's end must not commit what was written before.
  VrnTempDir dir;
  std::string path = dir.File("store.db");
  VRNConnection connection = VrnMakeStore(path);
  VRNRBKey key = VRNRBRootKey("repository", connection).CreateSubkey("t");
  key.SetValue("kept", VRNRBValue("before"));
  VRNRBStore& store = connection.Store();
  int64_t pages = 0;
  {
    VRNRBStore::Statement count(store, "PRAGMA page_count");
    ASSERT_TRUE(count.Step());
    pages = count.Int(0);
  }
  std::string limit = "PRAGMA max_page_count = " + std::to_string(pages + 2);
  store.Exec(limit.c_str());
  {
    VRNRBStore::WriteScope scope(store);
    store.SetValue(key.GetNodeId(), VRNRBNs::Values, "first", VRNRBValue("x"));
    const std::string big(2000, 'v');
    bool full = false;
    for (int i = 0; i < 100 && !full; ++i) {
      try {
        store.SetValue(key.GetNodeId(), VRNRBNs::Values, "v" + std::to_string(i), VRNRBValue(big));
      } catch (const VRNRBexception&) {
        full = true;
      }
    }
    ASSERT_TRUE(full) << "the page limit was never reached";
    ExpectThrowWith([&] { scope.Done(); }, "was ended by an earlier error");
  }
  EXPECT_EQ(ValueNames(VRNConnection::OpenStore(path)), std::vector<std::string>{"kept"});
  key.SetValue("after", VRNRBValue("y"));
  EXPECT_EQ(ValueNames(VRNConnection::OpenStore(path)),
            (std::vector<std::string>{"kept", "after"}));
}

TEST(StoreTest, AFullStoreFailsTheWholeTransaction) {
  VrnTempDir dir;
  std::string path = dir.File("store.db");
  VRNConnection connection = VrnMakeStore(path);
  VRNRBKey key = VRNRBRootKey("repository", connection).CreateSubkey("t");
  key.SetValue("kept", VRNRBValue("before"));
  // SQLITE_FULL as on a full file system: the store may not grow.
  VRNRBStore& store = connection.Store();
  int64_t pages = 0;
  {
    VRNRBStore::Statement count(store, "PRAGMA page_count");
    ASSERT_TRUE(count.Step());
    pages = count.Int(0);
  }
  std::string limit = "PRAGMA max_page_count = " + std::to_string(pages + 2);
  store.Exec(limit.c_str());

  connection.BeginTransaction();
  key.SetValue("first", VRNRBValue("x"));
  const std::string big(2000, 'v');
  bool full = false;
  for (int i = 0; i < 100 && !full; ++i) {
    try {
      key.SetValue("v" + std::to_string(i), VRNRBValue(big));
    } catch (const VRNRBexception&) {
      full = true;
    }
  }
  ASSERT_TRUE(full) << "the page limit was never reached";
  // A write that needs no new page would fit, yet the operation has failed.
  EXPECT_THROW(key.DeleteValue("kept"), VRNRBexception);
  EXPECT_THROW(connection.Commit(), VRNRBexception);
  connection.Rollback();
  EXPECT_EQ(ValueNames(VRNConnection::OpenStore(path)), std::vector<std::string>{"kept"});
}

TEST(StoreTest, AFailureThatSQLiteSurvivesStillFailsTheCommit) {
  // A statement that fills the store inside a trigger is undone on its own
  // and SQLite keeps the transaction open; what the transaction holds is no
  // longer what the operation wrote, so the commit must refuse it.
  VrnTempDir dir;
  std::string path = dir.File("store.db");
  VRNConnection connection = VrnMakeStore(path);
  VRNRBKey key = VRNRBRootKey("repository", connection).CreateSubkey("t");
  VRNRBStore& store = connection.Store();
  store.Exec(
      "CREATE TABLE pad(b BLOB);"
      "CREATE TRIGGER grow AFTER INSERT ON value WHEN NEW.name_fold = 'big' "
      "BEGIN INSERT INTO pad VALUES(zeroblob(200000)); END;");
  int64_t pages = 0;
  {
    VRNRBStore::Statement count(store, "PRAGMA page_count");
    ASSERT_TRUE(count.Step());
    pages = count.Int(0);
  }
  std::string limit = "PRAGMA max_page_count = " + std::to_string(pages + 4);
  store.Exec(limit.c_str());

  connection.BeginTransaction();
  key.SetValue("first", VRNRBValue("x"));
  EXPECT_THROW(key.SetValue("big", VRNRBValue("y")), VRNRBexception);
  ExpectThrowWith([&] { connection.Commit(); }, "was ended by an earlier error");
  connection.Rollback();
  EXPECT_EQ(ValueNames(VRNConnection::OpenStore(path)), std::vector<std::string>{});
}

TEST(StoreTest, AReadTransactionSeesOneCommittedState) {
  VrnTempDir dir;
  std::string path = dir.File("store.db");
  VRNConnection reader = VrnMakeStore(path);
  VRNConnection writer = VRNConnection::OpenStore(path);
  VRNRBKey written = VRNRBRootKey("repository", writer).CreateSubkey("t");
  written.SetValue("a", VRNRBValue("1"));
  {
    VRNRBTransaction read(reader, VRNRBTransaction::Kind::kRead);
    EXPECT_EQ(ValueNames(reader), std::vector<std::string>{"a"});
    written.SetValue("b", VRNRBValue("2"));
    VRNRBTransaction nested(reader, VRNRBTransaction::Kind::kRead);
    EXPECT_EQ(ValueNames(reader), std::vector<std::string>{"a"}) << "still the state of its start";
    // Writing or beginning a write transaction inside it is refused by the
    // store's own check, through a key and on the store itself.
    ExpectThrowWith([&] { VRNRBRootKey("repository", reader).CreateSubkey("u"); },
                    "a write inside a read transaction");
    const int64_t repository = VRNRBRootKey("repository", reader).GetNodeId();
    ExpectThrowWith([&] { reader.Store().CreateChild(repository, "v", VRNRBKind::Key); },
                    "a write inside a read transaction");
    ExpectThrowWith([&] { reader.BeginTransaction(); },
                    "a transaction cannot begin inside a read transaction");
  }
  EXPECT_EQ(ValueNames(reader), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(VRNRBRootKey("repository", reader).HasSubkey("u"));
  EXPECT_FALSE(VRNRBRootKey("repository", reader).HasSubkey("v"));

  // Inside the session's own transaction it joins it and sees its writes.
  reader.BeginTransaction();
  VRNRBRootKey("repository", reader).GetSubkey("t").SetValue("c", VRNRBValue("3"));
  {
    VRNRBTransaction read(reader, VRNRBTransaction::Kind::kRead);
    EXPECT_EQ(ValueNames(reader), (std::vector<std::string>{"a", "b", "c"}));
  }
  reader.Commit();
  EXPECT_EQ(ValueNames(writer), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(StoreTest, TheStoreIsOwnerOnlyAndNothingIsLeftBesideIt) {
  VrnTempDir dir;
  std::string path = dir.File("store.db");
  mode_t old_mask = umask(022);
  VRNRBStore::Create(path);
  umask(old_mask);
  auto mode = [](const std::string& file) {
    struct stat info;
    return ::stat(file.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
  };
  EXPECT_EQ(mode(path), 0600);
  EXPECT_EQ(FolderListing(dir.Path()), std::vector<std::string>{"store.db"}) << "no temporary left";
  VRNConnection connection = VRNConnection::OpenStore(path);
  // SQLite's journal files follow the store's mode while a session writes.
  VRNRBRootKey("repository", connection).CreateSubkey("t").SetValue("password", VRNRBValue("secret"));
  EXPECT_EQ(mode(path + "-wal"), 0600);
  EXPECT_EQ(mode(path + "-shm"), 0600);

  // The leftover of a killed creation blocks nothing.
  VrnWriteFile(dir.File(".again.db.init-AbC123"), "half a store");
  VRNRBStore::Create(dir.File("again.db"));
  EXPECT_EQ(mode(dir.File("again.db")), 0600);
  EXPECT_NO_THROW(VRNConnection::OpenStore(dir.File("again.db")));
}

TEST(StoreTest, KeysAreAtMostTheDepthLimitDeep) {
  VrnTempDir dir;
  VRNConnection connection = VrnMakeStore(dir.File("store.db"));
  VRNRBStore& store = connection.Store();
  VRNRBKey key = VRNRBRootKey("repository", connection);
  for (int level = 2; level <= VRNRBStore::kMaxDepth; ++level) key = key.CreateSubkey("k");
  EXPECT_EQ(key.GetNames().size(), static_cast<size_t>(VRNRBStore::kMaxDepth));
  EXPECT_EQ(store.Depth(key.GetNodeId()), VRNRBStore::kMaxDepth);
  try {
    key.CreateSubkey("too-deep");
    ADD_FAILURE() << "a key below the limit was created";
  } catch (const VRNRBexception& error) {
    EXPECT_NE(error.What().find("256 levels"), std::string::npos) << error.What();
  }
  EXPECT_FALSE(key.HasSubkey("too-deep"));
  EXPECT_NO_THROW(key.SetValue("v", VRNRBValue("at the limit")));
}

namespace {

// Every row of both tables, in a fixed order, as text.
std::string TableRows(const std::string& path) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  std::string out;
  auto collect = [](void* text, int columns, char** values, char**) {
    std::string& rows = *static_cast<std::string*>(text);
    for (int i = 0; i < columns; ++i) rows += std::string(values[i] ? values[i] : "NULL") + "|";
    rows += "\n";
    return 0;
  };
  sqlite3_exec(db, "SELECT * FROM node ORDER BY id; SELECT * FROM value ORDER BY node, seq", collect,
               &out, nullptr);
  sqlite3_close(db);
  return out;
}

// One run of writes that a transaction may remember things about: seq of
// children and values after replacements, deletions, a rolled-back call
// and a deleted subtree whose ids come again; a refused write; the depth
// limit.
void WriteScenario(VRNRBStore& store, const std::string& tag) {
  VRNRBStore::Node root;
  ASSERT_TRUE(store.FindChild(0, "repository", &root));
  VRNRBStore::Node a = store.CreateChild(root.id, std::string("A") + tag, VRNRBKind::Key);
  store.SetValue(a.id, 0, "one", VRNRBValue("1"));
  store.SetValue(a.id, 1, "two", VRNRBValue("2"));
  store.SetValue(a.id, 0, "ONE", VRNRBValue("first again"));  // keeps its place and spelling
  store.SetValue(a.id, 0, "three", VRNRBValue("3"));
  store.DeleteValue(a.id, 0, "three");                         // the last seq goes
  store.SetValue(a.id, 2, "four", VRNRBValue("4"));
  store.DeleteValues(a.id, 1);
  store.SetValue(a.id, 0, "five", VRNRBValue("5"));
  VRNRBStore::Node b = store.CreateChild(root.id, std::string("b") + tag, VRNRBKind::Folder);
  EXPECT_THROW(store.CreateChild(root.id, std::string("B") + tag, VRNRBKind::Key), VRNRBexception);
  {
    // A call that fails after writing leaves nothing, and nothing it
    // counted.
    VRNRBStore::WriteScope call(store);
    VRNRBStore::Node gone = store.CreateChild(b.id, "gone", VRNRBKind::Item);
    store.SetValue(gone.id, 0, "x", VRNRBValue("x"));
    store.SetValue(b.id, 0, "y", VRNRBValue("y"));
  }
  store.CreateChild(b.id, "after", VRNRBKind::Item);
  store.SetValue(b.id, 0, "z", VRNRBValue("z"));
  // A deleted subtree's highest ids are given again.
  VRNRBStore::Node c = store.CreateChild(root.id, std::string("c") + tag, VRNRBKind::Key);
  VRNRBStore::Node c1 = store.CreateChild(c.id, "c1", VRNRBKind::Key);
  store.SetValue(c1.id, 0, "v", VRNRBValue("old"));
  store.DeleteSubtree(c.id);
  EXPECT_THROW(store.SetValue(c1.id, 0, "w", VRNRBValue("lost")), VRNRBexception);
  EXPECT_THROW(store.CreateChild(c1.id, "orphan", VRNRBKind::Key), VRNRBexception);
  VRNRBStore::Node d = store.CreateChild(root.id, std::string("d") + tag, VRNRBKind::Key);
  VRNRBStore::Node d1 = store.CreateChild(d.id, "d1", VRNRBKind::Key);
  store.SetValue(d1.id, 0, "v", VRNRBValue("new"));
  store.CreateChild(root.id, std::string("c") + tag, VRNRBKind::Key);
  // The depth limit holds for levels counted in memory as well.
  int64_t parent = d1.id;
  for (int level = 4; level <= VRNRBStore::kMaxDepth; ++level) {
    parent = store.CreateChild(parent, "k", VRNRBKind::Key).id;
  }
  EXPECT_EQ(store.Depth(parent), VRNRBStore::kMaxDepth);
  EXPECT_THROW(store.CreateChild(parent, "too-deep", VRNRBKind::Key), VRNRBexception);
}

}  // namespace

// Inside one transaction the store counts seq and levels itself; the rows
// it writes are the ones that the same calls write one by one.
TEST(StoreTest, WritesInsideATransactionStoreWhatTheSameCallsStoreOneByOne) {
  VrnTempDir dir;
  VRNConnection alone = VrnMakeStore(dir.File("alone.db"));
  WriteScenario(alone.Store(), "1");
  VRNConnection together = VrnMakeStore(dir.File("together.db"));
  {
    VRNRBTransaction write(together, VRNRBTransaction::Kind::kWrite);
    WriteScenario(together.Store(), "1");
    write.Commit();
  }
  // Once more after the commit, on top of what is there.
  WriteScenario(alone.Store(), "2");
  {
    VRNRBTransaction write(together, VRNRBTransaction::Kind::kWrite);
    WriteScenario(together.Store(), "2");
    write.Commit();
  }
  std::string rows = TableRows(dir.File("alone.db"));
  EXPECT_NE(rows.find("|one|one|"), std::string::npos) << "the first spelling stays:\n" << rows;
  EXPECT_EQ(TableRows(dir.File("together.db")), rows);
}

// A key remembers its kind only while nothing can have changed it.
TEST(StoreTest, AKeyReadsTheKindTheNodeHasNow) {
  VrnTempDir dir;
  std::string path = dir.File("store.db");
  VRNConnection connection = VrnMakeStore(path);
  VRNConnection other = VRNConnection::OpenStore(path);
  VRNRBKey key = VRNRBRootKey("repository", connection).CreateSubkey("k");
  connection.BeginTransaction();
  EXPECT_EQ(key.GetKind(), VRNRBKind::Key);
  connection.Store().SetKind(key.GetNodeId(), VRNRBKind::Folder);
  EXPECT_EQ(key.GetKind(), VRNRBKind::Folder) << "changed through the store";
  // Deleted, and a new node takes its id (SQLite gives the highest id
  // again).
  VRNRBKey parent = VRNRBRootKey("repository", connection);
  parent.DeleteSubkey("k");
  int64_t id = connection.Store().CreateChild(parent.GetNodeId(), "n", VRNRBKind::Item).id;
  ASSERT_EQ(id, key.GetNodeId());
  EXPECT_EQ(key.GetKind(), VRNRBKind::Item);
  connection.Rollback();
  EXPECT_EQ(key.GetKind(), VRNRBKind::Key) << "the rollback undid the change";
  {
    VRNRBTransaction read(connection, VRNRBTransaction::Kind::kRead);
    EXPECT_EQ(key.GetKind(), VRNRBKind::Key);
  }
  // Another process changes it between two reads.
  other.Store().SetKind(key.GetNodeId(), VRNRBKind::Class);
  {
    VRNRBTransaction read(connection, VRNRBTransaction::Kind::kRead);
    EXPECT_EQ(key.GetKind(), VRNRBKind::Class);
  }
}

// The values of all children in one statement: child by child in seq
// order, each child's in seq order, children without values left out.
TEST(StoreTest, ChildValuesComeChildByChildInStoreOrder) {
  VrnTempDir dir;
  VRNConnection connection = VrnMakeStore(dir.File("store.db"));
  VRNRBStore& store = connection.Store();
  VRNRBKey parent = VRNRBRootKey("repository", connection).CreateSubkey("p");
  const int64_t b = store.CreateChild(parent.GetNodeId(), "b", VRNRBKind::Item).id;
  const int64_t empty = store.CreateChild(parent.GetNodeId(), "empty", VRNRBKind::Folder).id;
  const int64_t a = store.CreateChild(parent.GetNodeId(), "a", VRNRBKind::Key).id;
  store.SetValue(a, VRNRBNs::Values, "z", VRNRBValue("1"));
  store.SetValue(b, VRNRBNs::Attributes, "y", VRNRBValue("2"));
  store.SetValue(a, VRNRBNs::Attributes, "x", VRNRBValue(std::vector<std::string>{"3", "4"}));
  store.SetValue(b, VRNRBNs::Values, "w", VRNRBValue("5"));
  store.SetValue(b, VRNRBNs::Attributes, "Y", VRNRBValue("6"));  // replaced in its place
  store.SetValue(store.CreateChild(a, "deeper", VRNRBKind::Key).id, VRNRBNs::Values, "v",
                 VRNRBValue("7"));  // a grandchild's: not among them
  std::vector<std::string> rows;
  store.ChildValues(parent.GetNodeId(), [&](int64_t node, VRNRBStore::Value&& value) {
    rows.push_back(std::string(node == a ? "a" : node == b ? "b" : node == empty ? "empty" : "?") +
                   " " + std::to_string(value.ns) + " " + value.name + "=" +
                   VRNRBValue::JoinList(value.value.GetType() == VRNRBValue::Type::List
                                            ? value.value.GetList()
                                            : std::vector<std::string>{value.value.ToString()}));
  });
  EXPECT_EQ(rows, (std::vector<std::string>{"b 1 y=6", "b 0 w=5", "a 0 z=1", "a 1 x=3,4"}));
  rows.clear();
  store.ChildValues(empty, [&](int64_t, VRNRBStore::Value&&) { rows.push_back("?"); });
  EXPECT_TRUE(rows.empty());
}

// A child is opened when one of that name is there (in any letter case),
// created otherwise; inside the session's transaction by one insert.
TEST(StoreTest, OpenOrCreateChildOpensWhatIsThere) {
  VrnTempDir dir;
  VRNConnection connection = VrnMakeStore(dir.File("store.db"));
  VRNRBStore& store = connection.Store();
  const int64_t parent = VRNRBRootKey("repository", connection).GetNodeId();
  for (bool in_transaction : {false, true}) {
    if (in_transaction) connection.BeginTransaction();
    const std::string name = in_transaction ? "Inside" : "Outside";
    bool created = false;
    VRNRBStore::Node made = store.OpenOrCreateChild(parent, name, VRNRBKind::Item, &created);
    EXPECT_TRUE(created);
    VRNRBStore::Node opened = store.OpenOrCreateChild(parent, name, VRNRBKind::Folder, &created);
    EXPECT_FALSE(created);
    EXPECT_EQ(opened.id, made.id);
    VRNRBStore::Node other_case = store.OpenOrCreateChild(parent, VRNRBFold(name), VRNRBKind::Key, &created);
    EXPECT_FALSE(created);
    EXPECT_EQ(other_case.id, made.id);
    EXPECT_EQ(other_case.name, name) << "its first spelling";
    EXPECT_EQ(other_case.kind, VRNRBKind::Item) << "the kind it has";
    // A value set on the new node is its first.
    store.SetValue(made.id, VRNRBNs::Values, "v", VRNRBValue("1"));
    ASSERT_EQ(store.Values(made.id, VRNRBNs::Values).size(), 1u);
  }
  connection.Commit();
  EXPECT_EQ(store.Children(parent).size(), 2u);
}

// What the store counts of the session's writes, and what it keeps for
// views, lasts until a deletion or the end of the transaction.
TEST(StoreTest, WriteStampsAndKeptReadsLastUntilTheTreeMayHaveChanged) {
  VrnTempDir dir;
  VRNConnection connection = VrnMakeStore(dir.File("store.db"));
  VRNRBStore& store = connection.Store();
  const int64_t parent = VRNRBRootKey("repository", connection).GetNodeId();
  EXPECT_EQ(store.SnapshotEpoch(), 0u) << "outside any transaction";
  const int64_t a = store.CreateChild(parent, "a", VRNRBKind::Key).id;
  connection.BeginTransaction();
  const uint64_t epoch = store.SnapshotEpoch();
  EXPECT_NE(epoch, 0u);
  const uint64_t stamp = store.WriteStamp();
  store.KeepRead(a, std::string("read"));
  EXPECT_FALSE(store.WrittenSince(a, stamp));
  store.SetValue(a, VRNRBNs::Values, "v", VRNRBValue("1"));
  EXPECT_TRUE(store.WrittenSince(a, stamp));
  EXPECT_FALSE(store.WrittenSince(parent, stamp));
  const uint64_t later = store.WriteStamp();
  store.CreateChild(parent, "b", VRNRBKind::Key);
  EXPECT_TRUE(store.WrittenSince(parent, later)) << "a child added";
  EXPECT_FALSE(store.WrittenSince(a, later));
  ASSERT_NE(store.KeptRead(a), nullptr);
  EXPECT_EQ(std::any_cast<std::string>(*store.KeptRead(a)), "read");
  EXPECT_EQ(store.SnapshotEpoch(), epoch);
  store.DeleteSubtree(store.CreateChild(parent, "c", VRNRBKind::Key).id);
  EXPECT_NE(store.SnapshotEpoch(), epoch) << "a deletion outdates every read";
  EXPECT_EQ(store.KeptRead(a), nullptr);
  store.KeepRead(a, 1);
  connection.Rollback();
  EXPECT_EQ(store.KeptRead(a), nullptr);
  EXPECT_EQ(store.SnapshotEpoch(), 0u);
}

// Each error names the store operation that failed, not the one line of
// the helper that throws for all of them.
TEST(StoreTest, EveryErrorNamesTheOperationThatFailed) {
  VrnTempDir dir;
  std::string path = dir.File("store.db");
  VRNConnection connection = VrnMakeStore(path);
  VRNRBStore& store = connection.Store();
  VRNRBKey key = VRNRBRootKey("repository", connection).CreateSubkey("t");
  VRNRBKey deepest = key;
  for (int level = 3; level <= VRNRBStore::kMaxDepth; ++level) deepest = deepest.CreateSubkey("k");
  auto operation_of = [](const std::function<void()>& failing) {
    try {
      failing();
    } catch (const VRNRBexception& error) {
      return error.Where();
    }
    return std::string("no error");
  };
  struct Cause {
    const char* name;
    std::function<void()> failing;
    const char* operation;
  };
  const std::vector<Cause> causes = {
      {"depth limit", [&] { deepest.CreateSubkey("too-deep"); }, "VRNRBStore::CreateChild"},
      {"empty name", [&] { store.SetValue(key.GetNodeId(), VRNRBNs::Values, "", VRNRBValue("x")); },
       "VRNRBStore::SetValue"},
      {"commit without a transaction", [&] { store.Commit(); }, "VRNRBStore::Commit"},
      {"a transaction the store ended",
       [&] {
         store.Exec(
             "CREATE TRIGGER refuse BEFORE INSERT ON value WHEN NEW.name_fold = 'b' "
             "BEGIN SELECT RAISE(ROLLBACK, 'refused'); END;");
         connection.BeginTransaction();
         try {
           store.SetValue(key.GetNodeId(), VRNRBNs::Values, "b", VRNRBValue("2"));
         } catch (const VRNRBexception&) {
         }
         store.DeleteSubtree(deepest.GetNodeId());
       },
       "VRNRBStore::DeleteSubtree"},
  };
  for (const Cause& cause : causes) {
    SCOPED_TRACE(cause.name);
    const std::string where = operation_of(cause.failing);
    EXPECT_EQ(where.rfind(std::string(cause.operation) + " (", 0), 0u) << where;
    EXPECT_NE(where.find("platform/rb/store.cpp:"), std::string::npos) << where;
  }
  connection.Rollback();
}

namespace {

// The walk ReadSubtree must give, made key by key: "key <level> <name>
// <kind>" then "  <ns> <name> <type>=<data>" per value, depth first.
void WalkKeyByKey(VRNRBStore& store, int64_t id, int level, int max_below, int ns, const std::string& name,
                  const std::string& kind, std::vector<std::string>& out) {
  out.push_back("key " + std::to_string(level) + " " + name + " " + kind);
  for (const VRNRBStore::Value& v : store.Values(id, ns)) {
    out.push_back("  " + std::to_string(v.ns) + " " + v.name + " " + VRNRBValue::TypeName(v.value.GetType()) + "=" +
                  v.value.StoredData());
  }
  if (level == max_below) return;
  for (const VRNRBStore::Node& child : store.Children(id)) {
    WalkKeyByKey(store, child.id, level + 1, max_below, ns, child.name, child.kind, out);
  }
}

std::vector<std::string> ReadWhole(VRNRBStore& store, int64_t id, int max_below, int ns) {
  std::vector<std::string> out;
  EXPECT_TRUE(store.ReadSubtree(
      id, max_below, ns,
      [&](const VRNRBStore::TreeKey& k) {
        out.push_back("key " + std::to_string(k.level) + " " + std::string(k.name) + " " + std::string(k.kind));
      },
      [&](const VRNRBStore::TreeValue& v) {
        out.push_back("  " + std::to_string(v.ns) + " " + std::string(v.name) + " " + std::string(v.type) + "=" +
                      std::string(v.data));
      }));
  return out;
}

}  // namespace

// The keys of a subtree depth first in store order with each key's values
// right after it, whatever the order of the keys' numbers: keys made after
// their later siblings (their values met by the one pass before the walk
// reaches them), a subtree whose numbers lie far apart among other keys'
// (looked up key by key), a depth bound, and one name space or all.
TEST(StoreTest, ReadSubtreeGivesTheKeyByKeyWalk) {
  VrnTempDir dir;
  VRNConnection connection = VrnMakeStore(dir.File("store.db"));
  VRNRBStore& store = connection.Store();
  const int64_t top = VRNRBRootKey("repository", connection).CreateSubkey("top").GetNodeId();
  const int64_t a = store.CreateChild(top, "a", VRNRBKind::Folder).id;
  const int64_t b = store.CreateChild(top, "b", VRNRBKind::Key).id;
  store.SetValue(b, VRNRBNs::Values, "b1", VRNRBValue("x"));
  store.SetValue(top, VRNRBNs::Values, "t1", VRNRBValue(2.5));
  const int64_t a1 = store.CreateChild(a, "a1", VRNRBKind::Item).id;  // numbered after b
  store.SetValue(a1, VRNRBNs::Attributes, "at", VRNRBValue(std::vector<std::string>{"p", "q,r"}));
  store.SetValue(a1, VRNRBNs::Values, "v", VRNRBValue(true));
  store.SetValue(a, VRNRBNs::Values, "a0", VRNRBValue());
  store.SetValue(a1, VRNRBNs::Attributes, "AT", VRNRBValue("replaced in place"));
  const int64_t deep = store.CreateChild(store.CreateChild(a1, "d1", VRNRBKind::Key).id, "d2", VRNRBKind::Key).id;
  store.SetValue(deep, VRNRBNs::Values, "dv", VRNRBValue("bottom"));
  // Another tree's keys between this one's numbers.
  const int64_t other = VRNRBRootKey("repository", connection).CreateSubkey("other").GetNodeId();
  for (int i = 0; i < 200; ++i) {
    store.SetValue(store.CreateChild(other, "o" + std::to_string(i), VRNRBKind::Key).id, VRNRBNs::Values, "o",
                   VRNRBValue("elsewhere"));
  }
  const int64_t late = store.CreateChild(b, "late", VRNRBKind::Key).id;
  store.SetValue(late, VRNRBNs::Values, "l", VRNRBValue("after the others"));

  VRNRBTransaction read(connection, VRNRBTransaction::Kind::kRead);
  for (int64_t root : {top, a, other}) {
    for (int ns : {-1, VRNRBNs::Values, VRNRBNs::Attributes}) {
      for (int max_below : {0, 1, 2, 256}) {
        std::vector<std::string> expected;
        VRNRBStore::Node node;
        ASSERT_TRUE(store.GetNode(root, &node));
        WalkKeyByKey(store, root, 0, max_below, ns, node.name, node.kind, expected);
        EXPECT_EQ(ReadWhole(store, root, max_below, ns), expected)
            << "root " << node.name << ", name space " << ns << ", " << max_below << " levels";
      }
    }
  }
  EXPECT_FALSE(store.ReadSubtree(
      999999, 256, -1, [](const VRNRBStore::TreeKey&) { ADD_FAILURE(); },
      [](const VRNRBStore::TreeValue&) { ADD_FAILURE(); }));
}

namespace {

int ValueWalkColumns(const std::string& path) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* info = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, "PRAGMA index_info(value_walk)", -1, &info, nullptr), SQLITE_OK);
  int columns = 0;
  while (sqlite3_step(info) == SQLITE_ROW) ++columns;
  sqlite3_finalize(info);
  sqlite3_close(db);
  return columns;
}

std::string DumpOf(VRNRBStore& store) {
  std::ostringstream out, warnings;
  VRNCSDump(store, {"repository"}, out, warnings);
  return out.str();
}

}  // namespace

// A store made by the store tool before its walk index held the values'
// columns (testdata: `vrn-cs init`, then a load) gets the index rebuilt
// when it is opened, reads and writes as before; one that another process
// is writing is left as it is and reads the same through the old index,
// or without any walk index.
TEST(StoreTest, AnOlderStoreGetsTheWalkIndexWithTheValuesColumns) {
  VrnTempDir dir;
  const std::string path = dir.File("store.db");
  std::filesystem::copy_file(std::string(VRN_SOURCE_ROOT) + "/platform/rb/testdata/store_with_two_column_value_walk.db",
                             path);
  ASSERT_EQ(ValueWalkColumns(path), 2);
  const std::string expected =
      "[repository]\n\n[repository/old]\nname = kept\nport:d = 8080\n@owner = ann\n\n"
      "[repository/old/child]\nlist:l = a,b\\,c\n";
  {
    // Another process in the middle of a write.
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    VRNConnection held = VRNConnection::OpenStore(path);
    EXPECT_EQ(DumpOf(held.Store()), expected);
    EXPECT_EQ(ValueWalkColumns(path), 2);
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
  }
  VRNConnection connection = VRNConnection::OpenStore(path);
  EXPECT_EQ(ValueWalkColumns(path), 6);
  EXPECT_EQ(DumpOf(connection.Store()), expected);
  VRNRBKey old = VRNRBRootKey("repository", connection).GetSubkey("old");
  old.SetValue("added", VRNRBValue("later"));
  old.SetValue("name", VRNRBValue("replaced"));
  EXPECT_EQ(DumpOf(connection.Store()),
            "[repository]\n\n[repository/old]\nname = replaced\nport:d = 8080\n@owner = ann\nadded = later\n\n"
            "[repository/old/child]\nlist:l = a,b\\,c\n");
  // A new store has the index from the start.
  VRNRBStore::Create(dir.File("new.db"));
  EXPECT_EQ(ValueWalkColumns(dir.File("new.db")), 6);

  // One made by other means without either walk index reads the same,
  // while it cannot be given them.
  const std::string bare = dir.File("bare.db");
  std::filesystem::copy_file(std::string(VRN_SOURCE_ROOT) + "/platform/rb/testdata/store_with_two_column_value_walk.db",
                             bare);
  RunSql(bare, "DROP INDEX value_walk; DROP INDEX node_walk;");
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(bare.c_str(), &writer), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  {
    VRNConnection held = VRNConnection::OpenStore(bare);
    EXPECT_EQ(ValueWalkColumns(bare), 0);
    EXPECT_EQ(DumpOf(held.Store()), expected);
  }
  sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(writer);
}

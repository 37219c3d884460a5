#include "platform/rb/store.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <source_location>
#include <string_view>

#include "platform/osl/safe_save.h"
#include "platform/rb/rb_error.h"

namespace {

const char* const kKinds[] = {VRNRBKind::Key,         VRNRBKind::Folder,
                              VRNRBKind::Class,       VRNRBKind::Item,
                              VRNRBKind::DirectorySchema, VRNRBKind::ClassSchema,
                              VRNRBKind::ItemSchema,  VRNRBKind::AttributeSchema};

const char kSchema[] =
    "CREATE TABLE node("
    " id INTEGER PRIMARY KEY,"
    " parent INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " name_fold TEXT NOT NULL,"
    " seq INTEGER NOT NULL,"
    " kind TEXT NOT NULL,"
    " UNIQUE(parent, name_fold));"
    "CREATE INDEX node_walk ON node(parent, seq);"
    "CREATE TABLE value("
    " node INTEGER NOT NULL,"
    " ns INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " name_fold TEXT NOT NULL,"
    " seq INTEGER NOT NULL,"
    " type TEXT NOT NULL,"
    " data TEXT NOT NULL,"
    " UNIQUE(node, ns, name_fold));"
    // Holds every column a walk reads, so that reading a key's values in
    // order never goes to the table.
    "CREATE INDEX value_walk ON value(node, seq, ns, name, type, data);";

// Stores made before the walk index held the values' columns have it on
// (node, seq) alone; opening one for writing rebuilds it in one
// transaction. Until then (a read-only file, a store another process
// holds) the old index serves every read the same, only slower.
const char kValueWalkRebuild[] =
    "DROP INDEX IF EXISTS value_walk;"
    "CREATE INDEX value_walk ON value(node, seq, ns, name, type, data);";

// Columns each table must have for a file to count as a store.
const std::vector<std::pair<const char*, std::vector<std::string>>>& RequiredColumns() {
  static const std::vector<std::pair<const char*, std::vector<std::string>>> columns = {
      {"node", {"id", "parent", "name", "name_fold", "seq", "kind"}},
      {"value", {"node", "ns", "name", "name_fold", "seq", "type", "data"}},
  };
  return columns;
}

// The store operation a source location stands in: "VRNRBStore::Commit"
// of "void VRNRBStore::Commit()".
std::string OperationName(const char* function) {
  std::string_view name(function);
  name = name.substr(0, name.find('('));
  size_t blank = name.rfind(' ');
  if (blank != std::string_view::npos) name.remove_prefix(blank + 1);
  return std::string(name);
}

// Every error of the store names the operation that failed and its line:
// the caller's, for the helpers that throw on behalf of many callers.
[[noreturn]] void Throw(const std::string& what, int code,
                        std::source_location where = std::source_location::current()) {
  throw VRNRBexception(what, code, 12, where.file_name(), where.line(), OperationName(where.function_name()));
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The file-system cause of a failure to open or first read a store, or ""
// when there is none to tell. SQLite keeps its -wal and -shm files beside
// the store, so a reader needs a writable folder with room in it as much
// as a writer does; SQLite's own texts for these cases ("disk I/O error",
// "unable to open database file") do not say so. `sys_errno` is the errno
// of SQLite's last failed system call.
std::string FileSystemCause(const std::string& path, int code, int sys_errno) {
  switch (code & 0xff) {
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_PERM:
      break;
    default:
      return "";
  }
  const std::string folder = FolderOf(path);
  struct statvfs fs;
  const bool have_fs = ::statvfs(folder.c_str(), &fs) == 0;
  if (sys_errno == EROFS || (have_fs && (fs.f_flag & ST_RDONLY))) {
    return "its folder " + folder + " is on a read-only file system";
  }
  if (sys_errno == ENOSPC || sys_errno == EDQUOT || (have_fs && fs.f_bavail == 0)) {
    return "its folder " + folder + " is full (no space left on its file system)";
  }
  if (sys_errno == EACCES || sys_errno == EPERM || ::access(folder.c_str(), W_OK) != 0) {
    return "its folder " + folder + " is read-only for this user";
  }
  if (::access(path.c_str(), W_OK) != 0) return "the file is read-only for this user";
  return "";
}

// A failure of the first statements on a store: its file-system cause
// when there is one, else the error as it is.
[[noreturn]] void ThrowOpenFailure(const std::string& path, const VRNRBexception& error,
                                   sqlite3* db, std::source_location where = std::source_location::current()) {
  const int code = static_cast<int>(error.Code());
  std::string cause = FileSystemCause(path, code, sqlite3_system_errno(db));
  if (cause.empty()) throw error;
  Throw("cannot open configuration store " + path + ": " + cause, code, where);
}

}  // namespace

bool VRNRBKind::IsValid(std::string_view kind) {
  for (const char* k : kKinds) {
    if (kind == k) return true;
  }
  return false;
}

const std::vector<std::string>& VRNRBRootKeyNames() {
  static const std::vector<std::string> names = {
      "qx-private-data", "configurations", "configuration-schemas",
      "component-info",  "repository",     "process-configurations"};
  return names;
}

std::string VRNRBFold(std::string_view name) { return ToLower(name); }

// ---------------------------------------------------------------- opening

VRNRBStore::VRNRBStore(std::string path, sqlite3* db) : path_(std::move(path)), db_(db) {}

VRNRBStore::~VRNRBStore() {
  if (in_transaction_ || (db_ && !sqlite3_get_autocommit(db_))) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  for (auto& entry : statements_) sqlite3_finalize(entry.second);
  sqlite3_close_v2(db_);
}

std::shared_ptr<VRNRBStore> VRNRBStore::Open(const std::string& path) {
  struct stat info;
  if (path.empty()) Throw("no configuration store path given", 0);
  if (stat(path.c_str(), &info) != 0) {
    Throw("configuration store " + path + " does not exist (create one with vrn-cs init)", 0);
  }
  if (!S_ISREG(info.st_mode)) Throw("configuration store " + path + " is not a file", 0);

  sqlite3* db = nullptr;
  // Without SQLITE_OPEN_CREATE: opening never makes a file. A session is
  // used by one thread at a time, so SQLite need not lock the connection
  // around every call.
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    std::string cause = FileSystemCause(path, rc, db ? sqlite3_system_errno(db) : 0);
    sqlite3_close_v2(db);
    Throw("cannot open configuration store " + path + ": " + (cause.empty() ? why : cause), rc);
  }
  std::shared_ptr<VRNRBStore> store(new VRNRBStore(path, db));
  sqlite3_busy_timeout(db, 5000);
  sqlite3_extended_result_codes(db, 1);

  // Read-only checks first: the journal mode is switched only on a file
  // that has proved to be a store.
  try {
    for (const auto& [table, wanted] : RequiredColumns()) {
      std::vector<std::string> have;
      Statement columns(*store, table == std::string("node") ? "PRAGMA table_info(node)"
                                                             : "PRAGMA table_info(value)");
      while (columns.Step()) have.push_back(columns.Text(1));
      for (const std::string& column : wanted) {
        bool found = false;
        for (const std::string& h : have) found = found || h == column;
        if (!found) {
          Throw(path + " is not a configuration store (table " + table + " or its column " +
                    column + " is missing)",
                0);
        }
      }
    }
    for (const std::string& root : VRNRBRootKeyNames()) {
      Node node;
      if (!store->FindChild(0, root, &node)) {
        Throw(path + " is not a configuration store (root key " + root + " is missing)", 0);
      }
    }
  } catch (const VRNRBexception& error) {
    if (error.Code() == SQLITE_NOTADB || (error.Code() & 0xff) == SQLITE_NOTADB) {
      Throw(path + " is not a configuration store (not an SQLite database)", error.Code());
    }
    // A full or read-only folder shows first here: the first statement
    // needs the -shm file beside the store.
    ThrowOpenFailure(path, error, db);
  }
  store->MigrateValueWalk();
  store->walk_indexes_ = store->HasWalkIndexes();
  try {
    store->Exec("PRAGMA journal_mode=WAL");
    // Every write call inside the session's transaction runs in a savepoint
    // (so a failed call leaves nothing half-done). Its journal holds a few
    // pages per call and is emptied at each release: kept in memory, it
    // never spills into a temporary file that then takes a write per page.
    store->Exec("PRAGMA temp_store=MEMORY");
  } catch (const VRNRBexception& error) {
    ThrowOpenFailure(path, error, db);
  }
  return store;
}

void VRNRBStore::Create(const std::string& path) {
  if (path.empty()) Throw("no configuration store path given", 0);
  struct stat info;
  if (::lstat(path.c_str(), &info) == 0) {
    Throw("refusing to create a store: " + path + " already exists", 0);
  }
  // The store is made in memory and then saved as one new file, which gets
  // its name only when it is complete: a failed or killed creation leaves
  // nothing at the path or beside it.
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    std::string why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    Throw("cannot create configuration store " + path + ": " + why, rc);
  }
  std::string image;
  {
    std::shared_ptr<VRNRBStore> store(new VRNRBStore(path, db));
    store->BeginTransaction();
    store->Exec(kSchema);
    for (const std::string& root : VRNRBRootKeyNames()) {
      store->CreateChild(0, root, VRNRBKind::Key);
    }
    store->Commit();
    sqlite3_int64 size = 0;
    unsigned char* bytes = sqlite3_serialize(db, "main", &size, 0);
    if (!bytes || size < 100) {
      sqlite3_free(bytes);
      Throw("cannot create configuration store " + path + ": " + sqlite3_errstr(SQLITE_NOMEM), SQLITE_NOMEM);
    }
    image.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
    sqlite3_free(bytes);
  }
  // The header's write and read versions 2 make it a write-ahead-log
  // database from its first open, as every open makes it anyway.
  image[18] = image[19] = 2;
  // Owner-only from its first byte; SQLite's -wal and -shm files take the
  // mode of the store file.
  SafeSaveResult saved = SaveNewFileSafely(path, image, 0600);
  if (!saved.ok) {
    if (saved.error == EEXIST) Throw("refusing to create a store: " + path + " already exists", 0);
    Throw("cannot create " + path + ": " + saved.Text(), 0);
  }
}

bool VRNRBStore::HasWalkIndexes() noexcept {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db_,
                         "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                         "((name = 'node_walk' AND tbl_name = 'node') OR (name = 'value_walk' AND tbl_name = 'value'))",
                         -1, &s, nullptr) != SQLITE_OK) {
    return false;
  }
  const bool both = sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int(s, 0) == 2;
  sqlite3_finalize(s);
  return both;
}

void VRNRBStore::MigrateValueWalk() noexcept {
  int columns = 0;
  {
    sqlite3_stmt* info = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA index_info(value_walk)", -1, &info, nullptr) != SQLITE_OK) return;
    while (sqlite3_step(info) == SQLITE_ROW) ++columns;
    sqlite3_finalize(info);
  }
  if (columns >= 6 || sqlite3_db_readonly(db_, "main") == 1) return;
  // Waits for no writer: a store another process is writing is migrated
  // at a later open.
  sqlite3_busy_timeout(db_, 0);
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) {
    const bool done = sqlite3_exec(db_, kValueWalkRebuild, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_exec(db_, done ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
  }
  sqlite3_busy_timeout(db_, 5000);
}

void VRNRBStore::Fail(const std::string& what, int code, std::source_location where) {
  Throw(what + ": " + sqlite3_errmsg(db_) + " (" + path_ + ")", code, where);
}

void VRNRBStore::Exec(const char* sql, std::source_location where) {
  char* message = nullptr;
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    std::string why = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    Throw("configuration store " + path_ + ": " + why, rc, where);
  }
}

// ---------------------------------------------------------------- statements

VRNRBStore::Statement::Statement(VRNRBStore& store, const char* sql, std::source_location where)
    : store_(store) {
  auto found = store.statements_.find(sql);
  if (found != store.statements_.end()) {
    stmt_ = found->second;
    return;
  }
  int rc = sqlite3_prepare_v3(store.db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
  if (rc != SQLITE_OK) store.Fail("cannot prepare a statement", rc, where);
  store.statements_[sql] = stmt_;
}

VRNRBStore::Statement::~Statement() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

VRNRBStore::Statement& VRNRBStore::Statement::Bind(int index, int64_t value) {
  sqlite3_bind_int64(stmt_, index, value);
  return *this;
}

VRNRBStore::Statement& VRNRBStore::Statement::Bind(int index, std::string_view text) {
  sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  return *this;
}

bool VRNRBStore::Statement::Step(std::source_location where) {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  int code = rc;
  sqlite3_reset(stmt_);
  store_.NoteFailure(code);
  if ((code & 0xff) == SQLITE_BUSY) {
    Throw("configuration store " + store_.path_ + " is busy (another process holds it)", code, where);
  }
  store_.Fail("store statement failed", code, where);
}

void VRNRBStore::Statement::Reset() { sqlite3_reset(stmt_); }

int64_t VRNRBStore::Statement::Int(int column) { return sqlite3_column_int64(stmt_, column); }

std::string_view VRNRBStore::Statement::TextView(int column) {
  // One call into the statement for the text and its size, not two (a
  // whole tree is read a column at a time). A store's connection runs in
  // the multi-thread mode (SQLITE_OPEN_NOMUTEX), where a column's value may
  // be read through the value interfaces.
  sqlite3_value* value = sqlite3_column_value(stmt_, column);
  const unsigned char* text = sqlite3_value_text(value);
  int size = sqlite3_value_bytes(value);
  return text ? std::string_view(reinterpret_cast<const char*>(text), size) : std::string_view();
}

std::optional<int64_t> VRNRBStore::Statement::IntOrNull(int column) {
  // One call into the statement for both (see TextView).
  sqlite3_value* value = sqlite3_column_value(stmt_, column);
  if (sqlite3_value_type(value) == SQLITE_NULL) return std::nullopt;
  return sqlite3_value_int64(value);
}

std::string VRNRBStore::Statement::Text(int column) { return std::string(TextView(column)); }

// ---------------------------------------------------------------- transactions

void VRNRBStore::NoteFailure(int code) {
  if (!in_transaction_ && scope_depth_ == 0) return;
  switch (code & 0xff) {
    // After these SQLite may have rolled the whole transaction back, and
    // where it kept it, what it holds is not what the operation wrote.
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_NOMEM:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN:
      doomed_ = true;
      break;
    default:
      break;
  }
  if (sqlite3_get_autocommit(db_)) doomed_ = true;
}

void VRNRBStore::CheckWritable(std::source_location where) {
  if (in_transaction_ || scope_depth_ > 0) {
    if (!doomed_ && sqlite3_get_autocommit(db_)) doomed_ = true;
    if (doomed_) {
      Throw("the transaction on configuration store " + path_ +
                " was ended by an earlier error; nothing of it is written",
            0, where);
    }
    return;
  }
  if (read_depth_ > 0) Throw("a write inside a read transaction of store " + path_, 0, where);
}

void VRNRBStore::BeginTransaction() {
  if (in_transaction_) Throw("a transaction is already open", 0);
  if (read_depth_ > 0) Throw("a transaction cannot begin inside a read transaction", 0);
  Statement begin(*this, "BEGIN IMMEDIATE");
  begin.Step();
  in_transaction_ = true;
  doomed_ = false;
  ForgetTree();
}

void VRNRBStore::Commit() {
  if (!in_transaction_) Throw("commit without an open transaction", 0);
  // A transaction that SQLite ended by itself would leave the writes after
  // the error committed one by one: refused, the caller rolls back.
  CheckWritable();
  {
    Statement commit(*this, "COMMIT");
    commit.Step();
  }
  in_transaction_ = false;
  ForgetTree();
}

void VRNRBStore::Rollback() {
  if (!in_transaction_) Throw("rollback without an open transaction", 0);
  in_transaction_ = false;
  doomed_ = false;
  ForgetTree();
  if (!sqlite3_get_autocommit(db_)) Exec("ROLLBACK");
}

bool VRNRBStore::BeginRead() {
  bool opened = !in_transaction_ && scope_depth_ == 0 && read_depth_ == 0;
  if (opened) {
    Statement begin(*this, "BEGIN");
    begin.Step();
    // A deferred BEGIN takes its snapshot at the first read: take it now,
    // so that the whole scope reads the state of its start.
    try {
      Statement first(*this, "SELECT COUNT(*) FROM node WHERE parent = 0");
      first.Step();
    } catch (...) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
    ForgetTree();
  }
  ++read_depth_;
  return opened;
}

void VRNRBStore::EndRead(bool opened) {
  --read_depth_;
  if (opened) ForgetTree();
  if (opened && !sqlite3_get_autocommit(db_)) {
    // Nothing was written: ending the read transaction cannot lose data.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

void VRNRBStore::Checkpoint() noexcept {
  if (!db_ || in_transaction_ || read_depth_ > 0 || !sqlite3_get_autocommit(db_)) return;
  sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

VRNRBStore::WriteScope::WriteScope(VRNRBStore& store, std::source_location where)
    : store_(store), outer_(store.scope_depth_ == 0) {
  if (outer_) {
    store.CheckWritable(where);
    Statement open(store, store.in_transaction_ ? "SAVEPOINT vrn_call" : "BEGIN IMMEDIATE", where);
    open.Step(where);
  }
  ++store.scope_depth_;
}

void VRNRBStore::WriteScope::Done(std::source_location where) {
  if (outer_ && !done_) {
    store_.CheckWritable(where);
    Statement close(store_, store_.in_transaction_ ? "RELEASE vrn_call" : "COMMIT", where);
    close.Step(where);
  }
  done_ = true;
}

VRNRBStore::WriteScope::~WriteScope() {
  --store_.scope_depth_;
  if (!outer_ || done_) {
    if (outer_ && !store_.in_transaction_) store_.doomed_ = false;
    return;
  }
  // What the call wrote is undone, and with it what the session learnt.
  store_.ForgetTree();
  if (store_.in_transaction_) {
    if (!sqlite3_get_autocommit(store_.db_)) {
      sqlite3_exec(store_.db_, "ROLLBACK TO vrn_call; RELEASE vrn_call", nullptr, nullptr, nullptr);
    }
  } else {
    if (!sqlite3_get_autocommit(store_.db_)) {
      sqlite3_exec(store_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    store_.doomed_ = false;
  }
}

// ---------------------------------------------------------------- nodes

void VRNRBStore::CheckName(std::string_view name, std::source_location where) {
  if (name.empty()) Throw("a key or value name must not be empty", 0, where);
}

bool VRNRBStore::GetNode(int64_t id, Node* out) {
  Statement s(*this, "SELECT id, parent, name, kind FROM node WHERE id = ?1");
  s.Bind(1, id);
  if (!s.Step()) return false;
  if (out) *out = Node{s.Int(0), s.Int(1), s.Text(2), s.Text(3)};
  return true;
}

bool VRNRBStore::FindChild(int64_t parent, std::string_view name, Node* out) {
  Statement s(*this, "SELECT id, parent, name, kind FROM node WHERE parent = ?1 AND name_fold = ?2");
  s.Bind(1, parent).Bind(2, VRNRBFold(name));
  if (!s.Step()) return false;
  if (out) *out = Node{s.Int(0), s.Int(1), s.Text(2), s.Text(3)};
  return true;
}

std::vector<VRNRBStore::Node> VRNRBStore::Children(int64_t parent) {
  std::vector<Node> nodes;
  Statement s(*this, "SELECT id, parent, name, kind FROM node WHERE parent = ?1 ORDER BY seq, id");
  s.Bind(1, parent);
  while (s.Step()) nodes.push_back(Node{s.Int(0), s.Int(1), s.Text(2), s.Text(3)});
  return nodes;
}

std::vector<VRNRBStore::Node> VRNRBStore::ChildrenOfKind(int64_t parent, std::string_view kind) {
  std::vector<Node> nodes;
  Statement s(*this,
              "SELECT id, parent, name FROM node WHERE parent = ?1 AND kind = ?2 ORDER BY seq");
  s.Bind(1, parent).Bind(2, kind);
  const std::string kind_text(kind);
  while (s.Step()) nodes.push_back(Node{s.Int(0), s.Int(1), s.Text(2), kind_text});
  return nodes;
}

int VRNRBStore::Depth(int64_t id) {
  if (id == 0) return 0;
  // Iterative, and bounded however deep (or looped) the stored tree is.
  Statement s(*this,
              "WITH RECURSIVE up(id, level) AS (SELECT ?1, 0 UNION ALL SELECT node.parent, "
              "up.level + 1 FROM node JOIN up ON node.id = up.id WHERE up.id != 0 AND "
              "up.level <= ?2) SELECT MAX(level) FROM up");
  s.Bind(1, id).Bind(2, static_cast<int64_t>(kMaxDepth));
  s.Step();
  return static_cast<int>(s.Int(0));
}

void VRNRBStore::ForgetTree() {
  // A fresh memo rather than clear(): cleared maps keep their bucket
  // arrays, and a build that deletes many keys would wipe them each time.
  if (!memo_.depth.empty() || !memo_.child_seq.empty() || !memo_.value_seq.empty() ||
      !memo_.written.empty() || !memo_.reads.empty()) {
    memo_ = TreeMemo();
  }
  count_writes_ = false;
  ++kind_epoch_;
}

void VRNRBStore::Touch(int64_t node) {
  if (in_transaction_ && count_writes_) memo_.written[node] = ++write_stamp_;
}

bool VRNRBStore::WrittenSince(int64_t node, uint64_t stamp) const {
  auto found = memo_.written.find(node);
  return found != memo_.written.end() && found->second > stamp;
}

void VRNRBStore::KeepRead(int64_t node, std::any read) {
  if (in_transaction_ && !doomed_) memo_.reads[node] = std::move(read);
}

const std::any* VRNRBStore::KeptRead(int64_t node) const {
  auto found = memo_.reads.find(node);
  return found == memo_.reads.end() ? nullptr : &found->second;
}

int VRNRBStore::KnownDepth(int64_t id) {
  const bool memo = in_transaction_ && !doomed_;
  if (memo) {
    auto known = memo_.depth.find(id);
    if (known != memo_.depth.end()) return known->second;
  }
  int depth = Depth(id);
  if (memo && depth > 0) memo_.depth.emplace(id, depth);
  return depth;
}

bool VRNRBStore::InsertChild(int64_t parent, std::string_view name, std::string_view kind,
                             Node* out, std::source_location where) {
  CheckWritable(where);
  CheckName(name, where);
  if (!VRNRBKind::IsValid(kind)) Throw("unknown node kind \"" + std::string(kind) + "\"", 0, where);
  // One query answers both: a missing parent has no level.
  int parent_depth = parent == 0 ? 0 : KnownDepth(parent);
  if (parent != 0 && parent_depth == 0) Throw("the parent key no longer exists", 0, where);
  if (parent_depth >= kMaxDepth) {
    // A child already there is found, however it came to lie so deep.
    if (FindChild(parent, name, out)) return false;
    Throw("refusing to create key \"" + std::string(name) + "\": keys may be at most " +
              std::to_string(kMaxDepth) + " levels deep",
          0, where);
  }
  // The child comes after its parent's last one.
  const bool memo = in_transaction_ && !doomed_;
  auto known = memo ? memo_.child_seq.find(parent) : memo_.child_seq.end();
  int64_t seq;
  if (known != memo_.child_seq.end()) {
    seq = known->second + 1;
  } else {
    Statement last(*this, "SELECT IFNULL(MAX(seq), 0) FROM node WHERE parent = ?1");
    last.Bind(1, parent);
    last.Step();
    seq = last.Int(0) + 1;
  }
  {
    // A name already taken (in any letter case) inserts nothing.
    Statement s(*this,
                "INSERT INTO node(parent, name, name_fold, seq, kind) VALUES(?1, ?2, ?3, ?4, ?5) "
                "ON CONFLICT(parent, name_fold) DO NOTHING");
    s.Bind(1, parent).Bind(2, name).Bind(3, VRNRBFold(name)).Bind(4, seq).Bind(5, kind);
    s.Step();
  }
  if (sqlite3_changes(db_) == 0) {
    if (FindChild(parent, name, out)) return false;
    Throw("cannot create key \"" + std::string(name) + "\"", 0, where);
  }
  int64_t id = sqlite3_last_insert_rowid(db_);
  if (memo) {
    memo_.child_seq[parent] = seq;
    memo_.depth[id] = parent_depth + 1;
    // A new node has no values yet: its first value need not ask.
    memo_.value_seq[id] = 0;
  }
  Touch(parent);
  *out = Node{id, parent, std::string(name), std::string(kind)};
  return true;
}

VRNRBStore::Node VRNRBStore::CreateChild(int64_t parent, std::string_view name,
                                         std::string_view kind) {
  Node node;
  if (!InsertChild(parent, name, kind, &node, std::source_location::current())) {
    Throw("a key named \"" + node.name + "\" already exists", 0);
  }
  return node;
}

VRNRBStore::Node VRNRBStore::OpenOrCreateChild(int64_t parent, std::string_view name,
                                               std::string_view kind, bool* created) {
  Node node;
  // Outside the session's transaction a child that is there is looked up
  // first, so that opening it takes no write lock.
  if (!in_transaction_ && FindChild(parent, name, &node)) {
    *created = false;
    return node;
  }
  WriteScope scope(*this);
  *created = InsertChild(parent, name, kind, &node, std::source_location::current());
  scope.Done();
  return node;
}

void VRNRBStore::SetKind(int64_t id, std::string_view kind) {
  CheckWritable();
  if (!VRNRBKind::IsValid(kind)) Throw("unknown node kind \"" + std::string(kind) + "\"", 0);
  ++kind_epoch_;
  Statement s(*this, "UPDATE node SET kind = ?2 WHERE id = ?1");
  s.Bind(1, id).Bind(2, kind);
  s.Step();
}

void VRNRBStore::DeleteSubtree(int64_t id) {
  CheckWritable();
  // The deleted ids may come again for new keys.
  ForgetTree();
  {
    Statement s(*this,
                "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL SELECT node.id FROM node "
                "JOIN sub ON node.parent = sub.id) DELETE FROM value WHERE node IN sub");
    s.Bind(1, id);
    s.Step();
  }
  Statement s(*this,
              "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL SELECT node.id FROM node "
              "JOIN sub ON node.parent = sub.id) DELETE FROM node WHERE id IN sub");
  s.Bind(1, id);
  s.Step();
}

// ---------------------------------------------------------------- values

VRNRBValue VRNRBStore::DecodeValue(const std::string& type_name, const std::string& data) {
  VRNRBValue::Type type;
  if (!VRNRBValue::TypeFromName(type_name, type)) {
    Throw("stored value has an unknown type \"" + type_name + "\"", 0);
  }
  return VRNRBValue::FromStored(type, data);
}

static VRNRBValue ReadValue(VRNRBStore::Statement& s, int type_column) {
  return VRNRBStore::DecodeValue(s.Text(type_column), s.Text(type_column + 1));
}

bool VRNRBStore::GetValue(int64_t node, int ns, std::string_view name, Value* out) {
  Statement s(*this,
              "SELECT ns, name, type, data FROM value WHERE node = ?1 AND ns = ?2 AND "
              "name_fold = ?3");
  s.Bind(1, node).Bind(2, ns).Bind(3, VRNRBFold(name));
  if (!s.Step()) return false;
  if (out) *out = Value{static_cast<int>(s.Int(0)), s.Text(1), ReadValue(s, 2)};
  return true;
}

std::vector<VRNRBStore::Value> VRNRBStore::Values(int64_t node, int ns) {
  std::vector<Value> values;
  Statement s(*this,
              "SELECT ns, name, type, data FROM value WHERE node = ?1 AND (?2 < 0 OR ns = ?2) "
              "ORDER BY seq");
  s.Bind(1, node).Bind(2, ns);
  while (s.Step()) values.push_back(Value{static_cast<int>(s.Int(0)), s.Text(1), ReadValue(s, 2)});
  return values;
}

void VRNRBStore::ChildValues(int64_t parent,
                             const std::function<void(int64_t node, Value&& value)>& each) {
  // Ordered by the two walk indexes as they are read (n.id makes the
  // children's order one SQLite need not sort).
  Statement s(*this,
              "SELECT v.node, v.ns, v.name, v.type, v.data FROM node n JOIN value v ON v.node = n.id "
              "WHERE n.parent = ?1 ORDER BY n.seq, n.id, v.seq");
  s.Bind(1, parent);
  while (s.Step()) each(s.Int(0), Value{static_cast<int>(s.Int(1)), s.Text(2), ReadValue(s, 3)});
}

namespace {

// The keys of a subtree as read, their texts in one arena; each key's
// children lie together, in store order, at first_child.
struct SubtreeRow {
  int64_t id = 0;
  int64_t parent = 0;
  int level = 0;
  uint32_t name_at = 0, name_size = 0, kind_at = 0, kind_size = 0;
  uint32_t first_child = 0, children = 0;
};

// Whether the numbers from `low` to `high` are few enough beside `count`
// keys of theirs that one pass over all of them costs about what a
// look-up per key would.
bool Dense(int64_t low, int64_t high, size_t count) {
  return static_cast<uint64_t>(high - low) < 4 * static_cast<uint64_t>(count) + 64;
}

}  // namespace

bool VRNRBStore::ReadSubtree(int64_t root, int max_below, int ns, const std::function<void(const TreeKey&)>& key,
                             const std::function<void(const TreeValue&)>& value) {
  std::vector<SubtreeRow> rows;
  std::string texts;
  auto add_row = [&](Statement& s, int level, int64_t parent) {
    SubtreeRow row;
    row.id = s.Int(0);
    row.parent = parent;
    row.level = level;
    std::string_view name = s.TextView(1);
    std::string_view kind = s.TextView(2);
    row.name_at = static_cast<uint32_t>(texts.size());
    row.name_size = static_cast<uint32_t>(name.size());
    texts.append(name);
    row.kind_at = static_cast<uint32_t>(texts.size());
    row.kind_size = static_cast<uint32_t>(kind.size());
    texts.append(kind);
    rows.push_back(row);
  };
  {
    Statement s(*this, "SELECT id, name, kind, parent FROM node WHERE id = ?1");
    s.Bind(1, root);
    if (!s.Step()) return false;
    add_row(s, 0, s.Int(3));
  }
  // The keys level by level: the children of a level's keys in one pass
  // over the walk index through the range of their numbers (they lie
  // together when the keys were made in walk order), or a look-up per key
  // when other keys' numbers would make up most of that range.
  std::vector<uint32_t> parent_row;
  size_t begin = 0;
  for (int level = 1; level <= max_below && begin < rows.size(); ++level) {
    const size_t end = rows.size();
    int64_t low = rows[begin].id, high = rows[begin].id;
    for (size_t i = begin; i < end; ++i) {
      low = std::min(low, rows[i].id);
      high = std::max(high, rows[i].id);
    }
    if (Dense(low, high, end - begin)) {
      parent_row.assign(static_cast<size_t>(high - low) + 1, UINT32_MAX);
      for (size_t i = begin; i < end; ++i) parent_row[static_cast<size_t>(rows[i].id - low)] = static_cast<uint32_t>(i);
      Statement s(*this, walk_indexes_ ? "SELECT id, name, kind, parent FROM node INDEXED BY node_walk "
                                         "WHERE parent BETWEEN ?1 AND ?2 ORDER BY parent, seq"
                                       : "SELECT id, name, kind, parent FROM node "
                                         "WHERE parent BETWEEN ?1 AND ?2 ORDER BY parent, seq, id");
      s.Bind(1, low).Bind(2, high);
      while (s.Step()) {
        const uint32_t p = parent_row[static_cast<size_t>(s.Int(3) - low)];
        if (p == UINT32_MAX) continue;  // another tree's key
        if (rows[p].children == 0) rows[p].first_child = static_cast<uint32_t>(rows.size());
        ++rows[p].children;
        add_row(s, level, rows[p].id);
      }
    } else {
      Statement s(*this, walk_indexes_ ? "SELECT id, name, kind FROM node INDEXED BY node_walk WHERE parent = ?1 ORDER BY seq"
                                       : "SELECT id, name, kind FROM node WHERE parent = ?1 ORDER BY seq, id");
      for (size_t i = begin; i < end; ++i) {
        s.Bind(1, rows[i].id);
        rows[i].first_child = static_cast<uint32_t>(rows.size());
        while (s.Step()) {
          ++rows[i].children;
          add_row(s, level, rows[i].id);
        }
        s.Reset();
      }
    }
    begin = end;
  }

  int64_t low = rows[0].id, high = rows[0].id;
  for (const SubtreeRow& row : rows) {
    low = std::min(low, row.id);
    high = std::max(high, row.id);
  }
  // One pass over the value walk index from the lowest key to the highest,
  // unless other keys' values would make up most of it: then each key's
  // values are looked up by themselves.
  const bool one_pass = Dense(low, high, rows.size());
  std::vector<bool> inside;
  if (one_pass) {
    inside.assign(static_cast<size_t>(high - low) + 1, false);
    for (const SubtreeRow& row : rows) inside[static_cast<size_t>(row.id - low)] = true;
  }
  // Values of keys met by the pass before the walk reached them (when key
  // numbers do not follow the walk).
  struct Held {
    int ns;
    uint32_t at, name_size, type_size, data_size;
  };
  std::unordered_map<int64_t, std::vector<Held>> held;
  std::string held_texts;

  // With one name space asked for, its number is not read back.
  // The walk indexes give the order without a sort; a store made by other
  // means without them is read all the same, sorted.
  static const char* const kPass[2][2][2] = {
      {{"SELECT node, name, type, data, ns FROM value WHERE node = ?1 ORDER BY seq",
        "SELECT node, name, type, data FROM value WHERE node = ?1 AND ns = ?3 ORDER BY seq"},
       {"SELECT node, name, type, data, ns FROM value INDEXED BY value_walk WHERE node = ?1 ORDER BY seq",
        "SELECT node, name, type, data FROM value INDEXED BY value_walk WHERE node = ?1 AND ns = ?3 ORDER BY seq"}},
      {{"SELECT node, name, type, data, ns FROM value WHERE node BETWEEN ?1 AND ?2 ORDER BY node, seq",
        "SELECT node, name, type, data FROM value WHERE node BETWEEN ?1 AND ?2 AND ns = ?3 ORDER BY node, seq"},
       {"SELECT node, name, type, data, ns FROM value INDEXED BY value_walk "
        "WHERE node BETWEEN ?1 AND ?2 ORDER BY node, seq",
        "SELECT node, name, type, data FROM value INDEXED BY value_walk "
        "WHERE node BETWEEN ?1 AND ?2 AND ns = ?3 ORDER BY node, seq"}}};
  const char* sql = kPass[one_pass ? 1 : 0][walk_indexes_ ? 1 : 0][ns < 0 ? 0 : 1];
  Statement pass(*this, sql);
  if (ns >= 0) pass.Bind(3, static_cast<int64_t>(ns));
  // The pass's current row's key; -1 once the pass is done.
  int64_t node = -1;
  auto next_row = [&] { node = pass.Step() ? pass.Int(0) : -1; };
  auto row_value = [&]() {
    return TreeValue{ns < 0 ? static_cast<int>(pass.Int(4)) : ns, pass.TextView(1), pass.TextView(2), pass.TextView(3)};
  };
  if (one_pass) {
    pass.Bind(1, low).Bind(2, high);
    next_row();
  }

  std::vector<uint32_t> stack{0};
  while (!stack.empty()) {
    const SubtreeRow& row = rows[stack.back()];
    stack.pop_back();
    const std::string_view all(texts);
    key(TreeKey{row.id, row.parent, row.level, all.substr(row.name_at, row.name_size),
                all.substr(row.kind_at, row.kind_size)});
    if (!one_pass) {
      pass.Bind(1, row.id);
      while (pass.Step()) value(row_value());
      pass.Reset();
    } else {
      // Rows of keys the walk has not reached yet are held for them.
      while (node >= 0 && node < row.id) {
        if (inside[static_cast<size_t>(node - low)]) {
          TreeValue v = row_value();
          held[node].push_back(Held{v.ns, static_cast<uint32_t>(held_texts.size()), static_cast<uint32_t>(v.name.size()),
                                    static_cast<uint32_t>(v.type.size()), static_cast<uint32_t>(v.data.size())});
          held_texts.append(v.name).append(v.type).append(v.data);
        }
        next_row();
      }
      if (!held.empty()) {
        auto found = held.find(row.id);
        if (found != held.end()) {
          for (const Held& h : found->second) {
            const std::string_view t = std::string_view(held_texts).substr(h.at);
            value(TreeValue{h.ns, t.substr(0, h.name_size), t.substr(h.name_size, h.type_size),
                            t.substr(h.name_size + h.type_size, h.data_size)});
          }
          held.erase(found);
        }
      }
      while (node == row.id) {
        value(row_value());
        next_row();
      }
    }
    for (uint32_t c = row.children; c > 0; --c) stack.push_back(row.first_child + c - 1);
  }
  return true;
}

std::vector<VRNRBStore::NodeWithChildren> VRNRBStore::ChildrenWithTheirs(
    int64_t parent, std::string_view kind, std::string_view child_kind) {
  std::vector<NodeWithChildren> nodes;
  // Ordered as the walk index gives them, so that SQLite sorts nothing; a
  // child without children of that kind comes once, with nulls.
  Statement s(*this,
              "SELECT p.id, p.name, c.id, c.name FROM node p LEFT JOIN node c ON c.parent = p.id "
              "AND c.kind = ?3 WHERE p.parent = ?1 AND p.kind = ?2 ORDER BY p.seq, p.id, c.seq, c.id");
  s.Bind(1, parent).Bind(2, kind).Bind(3, child_kind);
  const std::string kind_text(kind);
  const std::string child_kind_text(child_kind);
  while (s.Step()) {
    const int64_t id = s.Int(0);
    if (nodes.empty() || nodes.back().node.id != id) {
      nodes.push_back(NodeWithChildren{Node{id, parent, s.Text(1), kind_text}, {}});
    }
    if (std::optional<int64_t> child = s.IntOrNull(2)) {
      nodes.back().children.push_back(Node{*child, id, s.Text(3), child_kind_text});
    }
  }
  return nodes;
}

void VRNRBStore::GrandChildValues(int64_t grandparent, std::string_view kind,
                                  std::string_view name,
                                  const std::function<void(int64_t node, Value&& value)>& each) {
  Statement s(*this,
              "SELECT v.node, v.ns, v.name, v.type, v.data FROM node p JOIN node c ON c.parent = "
              "p.id JOIN value v ON v.node = c.id AND v.ns = 0 AND v.name_fold = ?3 "
              "WHERE p.parent = ?1 AND p.kind = ?2 ORDER BY p.seq, p.id, c.seq, c.id");
  s.Bind(1, grandparent).Bind(2, kind).Bind(3, VRNRBFold(name));
  while (s.Step()) each(s.Int(0), Value{static_cast<int>(s.Int(1)), s.Text(2), ReadValue(s, 3)});
}

void VRNRBStore::SetValue(int64_t node, int ns, std::string_view name, const VRNRBValue& value) {
  CheckWritable();
  CheckName(name);
  Touch(node);
  auto missing = [&] {
    Throw("the key of value \"" + std::string(name) + "\" no longer exists", 0);
  };
  if (!in_transaction_ || doomed_) {
    if (!GetNode(node, nullptr)) missing();
    // A new value comes after the node's last one; one that is there
    // keeps its row, and so its place and first spelling.
    Statement s(*this,
                "INSERT INTO value(node, ns, name, name_fold, seq, type, data) VALUES(?1, ?2, ?3, ?4, "
                "(SELECT IFNULL(MAX(seq), 0) + 1 FROM value WHERE node = ?1), ?5, ?6) "
                "ON CONFLICT(node, ns, name_fold) DO UPDATE SET type = excluded.type, "
                "data = excluded.data");
    s.Bind(1, node).Bind(2, ns).Bind(3, name).Bind(4, VRNRBFold(name));
    s.Bind(5, VRNRBValue::TypeName(value.GetType())).Bind(6, value.StoredData());
    s.Step();
    return;
  }
  // Inside the session's transaction the node's existence and last seq are
  // asked once; then the seq is counted here.
  auto known = memo_.value_seq.find(node);
  if (known == memo_.value_seq.end()) {
    Statement last(*this,
                   "SELECT (SELECT IFNULL(MAX(seq), 0) FROM value WHERE node = ?1) FROM node "
                   "WHERE id = ?1");
    last.Bind(1, node);
    if (!last.Step()) missing();
    known = memo_.value_seq.emplace(node, last.Int(0)).first;
  }
  const std::string folded = VRNRBFold(name);
  const std::string data = value.StoredData();
  const char* type = VRNRBValue::TypeName(value.GetType());
  {
    Statement insert(*this,
                     "INSERT INTO value(node, ns, name, name_fold, seq, type, data) "
                     "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(node, ns, name_fold) DO NOTHING");
    insert.Bind(1, node).Bind(2, ns).Bind(3, name).Bind(4, folded).Bind(5, known->second + 1);
    insert.Bind(6, type).Bind(7, data);
    insert.Step();
  }
  if (sqlite3_changes(db_) > 0) {
    ++known->second;
    return;
  }
  // The name is there: the value is replaced in its row.
  Statement update(*this,
                   "UPDATE value SET type = ?4, data = ?5 WHERE node = ?1 AND ns = ?2 AND "
                   "name_fold = ?3");
  update.Bind(1, node).Bind(2, ns).Bind(3, folded).Bind(4, type).Bind(5, data);
  update.Step();
}

bool VRNRBStore::DeleteValue(int64_t node, int ns, std::string_view name) {
  CheckWritable();
  Touch(node);
  // The node's last seq may go with it.
  memo_.value_seq.erase(node);
  Statement s(*this, "DELETE FROM value WHERE node = ?1 AND ns = ?2 AND name_fold = ?3");
  s.Bind(1, node).Bind(2, ns).Bind(3, VRNRBFold(name));
  s.Step();
  return sqlite3_changes(db_) > 0;
}

void VRNRBStore::DeleteValues(int64_t node, int ns) {
  CheckWritable();
  Touch(node);
  memo_.value_seq.erase(node);
  Statement s(*this, "DELETE FROM value WHERE node = ?1 AND ns = ?2");
  s.Bind(1, node).Bind(2, ns);
  s.Step();
}

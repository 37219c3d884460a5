// The configuration store: one SQLite database file per installation.
//
//   node(id, parent, name, name_fold, seq, kind)   unique on (parent, name_fold)
//   value(node, ns, name, name_fold, seq, type, data) unique on (node, ns, name_fold)
//   indexes: node_walk(parent, seq); value_walk(node, seq, ns, name, type,
//   data), which holds what a walk over values reads (a store made with it
//   on (node, seq) alone gets it rebuilt when it is opened for writing)
//
// Root keys have parent 0. Names compare without regard to ASCII case and
// keep their first spelling; seq is creation order and every walk follows
// it; replacing a value keeps its row and so its place. Every name and value
// reaches SQLite as a bound parameter.
//
// This is the layer below the key API; programs use connection.h and key.h.
// One VRNRBStore is one session: all copies of a VRNConnection share it.
// A session is used by one thread at a time.
//
// A key is at most kMaxDepth levels below the root (a root key is level
// 1): creating a deeper one throws, so that every walk over the tree stays
// bounded. The store file is owner-only (0600) from its first byte, and
// SQLite's -wal and -shm files take the same mode.
#pragma once

#include <cstdint>
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/rb/value.h"

struct sqlite3;
struct sqlite3_stmt;

// Node kinds. Every node is also a plain key to the key API.
namespace VRNRBKind {
inline constexpr const char* Key = "key";
inline constexpr const char* Folder = "folder";
inline constexpr const char* Class = "class";
inline constexpr const char* Item = "item";
inline constexpr const char* DirectorySchema = "directory-schema";
inline constexpr const char* ClassSchema = "class-schema";
inline constexpr const char* ItemSchema = "item-schema";
inline constexpr const char* AttributeSchema = "attribute-schema";
bool IsValid(std::string_view kind);
}  // namespace VRNRBKind

// Value name spaces.
namespace VRNRBNs {
inline constexpr int Values = 0;      // values and properties
inline constexpr int Attributes = 1;  // item attributes
inline constexpr int Optional = 2;    // schema optional values
inline constexpr int Validators = 3;  // validator specs
}  // namespace VRNRBNs

// The root keys that `vrn-cs init` makes, in this order.
const std::vector<std::string>& VRNRBRootKeyNames();

class VRNRBStore {
 public:
  struct Node {
    int64_t id = 0;
    int64_t parent = 0;
    std::string name;
    std::string kind;
  };
  struct Value {
    int ns = 0;
    std::string name;
    VRNRBValue value;
  };

  // Opens an existing store for reading and writing. A missing file, a file
  // that is not SQLite, or one without the store's tables and root keys
  // throws VRNRBexception before anything in or beside it is changed.
  static std::shared_ptr<VRNRBStore> Open(const std::string& path);
  // Creates a new store with its tables and root keys, owner-only. Refuses
  // (throws) when a file already exists at the path. The store is made in
  // memory and saved as a new file that gets its name only when complete
  // (safe_save.h), so a failed or killed creation leaves no file at the
  // path, nor a temporary beside it.
  static void Create(const std::string& path);

  // The deepest level a key may have (a root key is level 1).
  static constexpr int kMaxDepth = 256;

  ~VRNRBStore();
  VRNRBStore(const VRNRBStore&) = delete;
  VRNRBStore& operator=(const VRNRBStore&) = delete;

  const std::string& Path() const { return path_; }

  // The session's one explicit transaction (BEGIN IMMEDIATE). A nested
  // begin, or a commit or rollback with none open, throws. SQLite ends a
  // transaction by itself on some errors (disk full, I/O, out of memory, a
  // trigger's RAISE(ROLLBACK)); every later write and the commit then
  // throw, so that nothing of the operation is committed, until Rollback.
  void BeginTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const { return in_transaction_; }
  // Throws when a write cannot join an open transaction: SQLite ended it
  // by itself, an earlier error doomed it, or only a read scope is open.
  // A failure names the caller as the store operation that failed.
  void CheckWritable(std::source_location where = std::source_location::current());

  // A read of many statements (a whole tree) that sees one committed
  // state; programs bracket it with VRNRBTransaction (connection.h).
  // Outside any transaction BeginRead opens a read transaction, inside the
  // session's transaction or another read it joins that one, and says
  // whether it opened one; EndRead gets that answer back. Writes while a
  // read is open outside the session's transaction throw, and so does
  // BeginTransaction.
  bool BeginRead();
  void EndRead(bool opened);
  // True inside a read opened outside the session's transaction and
  // outside every write call: until it ends, the session writes nothing
  // and every read gives what the same read gave before.
  bool InReadOnlyRead() const {
    return read_depth_ > 0 && !in_transaction_ && scope_depth_ == 0 && !doomed_;
  }

  // Copies what the write-ahead log holds into the store file (a passive
  // checkpoint: it waits for no one). Nothing while a transaction is open;
  // never throws. The session's close does the same when no other session
  // has the store open.
  void Checkpoint() noexcept;

  // Brackets one write call: outside a transaction it is a transaction of
  // its own, inside one a savepoint; without Done() it is undone. Nested
  // scopes join the outermost one.
  class WriteScope {
   public:
    // A failure names the code that opened the scope as its operation.
    explicit WriteScope(VRNRBStore& store, std::source_location where = std::source_location::current());
    ~WriteScope();
    void Done(std::source_location where = std::source_location::current());
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;

   private:
    VRNRBStore& store_;
    bool outer_;
    bool done_ = false;
  };

  // Nodes.
  bool GetNode(int64_t id, Node* out);
  bool FindChild(int64_t parent, std::string_view name, Node* out);
  std::vector<Node> Children(int64_t parent);
  // Only the children of that kind, in the same order.
  std::vector<Node> ChildrenOfKind(int64_t parent, std::string_view kind);
  // The level of a node (a root key is 1); at most kMaxDepth + 1 is
  // counted, however deep the node is; 0 for a node that does not exist.
  int Depth(int64_t id);
  // Creates a child; throws when the name is empty or already taken, or
  // when the child would be deeper than kMaxDepth.
  Node CreateChild(int64_t parent, std::string_view name, std::string_view kind);
  // The child of that name (in any letter case) when there is one,
  // otherwise a new one of that kind (inside its own write scope); *created
  // says which. Inside the session's transaction this is one statement for
  // a new child instead of a lookup and then an insert.
  Node OpenOrCreateChild(int64_t parent, std::string_view name, std::string_view kind,
                         bool* created);
  void SetKind(int64_t id, std::string_view kind);
  // Deletes the node, everything below it and all their values.
  void DeleteSubtree(int64_t id);

  // Values. ns -1 in Values() walks every name space in one seq order.
  bool GetValue(int64_t node, int ns, std::string_view name, Value* out);
  std::vector<Value> Values(int64_t node, int ns);
  // The values (every name space) of all children of a node in one
  // statement, each handed to `each` with its child's id as it is read:
  // the children in seq order, the values of each in seq order, a child
  // without values not at all.
  void ChildValues(int64_t parent, const std::function<void(int64_t node, Value&& value)>& each);
  // The children of `kind` of the node, each with its own children of
  // `child_kind`, both in seq order, in one statement.
  struct NodeWithChildren {
    Node node;
    std::vector<Node> children;
  };
  std::vector<NodeWithChildren> ChildrenWithTheirs(int64_t parent, std::string_view kind,
                                                   std::string_view child_kind);
  // The plain value (name space 0) of one name of each child of those
  // children of the node that are of `kind`, handed to `each` with its
  // node's id.
  void GrandChildValues(int64_t grandparent, std::string_view kind, std::string_view name,
                        const std::function<void(int64_t node, Value&& value)>& each);
  // A whole subtree read in two statements, one for its keys and one
  // ordered pass over their values: `key` gets each key depth first in
  // store order (a key, then its subkeys, each in seq order), and `value`
  // then gets that key's values of name space `ns` (-1: every one) in seq
  // order, before the next key comes. Keys more than `max_below` levels
  // below `root` are not read (the limit keeps a looped tree bounded).
  // The texts stay valid only during the call. False, with nothing read,
  // when there is no node `root`. Callers bracket it with a read or a
  // transaction, so that the two statements see one state.
  struct TreeKey {
    int64_t id = 0;
    int64_t parent = 0;
    int level = 0;  // below root: 0 for root itself
    std::string_view name;
    std::string_view kind;
  };
  struct TreeValue {
    int ns = 0;
    std::string_view name;
    std::string_view type;  // the stored type name
    std::string_view data;  // the stored data
  };
  bool ReadSubtree(int64_t root, int max_below, int ns, const std::function<void(const TreeKey&)>& key,
                   const std::function<void(const TreeValue&)>& value);

  // Adds the value, or replaces it in place (its first spelling stays).
  void SetValue(int64_t node, int ns, std::string_view name, const VRNRBValue& value);
  bool DeleteValue(int64_t node, int ns, std::string_view name);
  void DeleteValues(int64_t node, int ns);
  // A value from its stored type name and data; throws on an unknown type
  // or data that does not fit it.
  static VRNRBValue DecodeValue(const std::string& type_name, const std::string& data);

  // Changes whenever what a key object remembers of its node's kind may
  // have gone stale (a new transaction or read, a change of kind, a
  // deletion, a rollback); 0 outside any transaction or read, where
  // another process may change the store between two calls.
  uint64_t KindEpoch() const {
    return (in_transaction_ || read_depth_ > 0) && !doomed_ ? kind_epoch_ : 0;
  }

  // The epoch under which what a read found may stand for a second read
  // of the same (read_snapshot.h): inside a read opened outside the
  // session's transaction, where nothing is written, and inside the
  // session's transaction, where only the session writes and its writes
  // are counted (WrittenSince); 0 elsewhere.
  uint64_t SnapshotEpoch() const {
    return InReadOnlyRead() || (in_transaction_ && !doomed_) ? KindEpoch() : 0;
  }
  // A count of the session's writes inside its transaction, and whether a
  // node's values or its list of children were written after the count
  // stood at `stamp`. A deletion, a change of kind and every rollback
  // change the epoch instead, and so outdate every read at once.
  uint64_t WriteStamp() const {
    // From now on the writes are counted: those before it do not matter.
    count_writes_ = true;
    return write_stamp_;
  }
  bool WrittenSince(int64_t node, uint64_t stamp) const;
  // What a typed view of a node read inside the session's transaction,
  // kept for other views of the same node (a folder's items, read by the
  // automatic update and looked up again by the walk after it); dropped
  // with everything else the session remembers of the tree. The reader
  // checks that it is still current. Outside the transaction nothing is
  // kept.
  void KeepRead(int64_t node, std::any read);
  const std::any* KeptRead(int64_t node) const;

  // Runs SQL without parameters (schema statements, pragmas).
  void Exec(const char* sql, std::source_location where = std::source_location::current());

  // A prepared statement from the session's cache; reset when released.
  class Statement {
   public:
    // Failures name the code that prepares or steps the statement as the
    // store operation that failed.
    Statement(VRNRBStore& store, const char* sql, std::source_location where = std::source_location::current());
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& Bind(int index, int64_t value);
    Statement& Bind(int index, std::string_view text);
    // True while a row is there; throws on errors.
    bool Step(std::source_location where = std::source_location::current());
    // Back to before the first row, keeping the bindings.
    void Reset();
    int64_t Int(int column);
    std::string Text(int column);
    // The column's text without a copy; valid until the next Step.
    std::string_view TextView(int column);
    // The column's number, or nothing when it is NULL.
    std::optional<int64_t> IntOrNull(int column);

   private:
    VRNRBStore& store_;
    sqlite3_stmt* stmt_;
  };

 private:
  VRNRBStore(std::string path, sqlite3* db);
  // Rebuilds a walk index of an older store with the columns walks read;
  // a store that cannot be written now stays as it is.
  void MigrateValueWalk() noexcept;
  // Whether the store has both walk indexes (a store made by other means
  // may lack them; reads then go without).
  bool HasWalkIndexes() noexcept;
  [[noreturn]] void Fail(const std::string& what, int code, std::source_location where);
  void CheckName(std::string_view name, std::source_location where = std::source_location::current());
  // Notes a failed statement: an error after which SQLite may have rolled
  // back dooms the session's transaction.
  void NoteFailure(int code);
  // Drops everything the session remembers of the tree (see memo_).
  void ForgetTree();
  // The level of a node (as Depth), remembered while the transaction
  // lasts.
  int KnownDepth(int64_t id);
  // Inserts the child and returns true, or returns false with the child of
  // that name that is there (in any letter case) in *out.
  // Its failures name `where` (the public operation) as what failed.
  bool InsertChild(int64_t parent, std::string_view name, std::string_view kind, Node* out,
                   std::source_location where);


  std::string path_;
  sqlite3* db_;
  bool walk_indexes_ = true;
  std::map<const char*, sqlite3_stmt*> statements_;
  bool in_transaction_ = false;
  // Set when the open transaction can no longer commit whole.
  bool doomed_ = false;
  int scope_depth_ = 0;
  int read_depth_ = 0;
  // What the writes of the session's transaction learnt of the tree, so
  // that the next write need not ask again: the level of each node met,
  // and the highest seq among a node's children and among its values.
  // Only the session writes while its transaction is open, so this stays
  // true until the transaction ends; it is dropped then, at every
  // rollback (of the transaction or of a call's savepoint) and at every
  // deletion. Outside the session's transaction nothing is kept.
  struct TreeMemo {
    std::unordered_map<int64_t, int> depth;
    std::unordered_map<int64_t, int64_t> child_seq;
    std::unordered_map<int64_t, int64_t> value_seq;
    // The write stamp of each node's last write (values or children).
    std::unordered_map<int64_t, uint64_t> written;
    std::unordered_map<int64_t, std::any> reads;
  };
  // Notes a write of the node's values or children (inside the session's
  // transaction).
  void Touch(int64_t node);
  TreeMemo memo_;
  uint64_t kind_epoch_ = 1;
  uint64_t write_stamp_ = 0;
  // Whether a reader took a write stamp since the tree was last forgotten:
  // until one does, a write need not be counted.
  mutable bool count_writes_ = false;
};

// Lower-case ASCII form under which names are compared.
std::string VRNRBFold(std::string_view name);

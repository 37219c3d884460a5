// Runs the real vrn-cs program against temporary stores.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include "platform/rb/store.h"
#include "platform/rb/test_support.h"

namespace {

const std::string kSeed = std::string(VRN_SOURCE_ROOT) + "/examples/installation/seed.cs";
const std::string kGolden = std::string(VRN_SOURCE_ROOT) + "/vrn_cs/testdata/seed.dump";

VrnRunResult Cs(const std::vector<std::string>& args) { return VrnRun(VRN_CS_PROGRAM, args); }

// Each test gets its own temporary folder holding a store created with init and loaded with the
// seed; an ASSERT failing in SetUp skips the test body.
class VrnCsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Cs({"init", store_}).exit_code, 0);
    VrnRunResult load = Cs({"load", store_, kSeed});
    ASSERT_EQ(load.exit_code, 0) << load.err;
  }
  // A dump counts as good only with exit 0 and nothing on standard error; the text is returned for
  // comparison.
  std::string Dump(const std::string& store) {
    VrnRunResult dump = Cs({"dump", store});
    EXPECT_EQ(dump.exit_code, 0) << dump.err;
    EXPECT_EQ(dump.err, "");
    return dump.out;
  }
  VrnTempDir dir_;
  // dir_ is declared before store_, so it is built first and File() can name a path inside it.
  std::string store_ = dir_.File("store.db");
};

}  // namespace

// The dump must match the golden file and must be a fixed point: loading it into a fresh store
// dumps the same bytes.
TEST_F(VrnCsTest, ADumpOfTheSeedIsGoldenAndReloadsByteForByte) {
  std::string first = Dump(store_);
  VrnExpectGolden(kGolden, first);

  std::string dump_file = dir_.File("dump.cs");
  VrnWriteFile(dump_file, first);
  std::string fresh = dir_.File("fresh.db");
  ASSERT_EQ(Cs({"init", fresh}).exit_code, 0);
  VrnRunResult load = Cs({"load", fresh, dump_file});
  ASSERT_EQ(load.exit_code, 0) << load.err;
  EXPECT_EQ(Dump(fresh), first);

  // A full key path is accepted, and the output names keys relative to the root. A key with no
  // values prints only its header and a blank line.
  VrnRunResult part = Cs({"dump", store_, "/ZTL_Software/vrnkel/Config/process-configurations/qx/log"});
  EXPECT_EQ(part.exit_code, 0) << part.err;
  EXPECT_EQ(part.out,
            "[process-configurations/qx/log]\n\n[process-configurations/qx/log/initialization]\n"
            "level:d = 1\n");
}

TEST_F(VrnCsTest, InitRefusesAnExistingFile) {
  std::string before = VrnReadFile(store_);
  VrnRunResult again = Cs({"init", store_});
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_NE(again.err.find("already exists"), std::string::npos) << again.err;
  // A refused init must leave the existing store's bytes untouched.
  EXPECT_EQ(VrnReadFile(store_), before);
}

TEST_F(VrnCsTest, ALoadWithABadLineNamesItAndWritesNothing) {
  std::string before = Dump(store_);
  std::string good = dir_.File("good.cs"), bad = dir_.File("bad.cs");
  VrnWriteFile(good, "[repository/new-one]\nhost = a\n");
  VrnWriteFile(bad, "; header\n[repository/new-two]\nport:d = 515\nenabled:b = maybe\n");
  VrnRunResult load = Cs({"load", store_, good, bad});
  EXPECT_EQ(load.exit_code, 1);
  EXPECT_NE(load.err.find(bad + ":4: "), std::string::npos) << load.err;
  // Both files load in one transaction, so the error in the second also discards the first.
  EXPECT_EQ(Dump(store_), before) << "nothing of either file is written";

  VrnRunResult missing = Cs({"load", store_, dir_.File("none.cs")});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("none.cs"), std::string::npos);
}

TEST_F(VrnCsTest, RmRemovesASubtree) {
  // The key is given as "QX" but dumps as "qx", so rm matches names without regard to case.
  VrnRunResult rm = Cs({"rm", store_, "process-configurations/QX/groups"});
  ASSERT_EQ(rm.exit_code, 0) << rm.err;
  std::string after = Dump(store_);
  EXPECT_EQ(after.find("[process-configurations/qx/groups"), std::string::npos);
  EXPECT_EQ(after.find("pdf2html"), std::string::npos);
  EXPECT_NE(after.find("[process-configurations/qx/items]"), std::string::npos);

  EXPECT_EQ(Cs({"rm", store_, "process-configurations/qx/groups"}).exit_code, 1) << "already gone";
  // A top-level key such as "repository" is refused; only keys below a root can be removed.
  VrnRunResult root = Cs({"rm", store_, "repository"});
  EXPECT_EQ(root.exit_code, 1);
  EXPECT_NE(root.err.find("root key"), std::string::npos) << root.err;
  // A name that is no key is said to be none, root level or not.
  for (const std::string missing : {"nosuch", "repository/nosuch"}) {
    VrnRunResult none = Cs({"rm", store_, missing});
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_EQ(none.err, "vrn-cs: no key " + missing + " in " + store_ + "\n");
  }
  // None of the failed removals may change the store.
  EXPECT_EQ(Dump(store_), after);
}

TEST_F(VrnCsTest, MissingOrForeignStoresAndBadUsage) {
  VrnRunResult missing = Cs({"dump", dir_.File("none.db")});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("does not exist"), std::string::npos) << missing.err;
  // Dumping a missing store must not create the file.
  EXPECT_FALSE(VrnFileExists(dir_.File("none.db")));

  VrnWriteFile(dir_.File("text.db"), "not a store\n");
  VrnRunResult foreign = Cs({"load", dir_.File("text.db"), kSeed});
  EXPECT_EQ(foreign.exit_code, 1);
  EXPECT_NE(foreign.err.find("not an SQLite database"), std::string::npos) << foreign.err;
  // A file that is not a store stays byte for byte as it was after the failed load.
  EXPECT_EQ(VrnReadFile(dir_.File("text.db")), "not a store\n");

  EXPECT_EQ(Cs({}).exit_code, 2);
  EXPECT_EQ(Cs({"frobnicate", store_}).exit_code, 2);
  EXPECT_EQ(Cs({"load", store_}).exit_code, 2);
  // An unknown key path passed to dump is a run-time error (1), not a usage error (2).
  EXPECT_EQ(Cs({"dump", store_, "no-such-root"}).exit_code, 1);
}

TEST_F(VrnCsTest, ASeedMustBeARegularReadableFile) {
  std::string before = Dump(store_);
  for (const std::string& seed : {dir_.Path(), std::string("/dev/null")}) {
    VrnRunResult load = Cs({"load", store_, seed});
    EXPECT_EQ(load.exit_code, 1) << seed;
    EXPECT_NE(load.err.find(seed + ": is not a regular file"), std::string::npos) << load.err;
  }
  EXPECT_EQ(Dump(store_), before);
}

// The names in a folder that begin with a dot.
std::vector<std::string> HiddenNames(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // Entries from directory_iterator carry non-empty file names, so name[0] exists.
    if (name[0] == '.') names.push_back(name);
  }
  return names;
}

TEST_F(VrnCsTest, InitMakesAnOwnerOnlyStoreAndAKilledInitBlocksNoOther) {
  auto mode = [](const std::string& file) {
    struct stat info;
    // The mask keeps the permission bits with setuid, setgid and sticky; -1 stands for a failed
    // stat.
    return ::stat(file.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
  };
  EXPECT_EQ(mode(store_), 0600);
  // Killed at any moment, init leaves at its path nothing or a whole store,
  // and nothing beside it. The kills are spread over the time one whole
  // init takes here.
  const auto start = std::chrono::steady_clock::now();
  // One uninterrupted init is timed to spread the kill delays over its length.
  ASSERT_EQ(Cs({"init", dir_.File("timed.db")}).exit_code, 0);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  // The timed store is removed so it does not count in the checks below.
  std::filesystem::remove(dir_.File("timed.db"));
  const int rounds = 30;
  for (int round = 0; round < rounds; ++round) {
    std::string path = dir_.File("killed" + std::to_string(round) + ".db");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child runs vrn-cs directly; if execl fails, _exit(127) ends it without running the
      // test framework's copied exit handlers.
      execl(VRN_CS_PROGRAM, VRN_CS_PROGRAM, "init", path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Round r waits r/30 of the measured time, so round 0 kills at once and, for a 3000 µs init,
    // round 10 waits 1000 µs.
    usleep(static_cast<useconds_t>(whole.count() * round / rounds));
    kill(pid, SIGKILL);
    int status = 0;
    // The child is reaped before its path is inspected.
    waitpid(pid, &status, 0);
    // Nor anything beside it: no temporary copy of a store is ever named.
    EXPECT_EQ(HiddenNames(dir_.Path()), std::vector<std::string>{}) << "round " << round;
    // Whatever the kill left must be usable: an existing file must dump the repository key, and a
    // missing one must not stop a new init.
    if (VrnFileExists(path)) {
      EXPECT_EQ(Cs({"dump", path, "repository"}).exit_code, 0) << "round " << round;
    } else {
      EXPECT_EQ(Cs({"init", path}).exit_code, 0) << "round " << round;
    }
  }
}

// Puts a chain of `levels` keys named "d" below the key `parent_path`
// straight into the store file, as another tool could.
void MakeDeepChain(const std::string& store, const std::string& parent_sql, int levels) {
  // The chain's ids run from 1000001 to 1000000 + levels. The first key's parent comes from
  // parent_sql, and each later key's parent, 999999 + i, is the id of the key made one step
  // before: for i = 2 the parent is 1000001.
  std::string sql =
      "WITH RECURSIVE chain(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM chain WHERE i < " +
      std::to_string(levels) +
      ") INSERT INTO node(id, parent, name, name_fold, seq, kind) SELECT 1000000 + i, "
      "CASE WHEN i = 1 THEN (" + parent_sql + ") ELSE 999999 + i END, 'd', 'd', 1, 'key' FROM chain;";
  // The rows go in with raw SQL, past the loader's depth check.
  VRNRBStore::Open(store)->Exec(sql.c_str());
}

TEST_F(VrnCsTest, KeysDeeperThanTheLimitAreRefusedAndNeverCrashADump) {
  std::string before = Dump(store_);
  std::string deep = "[repository";
  // 256 "/d" names after "repository" make 257 levels, one more than allowed.
  for (int level = 2; level <= 257; ++level) deep += "/d";
  VrnWriteFile(dir_.File("deep.cs"), deep + "]\nv = x\n");
  VrnRunResult load = Cs({"load", store_, dir_.File("deep.cs")});
  EXPECT_EQ(load.exit_code, 1);
  EXPECT_NE(load.err.find("deep.cs:1: "), std::string::npos) << load.err;
  EXPECT_NE(load.err.find("at most 256 levels"), std::string::npos) << load.err;
  EXPECT_EQ(Dump(store_), before);

  // The deepest allowed key loads and dumps.
  std::string limit = "[repository";
  // 255 "/d" names after "repository" make exactly 256 levels.
  for (int level = 2; level <= 256; ++level) limit += "/d";
  VrnWriteFile(dir_.File("limit.cs"), limit + "]\nv = x\n");
  ASSERT_EQ(Cs({"load", store_, dir_.File("limit.cs")}).exit_code, 0);
  EXPECT_NE(Dump(store_).find(limit + "]\nv = x\n"), std::string::npos);

  // A chain far deeper, made behind the store's back: an error, no crash.
  MakeDeepChain(store_, "SELECT id FROM node WHERE parent = 0 AND name_fold = 'component-info'", 100000);
  VrnRunResult dump = Cs({"dump", store_});
  EXPECT_EQ(dump.exit_code, 1) << dump.err;
  EXPECT_NE(dump.err.find("deeper than 256 levels"), std::string::npos) << dump.err;
  // The top of the deep chain can still be removed, and afterwards dumps succeed again.
  ASSERT_EQ(Cs({"rm", store_, "component-info/d"}).exit_code, 0);
  EXPECT_EQ(Dump(store_).find("[component-info/d]"), std::string::npos);
}

// Help goes to standard output with exit 0; a usage error names what is
// wrong (an unknown command by its name) and puts the usage on standard
// error with exit 2.
TEST(VrnCsUsage, HelpAndUsageErrors) {
  // The help text from "--help" is the reference that "-h", "help" and every usage error are
  // compared with.
  VrnRunResult reference = Cs({"--help"});
  ASSERT_EQ(reference.exit_code, 0) << reference.err;
  EXPECT_EQ(reference.out.rfind("usage: vrn-cs init STORE\n", 0), 0u) << reference.out;
  EXPECT_EQ(reference.err, "");
  for (const std::string help : {"-h", "help"}) {
    VrnRunResult run = Cs({help});
    EXPECT_EQ(run.exit_code, 0) << help;
    EXPECT_EQ(run.out, reference.out) << help;
    EXPECT_EQ(run.err, "") << help;
  }
  struct Row {
    std::vector<std::string> args;
    std::string first_line;  // the first line on standard error
  };
  // "--verbose" before the command is taken as an unknown command, and "dump" with no store is a
  // wrong count.
  const std::vector<Row> rows = {
      {{}, "usage: vrn-cs init STORE"},
      {{"dmp", "x"}, "vrn-cs: unknown command dmp"},
      {{"dmp"}, "vrn-cs: unknown command dmp"},
      {{"--verbose", "dump"}, "vrn-cs: unknown command --verbose"},
      {{"load", "x.db"}, "vrn-cs: wrong number of operands for load"},
      {{"dump"}, "vrn-cs: wrong number of operands for dump"},
      {{"rm", "x.db", "a", "b"}, "vrn-cs: wrong number of operands for rm"},
  };
  for (const Row& row : rows) {
    VrnRunResult run = Cs(row.args);
    std::string shown = ::testing::PrintToString(row.args);
    EXPECT_EQ(run.exit_code, 2) << shown;
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), row.first_line) << shown << run.err;
    // The whole usage text must follow the first line on standard error.
    EXPECT_NE(run.err.find(reference.out), std::string::npos) << shown << run.err;
  }
}

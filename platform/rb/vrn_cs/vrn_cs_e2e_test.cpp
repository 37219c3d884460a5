// Runs the real vrn-cs program against temporary stores.
#include <gtest/gtest.h>

#include "platform/rb/test_support.h"

namespace {

// Both paths are built from VRN_SOURCE_ROOT, so the test reads the seed and golden files from the
// source tree.
const std::string kSeed = std::string(VRN_SOURCE_ROOT) + "/examples/installation/seed.cs";
const std::string kGolden = std::string(VRN_SOURCE_ROOT) + "/platform/rb/vrn_cs/testdata/seed.dump";

// Runs the built program named by VRN_CS_PROGRAM with the given arguments.
VrnRunResult Cs(const std::vector<std::string>& args) { return VrnRun(VRN_CS_PROGRAM, args); }

class VrnCsTest : public ::testing::Test {
 protected:
  // ASSERT stops the test when init or load fails, so every test body starts from a seeded store.
  void SetUp() override {
    ASSERT_EQ(Cs({"init", store_}).exit_code, 0);
    VrnRunResult load = Cs({"load", store_, kSeed});
    ASSERT_EQ(load.exit_code, 0) << load.err;
  }
  // EXPECT is used instead of ASSERT because gtest's ASSERT macros need a void function. A dump
  // must also leave stderr empty.
  std::string Dump(const std::string& store) {
    VrnRunResult dump = Cs({"dump", store});
    EXPECT_EQ(dump.exit_code, 0) << dump.err;
    EXPECT_EQ(dump.err, "");
    return dump.out;
  }
  // dir_ must be declared before store_, since members initialize in declaration order and store_
  // is built from dir_.File.
  VrnTempDir dir_;
  std::string store_ = dir_.File("store.db");
};

}  // namespace

TEST_F(VrnCsTest, ADumpOfTheSeedIsGoldenAndReloadsByteForByte) {
  // The first dump is compared with the golden file, then loaded into a fresh store, whose dump
  // must match byte for byte.
  std::string first = Dump(store_);
  EXPECT_EQ(first, VrnReadFile(kGolden)) << "regenerate testdata/seed.dump after a seed change";

  std::string dump_file = dir_.File("dump.cs");
  VrnWriteFile(dump_file, first);
  std::string fresh = dir_.File("fresh.db");
  ASSERT_EQ(Cs({"init", fresh}).exit_code, 0);
  VrnRunResult load = Cs({"load", fresh, dump_file});
  ASSERT_EQ(load.exit_code, 0) << load.err;
  EXPECT_EQ(Dump(fresh), first);

  // A dump given a full path prints only that subtree. It starts with a header for the key itself,
  // which holds no values, and gives section names relative to the configuration root.
  VrnRunResult part = Cs({"dump", store_, "/ZTL_Software/vrnkel/Config/process-configurations/qx/log"});
  EXPECT_EQ(part.exit_code, 0) << part.err;
  EXPECT_EQ(part.out,
            "[process-configurations/qx/log]\n\n[process-configurations/qx/log/initialization]\n"
            "level:d = 1\n");
}

TEST_F(VrnCsTest, InitRefusesAnExistingFile) {
  // A second init must exit 1 and leave the existing file's bytes unchanged.
  std::string before = VrnReadFile(store_);
  VrnRunResult again = Cs({"init", store_});
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_NE(again.err.find("already exists"), std::string::npos) << again.err;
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
  // Load is all or nothing across files: the good file's key must not appear either.
  EXPECT_EQ(Dump(store_), before) << "nothing of either file is written";

  VrnRunResult missing = Cs({"load", store_, dir_.File("none.cs")});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("none.cs"), std::string::npos);
}

TEST_F(VrnCsTest, RmRemovesASubtree) {
  // The path uses "QX" while the stored key is "qx", so rm must match keys regardless of case.
  VrnRunResult rm = Cs({"rm", store_, "process-configurations/QX/groups"});
  ASSERT_EQ(rm.exit_code, 0) << rm.err;
  std::string after = Dump(store_);
  EXPECT_EQ(after.find("[process-configurations/qx/groups"), std::string::npos);
  EXPECT_EQ(after.find("pdf2html"), std::string::npos);
  EXPECT_NE(after.find("[process-configurations/qx/items]"), std::string::npos);

  // A second removal of the same subtree exits 1, and removing a root key is refused. Neither
  // failure may change the store.
  EXPECT_EQ(Cs({"rm", store_, "process-configurations/qx/groups"}).exit_code, 1) << "already gone";
  VrnRunResult root = Cs({"rm", store_, "repository"});
  EXPECT_EQ(root.exit_code, 1);
  EXPECT_NE(root.err.find("root key"), std::string::npos) << root.err;
  EXPECT_EQ(Dump(store_), after);
}

TEST_F(VrnCsTest, MissingOrForeignStoresAndBadUsage) {
  // Dumping a missing store exits 1 and must not create the file.
  VrnRunResult missing = Cs({"dump", dir_.File("none.db")});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("does not exist"), std::string::npos) << missing.err;
  EXPECT_FALSE(VrnFileExists(dir_.File("none.db")));

  VrnWriteFile(dir_.File("text.db"), "not a store\n");
  // A file that is not an SQLite database is rejected and left byte for byte as it was.
  VrnRunResult foreign = Cs({"load", dir_.File("text.db"), kSeed});
  EXPECT_EQ(foreign.exit_code, 1);
  EXPECT_NE(foreign.err.find("not an SQLite database"), std::string::npos) << foreign.err;
  EXPECT_EQ(VrnReadFile(dir_.File("text.db")), "not a store\n");

  // Usage errors (no command, an unknown command, a missing file argument) exit 2. A well-formed
  // dump of an absent key exits 1.
  EXPECT_EQ(Cs({}).exit_code, 2);
  EXPECT_EQ(Cs({"frobnicate", store_}).exit_code, 2);
  EXPECT_EQ(Cs({"load", store_}).exit_code, 2);
  EXPECT_EQ(Cs({"dump", store_, "no-such-root"}).exit_code, 1);
}

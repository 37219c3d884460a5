/*
 * Runs the builder in process against a temporary store that SetUp seeds with one old repository,
 * v_rep_old, beside a reps.ini that holds v_rep_new. Each test takes a Dump of the repositories
 * first and compares it afterwards, so a run that must change nothing is checked by equal dumps.
 * Run puts the program name first in argv, captures both streams and copies the second option list
 * once the run is over. The cases cover the option check and usage, which mode wins, bad -rep
 * paths, and a store that refuses a write half way.
 */
#include "repository_info/build_repository_info.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/rb/store.h"
#include "platform/rb/test_support.h"
#include "repository_info/repository_test_dump.h"

namespace {

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// The builder run in process against a store of its own, reached through a
// connection file as the program reaches it.
class BuildRepositoryInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VrnWriteFile(dir_.File("connections.ini"), "[configserver]\nstore = store.db\ncomponent-id = x\n");
    connection_ = VrnMakeStore(dir_.File("store.db"));
    // A load of reps.ini replaces this repository, so finding it still in Dump shows that nothing
    // was loaded.
    VRNRBKey old = VRNRBRootKey("repository", connection_).CreateSubkey("v_rep_old");
    old.SetValue("tcp-host-name", VRNRBValue("old.example"));
    // The keys keep their underscores here, and the -attr list repeats them exactly as written.
    VrnWriteFile(dir_.File("reps.ini"),
                 "[v_rep_new]\ntcp_host_name = new.example\nencrypt_password = Pa55\n");
  }

  Outcome Run(const std::vector<std::string>& args) {
    VRNBuildRepositoryInfo tool;
    tool.SetConnectionFile(dir_.File("connections.ini"));
    // argv[0] is the program name, just as main would get it; the error prefix
    // "ztl-vrn-build-repinfo: " and the usage header use the same name.
    std::vector<const char*> argv{VRNBuildRepositoryInfo::kProgramName};
    for (const auto& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    tool.SetStreams(out, err);
    int code = tool.RunUtility(static_cast<int>(argv.size()), argv.data(),
                               VRNBuildRepositoryInfo::kProgramName);
    // The list is read only after RunUtility, because AddUsageLines adds "-profile" to it during
    // the run.
    second_options_ = tool.GetSecondOptionList();
    return {code, out.str(), err.str()};
  }

  std::string Dump() { return DumpRepositories(connection_); }

  VrnTempDir dir_;
  VRNConnection connection_;
  std::vector<std::string> second_options_;
};

TEST_F(BuildRepositoryInfoTest, CommandLineCheckAndUsage) {
  struct Case {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{}, 2},
      {{"-n=inst"}, 2},
      {{"-profile"}, 2},
      {{"-x=1", "free"}, 2},
      {{"-n=inst", "-profile"}, 0},  // complete, and nothing is done
      {{"-rep=" + dir_.File("reps.ini"), "-attr=" + dir_.File("list.txt")}, 0},
  };
  std::string before = Dump();
  for (const auto& c : cases) {
    Outcome o = Run(c.args);
    EXPECT_EQ(o.code, c.code) << testing::PrintToString(c.args) << o.err;
  }
  EXPECT_EQ(Dump(), before);

  Outcome help = Run({"-h"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out,
            "Usage: ztl-vrn-build-repinfo\n"
            "\t-rep=<ini> - repository data file\n"
            "\t-extract=<filename> - target file\n"
            "\t-attr=<attr_file_name> -- LDAP attribute file\n"
            "\t-n=<repository installation name>\n");
  EXPECT_EQ(second_options_, std::vector<std::string>{"-profile"});
}

TEST_F(BuildRepositoryInfoTest, FirstModeWinsAndTheListNeedsNoStore) {
  std::string before = Dump();
  // -extract before -rep: only the extraction, into an owner-only file.
  Outcome extract = Run({"-rep=" + dir_.File("reps.ini"), "-extract=" + dir_.File("out.ini")});
  ASSERT_EQ(extract.code, 0) << extract.err;
  EXPECT_EQ(Dump(), before);
  EXPECT_EQ(VrnReadFile(dir_.File("out.ini")), "[v_rep_old]\ntcp-host-name = old.example\n");
  struct stat st {};
  ASSERT_EQ(::stat(dir_.File("out.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // -attr before -rep: only the list, also when there is no store at all.
  std::filesystem::remove(dir_.File("store.db"));
  // The -attr branch never calls Connect, so removing store.db has no effect on it.
  Outcome attr = Run({"-rep=" + dir_.File("reps.ini"), "-attr=" + dir_.File("list.txt")});
  ASSERT_EQ(attr.code, 0) << attr.err;
  EXPECT_EQ(VrnReadFile(dir_.File("list.txt")),
            "external_repositories\ttcp_host_name\nexternal_repositories\tencrypt_password\n");
  // RequiredOption throws on the missing -rep, and the exit code is nonzero.
  EXPECT_NE(Run({"-attr=" + dir_.File("list.txt")}).code, 0) << "the list needs its -rep file";
}

TEST_F(BuildRepositoryInfoTest, ABadRepositoryFileDeletesNothing) {
  std::string before = Dump();
  std::filesystem::create_directory(dir_.File("adir"));
  // An empty value, a missing file and a directory all fail in ReadRepositoryIni before Connect,
  // so no repository is deleted.
  std::vector<std::string> bad = {"-rep=", "-rep=" + dir_.File("missing.ini"),
                                  "-rep=" + dir_.File("adir")};
  if (::geteuid() != 0) {  // root reads any file
    VrnWriteFile(dir_.File("locked.ini"), "[v_rep_x]\na = b\n");
    ::chmod(dir_.File("locked.ini").c_str(), 0);
    bad.push_back("-rep=" + dir_.File("locked.ini"));
  }
  for (const std::string& arg : bad) {
    Outcome o = Run({arg});
    EXPECT_EQ(o.code, 1) << arg;
    EXPECT_NE(o.err.find("ztl-vrn-build-repinfo: "), std::string::npos) << arg << o.err;
    EXPECT_EQ(Dump(), before) << arg;
  }
  // Without "=" the frame refuses the option before the run.
  Outcome bare = Run({"-rep"});
  // Code 2 comes from the frame's option check, before Run is ever reached.
  EXPECT_EQ(bare.code, 2);
  EXPECT_EQ(bare.err.rfind("-rep needs =<ini>\n", 0), 0u) << bare.err;
  EXPECT_EQ(Dump(), before);
}

TEST_F(BuildRepositoryInfoTest, AFailureHalfWayLeavesEveryRepositoryAsItWas) {
  std::string before = Dump();
  // The store refuses the second new repository, after the old ones were
  // deleted and the first new one written.
  connection_.Store().Exec(
      "CREATE TRIGGER refuse_late BEFORE INSERT ON node WHEN NEW.name = 'v_rep_late' "
      "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
  VrnWriteFile(dir_.File("late.ini"), "[v_rep_first]\na = 1\n[v_rep_late]\nb = 2\n");
  Outcome o = Run({"-rep=" + dir_.File("late.ini")});
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.err.find("refused by the test"), std::string::npos) << o.err;
  EXPECT_EQ(Dump(), before);

  // Without the trigger the same file loads.
  connection_.Store().Exec("DROP TRIGGER refuse_late");
  ASSERT_EQ(Run({"-rep=" + dir_.File("late.ini")}).code, 0);
  // item-position counts each group from 1 in file order, and v_rep_old is gone after a full load.
  EXPECT_EQ(Dump(),
            "[v_rep_first]\nitem-position:string = 1\na:list = 1\n"
            "[v_rep_late]\nitem-position:string = 2\nb:list = 2\n");
}

}  // namespace

// The repository-info builder end to end: a connection file, a store
// created and seeded by vrn-cs, the example repository ini, the real
// program, its console, files, exit codes and log.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/rb/key.h"
#include "platform/rb/store.h"
#include "platform/rb/test_support.h"

namespace {

const char* const kSecrets[] = {"Arch1ve-Pass", "Fin-Secret-12"};

class RepInfoE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    VrnWriteFile(dir_.File("connections.ini"),
                 "[configserver]\napplication-root = .\nstore = store.db\ncomponent-id = x\n");
    setenv("VRN_CONNECTION_FILE", dir_.File("connections.ini").c_str(), 1);
    setenv("VRN_LOG_FILE", Log().c_str(), 1);
    ASSERT_EQ(VrnRun(VRN_CS_PROGRAM, {"init", Store()}).exit_code, 0);
    VrnRunResult seeded = VrnRun(VRN_CS_PROGRAM, {"load", Store(), Example("seed.cs")});
    ASSERT_EQ(seeded.exit_code, 0) << seeded.err;
  }

  static std::string Example(const std::string& name) {
    return std::string(VRN_SOURCE_ROOT) + "/examples/repository/" + name;
  }
  static std::string GoldenPath(const std::string& name) {
    return std::string(VRN_E2E_TESTDATA) + "/" + name;
  }
  std::string Store() const { return dir_.File("store.db"); }
  std::string Log() const { return dir_.File("repinfo.log"); }
  std::string LogText() const { return VrnFileExists(Log()) ? VrnReadFile(Log()) : ""; }

  VrnRunResult Tool(const std::vector<std::string>& args) { return VrnRun(VRN_REPINFO_PROGRAM, args); }
  std::string Repositories() {
    VrnRunResult dump = VrnRun(VRN_CS_PROGRAM, {"dump", Store(), "/ZTL_Software/vrnkel/Config/repository"});
    EXPECT_EQ(dump.exit_code, 0) << dump.err;
    return dump.out;
  }

  // The usage text after its first line ("Usage: " and the program's path).
  static std::string UsageLines(const std::string& text) {
    EXPECT_EQ(text.rfind("Usage: ", 0), 0u) << text;
    return text.substr(text.find('\n') + 1);
  }

  VrnTempDir dir_;
};

TEST_F(RepInfoE2E, LoadsTheExampleFile) {
  VrnRunResult run = Tool({"-rep=" + Example("repositories.ini")});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  VrnExpectGolden(GoldenPath("load_console.txt"), run.out);
  // The old repositories replaced, the commons kept, names converted,
  // "item-position" counted, the v_rep repositories completed from their
  // template; the passwords are in the store in full.
  std::string dump = Repositories();
  VrnExpectGolden(GoldenPath("after_load.cs"), dump);
  std::string log = LogText();
  EXPECT_NE(log.find("VRNBuildRepositoryInfo::Run Build repository info"), std::string::npos) << log;
  EXPECT_NE(log.find("Reading attribute 1_level_sort_orders"), std::string::npos);
  for (const char* secret : kSecrets) {
    EXPECT_NE(dump.find(secret), std::string::npos) << secret;
    EXPECT_EQ(run.out.find(secret), std::string::npos) << secret;
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  }
}

TEST_F(RepInfoE2E, AnExtractLoadsBackToTheSameRepositories) {
  ASSERT_EQ(Tool({"-rep=" + Example("repositories.ini")}).exit_code, 0);
  std::string loaded = Repositories();
  std::string file = dir_.File("extracted.ini");
  VrnRunResult extract = Tool({"-extract=" + file});
  ASSERT_EQ(extract.exit_code, 0) << extract.err;
  EXPECT_EQ(extract.out, "");
  VrnExpectGolden(GoldenPath("extracted.ini"), VrnReadFile(file));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file holds passwords";
  std::string log = LogText();
  EXPECT_NE(log.find("Reading attribute encrypt-password = *****"), std::string::npos) << log;
  for (const char* secret : kSecrets) EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  EXPECT_EQ(Repositories(), loaded) << "the extraction changes nothing";

  VrnRunResult reload = Tool({"-rep=" + file});
  ASSERT_EQ(reload.exit_code, 0) << reload.err;
  EXPECT_EQ(Repositories(), loaded);
}

// `-extract=/dev/stdout` names the program's standard output through a
// link into /proc: the extraction goes into that stream, and the link is
// neither replaced by a file nor followed to make one. (A link of the
// test's own stands in for /dev/stdout, so that a save that replaced it
// could never replace the machine's.)
TEST_F(RepInfoE2E, AnExtractToStandardOutputGoesIntoTheStream) {
  ASSERT_EQ(Tool({"-rep=" + Example("repositories.ini")}).exit_code, 0);
  const std::string stdout_link = dir_.File("stdout");
  std::filesystem::create_symlink("/proc/self/fd/1", stdout_link);
  VrnRunResult extract = Tool({"-extract=" + stdout_link});
  ASSERT_EQ(extract.exit_code, 0) << extract.err;
  EXPECT_EQ(extract.err, "");
  VrnExpectGolden(GoldenPath("extracted.ini"), extract.out);
  EXPECT_TRUE(std::filesystem::is_symlink(stdout_link));
  EXPECT_EQ(std::filesystem::read_symlink(stdout_link), "/proc/self/fd/1");
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    std::string name = entry.path().filename().string();
    if (name.rfind("store.db", 0) != 0) files.push_back(name);
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"connections.ini", "repinfo.log", "stdout"}));
}

TEST_F(RepInfoE2E, TheAttributeListNeedsNoStore) {
  std::string before = Repositories();
  setenv("VRN_CONNECTION_FILE", dir_.File("no-such-connections.ini").c_str(), 1);
  std::string list = dir_.File("attributes.txt");
  VrnRunResult run = Tool({"-attr=" + list, "-rep=" + Example("repositories.ini")});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  VrnExpectGolden(GoldenPath("attributes.txt"), VrnReadFile(list));
  EXPECT_EQ(Repositories(), before);
}

TEST_F(RepInfoE2E, UsageAndAnIncompleteCommandLine) {
  VrnRunResult help = Tool({"-?"});
  EXPECT_EQ(help.exit_code, 0);
  VrnExpectGolden(GoldenPath("usage.txt"), UsageLines(help.out));
  VrnRunResult incomplete = Tool({"-n=main"});
  EXPECT_EQ(incomplete.exit_code, 2);
  EXPECT_EQ(incomplete.out, "");
  VrnExpectGolden(GoldenPath("usage.txt"), UsageLines(incomplete.err));
  VrnRunResult nothing = Tool({"-n=main", "-profile"});
  EXPECT_EQ(nothing.exit_code, 0) << nothing.err;
  EXPECT_EQ(nothing.out, "");
  // A misspelt option or a value-taking option without "=" is refused
  // before the load could replace any repository.
  const std::string before = Repositories();
  const std::string rep = "-rep=" + Example("repositories.ini");
  for (const auto& [args, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{rep, "-typo=1"}, "unknown option -typo"},
           {{"-rep"}, "-rep needs =<ini>"},
           {{rep, "-extract"}, "-extract needs =<filename>"}}) {
    VrnRunResult run = Tool(args);
    EXPECT_EQ(run.exit_code, 2) << message;
    EXPECT_EQ(run.out, "") << message;
    EXPECT_EQ(run.err.rfind(message + "\nUsage: ", 0), 0u) << run.err;
    EXPECT_EQ(Repositories(), before) << message;
  }
}

TEST_F(RepInfoE2E, AMissingFileOrAFailureHalfWayLeavesEveryRepository) {
  std::string before = Repositories();
  VrnRunResult missing = Tool({"-rep=" + dir_.File("missing.ini")});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("missing.ini"), std::string::npos) << missing.err;
  EXPECT_EQ(Repositories(), before);

  // The store refuses the last repository of the example, after the old
  // repositories were deleted and the others written.
  {
    VRNConnection connection = VRNConnection::OpenStore(Store());
    connection.Store().Exec(
        "CREATE TRIGGER refuse_finance BEFORE INSERT ON node WHEN NEW.name = 'kpm_rep_finance' "
        "BEGIN SELECT RAISE(ABORT, 'finance refused'); END");
  }
  VrnRunResult failed = Tool({"-rep=" + Example("repositories.ini")});
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_NE(failed.err.find("finance refused"), std::string::npos) << failed.err;
  EXPECT_EQ(Repositories(), before);
}

TEST_F(RepInfoE2E, AFileWithoutGroupsOrWithAControlByteIsRefusedAndChangesNothing) {
  const std::string before = Repositories();
  const std::string file = dir_.File("bad.ini");
  const std::string no_group = "The repository ini " + file +
                               " holds no [repository] group: it is not a repository file, and "
                               "nothing is loaded";
  auto control = [&](int line, const std::string& key) {
    return "Cannot read the ini file " + file + ": line " + std::to_string(line) + ": the value of \"" +
           key + "\" holds a control byte (only tab is allowed)";
  };
  struct Row {
    std::string text;
    std::string error;
  };
  const std::vector<Row> rows = {
      {"", no_group},
      {"; only a comment\n\n", no_group},
      {"hello world\n", no_group},
      {std::string("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\x01\0\0\0", 24), no_group},
      {"[v_rep_x]\nrepositoryname = X\nencrypt_password = pass\rS3cr3t\n", control(3, "encrypt_password")},
      {"[v_rep_default]\nlanguage = en\x1bS3cr3t\n[v_rep_x]\nrepositoryname = X\n", control(2, "language")},
  };
  for (const Row& row : rows) {
    VrnWriteFile(file, row.text);
    VrnRunResult run = Tool({"-rep=" + file});
    EXPECT_EQ(run.exit_code, 1) << row.error;
    EXPECT_EQ(run.out, "") << row.error;
    EXPECT_EQ(run.err, "ztl-vrn-build-repinfo: " + row.error + "\n");
    EXPECT_EQ(LogText().find("S3cr3t"), std::string::npos) << "never the value";
    EXPECT_EQ(Repositories(), before) << row.error;
  }
  // A tab is no control byte here.
  VrnWriteFile(file, "[v_rep_x]\ndescription = one\ttwo\n");
  EXPECT_EQ(Tool({"-rep=" + file}).exit_code, 0);
}

TEST_F(RepInfoE2E, ATemplateOrCommonGroupInTheFileReplacesTheStoredKeyWhole) {
  const std::string first = dir_.File("first.ini");
  VrnWriteFile(first,
               "[v_rep_default]\ntcp-host-name = localhost\nprotocol = tcpip\nlanguage = en\n"
               "[v_rep_a]\nrepositoryname = A\n");
  ASSERT_EQ(Tool({"-rep=" + first}).exit_code, 0);
  // The new template drops "protocol" and "language": the stored template
  // loses them, so v_rep_b neither keeps its own language nor gets the old
  // template's protocol. The common key named in the file is replaced too;
  // the one it does not name stays as it was.
  const std::string second = dir_.File("second.ini");
  VrnWriteFile(second,
               "[v_rep_common]\nnote = replaced\n"
               "[v_rep_default]\ntcp-host-name = localhost\n"
               "[v_rep_b]\nrepositoryname = B\nlanguage = de\n");
  VrnRunResult run = Tool({"-rep=" + second});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(Repositories(),
            "[repository]\n\n"
            "[repository/ksv_rep_common]\n"
            "description = shared settings of the ksv_rep repositories\n\n"
            "[repository/v_rep_common]\n"
            "item-position = 1\n"
            "note:l = replaced\n\n"
            "[repository/v_rep_default]\n"
            "item-position = 2\n"
            "tcp-host-name:l = localhost\n\n"
            "[repository/v_rep_b]\n"
            "item-position = 3\n"
            "repositoryname:l = B\n"
            "tcp-host-name:l = localhost\n");
}

TEST_F(RepInfoE2E, KeysAndGroupsMatchInAnyLetterCaseAndNamesConvertByCharacter) {
  const std::string file = dir_.File("case.ini");
  VrnWriteFile(file,
               "[V_Rep_Default]\ntcp-host-name = localhost\n"
               "[v_rep_main]\nRepositoryName = Main Archive, Europe\nTCP_Host_Name = archive\n"
               "[kpm_rep_x]\n\xc3\xa9_level_x = 1\n");
  VrnRunResult run = Tool({"-rep=" + file});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("\tRepositoryName = Main Archive, Europe\n"), std::string::npos) << run.out;
  // The name stays one text and survives the template step; the template
  // group, in its own spelling, keeps its names unconverted; the converted
  // name matches the template's without regard to case.
  EXPECT_EQ(Repositories(),
            "[repository]\n\n"
            "[repository/v_rep_common]\n"
            "description = shared settings of the v_rep repositories\n\n"
            "[repository/ksv_rep_common]\n"
            "description = shared settings of the ksv_rep repositories\n\n"
            "[repository/V_Rep_Default]\n"
            "item-position = 1\n"
            "tcp-host-name:l = localhost\n\n"
            "[repository/v_rep_main]\n"
            "item-position = 2\n"
            "RepositoryName:l = Main Archive\\, Europe\n"
            "TCP-Host-Name:l = archive\n\n"
            "[repository/kpm_rep_x]\n"
            "item-position = 3\n"
            "level-\xc3\xa9-x:l = 1\n");
}

TEST_F(RepInfoE2E, AnExtractionThatFailsWritesNoFile) {
  const std::string file = dir_.File("extracted.ini");
  VrnWriteFile(file, "old\n");
  // Texts the file would not read back as they stand: control bytes in a
  // value, value names the reader would take for a section or a comment or
  // trim, and a repository name it would trim.
  struct Case {
    const char* repository;
    const char* name;
    std::string value;
    const char* what;
  } cases[] = {
      {"v_rep_spoiled", "note", "line\rbreak", "the value note of v_rep_spoiled"},
      {"v_rep_spoiled", "note", "escape\x1b" "byte", "the value note of v_rep_spoiled"},
      {"v_rep_spoiled", "[note]", "x", "the value [note] of v_rep_spoiled"},
      {"v_rep_spoiled", ";note", "x", "the value ;note of v_rep_spoiled"},
      {"v_rep_spoiled", "note ", "x", "the value note  of v_rep_spoiled"},
      {"v_rep_spoiled ", "note", "x", "the repository v_rep_spoiled "},
  };
  for (const Case& c : cases) {
    {
      VRNConnection connection = VRNConnection::OpenStore(Store());
      VRNRBRootKey root("repository", connection);
      for (const char* name : {"v_rep_spoiled", "v_rep_spoiled "}) {
        if (root.HasSubkey(name)) root.DeleteSubkey(name);
      }
      root.CreateSubkey(c.repository).SetValue(c.name, VRNRBValue(c.value));
    }
    VrnRunResult run = Tool({"-extract=" + file});
    EXPECT_EQ(run.exit_code, 1) << c.what;
    EXPECT_EQ(run.err, std::string("ztl-vrn-build-repinfo: Cannot extract ") + c.what +
                           ": the repository ini cannot hold its text\n");
    EXPECT_EQ(VrnReadFile(file), "old\n") << c.what;
  }
  // No temporary file is left beside the target either.
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    std::string name = entry.path().filename().string();
    if (name.rfind("store.db", 0) != 0) files.push_back(name);
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"connections.ini", "extracted.ini", "repinfo.log"}));
}

TEST_F(RepInfoE2E, ExtractRunsWhileAnotherProcessHoldsAWriteTransaction) {
  ASSERT_EQ(Tool({"-rep=" + Example("repositories.ini")}).exit_code, 0);
  VRNConnection writer = VRNConnection::OpenStore(Store());
  VRNRBTransaction pending(writer, VRNRBTransaction::Kind::kWrite);
  VRNRBRootKey("repository", writer).CreateSubkey("v_rep_pending").SetValue("x", VRNRBValue("1"));
  const std::string file = dir_.File("extracted.ini");
  VrnRunResult extract = Tool({"-extract=" + file});
  ASSERT_EQ(extract.exit_code, 0) << extract.err;
  // The file shows the committed state only.
  VrnExpectGolden(GoldenPath("extracted.ini"), VrnReadFile(file));
}

TEST_F(RepInfoE2E, ALoadWhoseConsoleCannotBeWrittenFailsAndChangesNothing) {
  const std::string before = Repositories();
  VrnRunResult run = VrnRun("/bin/sh", {"-c", "exec \"$0\" \"$1\" > /dev/full", VRN_REPINFO_PROGRAM,
                                        "-rep=" + Example("repositories.ini")});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "ztl-vrn-build-repinfo: Cannot write to standard output; nothing is loaded\n");
  EXPECT_EQ(Repositories(), before);
}

// A store of its own in the folder `folder`, with a connection file that
// names it and is in use from now on.
void MakeStoreIn(const VrnTempDir& dir, const std::string& folder) {
  const std::string store = dir.File(folder + "/store.db");
  ASSERT_EQ(VrnRun(VRN_CS_PROGRAM, {"init", store}).exit_code, 0);
  ASSERT_EQ(VrnRun(VRN_CS_PROGRAM, {"load", store, std::string(VRN_SOURCE_ROOT) + "/examples/repository/seed.cs"})
                .exit_code,
            0);
  VrnWriteFile(dir.File(folder + ".ini"), "[configserver]\nstore = " + folder + "/store.db\ncomponent-id = x\n");
  setenv("VRN_CONNECTION_FILE", dir.File(folder + ".ini").c_str(), 1);
}

// Every reader and the load fail on the store in `folder` with the cause.
void ExpectEveryReaderNames(const VrnTempDir& dir, const std::string& folder, const std::string& cause) {
  const std::string store = dir.File(folder + "/store.db");
  const std::string text = "cannot open configuration store " + store + ": its folder " + dir.File(folder) + " " + cause;
  VrnRunResult extract = VrnRun(VRN_REPINFO_PROGRAM, {"-extract=" + dir.File("out.ini")});
  EXPECT_EQ(extract.exit_code, 1);
  EXPECT_EQ(extract.err, "ztl-vrn-build-repinfo: " + text + "\n");
  EXPECT_FALSE(VrnFileExists(dir.File("out.ini")));
  VrnRunResult load = VrnRun(VRN_REPINFO_PROGRAM,
                             {"-rep=" + std::string(VRN_SOURCE_ROOT) + "/examples/repository/repositories.ini"});
  EXPECT_EQ(load.exit_code, 1);
  EXPECT_EQ(load.err, "ztl-vrn-build-repinfo: " + text + "\n");
  VrnRunResult dump = VrnRun(VRN_CS_PROGRAM, {"dump", store});
  EXPECT_EQ(dump.exit_code, 1);
  EXPECT_NE(dump.err.find(text), std::string::npos) << dump.err;
}

TEST_F(RepInfoE2E, AReadOnlyStoreFolderIsNamedAsTheCause) {
  // Root overrides file modes; its children stop doing so once this
  // process gives the power up (each test runs in a process of its own).
  if (geteuid() == 0 && (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
                         prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0)) {
    GTEST_SKIP() << "cannot drop the permission override of children";
  }
  ASSERT_EQ(::mkdir(dir_.File("ro").c_str(), 0755), 0);
  MakeStoreIn(dir_, "ro");
  ASSERT_EQ(::chmod(dir_.File("ro").c_str(), 0555), 0);
  if (VrnRun("/bin/sh", {"-c", "touch \"$0\"/probe", dir_.File("ro")}).exit_code == 0) {
    ::chmod(dir_.File("ro").c_str(), 0755);
    GTEST_SKIP() << "children still override file modes";
  }
  ExpectEveryReaderNames(dir_, "ro", "is read-only for this user");
  ::chmod(dir_.File("ro").c_str(), 0755);
}

TEST_F(RepInfoE2E, AFullOrReadOnlyFileSystemIsNamedAsTheCause) {
  // A small file system of its own, mounted in a mount name space of this
  // test's process only (each test runs in a process of its own).
  const std::string folder = dir_.File("fs");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k,mode=0755") != 0) {
    GTEST_SKIP() << "cannot mount a file system here";
  }
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{folder};
  MakeStoreIn(dir_, "fs");
  {
    std::ofstream fill(folder + "/fill", std::ios::binary);
    const std::string block(4096, 'x');
    while (fill.write(block.data(), block.size()) && fill.flush()) {
    }
  }
  ExpectEveryReaderNames(dir_, "fs", "is full (no space left on its file system)");

  std::filesystem::remove(folder + "/fill");
  for (const char* leftover : {"/store.db-wal", "/store.db-shm"}) std::filesystem::remove(folder + leftover);
  ASSERT_EQ(::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  ExpectEveryReaderNames(dir_, "fs", "is on a read-only file system");
}

}  // namespace

// A file is loaded as it says: a byte-order mark before its first group
// and blanks around the entries of its lists change nothing, and the
// extraction gives the same repositories back.
TEST_F(RepInfoE2E, AMarkBeforeTheFirstGroupAndBlanksAroundListEntriesChangeNothing) {
  const std::string plain = dir_.File("plain.ini");
  const std::string marked = dir_.File("marked.ini");
  VrnWriteFile(plain, "[v_rep_x]\nrepositoryname = X, Y\nlanguage = en,de\nk = a\n");
  VrnWriteFile(marked, "\xEF\xBB\xBF[v_rep_x]\nrepositoryname = X, Y\nlanguage = en , de,\t\nk = a ,\n");
  ASSERT_EQ(Tool({"-rep=" + plain}).exit_code, 0);
  const std::string expected = Repositories();
  EXPECT_NE(expected.find("[repository/v_rep_x]\nitem-position = 1\nrepositoryname:l = X\\, Y\n"
                          "language:l = en,de\nk:l = a\n"),
            std::string::npos)
      << expected;
  VrnRunResult run = Tool({"-rep=" + marked});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(Repositories(), expected);
  const std::string extracted = dir_.File("extracted.ini");
  ASSERT_EQ(Tool({"-extract=" + extracted}).exit_code, 0);
  ASSERT_EQ(Tool({"-rep=" + extracted}).exit_code, 0);
  EXPECT_EQ(Repositories(), expected);

  // The list reads the same first group.
  const std::string list = dir_.File("list.txt");
  ASSERT_EQ(Tool({"-attr=" + list, "-rep=" + marked}).exit_code, 0);
  EXPECT_EQ(VrnReadFile(list), "external_repositories\trepositoryname\n"
                               "external_repositories\tlanguage\nexternal_repositories\tk\n");
}

// What the load would store otherwise than the file says is refused, by
// the load and by the list alike, naming the group and keys.
TEST_F(RepInfoE2E, GroupsWithoutANameAndKeysThatMeetInOneStoreNameAreRefused) {
  const std::string before = Repositories();
  const std::string file = dir_.File("bad.ini");
  const std::string list = dir_.File("list.txt");
  const std::pair<std::string, std::string> rows[] = {
      {"[v_rep_a]\nk = 1\n[]\nk = 2\n", "The repository ini has a group without a name (\"[]\" on line 3)"},
      {"k = 1\n[v_rep_a]\nk = 2\n", "The repository ini has settings before its first [repository] line"},
      {"[v_rep_a]\ntcp_host_name = a\ntcp-host-name = b\n",
       "The repository [v_rep_a] has the keys tcp_host_name and tcp-host-name, which are both "
       "stored as tcp-host-name; nothing is loaded"},
  };
  for (const auto& [text, error] : rows) {
    VrnWriteFile(file, text);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-rep=" + file}, {"-attr=" + list, "-rep=" + file}}) {
      VrnRunResult run = Tool(args);
      EXPECT_EQ(run.exit_code, 1) << error;
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "ztl-vrn-build-repinfo: " + error + "\n");
      EXPECT_EQ(Repositories(), before);
      EXPECT_FALSE(VrnFileExists(list));
    }
  }
}

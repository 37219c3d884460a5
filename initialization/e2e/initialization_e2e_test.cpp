// Runs the real ztl-vrn-qx-initialization and vrn-cs programs against a
// temporary copy of the example installation and its store.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "initialization/e2e/init_e2e_support.h"

namespace fs = std::filesystem;

namespace {

// Every successful mode ends standard output with this text; the tests match it exactly or as a
// suffix.
const std::string kSucceeded = "Operation succeeded\n\n";
// Expected byte for byte on standard error for every refused argument list.
const std::string kUsage = "Usage: \n\tztl-vrn-qx-initialization [csinit | csload] { 1 }\n";

std::string GoldenPath(const std::string& name) {
  return std::string(VRN_SOURCE_ROOT) + "/initialization/e2e/testdata/" + name;
}

// The value line of a store dump: "name = text".
bool HasLine(const std::string& dump, const std::string& line) {
  // Newlines on both sides make this a whole-line match: the "\n" before the dump lets its first
  // line match, and the "\n" after the line keeps "qxport = i7101" from matching a longer value.
  return ("\n" + dump).find("\n" + line + "\n") != std::string::npos;
}

TEST(InitializationE2E, CsInitWritesThePrivateTreeAndTheProcessItems) {
  InitInstallation site;
  site.InstallQxInit();
  // Read before the upload so the test can show that csinit changed the items.
  std::string items_before = site.StoreDump("process-configurations/qx/items");

  VrnRunResult run = site.Init({"csinit"});
  ASSERT_EQ(run.exit_code, 0) << run.err << site.LogText();
  EXPECT_EQ(run.out, kSucceeded);
  EXPECT_EQ(run.err, "");

  std::string private_tree = site.StoreDump("qx-private-data/qx");
  EXPECT_TRUE(HasLine(private_tree, "qxhost = sqx1.example.test")) << private_tree;
  EXPECT_TRUE(HasLine(private_tree, "qxport = i7101")) << private_tree;
  EXPECT_TRUE(HasLine(private_tree, "currentdateformat = smm/dd/yyyy")) << private_tree;
  EXPECT_TRUE(HasLine(private_tree, "recordtype = sgeneral")) << private_tree;
  // After one upload the counter holds exactly "i1".
  EXPECT_NE(private_tree.find("[qx-private-data/qx/counter]\nvalue = i1\n"), std::string::npos)
      << private_tree;

  // The saved process items, with the formats in their stored form.
  std::string items = site.StoreDump("process-configurations/qx/items");
  EXPECT_NE(items, items_before);
  EXPECT_TRUE(HasLine(items, "date-format = mm-dd-yyyy")) << items;
  EXPECT_TRUE(HasLine(items, "time-format = hh-mm-ss")) << items;
  EXPECT_TRUE(HasLine(items, "qx-host = qx1.example.test")) << items;
  EXPECT_TRUE(HasLine(items, "qx-port:d = 7101")) << items;
  EXPECT_TRUE(HasLine(items, "csrefreshtime:d = 900")) << items;
  // Not saved: the year anchor keeps the store's value.
  EXPECT_TRUE(HasLine(items, "two-digit-year-anchor:d = 50")) << items;

  // A second upload raises the counter by one more.
  ASSERT_EQ(site.Init({"csinit"}).exit_code, 0) << site.LogText();
  // A second upload brings it to "i2".
  EXPECT_NE(site.StoreDump("qx-private-data/qx/counter").find("value = i2\n"), std::string::npos);
}

TEST(InitializationE2E, CsLoadAndDumpAfterAnUploadAreGolden) {
  InitInstallation site;
  site.InstallQxInit();
  ASSERT_EQ(site.Init({"csinit"}).exit_code, 0) << site.LogText();
  // With the uploaded file moved away, csload has to build the file from the store rather than
  // leave the old one.
  fs::rename(site.QxInitPath(), site.File("uploaded.ini"));

  // A second run loads again from the store and writes the file.
  VrnRunResult load = site.Init({"csload"});
  ASSERT_EQ(load.exit_code, 0) << load.err << site.LogText();
  EXPECT_EQ(load.out, kSucceeded);
  VrnExpectGolden(GoldenPath("csload.ini"), VrnReadFile(site.QxInitPath()));
  // Masking with perms::all drops the special bits; the written file must be readable and writable
  // by its owner only.
  EXPECT_EQ(fs::status(site.QxInitPath()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  VrnRunResult dump = site.Init({"dump"});
  ASSERT_EQ(dump.exit_code, 0) << dump.err << site.LogText();
  // The size check comes first so the subtraction below cannot wrap around.
  ASSERT_GE(dump.out.size(), kSucceeded.size());
  std::string text = dump.out.substr(0, dump.out.size() - kSucceeded.size());
  EXPECT_EQ(dump.out.substr(text.size()), kSucceeded);
  VrnExpectGolden(GoldenPath("dump.txt"), text);
  // The password's value must not appear; the dump shows it masked as asterisks.
  EXPECT_EQ(text.find("proxy-pass-123"), std::string::npos);
  EXPECT_NE(text.find("*****"), std::string::npos);
}

TEST(InitializationE2E, ModesAreExactAndTheUsageGoesToStandardError) {
  InitInstallation site;
  std::string before = site.StoreDump();
  // Mode names are case-sensitive; the strict switch alone or before the mode, an unknown mode, an
  // empty argument and no argument at all are each refused.
  const std::vector<std::vector<std::string>> rows = {
      {}, {"DUMP"}, {"Dump"}, {"CSINIT"}, {"1"}, {"1", "dump"}, {"load"}, {""}};
  for (const auto& args : rows) {
    VrnRunResult run = site.Init(args);
    std::string shown = args.empty() ? "(none)" : args[0];
    EXPECT_EQ(run.exit_code, 255) << shown;
    EXPECT_EQ(run.err, kUsage) << shown;
    EXPECT_EQ(run.out, "") << shown;
  }
  // No refused run may touch the store.
  EXPECT_EQ(site.StoreDump(), before);
}

TEST(InitializationE2E, StrictStopsOnAnUnreadableOptionalItem) {
  // A seed whose process configuration lacks the optional "time-format".
  VrnTempDir seeds;
  std::string seed = VrnReadFile(ExampleSeed());
  const std::string line = "time-format = hh-mm\n";
  // Asserting that the line exists first keeps erase from being given npos.
  ASSERT_NE(seed.find(line), std::string::npos);
  seed.erase(seed.find(line), line.size());
  VrnWriteFile(seeds.File("seed.cs"), seed);
  InitInstallation site(seeds.File("seed.cs"));

  for (const std::string strict : {"1"}) {
    VrnRunResult run = site.Init({"dump", strict});
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("ZTLQXS2205E"), std::string::npos) << run.err;
    // At least one record of that code, because the log may hold more.
    EXPECT_GE(site.LogCount("ZTLQXS1238E"), 1) << site.LogText();
  }
  // Not strict ("2" is not the switch): the default "hh-mm" shows as "hh:mm".
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"dump"}, {"dump", "2"}}) {
    VrnRunResult run = site.Init(args);
    EXPECT_EQ(run.exit_code, 0) << run.err << site.LogText();
    // The console dump separates name and value with " - " and ends each line with CRLF.
    EXPECT_NE(run.out.find("currenttimeformat - \"hh:mm\"\r\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.substr(run.out.size() - kSucceeded.size()), kSucceeded);
  }
}

TEST(InitializationE2E, CsInitWithoutAFileFailsAndLeavesTheStore) {
  InitInstallation site;
  std::string before = site.StoreDump();
  // The constructor installs no attribute file, so csinit has nothing to read.
  VrnRunResult run = site.Init({"csinit"});
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(site.LogCount("ZTLQXS2208E"), 1) << site.LogText();
  EXPECT_EQ(site.StoreDump(), before);
}

TEST(InitializationE2E, CsLoadIntoAMissingConfigFolderFails) {
  InitInstallation site;
  site.InstallQxInit();
  ASSERT_EQ(site.Init({"csinit"}).exit_code, 0) << site.LogText();
  fs::remove_all(site.ConfigDir());
  VrnRunResult run = site.Init({"csload"});
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(site.LogCount("ZTLQXS2207E"), 1) << site.LogText();
  // csload must not recreate the removed folder.
  EXPECT_FALSE(fs::exists(site.ConfigDir()));
}

TEST(InitializationE2E, AnEmptyApplicationRootFailsTheFileModes) {
  InitInstallation site;
  std::string connections = VrnReadFile(site.File("connections.ini"));
  const std::string root_line = "application-root = approot\n";
  size_t at = connections.find(root_line);
  ASSERT_NE(at, std::string::npos);
  // An empty value, unlike the missing setting in the next test, fails both file modes.
  connections.replace(at, root_line.size(), "application-root =\n");
  VrnWriteFile(site.File("connections.ini"), connections);
  std::string before = site.StoreDump();

  VrnRunResult load = site.Init({"csload"});
  EXPECT_EQ(load.exit_code, 255) << load.out;
  EXPECT_EQ(site.LogCount("ZTLQXS2207E"), 1) << site.LogText();
  VrnRunResult upload = site.Init({"csinit"});
  EXPECT_EQ(upload.exit_code, 255) << upload.out;
  EXPECT_EQ(site.LogCount("ZTLQXS2208E"), 1) << site.LogText();
  EXPECT_EQ(site.StoreDump(), before);
  // An empty root must not be joined into an absolute path at the file system root.
  EXPECT_FALSE(fs::exists("/config/qxinit.ini"));
}

TEST(InitializationE2E, AMissingRootSettingIsReportedAndTheRunGoesOn) {
  InitInstallation site;
  std::string connections = VrnReadFile(site.File("connections.ini"));
  const std::string root_line = "application-root = approot\n";
  connections.erase(connections.find(root_line), root_line.size());
  VrnWriteFile(site.File("connections.ini"), connections);
  VrnRunResult run = site.Init({"dump"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // rfind at position 0 is a starts-with test: the notice is the first thing on standard error.
  EXPECT_EQ(run.err.rfind("cannot get application root: ", 0), 0u) << run.err;
  EXPECT_EQ(run.out.substr(run.out.size() - kSucceeded.size()), kSucceeded);
}

// Without the installation's catalog, or with one that cannot be read, the
// command runs on the shipped texts built into it, failures included; the
// log names the file and the reason.
TEST(InitializationE2E, WithoutItsCatalogTheCommandRunsOnTheBuiltInTexts) {
  // Two cases: the catalog is absent, or a directory stands in its place.
  for (bool folder : {false, true}) {
    SCOPED_TRACE(folder ? "a folder in its place" : "missing");
    InitInstallation site;
    const std::string catalog = site.File("approot/messages/general.msg");
    fs::remove(catalog);
    if (folder) fs::create_directory(catalog);
    // Only the reason in parentheses differs between the two cases.
    const std::string notice = "the message catalog " + catalog + " cannot be read (" +
                               (folder ? "not a regular file" : "No such file or directory") +
                               "); the built-in texts are used";
    // Without an upload csload must fail, and its full error text must still come from the
    // built-in texts.
    VrnRunResult failed = site.Init({"csload"});  // nothing uploaded yet
    EXPECT_EQ(failed.exit_code, 255);
    EXPECT_NE(failed.err.find("ZTLQXS2207E The settings could not be saved to the attribute file: " +
                              site.QxInitPath()),
              std::string::npos)
        << failed.err;
    // Logged exactly once per run, since Init starts a fresh log.
    EXPECT_EQ(site.LogCount(notice), 1) << site.LogText();

    site.InstallQxInit();
    const std::string before = site.StoreDump("qx-private-data");
    VrnRunResult run = site.Init({"csinit"});
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "Operation succeeded\n\n");
    EXPECT_EQ(run.err, "");
    EXPECT_NE(site.StoreDump("qx-private-data"), before);
    EXPECT_EQ(site.LogCount(notice), 1) << site.LogText();
  }
}

TEST(InitializationE2E, NoStoreFailsTheConnection) {
  InitInstallation site;
  fs::remove(site.Store());
  VrnRunResult run = site.Init({"dump"});
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_NE(run.err.find("ZTLQXS2205E"), std::string::npos) << run.err;
  EXPECT_EQ(site.LogCount("ZTLQXS1233E"), 1) << site.LogText();
  EXPECT_FALSE(fs::exists(site.Store()));
}

// Another writer is waited for, then the upload fails with nothing
// written. The console says why in one line when a log file keeps the
// records, and shows the records' texts alone (no code, severity or
// place) when none does; the log's record names the store operation that
// failed.
TEST(InitializationE2E, CsInitWaitsForAnotherWriterAndWritesNothing) {
  InitInstallation site;
  site.InstallQxInit();
  std::string before = site.StoreDump();
  // The helper takes the store's write lock with BEGIN IMMEDIATE, prints "locked" only once it
  // holds the lock, then sleeps for 60 seconds.
  VrnChild holder = VrnSpawn(
      "python3", {"-c",
                  "import sqlite3, sys, time\n"
                  "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                  "c.execute('BEGIN IMMEDIATE')\n"
                  "print('locked', flush=True)\n"
                  "time.sleep(60)\n",
                  site.Store()});
  // Blocks until the lock is held, so csinit always starts against a busy store.
  ASSERT_EQ(VrnReadLine(holder), "locked");
  auto start = std::chrono::steady_clock::now();
  VrnRunResult run = site.Init({"csinit"});
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The log is kept before the second run, which writes no log at all.
  const std::string log = site.LogText();
  site.UseEnvironment();
  // UseEnvironment sets VRN_LOG_FILE again, so it must be removed after that call for the run
  // without a log file.
  unsetenv("VRN_LOG_FILE");
  VrnRunResult console = VrnRun(VRN_INIT_PROGRAM, {"csinit"});
  // Kills the holder once both runs are done, releasing the lock before the store is dumped and
  // compared.
  VrnKillAndWait(holder, SIGKILL);

  EXPECT_EQ(run.exit_code, 255);
  EXPECT_EQ(run.out, "");
  // At least four seconds shows that csinit waited for the lock before giving up.
  EXPECT_GE(waited, 4.0);
  const std::string busy = "ZTLQXS1236E The configuration server refused a request: configuration store " +
                           site.Store() + " is busy (another process holds it)";
  EXPECT_EQ(run.err, "ztl-vrn-qx-initialization: ZTLQXS2208E The attribute file could not be written to the "
                     "configuration server: " + site.QxInitPath() + " (" + busy + ")\n");
  EXPECT_EQ(site.LogCount("ZTLQXS2208E"), 1) << log;
  // The log record carries the " 5 12" fields and the store operation that failed.
  EXPECT_EQ(site.LogCount(busy + " 5 12 VRNRBStore::BeginTransaction ("), 1) << log;
  EXPECT_EQ(site.StoreDump(), before);

  EXPECT_EQ(console.exit_code, 255);
  EXPECT_NE(console.err.find(" 3 CTamberConfiguration::UpdateConfigServer " + busy + "\n"), std::string::npos)
      << console.err;
  // Without a log file, none of these details may reach the console.
  for (const char* detail : {" 5 12", "VRNRBStore::", ".cpp:"}) {
    EXPECT_EQ(console.err.find(detail), std::string::npos) << console.err;
  }
}

// Makes the store refuse every write of a value of that name (a trigger that
// aborts the statement), so that a write fails in the middle of an upload.
void RefuseValue(const InitInstallation& site, const std::string& name) {
  std::string sql;
  for (const char* event : {"INSERT", "UPDATE"}) {
    // One trigger per event, each aborting the statement when the new row's name_fold equals
    // `name`.
    sql += std::string("CREATE TRIGGER refuse_") + event + " BEFORE " + event +
           " ON value WHEN NEW.name_fold = '" + name + "' BEGIN SELECT RAISE(ABORT, 'refused'); END;";
  }
  // Run through the sqlite3 command-line program; a raw wait status of 0 means it exited normally
  // with code 0.
  VrnChild run = VrnSpawn("sqlite3", {site.Store(), sql});
  ASSERT_EQ(VrnWait(run), 0);
}

TEST(InitializationE2E, AFailedWriteInTheUploadCommitsNothing) {
  // A value of the private tree, and a required process item.
  for (const std::string refused : {"idxmaxvalue", "qx-host"}) {
    InitInstallation site;
    site.InstallQxInit();
    RefuseValue(site, refused);
    std::string before = site.StoreDump();
    VrnRunResult run = site.Init({"csinit"});
    EXPECT_EQ(run.exit_code, 255) << refused;
    EXPECT_EQ(run.out, "") << refused;
    EXPECT_EQ(site.LogCount("ZTLQXS2208E"), 1) << refused << site.LogText();
    EXPECT_EQ(site.StoreDump(), before) << refused;
  }
}

TEST(InitializationE2E, AFailedOptionalItemIsSkippedAndTheRestCommitted) {
  InitInstallation site;
  site.InstallQxInit();
  RefuseValue(site, "log-info-level");
  VrnRunResult run = site.Init({"csinit"});
  EXPECT_EQ(run.exit_code, 0) << site.LogText();
  EXPECT_EQ(run.out, kSucceeded);
  // The skipped item is logged in exactly one line.
  EXPECT_EQ(site.LogCount("SetAttrToConfigServer"), 1) << site.LogText();
  std::string items = site.StoreDump("process-configurations/qx/items");
  // The refused write leaves the item at the value already stored.
  EXPECT_TRUE(HasLine(items, "log-info-level:d = 1")) << items;
  EXPECT_TRUE(HasLine(items, "qx-host = qx1.example.test")) << items;
  EXPECT_NE(site.StoreDump("qx-private-data/qx/counter").find("value = i1\n"), std::string::npos);

  // Under the strict switch the same failure stops the upload.
  std::string before = site.StoreDump();
  // Here "1" after the mode is the strict switch.
  VrnRunResult strict = site.Init({"csinit", "1"});
  EXPECT_EQ(strict.exit_code, 255);
  EXPECT_EQ(site.LogCount("ZTLQXS2208E"), 1) << site.LogText();
  EXPECT_EQ(site.StoreDump(), before);
}

// Restores the store files from a saved copy.
void RestoreStore(const InitInstallation& site, const std::string& saved) {
  // The write-ahead log and shared-memory files of a killed run go too, so nothing from them is
  // applied to the restored copy.
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(site.Store() + suffix);
  fs::copy_file(saved, site.Store());
}

TEST(InitializationE2E, AKilledUploadLeavesTheStoreWhollyBeforeOrAfter) {
  InitInstallation site;
  // 200 records of 50 settings each give 10,000 values, enough for an upload to take measurable
  // time.
  VrnWriteFile(site.QxInitPath(), MakeLargeQxInit(200, 50));
  const std::string saved = site.File("pristine.db");
  fs::copy_file(site.Store(), saved);
  const std::string before = site.StoreDump();

  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(site.Init({"csinit"}).exit_code, 0) << site.LogText();
  // The length of one full upload bounds the random kill delays.
  const int full_ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - start)
                                           .count());
  const std::string after = site.StoreDump();
  ASSERT_NE(after, before);

  // Seeded from the process id, so each test run tries different kill times.
  std::mt19937 random(static_cast<unsigned>(getpid()));
  int killed = 0;
  for (int round = 0; round < 6; ++round) {
    // Every round starts from the pristine copy, so "before" holds for it.
    RestoreStore(site, saved);
    site.UseEnvironment();
    VrnChild run = VrnSpawn(VRN_INIT_PROGRAM, {"csinit"});
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution<int>(0, full_ms)(random)));
    int status = VrnKillAndWait(run, SIGKILL);
    std::string now = site.StoreDump();
    // A killed upload must leave the store wholly before or wholly after; one that finished before
    // the signal arrived must leave it after.
    if (WIFSIGNALED(status)) {
      ++killed;
      EXPECT_TRUE(now == before || now == after) << "round " << round;
    } else {
      EXPECT_EQ(now, after) << "round " << round;
    }
  }
  // Prints how many rounds were actually killed, since the random delays decide that.
  std::cout << killed << " of 6 uploads killed (full upload " << full_ms << " ms)\n";
}

}  // namespace

// The programs against the store when it is changed, refused or odd:
// reads that write nothing, reads that see one committed state while
// another process uploads, a transaction that SQLite itself ends, and keys
// deeper than the store allows.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "initialization/e2e/init_e2e_support.h"
#include "platform/rb/store.h"

namespace fs = std::filesystem;

namespace {

const std::string kSucceeded = "Operation succeeded\n\n";

VrnRunResult Export(const std::string& out_dir) { return VrnRun(VRN_EXPORT_PROGRAM, {out_dir, "ini"}); }

void RunSql(const std::string& store, const std::string& sql) { VRNRBStore::Open(store)->Exec(sql.c_str()); }

TEST(StoreReadsE2E, ReadingAProcessNeverWrittenCreatesNothing) {
  InitInstallation site;
  ASSERT_EQ(site.Cs({"rm", site.Store(), "qx-private-data/qx"}).exit_code, 0);
  const std::string before = site.StoreDump();
  const std::string bytes = VrnReadFile(site.Store());
  ASSERT_EQ(before.find("[qx-private-data/qx"), std::string::npos);

  VrnRunResult dump = site.Init({"dump"});
  EXPECT_EQ(dump.exit_code, 0) << site.LogText();
  fs::create_directories(site.File("out"));
  // Without a private tree there is no record metadata to write: the export
  // fails, but only after reading, and writes no file.
  VrnRunResult exported = Export(site.File("out"));
  EXPECT_EQ(exported.exit_code, 255) << exported.out;
  EXPECT_EQ(exported.out, "vrn_qx_export_configuration failed\n");
  EXPECT_EQ(site.LogCount("ZTLQXS1228E"), 1) << site.LogText();
  EXPECT_TRUE(fs::is_empty(site.File("out")));
  // csinit without its file fails after the load.
  VrnRunResult upload = site.Init({"csinit"});
  EXPECT_EQ(upload.exit_code, 255);
  EXPECT_EQ(site.LogCount("ZTLQXS2208E"), 1) << site.LogText();

  EXPECT_EQ(site.StoreDump(), before);
  EXPECT_EQ(VrnReadFile(site.Store()), bytes) << "the store file is byte for byte as it was";

  // The first upload makes the key and its counter.
  site.InstallQxInit();
  ASSERT_EQ(site.Init({"csinit"}).exit_code, 0) << site.LogText();
  EXPECT_NE(site.StoreDump("qx-private-data/qx/counter").find("value = i0\n"), std::string::npos);
}

TEST(StoreReadsE2E, ATransactionEndedByTheStoreCommitsNothing) {
  // RAISE(ROLLBACK) ends the whole transaction: the optional item that
  // meets it must not leave the writes after it committed on their own.
  InitInstallation site;
  site.InstallQxInit();
  std::string sql;
  for (const char* event : {"INSERT", "UPDATE"}) {
    sql += std::string("CREATE TRIGGER refuse_") + event + " BEFORE " + event +
           " ON value WHEN NEW.name_fold = 'log-info-level' BEGIN SELECT RAISE(ROLLBACK, 'refused'); END;";
  }
  RunSql(site.Store(), sql);
  const std::string before = site.StoreDump();
  VrnRunResult run = site.Init({"csinit"});
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(site.LogCount("ZTLQXS2208E"), 1) << site.LogText();
  EXPECT_EQ(site.StoreDump(), before);
}

TEST(StoreReadsE2E, KeysDeeperThanTheLimitCrashNoReader) {
  InitInstallation site;
  site.InstallQxInit();
  // 100,000 levels below the process's private key, made behind the
  // store's back (the store itself refuses them).
  RunSql(site.Store(),
         "WITH RECURSIVE chain(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM chain WHERE i < 100000) "
         "INSERT INTO node(id, parent, name, name_fold, seq, kind) SELECT 1000000 + i, CASE WHEN i = 1 "
         "THEN (SELECT n.id FROM node n JOIN node r ON n.parent = r.id WHERE r.parent = 0 AND "
         "r.name_fold = 'qx-private-data' AND n.name_fold = 'qx') ELSE 999999 + i END, 'd', 'd', 100, "
         "'key' FROM chain;");
  fs::create_directories(site.File("out"));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"csinit"}, {"dump"}, {"csload"}}) {
    VrnRunResult run = site.Init(args);
    EXPECT_EQ(run.exit_code, 0) << args[0] << run.err << site.LogText();
    EXPECT_GE(site.LogCount("deeper than 256 levels"), 1) << args[0] << site.LogText();
  }
  VrnRunResult exported = Export(site.File("out"));
  EXPECT_EQ(exported.exit_code, 0) << exported.out << site.LogText();
  VrnRunResult dump = site.Cs({"dump", site.Store()});
  EXPECT_EQ(dump.exit_code, 1);
  EXPECT_NE(dump.err.find("deeper than 256 levels"), std::string::npos) << dump.err;
}

// A store that holds two keys whose names differ only in "-" and "_" (made
// by other means: an upload never writes both) reads back as the first of
// them, with one record naming both: the second is not read into it, so a
// csload and the csinit after it leave both keys as they are.
TEST(StoreReadsE2E, KeysThatDifferOnlyInDashAndUnderscoreAreNotReadIntoOne) {
  InitInstallation site;
  site.InstallQxInit();
  ASSERT_EQ(site.Init({"csinit"}).exit_code, 0) << site.LogText();
  const std::string pair = site.File("pair.cs");
  VrnWriteFile(pair,
               "[qx-private-data/qx/user/languages/a-b]\nrecordtype = slanguage\ndisplay = sDash\n"
               "[qx-private-data/qx/user/languages/a_b]\nrecordtype = slanguage\ndisplay = sUnder\n");
  ASSERT_EQ(site.Cs({"load", site.Store(), pair}).exit_code, 0);
  const std::string clash = "/languages/a_b differs only in \"-\" and \"_\" from \"a-b\"";

  VrnRunResult dump = site.Init({"dump"});
  EXPECT_EQ(dump.exit_code, 0) << site.LogText();
  EXPECT_NE(dump.out.find("\t\t\ta-b\r\n\t\t\t\trecordtype - \"language\"\r\n\t\t\t\tdisplay - \"Dash\"\r\n"),
            std::string::npos)
      << dump.out;
  EXPECT_EQ(dump.out.find("Under"), std::string::npos) << dump.out;
  EXPECT_EQ(site.LogCount(clash), 1) << site.LogText();

  ASSERT_EQ(site.Init({"csload"}).exit_code, 0) << site.LogText();
  const std::string file = VrnReadFile(site.QxInitPath());
  EXPECT_NE(file.find("\n[a-b]\nrecordtype = language\ndisplay = Dash\n"), std::string::npos) << file;
  EXPECT_EQ(file.find("[a_b]"), std::string::npos);
  EXPECT_EQ(site.LogCount(clash), 1) << site.LogText();

  ASSERT_EQ(site.Init({"csinit"}).exit_code, 0) << site.LogText();
  EXPECT_NE(site.StoreDump("qx-private-data/qx/user/languages/a-b").find("display = sDash\n"), std::string::npos);
  EXPECT_NE(site.StoreDump("qx-private-data/qx/user/languages/a_b").find("display = sUnder\n"), std::string::npos);
}

// Which uploads a text shows: 1 for A, 2 for B, 3 for both, 0 for none.
int Generations(const std::string& text) {
  return (text.find("gen-A-") != std::string::npos ? 1 : 0) | (text.find("gen-B-") != std::string::npos ? 2 : 0);
}

TEST(StoreReadsE2E, ReadersSeeOneUploadWhileAnotherProcessCommits) {
  InitInstallation site;
  // Two uploads that differ in every text setting.
  std::string large = MakeLargeQxInit(60, 20);
  auto tagged = [&](const std::string& tag) {
    std::string text = large;
    for (size_t at = text.find("= text-"); at != std::string::npos; at = text.find("= text-", at)) {
      text.replace(at, 7, "= gen-" + tag + "-");
      at += 7;
    }
    return text;
  };
  VrnWriteFile(site.File("a.ini"), tagged("A"));
  VrnWriteFile(site.File("b.ini"), tagged("B"));
  site.InstallQxInit(site.File("a.ini"));
  ASSERT_EQ(site.Init({"csinit"}).exit_code, 0) << site.LogText();

  // The readers use an application root of their own (csload writes its
  // file there), on the same store.
  const std::string example = std::string(VRN_SOURCE_ROOT) + "/examples/installation";
  fs::create_directories(site.File("reader/config"));
  fs::create_directories(site.File("reader/messages"));
  fs::copy_file(example + "/approot/messages/general.msg", site.File("reader/messages/general.msg"));
  const std::string entry = "application-root = " + site.File("reader") + "\nstore = " + site.Store() +
                            "\ncomponent-id = /ZTL_Software/vrnkel/Config/configurations/qx/qxmain\n";
  VrnWriteFile(site.File("reader.ini"), "[qx]\n" + entry + "[configserver]\n" + entry);
  fs::create_directories(site.File("out"));

  // The writer: uploads B and A in turn, in a process of its own, until
  // the file "stop" appears. It is stopped that way, never killed, on every
  // way out of the test: a killed shell would leave its running upload
  // behind, which would write its log into the folder while it is removed.
  site.UseEnvironment();
  const std::string script =
      "for i in $(seq 1 40); do for f in b a; do [ -e \"$1/stop\" ] && exit 0; "
      "cp \"$1/$f.ini\" \"$1/approot/config/qxinit.ini\" && \"$2\" csinit >/dev/null || exit 1; done; done";
  struct Writer {
    std::string stop;
    VrnChild child;
    int status = 0;
    // Asks the writer to stop after its current upload and waits for it.
    int Stop() {
      if (child.pid > 0) {
        VrnWriteFile(stop, "");
        status = VrnWait(child);
      }
      return status;
    }
    ~Writer() { Stop(); }
  } writer{site.File("stop"), VrnSpawn("sh", {"-c", script, "sh", site.Dir(), VRN_INIT_PROGRAM})};

  setenv("VRN_CONNECTION_FILE", site.File("reader.ini").c_str(), 1);
  setenv("VRN_LOG_FILE", site.File("reader.log").c_str(), 1);
  int reads = 0, mixed = 0, seen = 0;
  auto check = [&](const std::string& what, const std::string& text) {
    int generations = Generations(text);
    ++reads;
    seen |= generations;
    if (generations == 3) {
      ++mixed;
      ADD_FAILURE() << what << " mixed two uploads";
    }
    EXPECT_NE(generations, 0) << what << " shows no upload";
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (int round = 0; round < 15 && std::chrono::steady_clock::now() < deadline; ++round) {
    VrnRunResult cs = VrnRun(VRN_CS_PROGRAM, {"dump", site.Store(), "qx-private-data/qx"});
    ASSERT_EQ(cs.exit_code, 0) << cs.err;
    check("vrn-cs dump", cs.out);
    VrnRunResult dump = VrnRun(VRN_INIT_PROGRAM, {"dump"});
    ASSERT_EQ(dump.exit_code, 0) << dump.err;
    check("dump", dump.out);
    VrnRunResult load = VrnRun(VRN_INIT_PROGRAM, {"csload"});
    ASSERT_EQ(load.exit_code, 0) << load.err;
    check("csload", VrnReadFile(site.File("reader/config/qxinit.ini")));
    VrnRunResult exported = Export(site.File("out"));
    ASSERT_EQ(exported.exit_code, 0) << exported.out;
    check("export", VrnReadFile(site.File("out/qxinit_qxmain.ini")));
  }
  int status = writer.Stop();
  site.UseEnvironment();
  std::cout << reads << " reads, " << mixed << " mixed, uploads seen: " << seen << "\n";
  EXPECT_EQ(mixed, 0);
  EXPECT_EQ(seen, 3) << "the readers ran while the writer committed both uploads";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace

// csload writes qxinit.ini through the one safe save: what the path names
// is kept. A qxinit.ini kept as a link elsewhere stays a
// link and the file it names gets the new text; a device or FIFO is written
// in place; a dangling link is refused and nothing is created.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "initialization/e2e/init_e2e_support.h"

namespace fs = std::filesystem;

namespace {

// The expected csload output, read from the test data. Each target that can be read back after
// saving compares against it.
std::string Golden() {
  return VrnReadFile(std::string(VRN_SOURCE_ROOT) + "/initialization/e2e/testdata/csload.ini");
}

// One run's installation, the folder outside it, and a reader for a FIFO.
struct Site {
  // A new installation for each target. Its store gets its settings from the csinit run in the
  // loop below.
  InitInstallation install;
  // A folder outside the installation, where the link targets are placed.
  VrnTempDir etc;
  // A reader created in make, before csload runs, so that opening the FIFO for writing has a
  // reader on the other end.
  std::unique_ptr<VrnFifoReader> fifo;
  // The path of `name` inside the etc folder.
  std::string Etc(const std::string& name) const { return etc.File(name); }
};

struct Target {
  // Passed to SCOPED_TRACE, so a failed expectation names the target it came from.
  const char* name;
  // Puts what <root>/config/qxinit.ini names into place.
  std::function<void(Site& site)> make;
  // True when csload is expected to succeed (exit 0 and the success text), false when it is
  // expected to exit 255.
  bool saved;
  // Runs after csload whether it succeeded or was refused.
  std::function<void(Site& site)> check;
};

TEST(SaveTargetsE2E, CsLoadKeepsWhatQxInitNames) {
  const std::vector<Target> targets = {
      {"regular file", [](Site& s) { VrnWriteFile(s.install.QxInitPath(), "old\n"); }, true,
       [](Site& s) {
         EXPECT_EQ(VrnTypeOf(s.install.QxInitPath()), S_IFREG);
         EXPECT_EQ(VrnReadFile(s.install.QxInitPath()), Golden());
       }},
      {"link into another folder",
       [](Site& s) {
         VrnWriteFile(s.Etc("qxinit.ini"), "old\n");
         fs::create_symlink(s.Etc("qxinit.ini"), s.install.QxInitPath());
       },
       true,
       [](Site& s) {
         EXPECT_EQ(VrnTypeOf(s.install.QxInitPath()), S_IFLNK);
         EXPECT_EQ(VrnReadFile(s.Etc("qxinit.ini")), Golden());
         // Masking with perms::all keeps only the nine rwx bits, so this compares against owner
         // read and write alone.
         EXPECT_EQ(fs::status(s.Etc("qxinit.ini")).permissions() & fs::perms::all,
                   fs::perms::owner_read | fs::perms::owner_write);
       }},
      {"link to a link",
       [](Site& s) {
         VrnWriteFile(s.Etc("qxinit-3.ini"), "old\n");
         // A relative link text resolves against the etc folder, which holds the link, so the
         // chain is two links deep.
         fs::create_symlink("qxinit-3.ini", s.Etc("qxinit.ini"));
         fs::create_symlink(s.Etc("qxinit.ini"), s.install.QxInitPath());
       },
       true,
       [](Site& s) {
         EXPECT_EQ(VrnTypeOf(s.install.QxInitPath()), S_IFLNK);
         EXPECT_EQ(VrnTypeOf(s.Etc("qxinit.ini")), S_IFLNK);
         EXPECT_EQ(VrnReadFile(s.Etc("qxinit-3.ini")), Golden());
       }},
      {"dangling link", [](Site& s) { fs::create_symlink(s.Etc("qxinit.ini"), s.install.QxInitPath()); },
       false,
       [](Site& s) {
         EXPECT_EQ(VrnTypeOf(s.install.QxInitPath()), S_IFLNK);
         // The refused save creates nothing at the place the dangling link names.
         EXPECT_FALSE(VrnFileExists(s.Etc("qxinit.ini")));
         // Exactly one csload failure record. The log text is printed when the count is wrong.
         EXPECT_EQ(s.install.LogCount("ZTLQXS2207E"), 1) << s.install.LogText();
       }},
      {"link to /dev/null",
       [](Site& s) { fs::create_symlink(VrnDeviceNode(s.etc, "null"), s.install.QxInitPath()); }, true,
       [](Site& s) {
         EXPECT_EQ(VrnTypeOf(s.install.QxInitPath()), S_IFLNK);
         // VrnLinkText gives the path the link holds, and that path still names a character
         // device.
         EXPECT_EQ(VrnTypeOf(VrnLinkText(s.install.QxInitPath())), S_IFCHR);
       }},
      {"FIFO",
       [](Site& s) {
         // A failed ASSERT here returns only from this lambda; the loop goes on to csload.
         ASSERT_EQ(::mkfifo(s.install.QxInitPath().c_str(), 0600), 0);
         s.fifo = std::make_unique<VrnFifoReader>(s.install.QxInitPath());
       },
       true,
       [](Site& s) {
         EXPECT_EQ(VrnTypeOf(s.install.QxInitPath()), S_IFIFO);
         // Finish gives everything the reader received through the FIFO.
         EXPECT_EQ(s.fifo->Finish(), Golden());
       }},
  };
  for (const Target& t : targets) {
    SCOPED_TRACE(t.name);
    // A fresh Site for each target, so no file, link or log carries over from the previous one.
    Site site;
    site.install.InstallQxInit();
    // csinit uploads the installed qxinit.ini, so the store holds the settings that csload writes
    // out later.
    ASSERT_EQ(site.install.Init({"csinit"}).exit_code, 0) << site.install.LogText();
    // The regular file is removed so that make can put its own kind of object at the path.
    fs::remove(site.install.QxInitPath());
    t.make(site);
    VrnRunResult run = site.install.Init({"csload"});
    if (t.saved) {
      EXPECT_EQ(run.exit_code, 0) << run.err << site.install.LogText();
      EXPECT_EQ(run.out, "Operation succeeded\n\n");
    } else {
      // The command returns -1, and the exit status keeps only the low 8 bits, which gives 255.
      EXPECT_EQ(run.exit_code, 255) << run.out;
    }
    t.check(site);
  }
}

}  // namespace

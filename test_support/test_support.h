// Helpers every test may use: a temporary folder that is removed with
// everything in it, running a program with its output captured, reading
// and writing whole files, and comparing with a golden file.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "test_support/temp_dir.h"

struct VrnRunResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};
// Runs the program with the arguments (no shell), waits for it.
VrnRunResult VrnRun(const std::string& program, const std::vector<std::string>& args);

std::string VrnReadFile(const std::string& path);
void VrnWriteFile(const std::string& path, const std::string& text);
bool VrnFileExists(const std::string& path);

// The kind of what the path names (the S_IFMT bits, S_IFLNK for a link
// itself, which is not followed); 0 when nothing is there.
mode_t VrnTypeOf(const std::string& path);
// The permission bits (07777) of what the path names, links followed; 0
// when nothing is there.
mode_t VrnModeOf(const std::string& path);
// What a symbolic link holds; "" when the path is no link.
std::string VrnLinkText(const std::string& path);

// Who owns what the path names (links followed), and its permission bits
// (07777); all 0 when nothing is there.
struct VrnOwnership {
  uid_t uid = 0;
  gid_t gid = 0;
  mode_t mode = 0;
  bool operator==(const VrnOwnership& o) const { return uid == o.uid && gid == o.gid && mode == o.mode; }
};
std::ostream& operator<<(std::ostream& out, const VrnOwnership& o);
VrnOwnership VrnOwnershipOf(const std::string& path);
// The inode number of what the path names (links followed): the same file
// keeps it, a file put in its place has another.
ino_t VrnInodeOf(const std::string& path);

// Expects actual to equal the golden file at path (a missing file fails).
// With VRN_UPDATE_GOLDEN=1 in the environment it writes actual to the
// golden file instead and fails the test, so that a rewrite is never taken
// for a passing check: run the tests again without it.
void VrnExpectGolden(const std::string& path, const std::string& actual);

// A character device that behaves as /dev/<name> ("null", "full"), for
// tests of what a program does to a device it is told to write: as root, a
// node of the same device made in dir, so that a program that replaced its
// target would replace that node and never the machine's own; otherwise
// /dev/<name> itself (which a process without root cannot replace).
std::string VrnDeviceNode(const VrnTempDir& dir, const std::string& name);

// Another account of this machine ("nobody" and its group), for tests of
// what a program does to files and links of an account other than its
// own. Such tests need root (to chown and to run as that account) and
// skip themselves otherwise: VRN_SKIP_UNLESS_ROOT().
struct VrnAccount {
  uid_t uid = 65534;
  gid_t gid = 65534;
};
VrnAccount VrnOtherAccount();
#define VRN_SKIP_UNLESS_ROOT() \
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: files of another account and runs as it"

// Hands the path (a file, folder or link, not followed) to the other
// account; false when that fails.
bool VrnGiveToOtherAccount(const std::string& path);
// Runs the program as the other account (setpriv, without supplementary
// groups), with this process's environment.
VrnRunResult VrnRunAsOtherAccount(const std::string& program, const std::vector<std::string>& args);
// Runs `body` in a child process that has become the other account; true
// when it returned true.
bool VrnAsOtherAccount(const std::function<bool()>& body);

// Reads a FIFO on a thread of its own from construction until Finish, so a
// program the test runs can write into it without waiting and without a
// size limit; it never blocks the test, whether or not a writer comes.
class VrnFifoReader {
 public:
  explicit VrnFifoReader(const std::string& path);
  ~VrnFifoReader();
  VrnFifoReader(const VrnFifoReader&) = delete;
  VrnFifoReader& operator=(const VrnFifoReader&) = delete;
  // Stops reading (after what is waiting in the FIFO) and gives all that was read.
  std::string Finish();

 private:
  int fd_;
  std::atomic<bool> done_{false};
  std::string text_;
  std::thread thread_;
};

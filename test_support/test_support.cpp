/*
 * Implements the test helpers over POSIX calls. VrnRun runs a program in a forked child and
 * captures its output in files, and VrnRunAsOtherAccount builds on it through setpriv. The
 * stat-based queries give 0 or empty text when the path is absent. The file also holds the
 * GoogleTest golden-file check, same-device nodes and switching to the "nobody" account.
 * VrnFifoReader drains a FIFO on its own thread until Finish.
 */
#include "test_support/test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <grp.h>
#include <pwd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

// Reading stops at end of file or at the first error; an error ends the text early without being
// reported.
static std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  return text;
}

VrnRunResult VrnRun(const std::string& program, const std::vector<std::string>& args) {
  // Output goes to files in a scratch folder rather than pipes, so a child with much output never
  // blocks while the parent waits; the folder is removed when VrnRun returns.
  VrnTempDir scratch;
  std::string out_path = scratch.File("out"), err_path = scratch.File("err");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // execv takes the path as given, with no PATH search, and argv[0] is that same path.
    execv(program.c_str(), argv.data());
    // This line is reached only when execv fails; _exit skips the exit handlers and stream flushes
    // copied from the parent, and 127 marks a program that could not run.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  VrnRunResult result;
  // A child ended by a signal has no exit status, so its exit code is reported as -1.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  int out = open(out_path.c_str(), O_RDONLY);
  int err = open(err_path.c_str(), O_RDONLY);
  result.out = ReadAll(out);
  result.err = ReadAll(err);
  close(out);
  close(err);
  return result;
}

std::string VrnReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // The whole file buffer is streamed in at once; a file that cannot be opened gives empty text.
  text << in.rdbuf();
  return text.str();
}

void VrnWriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

bool VrnFileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

mode_t VrnTypeOf(const std::string& path) {
  struct stat info {};
  // lstat is used, so a symbolic link reports S_IFLNK instead of its target's type.
  return lstat(path.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

mode_t VrnModeOf(const std::string& path) {
  struct stat info {};
  // stat follows links, and 07777 keeps the set-id and sticky bits along with the rwx bits.
  return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

std::string VrnLinkText(const std::string& path) {
  std::error_code not_a_link;
  // The error_code overload reports failure instead of throwing, and the empty path it then
  // returns gives "".
  return std::filesystem::read_symlink(path, not_a_link).string();
}

void VrnExpectGolden(const std::string& path, const std::string& actual) {
  const char* update = std::getenv("VRN_UPDATE_GOLDEN");
  // Only the exact value "1" rewrites the file; any other value leads to a comparison.
  if (update && std::string(update) == "1") {
    VrnWriteFile(path, actual);
    ADD_FAILURE() << "golden file " << path
                  << " rewritten (VRN_UPDATE_GOLDEN=1); run the test again without it";
    return;
  }
  // ASSERT_TRUE returns from this function when it fails, so a missing file gives a fatal failure
  // and no comparison.
  ASSERT_TRUE(VrnFileExists(path)) << "missing golden file " << path;
  EXPECT_EQ(actual, VrnReadFile(path)) << "golden file " << path;
}

std::string VrnDeviceNode(const VrnTempDir& dir, const std::string& name) {
  std::string system = "/dev/" + name;
  struct stat info;
  // Without root, or when /dev/<name> is missing or is not a character device, the machine's own
  // path is returned.
  if (geteuid() != 0 || stat(system.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) return system;
  std::string node = dir.File("dev-" + name);
  // The node takes the device number st_rdev, so opening it reaches the same driver as
  // /dev/<name>.
  if (mknod(node.c_str(), S_IFCHR | 0666, info.st_rdev) != 0) return system;
  // A folder on a file system mounted without devices holds a node that
  // cannot be opened: the machine's own device it is.
  int fd = open(node.c_str(), O_WRONLY);
  if (fd < 0) {
    unlink(node.c_str());
    return system;
  }
  close(fd);
  return node;
}

std::ostream& operator<<(std::ostream& out, const VrnOwnership& o) {
  // The mode is printed in octal and the stream is then set back to decimal, giving for example
  // "1000:1000 640".
  return out << o.uid << ":" << o.gid << " " << std::oct << o.mode << std::dec;
}

VrnOwnership VrnOwnershipOf(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return {};
  return {st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777)};
}

ino_t VrnInodeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

VrnAccount VrnOtherAccount() {
  VrnAccount account;
  // When no "nobody" entry exists, the default ids of VrnAccount stay.
  if (const struct passwd* nobody = getpwnam("nobody")) {
    account.uid = nobody->pw_uid;
    account.gid = nobody->pw_gid;
  }
  return account;
}

bool VrnGiveToOtherAccount(const std::string& path) {
  const VrnAccount other = VrnOtherAccount();
  // lchown changes the link itself, not what it points to.
  return lchown(path.c_str(), other.uid, other.gid) == 0;
}

VrnRunResult VrnRunAsOtherAccount(const std::string& program, const std::vector<std::string>& args) {
  const VrnAccount other = VrnOtherAccount();
  std::vector<std::string> line = {"--reuid=" + std::to_string(other.uid), "--regid=" + std::to_string(other.gid),
                                   "--clear-groups", program};
  line.insert(line.end(), args.begin(), args.end());
  return VrnRun("/usr/bin/setpriv", line);
}

bool VrnAsOtherAccount(const std::function<bool()>& body) {
  const VrnAccount other = VrnOtherAccount();
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // The groups are dropped and the gid is set before the uid, because after the uid leaves root,
    // setgroups and setresgid would be refused; body runs only if every step succeeded.
    bool ok = setgroups(0, nullptr) == 0 && setresgid(other.gid, other.gid, other.gid) == 0 &&
              setresuid(other.uid, other.uid, other.uid) == 0 && body();
    // _exit keeps the child from running the parent's exit handlers and test teardown.
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// O_NONBLOCK lets open return at once even with no writer, and lets read return at once when
// nothing is waiting.
VrnFifoReader::VrnFifoReader(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_NONBLOCK)) {
  thread_ = std::thread([this] {
    char buffer[4096];
    for (;;) {
      // done_ is read before each read, so after Finish sets it the loop keeps reading until a
      // pass finds nothing; data already in the FIFO is drained first.
      bool last = done_.load();
      // A FIFO that failed to open reads as empty, so the thread only waits for Finish.
      ssize_t n = fd_ < 0 ? 0 : read(fd_, buffer, sizeof buffer);
      if (n > 0) {
        text_.append(buffer, static_cast<size_t>(n));
        continue;
      }
      if (last) break;
      // read gives 0 when no writer has the FIFO open and -1 when a writer has nothing new; in
      // both cases the thread waits a millisecond.
      usleep(1000);  // no writer yet, or nothing new
    }
  });
}

// Finish runs again here; once the thread is joined, joinable is false and the call only returns
// the text.
VrnFifoReader::~VrnFifoReader() {
  Finish();
  if (fd_ >= 0) close(fd_);
}

std::string VrnFifoReader::Finish() {
  // After the join only this thread touches text_, so the returned copy holds everything that was
  // read.
  done_ = true;
  if (thread_.joinable()) thread_.join();
  return text_;
}

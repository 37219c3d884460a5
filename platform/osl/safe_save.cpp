#include "platform/osl/safe_save.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>
#include <random>

namespace {

std::atomic<bool> g_named_only{false};
std::atomic<void (*)()> g_before_link{nullptr};

SafeSaveResult Failure(const char* what, int error) {
  SafeSaveResult r;
  r.what = what;
  r.error = error;
  return r;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

constexpr const char* kRefused = "the content was refused";

// Writes each block to one file as it comes; keeps the first error.
class FileOutput final : public SafeSaveOutput {
 public:
  explicit FileOutput(int fd) : fd_(fd) {}
  bool Write(std::string_view block) override {
    if (error_ != 0) return false;
    size_t done = 0;
    while (done < block.size()) {
      ssize_t n = ::write(fd_, block.data() + done, block.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        error_ = errno;
        return false;
      }
      done += static_cast<size_t>(n);
    }
    return true;
  }
  int error() const { return error_; }

 private:
  int fd_;
  int error_ = 0;
};

// Makes the content into the file: true, or false with the failure. A
// maker that abandons the save, or throws, refuses the content; a failed
// write is reported as such even when the maker then gave up.
bool WriteContent(int fd, const SafeSaveContent& content, SafeSaveResult& failure) {
  FileOutput out(fd);
  bool made = false;
  try {
    made = content.write(out);
  } catch (const std::exception&) {
    made = false;
  }
  if (out.error() != 0) {
    failure = Failure("cannot write", out.error());
    return false;
  }
  if (!made) {
    failure = Failure(kRefused, 0);
    return false;
  }
  return true;
}

// Writes everything, syncs and sets the final mode; true or false with the failure.
bool WriteAll(int fd, const SafeSaveContent& content, mode_t mode, SafeSaveResult& failure) {
  if (!WriteContent(fd, content, failure)) return false;
  if (::fchmod(fd, mode) != 0) {
    failure = Failure("cannot set the permissions", errno);
    return false;
  }
  if (::fsync(fd) != 0) {
    failure = Failure("cannot write", errno);
    return false;
  }
  return true;
}

void BeforeLink() {
  if (void (*hook)() = g_before_link.load()) hook();
}

// A name beside the target that does not exist yet.
std::string TemporaryName(const std::string& path) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string name = path + ".tmp";
  for (int i = 0; i < 10; ++i) name += kDigits[random() % 36];
  return name;
}

enum class Unnamed { kDone, kUnsupported };

// The O_TMPFILE way. kUnsupported (nothing done) when the file system or
// the kernel has no unnamed files, or /proc is missing for the link.
Unnamed SaveUnnamed(const std::string& path, const SafeSaveContent& content, mode_t mode, SafeSaveResult& result) {
  int fd = ::open(FolderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOSYS) return Unnamed::kUnsupported;
    result = Failure("cannot create a file in its folder", errno);
    return Unnamed::kDone;
  }
  if (!WriteAll(fd, content, mode, result)) {
    ::close(fd);
    return Unnamed::kDone;
  }
  BeforeLink();
  std::string proc = "/proc/self/fd/" + std::to_string(fd);
  // A target that does not exist yet gets the file's name directly; an
  // existing one is replaced by a rename, the one atomic way to replace.
  if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    ::close(fd);
    result.ok = true;
    return Unnamed::kDone;
  }
  if (errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
    ::close(fd);
    return Unnamed::kUnsupported;
  }
  if (errno != EEXIST) {
    result = Failure("cannot put the file into place", errno);
    ::close(fd);
    return Unnamed::kDone;
  }
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string temp = TemporaryName(path);
    if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno == EEXIST) continue;
      result = Failure("cannot put the file into place", errno);
      break;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
      int err = errno;
      ::unlink(temp.c_str());
      result = Failure("cannot replace the file", err);
      break;
    }
    result.ok = true;
    break;
  }
  if (!result.ok && result.what.empty()) result = Failure("cannot put the file into place", EEXIST);
  ::close(fd);
  return Unnamed::kDone;
}

SafeSaveResult SaveNamed(const std::string& path, const SafeSaveContent& content, mode_t mode) {
  std::string temp = path + ".tmpXXXXXX";
  int fd = ::mkstemp(temp.data());  // mode 0600
  if (fd < 0) return Failure("cannot create a file in its folder", errno);
  SafeSaveResult failure;
  if (!WriteAll(fd, content, mode, failure)) {
    ::close(fd);
    ::unlink(temp.c_str());
    return failure;
  }
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return Failure("cannot write", err);
  }
  BeforeLink();
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return Failure("cannot replace the file", err);
  }
  SafeSaveResult ok;
  ok.ok = true;
  return ok;
}

// What a save of a path writes to.
struct SaveTarget {
  enum class Kind {
    kFile,     // a regular file to create or replace atomically at `path`
    kInPlace,  // a device, FIFO, socket or open stream: written as it is
  };
  Kind kind = Kind::kFile;
  std::string path;
};

// The end of the chain of symbolic links that starts at `path` (a link),
// walked by hand, and whether a link on the way lies in /proc: such a link
// names a stream a process holds open (/dev/stdout, /dev/fd/1), not a file
// to replace. Only lstat, readlink and statfs are used, which follow no
// final link; the kernel follows the chain itself when the target is
// opened. Fails with ELOOP after 40 links, as the kernel does.
bool WalkLinks(std::string path, std::string& end, bool& through_proc, int& error) {
  through_proc = false;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      error = errno;
      return false;
    }
    if (!S_ISLNK(st.st_mode)) {
      end = path;
      return true;
    }
    struct statfs fs {};
    if (::statfs(FolderOf(path).c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC) {
      through_proc = true;
      end = path;
      return true;
    }
    std::string target(PATH_MAX, '\0');
    ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<size_t>(n) >= target.size()) {
      error = n < 0 ? errno : ENAMETOOLONG;
      return false;
    }
    target.resize(static_cast<size_t>(n));
    // A relative target is taken from the link's own folder; ".." in it
    // resolves as the kernel resolves it.
    path = (!target.empty() && target[0] == '/') ? target : FolderOf(path) + "/" + target;
  }
  error = ELOOP;
  return false;
}

// Where a save of `path` lands. A path that names nothing is a new file.
// A symbolic link is followed to the end of its chain, and the regular
// file it names is what gets replaced, in that file's own folder; the link
// stays. A link that names nothing is refused rather than followed: a save
// never creates a file where a link merely points. A device, FIFO or
// socket, and a stream named through /proc, are written in place. A folder
// is refused.
bool ResolveTarget(const std::string& path, SaveTarget& target, SafeSaveResult& failure) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      failure = Failure("cannot look at the file", errno);
      return false;
    }
    target = {SaveTarget::Kind::kFile, path};
    return true;
  }
  std::string end = path;
  bool through_proc = false;
  if (S_ISLNK(st.st_mode)) {
    // The kernel follows the chain (its rules for links in shared folders
    // apply) and says what is at its end.
    int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) {
      failure = errno == ENOENT ? Failure("the link names no file", ENOENT) : Failure("cannot follow the link", errno);
      return false;
    }
    int error = ::fstat(fd, &st) == 0 ? 0 : errno;
    ::close(fd);
    bool walked = error == 0 && WalkLinks(path, end, through_proc, error);
    if (!walked) {
      failure = Failure("cannot follow the link", error);
      return false;
    }
  }
  if (S_ISDIR(st.st_mode)) {
    failure = Failure("it is a folder", 0);
    return false;
  }
  bool replace = S_ISREG(st.st_mode) && !through_proc;
  target = {replace ? SaveTarget::Kind::kFile : SaveTarget::Kind::kInPlace, replace ? end : path};
  return true;
}

// Writes the content into a device, FIFO, socket or open stream as it is
// (opening a FIFO waits for its reader, as the shell's redirection does).
// Appended: a regular file reached through /proc is a stream the process
// is writing (standard output sent to a file), whose earlier content stays.
// Nothing is renamed or removed, so a device node stays what it is; a
// failed write, such as ENOSPC from /dev/full, is a failed save. What is
// written here cannot be taken back, so content that may be refused is
// checked before the target is even opened.
SafeSaveResult WriteInPlace(const std::string& path, const SafeSaveContent& content) {
  if (content.check) {
    bool fine = false;
    try {
      fine = content.check();
    } catch (const std::exception&) {
      fine = false;
    }
    if (!fine) return Failure(kRefused, 0);
  }
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Failure("cannot open", errno);
  SafeSaveResult failure;
  bool written = WriteContent(fd, content, failure);
  if (::close(fd) != 0 && written) {
    written = false;
    failure = Failure("cannot write", errno);
  }
  if (!written) return failure;
  SafeSaveResult ok;
  ok.ok = true;
  return ok;
}

}  // namespace

std::string SafeSaveResult::Text() const {
  if (ok) return "";
  std::string text = what;
  if (error != 0) {
    text += ": ";
    text += std::strerror(error);
  }
  return text;
}

SafeSaveResult SaveFileSafely(const std::string& path, const SafeSaveContent& content, mode_t mode) {
  SaveTarget target;
  SafeSaveResult failure;
  if (!ResolveTarget(path, target, failure)) return failure;
  if (target.kind == SaveTarget::Kind::kInPlace) return WriteInPlace(target.path, content);
  if (!g_named_only.load()) {
    SafeSaveResult result;
    if (SaveUnnamed(target.path, content, mode, result) == Unnamed::kDone) return result;
  }
  return SaveNamed(target.path, content, mode);
}

SafeSaveResult SaveFileSafely(const std::string& path, std::string_view content, mode_t mode) {
  SafeSaveContent whole;
  whole.write = [content](SafeSaveOutput& out) { return out.Write(content); };
  return SaveFileSafely(path, whole, mode);
}

SafeSaveResult CheckSaveTarget(const std::string& path) {
  SaveTarget target;
  SafeSaveResult result;
  if (!ResolveTarget(path, target, result)) return result;
  result.ok = true;
  return result;
}

mode_t DefaultFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

void SetSafeSaveNamedTemporaryOnly(bool named_only) { g_named_only = named_only; }
void SetSafeSaveBeforeLinkHook(void (*hook)()) { g_before_link = hook; }

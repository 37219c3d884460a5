#include "platform/osl/safe_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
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

// Writes everything, syncs and sets the final mode; 0 or the errno.
int WriteAll(int fd, std::string_view content, mode_t mode, const char** what) {
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      *what = "cannot write";
      return errno;
    }
    done += static_cast<size_t>(n);
  }
  if (::fchmod(fd, mode) != 0) {
    *what = "cannot set the permissions";
    return errno;
  }
  if (::fsync(fd) != 0) {
    *what = "cannot write";
    return errno;
  }
  return 0;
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
Unnamed SaveUnnamed(const std::string& path, std::string_view content, mode_t mode, SafeSaveResult& result) {
  int fd = ::open(FolderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOSYS) return Unnamed::kUnsupported;
    result = Failure("cannot create a file in its folder", errno);
    return Unnamed::kDone;
  }
  const char* what = "";
  if (int err = WriteAll(fd, content, mode, &what)) {
    ::close(fd);
    result = Failure(what, err);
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

SafeSaveResult SaveNamed(const std::string& path, std::string_view content, mode_t mode) {
  std::string temp = path + ".tmpXXXXXX";
  int fd = ::mkstemp(temp.data());  // mode 0600
  if (fd < 0) return Failure("cannot create a file in its folder", errno);
  const char* what = "";
  if (int err = WriteAll(fd, content, mode, &what)) {
    ::close(fd);
    ::unlink(temp.c_str());
    return Failure(what, err);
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

SafeSaveResult SaveFileSafely(const std::string& path, std::string_view content, mode_t mode) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Failure("it is a folder", 0);
  if (!g_named_only.load()) {
    SafeSaveResult result;
    if (SaveUnnamed(path, content, mode, result) == Unnamed::kDone) return result;
  }
  return SaveNamed(path, content, mode);
}

mode_t DefaultFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

void SetSafeSaveNamedTemporaryOnly(bool named_only) { g_named_only = named_only; }
void SetSafeSaveBeforeLinkHook(void (*hook)()) { g_before_link = hook; }

#include "platform/osl/safe_save.h"

#include "platform/osl/write_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <random>
#include <utility>

namespace {

std::atomic<bool> g_named_only{false};
std::atomic<void (*)()> g_before_link{nullptr};

SafeSaveResult Failure(std::string what, int error) {
  SafeSaveResult r;
  r.what = std::move(what);
  r.error = error;
  return r;
}

constexpr const char* kRefused = "the content was refused";

SafeSaveContent WholeContent(std::string_view content) {
  SafeSaveContent whole;
  whole.write = [content](SafeSaveOutput& out) { return out.Write(content); };
  return whole;
}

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

bool Refuses(int error) { return error == EACCES || error == EPERM; }

// The file a save replaces: what it was, and the permissions its
// replacement gets.
struct OldFile {
  struct stat st;
  mode_t mode;
};

mode_t ReplacementMode(const struct stat& st, SaveAccess access) {
  const mode_t mode = st.st_mode & 07777;
  return access == SaveAccess::kOwnerOnly ? (mode & 0700) : mode;
}

// Gives the temporary the old file's owner and group before anything is
// written into it: 0, or the errno (EPERM: this account may not).
int TakeOwner(int fd, const OldFile* old) {
  if (!old) return 0;
  struct stat mine {};
  if (::fstat(fd, &mine) != 0) return errno;
  if (mine.st_uid == old->st.st_uid && mine.st_gid == old->st.st_gid) return 0;
  return ::fchown(fd, old->st.st_uid, old->st.st_gid) == 0 ? 0 : errno;
}

// How a replacing save ended: done (result says how), or the way needs
// to be another.
enum class Way { kDone, kUnsupported, kInPlace };

// The O_TMPFILE way. kUnsupported (nothing done) when the file system or
// the kernel has no unnamed files, or /proc is missing for the link;
// kInPlace (nothing done) when the folder refuses the file or the old
// owner cannot be kept. `replace`: an existing file may be renamed over.
Way SaveUnnamed(const std::string& path, const OldFile* old, const SafeSaveContent& content, mode_t mode,
                bool replace, SafeSaveResult& result) {
  const std::string folder = FolderOfPath(path);
  int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOSYS) return Way::kUnsupported;
    if (old && Refuses(errno)) return Way::kInPlace;
    result = Failure("cannot create a file in its folder", errno);
    return Way::kDone;
  }
  if (int error = TakeOwner(fd, old); error != 0) {
    ::close(fd);
    if (Refuses(error)) return Way::kInPlace;
    result = Failure("cannot keep the file's owner", error);
    return Way::kDone;
  }
  if (!WriteAll(fd, content, mode, result)) {
    ::close(fd);
    return Way::kDone;
  }
  BeforeLink();
  std::string proc = "/proc/self/fd/" + std::to_string(fd);
  // A target that does not exist yet gets the file's name directly; an
  // existing one is replaced by a rename, the one atomic way to replace.
  if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    ::close(fd);
    result.ok = true;
    return Way::kDone;
  }
  if (errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
    ::close(fd);
    return Way::kUnsupported;
  }
  if (errno != EEXIST || !replace) {
    result = errno == EEXIST ? Failure("it already exists", EEXIST) : Failure("cannot put the file into place", errno);
    ::close(fd);
    return Way::kDone;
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
  return Way::kDone;
}

// The named way, for file systems without unnamed files.
Way SaveNamed(const std::string& path, const OldFile* old, const SafeSaveContent& content, mode_t mode,
              bool replace, SafeSaveResult& result) {
  std::string temp = path + ".tmpXXXXXX";
  int fd = ::mkstemp(temp.data());  // mode 0600
  if (fd < 0) {
    if (old && Refuses(errno)) return Way::kInPlace;
    result = Failure("cannot create a file in its folder", errno);
    return Way::kDone;
  }
  if (int error = TakeOwner(fd, old); error != 0) {
    ::close(fd);
    ::unlink(temp.c_str());
    if (Refuses(error)) return Way::kInPlace;
    result = Failure("cannot keep the file's owner", error);
    return Way::kDone;
  }
  if (!WriteAll(fd, content, mode, result)) {
    ::close(fd);
    ::unlink(temp.c_str());
    return Way::kDone;
  }
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    result = Failure("cannot write", err);
    return Way::kDone;
  }
  BeforeLink();
  // A new file takes a name that nothing holds (link refuses one that
  // does); a replaced one is renamed over.
  const bool placed = replace ? ::rename(temp.c_str(), path.c_str()) == 0 : ::link(temp.c_str(), path.c_str()) == 0;
  int err = errno;
  ::unlink(temp.c_str());
  if (!placed) {
    result = !replace && err == EEXIST ? Failure("it already exists", EEXIST) : Failure("cannot replace the file", err);
    return Way::kDone;
  }
  result.ok = true;
  return Way::kDone;
}

// Runs the content's check, when it has one: false when the content is
// refused (or the check threw).
bool ContentPasses(const SafeSaveContent& content) {
  if (!content.check) return true;
  try {
    return content.check();
  } catch (const std::exception&) {
    return false;
  }
}

// Closes a file written in place and gives the save's result: the failure
// of the write, or of the close after a write that went well.
SafeSaveResult Closed(int fd, bool written, const SafeSaveResult& failure) {
  if (::close(fd) != 0 && written) return Failure("cannot write", errno);
  if (!written) return failure;
  SafeSaveResult ok;
  ok.ok = true;
  return ok;
}

// A regular file whose replacement cannot be made (see Way::kInPlace):
// the content, checked first, goes into the file itself, which keeps its
// owner, group, mode and other names. A file that may hold secrets loses
// what its mode gives others before anything is written, and is refused
// when that cannot be done.
SafeSaveResult WriteFileInPlace(const std::string& path, const OldFile& old, const SafeSaveContent& content,
                                SaveAccess access) {
  if (!ContentPasses(content)) return Failure(kRefused, 0);
  int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Failure("cannot open the file to write it in place", errno);
  SafeSaveResult failure;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != old.st.st_dev || st.st_ino != old.st.st_ino) {
    ::close(fd);
    return Failure("the file changed while it was saved", 0);
  }
  const mode_t narrowed = ReplacementMode(st, access);
  if (narrowed != (st.st_mode & 07777) && ::fchmod(fd, narrowed) != 0) {
    failure = Failure("cannot make the file owner-only before writing it in place", errno);
    ::close(fd);
    return failure;
  }
  bool written = ::ftruncate(fd, 0) == 0 ? WriteContent(fd, content, failure)
                                          : (failure = Failure("cannot write", errno), false);
  if (written && ::fsync(fd) != 0) {
    written = false;
    failure = Failure("cannot write", errno);
  }
  return Closed(fd, written, failure);
}

// Creates or replaces the regular file `path` (old: what is there now).
SafeSaveResult SaveRegular(const std::string& path, const OldFile* old, const SafeSaveContent& content,
                           mode_t mode, SaveAccess access, bool replace) {
  const mode_t final_mode = old ? old->mode : mode;
  SafeSaveResult result;
  Way way = Way::kUnsupported;
  if (!g_named_only.load()) way = SaveUnnamed(path, old, content, final_mode, replace, result);
  if (way == Way::kUnsupported) way = SaveNamed(path, old, content, final_mode, replace, result);
  if (way == Way::kInPlace) return WriteFileInPlace(path, *old, content, access);
  return result;
}

// What a save of `path` writes to: false with the refusal of a link the
// link rule refuses, of a link that names no file (a save never creates a
// file where a link merely points) and of a folder.
bool ResolveSave(const std::string& path, WriteTarget& target, SafeSaveResult& failure) {
  WriteTargetFailure refused;
  if (!ResolveWriteTarget(path, target, refused)) {
    failure = Failure(refused.what, refused.error);
    return false;
  }
  if (target.kind == WriteTarget::Kind::kFolder) {
    failure = Failure("it is a folder", 0);
    return false;
  }
  if (target.kind == WriteTarget::Kind::kMissing && target.through_link) {
    failure = Failure("the link names no file", ENOENT);
    return false;
  }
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
SafeSaveResult WriteInPlace(const WriteTarget& target, const SafeSaveContent& content) {
  if (!ContentPasses(content)) return Failure(kRefused, 0);
  // A stream is named by its link in /proc, which only the kernel follows;
  // anything else is the end of the chain the link rule allowed.
  const int follow = target.kind == WriteTarget::Kind::kStream ? 0 : O_NOFOLLOW;
  int fd = ::open(target.path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | follow);
  if (fd < 0) return Failure("cannot open", errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_dev != target.st.st_dev || st.st_ino != target.st.st_ino) {
    ::close(fd);
    return Failure("the file changed while it was saved", 0);
  }
  SafeSaveResult failure;
  bool written = WriteContent(fd, content, failure);
  return Closed(fd, written, failure);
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

SafeSaveResult SaveFileSafely(const std::string& path, const SafeSaveContent& content, mode_t mode,
                              SaveAccess access) {
  WriteTarget target;
  SafeSaveResult refused;
  if (!ResolveSave(path, target, refused)) return refused;
  switch (target.kind) {
    case WriteTarget::Kind::kMissing:
      return SaveRegular(target.path, nullptr, content, mode, access, true);
    case WriteTarget::Kind::kStream:
    case WriteTarget::Kind::kSpecial:
      return WriteInPlace(target, content);
    default:
      break;
  }
  const OldFile old{target.st, ReplacementMode(target.st, access)};
  return SaveRegular(target.path, &old, content, mode, access, true);
}

SafeSaveResult SaveFileSafely(const std::string& path, std::string_view content, mode_t mode, SaveAccess access) {
  return SaveFileSafely(path, WholeContent(content), mode, access);
}

SafeSaveResult SaveNewFileSafely(const std::string& path, std::string_view content, mode_t mode) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return Failure("it already exists", EEXIST);
  return SaveRegular(path, nullptr, WholeContent(content), mode, SaveAccess::kAsBefore, false);
}

SafeSaveResult CheckSaveTarget(const std::string& path) {
  WriteTarget target;
  SafeSaveResult result;
  if (!ResolveSave(path, target, result)) return result;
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

#include "platform/osl/write_target.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace {

struct Link {
  std::string path;
  uid_t owner;
};

bool InProc(const std::string& path) {
  struct statfs fs {};
  return ::statfs(FolderOfPath(path).c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

bool Fail(WriteTargetFailure& failure, std::string what, int error) {
  failure.what = std::move(what);
  failure.error = error;
  return false;
}

}  // namespace

std::string FolderOfPath(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string WriteTargetFailure::Text() const {
  if (error == 0) return what;
  return what + ": " + std::strerror(error);
}

bool MayFollowLink(uid_t account, uid_t link_owner, uid_t file_owner) {
  // Root could write anywhere, so its links send a write nowhere their
  // owner could not; the same holds for the owner of the file named.
  return link_owner == account || link_owner == 0 || link_owner == file_owner;
}

// The chain is walked by hand with lstat and readlink, which follow no
// final link, so that every link on the way is seen; a link inside /proc
// names a stream a process holds open (/dev/stdout, /dev/fd/1), not a file,
// and ends the walk. The kernel then follows the chain itself (its rules
// for links in shared folders apply) and says what is at its end.
bool ResolveWriteTarget(const std::string& path, WriteTarget& target, WriteTargetFailure& failure) {
  target = WriteTarget();
  std::vector<Link> links;
  std::string at = path;
  bool missing = false;
  bool stream = false;
  struct stat st {};
  for (int hops = 0;; ++hops) {
    if (hops > 40) return Fail(failure, "cannot follow the link " + path, ELOOP);
    if (::lstat(at.c_str(), &st) != 0) {
      if (errno != ENOENT) return Fail(failure, "cannot look at the file", errno);
      missing = true;
      break;
    }
    if (!S_ISLNK(st.st_mode)) break;
    if (InProc(at)) {
      stream = true;
      break;
    }
    links.push_back(Link{at, st.st_uid});
    std::string text(PATH_MAX, '\0');
    ssize_t n = ::readlink(at.c_str(), text.data(), text.size());
    if (n < 0 || static_cast<size_t>(n) >= text.size()) {
      return Fail(failure, "cannot follow the link " + at, n < 0 ? errno : ENAMETOOLONG);
    }
    text.resize(static_cast<size_t>(n));
    // A relative target is taken from the link's own folder.
    at = (!text.empty() && text[0] == '/') ? text : FolderOfPath(at) + "/" + text;
  }
  target.path = at;
  target.through_link = !links.empty();
  if (!links.empty() || stream) {
    int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) {
      if (errno != ENOENT) return Fail(failure, "cannot follow the link " + path, errno);
      missing = true;
    } else {
      int error = ::fstat(fd, &st) == 0 ? 0 : errno;
      ::close(fd);
      if (error != 0) return Fail(failure, "cannot follow the link " + path, error);
      missing = false;
    }
  }
  const uid_t account = ::geteuid();
  const uid_t file_owner = missing ? static_cast<uid_t>(-1) : st.st_uid;
  for (const Link& link : links) {
    if (!MayFollowLink(account, link.owner, file_owner)) {
      const std::string whose = "another account (uid " + std::to_string(link.owner) + ")";
      return Fail(failure,
                  "refusing to follow the link " + link.path + ": " +
                      (missing ? "it names no file and belongs to " + whose + " than the one running this program"
                               : "it belongs to " + whose +
                                     " than the one running this program and the owner of the file it names"),
                  0);
    }
  }
  if (missing) {
    target.kind = WriteTarget::Kind::kMissing;
    return true;
  }
  target.st = st;
  if (stream) {
    target.kind = WriteTarget::Kind::kStream;
  } else if (S_ISREG(st.st_mode)) {
    target.kind = WriteTarget::Kind::kRegular;
  } else if (S_ISDIR(st.st_mode)) {
    target.kind = WriteTarget::Kind::kFolder;
  } else {
    target.kind = WriteTarget::Kind::kSpecial;
  }
  return true;
}

#include "platform/osl/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/toolkit/large_buffer.h"

std::string FileReadResult::Reason() const {
  switch (status) {
    case Status::kOk:
      return "";
    case Status::kNotRegular:
      return "not a regular file";
    default:
      return std::strerror(error);
  }
}

namespace {

// Closes the descriptor when the read ends, however it ends.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

FileReadResult Failed(FileReadResult::Status status, int error, std::string& text) {
  text.clear();
  return FileReadResult{status, error};
}

}  // namespace

FileReadResult ReadRegularFile(const std::string& path, std::string& text) {
  using Status = FileReadResult::Status;
  text.clear();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Failed(Status::kNotFound, errno, text);
  if (!S_ISREG(st.st_mode)) return Failed(Status::kNotRegular, 0, text);
  // Without waiting: should a FIFO have taken the file's place since the
  // look above, the open returns at once and the second look refuses it.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return Failed(Status::kCannotOpen, errno, text);
  if (::fstat(fd.get(), &st) != 0) return Failed(Status::kCannotRead, errno, text);
  if (!S_ISREG(st.st_mode)) return Failed(Status::kNotRegular, 0, text);
  // Room for the size the file has now; a file that grows while it is read
  // is read to its end all the same.
  os_reserve_large(text, static_cast<size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return Failed(Status::kCannotRead, errno, text);
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  return FileReadResult{};
}

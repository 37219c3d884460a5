/*
 * Opens a regular file and lets the XML parser read it by descriptor, in the parser's own pieces.
 * Open uses fstat to refuse anything but a regular file and records its size. makeStream then
 * gives a FileStream that shares the descriptor and the read_error_ slot, and a failed read
 * records errno there while ending the input.
 */
#include "xml_doc/file_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <xercesc/util/BinInputStream.hpp>

#include <cerrno>

using namespace xercesc;

namespace vrn_xml {

namespace {

class FileStream : public BinInputStream {
 public:
  FileStream(int fd, int& error) : fd_(fd), error_(error) {}
  XMLFilePos curPos() const override { return position_; }
  XMLSize_t readBytes(XMLByte* const to_fill, const XMLSize_t max_to_read) override {
    // Once an error is recorded, every later read reports end of input.
    if (error_) return 0;
    while (true) {
      const ssize_t n = ::read(fd_, to_fill, max_to_read);
      if (n >= 0) {
        position_ += static_cast<XMLFilePos>(n);
        return static_cast<XMLSize_t>(n);
      }
      // Reads interrupted by a signal are retried; any other failure is kept.
      if (errno != EINTR) {
        error_ = errno;
        return 0;
      }
    }
  }
  const XMLCh* getContentType() const override { return nullptr; }

 private:
  int fd_;
  int& error_;
  XMLFilePos position_ = 0;
};

}  // namespace

XmlInputFile::XmlInputFile(const std::string& name) : InputSource(name.c_str()) {}

XmlInputFile::~XmlInputFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool XmlInputFile::Open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  int error = 0;
  if (::fstat(fd, &st) != 0) {
    error = errno;
  } else if (!S_ISREG(st.st_mode)) {
    error = EINVAL;
  }
  // errno is saved before close, which may change it, then restored for the caller.
  if (error) {
    ::close(fd);
    errno = error;
    return false;
  }
  fd_ = fd;
  size_ = static_cast<size_t>(st.st_size);
  return true;
}

BinInputStream* XmlInputFile::makeStream() const {
  if (fd_ < 0) return nullptr;
  // The stream never closes the descriptor; the destructor does.
  return new FileStream(fd_, read_error_);
}

}  // namespace vrn_xml

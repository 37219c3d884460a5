// A file as the XML parser's input, read in the parser's own pieces: the
// file is never held whole in memory.
#pragma once

#include <xercesc/sax/InputSource.hpp>

#include <cstddef>
#include <string>

namespace vrn_xml {

// An open regular file. Open fails with errno set; a path that is not a
// regular file gives EINVAL (a directory, a pipe, a device).
class XmlInputFile : public xercesc::InputSource {
 public:
  // name: how messages call the file.
  explicit XmlInputFile(const std::string& name);
  ~XmlInputFile() override;
  XmlInputFile(const XmlInputFile&) = delete;
  XmlInputFile& operator=(const XmlInputFile&) = delete;

  // False with errno set when the file cannot be opened for reading.
  bool Open(const std::string& path);
  // The file's size when it was opened.
  size_t Size() const { return size_; }
  // 0, or the errno of a read that failed after the file was opened (the
  // parser then saw the input end there).
  const int& ReadError() const { return read_error_; }

  // The parser's stream over the open file (one at a time).
  xercesc::BinInputStream* makeStream() const override;

 private:
  int fd_ = -1;
  size_t size_ = 0;
  mutable int read_error_ = 0;
};

}  // namespace vrn_xml

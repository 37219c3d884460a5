// A file stream of the portability layer: a std::fstream that also opens
// with the layer's numeric modes. Files are always binary (no line-end
// translation).
//   1  input
//   2  output: created, or truncated when it exists
//   3  input and output of an existing file
//   4  output appended at the end (created when missing)
// Any other mode fails the stream (failbit), like a file that cannot be
// opened; the std::fstream modes work as well.
#pragma once

#include <fstream>
#include <string>

class Osl_Fstream : public std::fstream {
 public:
  enum Mode { kInput = 1, kOutput = 2, kInputOutput = 3, kAppend = 4 };

  Osl_Fstream() = default;
  Osl_Fstream(const std::string& name, int mode) { open(name, mode); }
  Osl_Fstream(const std::string& name, std::ios_base::openmode mode) { open(name, mode); }

  using std::fstream::open;
  void open(const std::string& name, int mode);
  bool is_good() const { return good(); }
};

// Reading a whole input file into memory: the one way the programs take in
// an ini file, a store text, an attribute file or an edition ini. Only a
// regular file is read: a folder opens and reads as nothing, and a FIFO or a
// device could block for ever or never end, so both are refused before a
// byte is read (a FIFO put in place between the look and the open is
// opened without waiting and refused too). Saves have their counterpart in
// safe_save.h.
#pragma once

#include <string>

struct FileReadResult {
  enum class Status {
    kOk,
    kNotFound,    // nothing can be looked at under the path (stat failed)
    kNotRegular,  // a folder, FIFO, device or socket
    kCannotOpen,  // there, but open failed (permissions)
    kCannotRead,  // a read failed part-way
  };
  Status status = Status::kOk;
  int error = 0;  // errno of the failed step; 0 for kOk and kNotRegular

  bool ok() const { return status == Status::kOk; }
  // strerror of the error, or "not a regular file"; "" when ok.
  std::string Reason() const;
};

// Replaces text by the whole content of the regular file at path; on a
// failure text is left empty. Room for the file is taken at once (offered
// for huge pages when it is large), so a large file is not copied as it
// grows. Throws std::bad_alloc when the file does not fit in memory.
FileReadResult ReadRegularFile(const std::string& path, std::string& text);

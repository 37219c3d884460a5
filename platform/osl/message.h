// The message catalog. A catalog file is UTF-8 text, one message a line: its
// id, one blank, its text; lines that begin with "#" or ";" and empty lines
// are skipped. Loaded catalogs are merged into one process-wide table.
//
//   Message("path/general.msg");                 // loads the catalog
//   std::string s = Message("")["ZTLQXS1233E"] << "qx" << 42;
//
// Arguments are appended to the text, each after one blank. An id that no
// loaded catalog holds takes its text from the shipped catalog built into
// the program (builtin_catalog.h), so a program without its installation's
// catalog still prints texts; an id unknown to both gives the id itself
// with its arguments.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

class Message {
 public:
  // A non-empty path loads that catalog (throws VRNError when it cannot be
  // read); an empty path only gives access to what is loaded.
  explicit Message(const std::string& catalog_path);

  // The entry of `id`, ready to take arguments.
  Message operator[](std::string_view id) const;

  Message& operator<<(std::string_view arg);
  Message& operator<<(const std::string& arg) { return *this << std::string_view(arg); }
  Message& operator<<(const char* arg) { return *this << std::string_view(arg ? arg : ""); }
  Message& operator<<(char c) { return *this << std::string_view(&c, 1); }
  template <typename T, typename = std::enable_if_t<std::is_integral_v<T> &&
                                                    !std::is_same_v<T, char> &&
                                                    !std::is_same_v<T, bool>>>
  Message& operator<<(T value) {
    return *this << std::string_view(std::to_string(value));
  }

  const std::string& Text() const { return text_; }
  operator const std::string&() const { return text_; }

  // Forgets every loaded message (tests).
  static void ClearCatalog();
  // True when the id is in a loaded catalog (the built-in texts aside).
  static bool HasMessage(std::string_view id);

 private:
  Message() = default;
  std::string text_;
};

// Loads an installation's catalog (<root>/messages/general.msg) into the
// process when it can be read; false when it cannot, which is no failure:
// the shipped texts, built in, serve instead. A missing file is said in a
// trace record (severity 1, the log file only); one that is there but
// cannot be read in a notice (severity 2) naming the file and the reason.
bool LoadInstallationCatalog(const std::string& path);

// A further map file merged into the process catalog.
class MTMapFile {
 public:
  bool LoadMap(const std::string& path);
};

class SingleMapFileMT {
 public:
  static MTMapFile& Instance();
};

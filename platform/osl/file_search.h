// Searching a directory for files by name.
//
//   std::string name;
//   for (OslFindHandle h = FindFirstFileA(dir, "*.ini", name); !h.empty();) {
//     ... use name ...
//     if (!FindNextFileA(h, name)) break;
//   }
//
// The pattern is a plain file name or a wildcard pattern: '*' stands for any
// run of bytes (also none), '?' for exactly one byte; every other byte
// matches itself, letter case included. Only entries that are not
// directories are found ("." and ".." never are), and they come in byte
// order of their names. The names are taken when the search starts; files
// added or removed later do not change it. A directory that does not exist
// or cannot be read finds nothing.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class OslFindHandle {
 public:
  OslFindHandle() = default;
  // True when the search has found nothing or has been closed.
  bool empty() const { return state_ == nullptr; }
  explicit operator bool() const { return !empty(); }

 private:
  friend OslFindHandle FindFirstFileA(const std::string&, const std::string&, std::string&);
  friend bool FindNextFileA(OslFindHandle&, std::string&);
  friend void FindFileClose(OslFindHandle&);
  struct State {
    std::vector<std::string> names;
    size_t next = 0;
  };
  std::shared_ptr<State> state_;
};

// Starts a search; name receives the first name found (cleared when none,
// and the handle is then empty).
OslFindHandle FindFirstFileA(const std::string& directory, const std::string& pattern,
                             std::string& name);
// The next name; false (name cleared) at the end or on an empty handle.
bool FindNextFileA(OslFindHandle& handle, std::string& name);
// Ends the search; the handle becomes empty. Closing an empty handle is fine.
void FindFileClose(OslFindHandle& handle);

// True when `name` matches the wildcard pattern.
bool MatchFileNamePattern(std::string_view pattern, std::string_view name);

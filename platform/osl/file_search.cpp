/*
 * Provides wildcard matching and a directory search. FindFirstFileA reads every matching name that
 * is not a directory at once, sorts the names and keeps them in a state shared by the handle.
 * FindNextFileA advances an index into that state, and FindFileClose drops it.
 */
#include "platform/osl/file_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

bool MatchFileNamePattern(std::string_view pattern, std::string_view name) {
  // Iterative matching with one backtrack point for the last '*'.
  size_t p = 0, n = 0;
  size_t star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // Remembers the latest '*' and where in the name it began; at first it matches nothing.
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      // On a mismatch, the latest '*' takes one more byte and matching restarts after it. For "*a"
      // against "ba", 'a' fails against 'b', so the star takes "b" and 'a' then matches.
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Trailing stars match the empty rest, as in "a*" against "a"; any other pattern byte left over
  // means no match.
  return p == pattern.size();
}

OslFindHandle FindFirstFileA(const std::string& directory, const std::string& pattern,
                             std::string& name) {
  name.clear();
  OslFindHandle handle;
  if (pattern.empty()) return handle;
  // An empty directory means the current one, which also keeps prefix non-empty for the back()
  // check.
  std::string dir = directory.empty() ? std::string(".") : directory;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return handle;
  auto state = std::make_shared<OslFindHandle::State>();
  std::string prefix = dir;
  if (prefix.back() != '/') prefix += '/';
  while (dirent* e = ::readdir(d)) {
    std::string_view entry(e->d_name);
    if (entry == "." || entry == "..") continue;
    if (!MatchFileNamePattern(pattern, entry)) continue;
    struct stat st;
    std::string full = prefix + e->d_name;
    // A dangling link is no file to read; directories are never found.
    if (::stat(full.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    state->names.emplace_back(entry);
  }
  ::closedir(d);
  if (state->names.empty()) return handle;
  // Sorting std::string compares bytes as unsigned values, giving byte order: "B.ini" comes before
  // "a.ini".
  std::sort(state->names.begin(), state->names.end());
  name = state->names[0];
  // The first name is handed out here, so the next call starts at index 1.
  state->next = 1;
  handle.state_ = std::move(state);
  return handle;
}

bool FindNextFileA(OslFindHandle& handle, std::string& name) {
  name.clear();
  if (handle.empty() || handle.state_->next >= handle.state_->names.size()) return false;
  name = handle.state_->names[handle.state_->next++];
  return true;
}

void FindFileClose(OslFindHandle& handle) { handle.state_.reset(); }

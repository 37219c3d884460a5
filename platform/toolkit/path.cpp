/*
 * Implements os_path's text edits and the stat-based file tests; '/' and '\\' are both recognised
 * when splitting, but cd only ever adds '/'.
 */
#include "platform/toolkit/path.h"

#include <sys/stat.h>

namespace {
bool IsSep(char c) { return c == '/' || c == '\\'; }
}  // namespace

os_path& os_path::cd(std::string_view component) {
  // ".." replaces the text with dirname, so "/opt/app/config/x" becomes "/opt/app/config" and "/x"
  // becomes "/".
  if (component == "..") {
    text_ = dirname();
    return *this;
  }
  if (component.empty() || component == ".") return *this;
  if (!text_.empty() && !IsSep(text_.back())) text_ += default_path_separator();
  text_ += component;
  return *this;
}

std::string os_path::filename() const {
  size_t end = text_.size();
  while (end > 1 && IsSep(text_[end - 1])) --end;
  // Trailing separators are skipped first, keeping a lone "/", so "a/b/" searches from index 2,
  // finds '/' at 1 and gives "b".
  size_t pos = text_.find_last_of("/\\", end == 0 ? 0 : end - 1);
  if (pos == std::string::npos) return text_.substr(0, end);
  return text_.substr(pos + 1, end - pos - 1);
}

std::string os_path::dirname() const {
  size_t end = text_.size();
  while (end > 1 && IsSep(text_[end - 1])) --end;
  size_t pos = text_.find_last_of("/\\", end == 0 ? 0 : end - 1);
  if (pos == std::string::npos) return "";
  // A separator at index 0 is the root, so "/x" gives "/" instead of the empty text.
  if (pos == 0) return text_.substr(0, 1);
  return text_.substr(0, pos);
}

bool os_file_system::exists(const std::string& path) {
  struct stat st;
  // An empty path is refused before stat is called.
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool os_file_system::is_directory(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

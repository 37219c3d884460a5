// Paths and file tests of the toolkit.
#pragma once

#include <string>
#include <string_view>

class os_path {
 public:
  os_path() = default;
  explicit os_path(std::string text) : text_(std::move(text)) {}

  static char default_path_separator() { return '/'; }

  // Appends a component ("a/b".cd("c") is "a/b/c"); ".." goes one up.
  os_path& cd(std::string_view component);
  // The last component.
  std::string filename() const;
  // Everything before the last component, without its separator.
  std::string dirname() const;

  const std::string& str() const { return text_; }
  operator const std::string&() const { return text_; }
  bool operator==(std::string_view other) const { return text_ == other; }

 private:
  std::string text_;
};

class os_file_system {
 public:
  static bool exists(const std::string& path);
  static bool is_directory(const std::string& path);
};

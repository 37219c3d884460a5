// The two streams of the CGI program: the request body comes in on one,
// the answer goes out on the other. Small interfaces, so that every step
// runs on strings in tests; the program itself reads and writes its file
// descriptors directly, without the standard library's streams (whose
// start-up, the locale and the eight standard stream objects, would cost
// a measurable share of every request).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

class CCgiInput {
 public:
  virtual ~CCgiInput() = default;
  // Reads up to size bytes into buffer: the count, 0 at the end of the
  // input (or on an error).
  virtual size_t Read(char* buffer, size_t size) = 0;
};

class CCgiOutput {
 public:
  virtual ~CCgiOutput() = default;
  // Writes the parts, in order, as one answer; false when it could not be
  // written whole.
  virtual bool Write(std::initializer_list<std::string_view> parts) = 0;
};

// A file descriptor of the process: 0 for the request, 1 for the answer.
class CFdInput : public CCgiInput {
 public:
  explicit CFdInput(int fd) : m_fd(fd) {}
  size_t Read(char* buffer, size_t size) override;

 private:
  int m_fd;
};

class CFdOutput : public CCgiOutput {
 public:
  explicit CFdOutput(int fd) : m_fd(fd) {}
  bool Write(std::initializer_list<std::string_view> parts) override;

 private:
  int m_fd;
};

// A request from a string; Consumed() tells how much was read.
class CStringInput : public CCgiInput {
 public:
  explicit CStringInput(std::string text) : m_text(std::move(text)) {}
  size_t Read(char* buffer, size_t size) override;
  size_t Consumed() const { return m_at; }

 private:
  std::string m_text;
  size_t m_at = 0;
};

// An answer into a string.
class CStringOutput : public CCgiOutput {
 public:
  bool Write(std::initializer_list<std::string_view> parts) override;
  const std::string& Text() const { return m_text; }

 private:
  std::string m_text;
};

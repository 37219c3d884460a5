/*
 * Runs ReadRegularFile over regular files, links, missing paths and each kind of non-regular
 * entry. Each case checks the status and that the text ends up either as the exact content or
 * empty. It also checks the errno and Reason reported for a missing file and for one that cannot
 * be opened.
 */
#include "platform/osl/file_read.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "test_support/test_support.h"

namespace {

using Status = FileReadResult::Status;

// What each kind of path reads as. A FIFO without a writer and an endless
// device are refused at once, never waited on or read.
TEST(ReadRegularFile, ReadsRegularFilesAndRefusesEverythingElse) {
  VrnTempDir dir;
  // 3 * 65536 + 17 = 196625 bytes take three full 64 KiB buffers and a partial fourth in the read
  // loop. A byte changed every 977 positions makes misplaced or repeated chunks show.
  std::string large(3 * 65536 + 17, 'x');
  for (size_t i = 0; i < large.size(); i += 977) large[i] = static_cast<char>(i % 256);
  VrnWriteFile(dir.File("large"), large);
  VrnWriteFile(dir.File("empty"), "");
  // CR LF and a NUL byte must come back unchanged: no line-end translation, and no cut at a string
  // end.
  VrnWriteFile(dir.File("crlf"), std::string("a\r\n\0b", 5));
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink(dir.File("large").c_str(), dir.File("link").c_str()), 0);
  ASSERT_EQ(::symlink(dir.File("fifo").c_str(), dir.File("link-to-fifo").c_str()), 0);
  // Binding the socket creates a socket entry at sock_path for the read to refuse.
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string sock_path = dir.File("sock");
  ASSERT_LT(sock_path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, sock_path.c_str(), sock_path.size() + 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  // "below a file" is a path under a regular file; its stat fails, so it counts as not found. A
  // link to a FIFO is refused because the look follows the link.
  struct Case {
    const char* what;
    std::string path;
    Status status;
    std::string text;
  } cases[] = {
      {"a file of several reads", dir.File("large"), Status::kOk, large},
      {"an empty file", dir.File("empty"), Status::kOk, ""},
      {"bytes as they are", dir.File("crlf"), Status::kOk, std::string("a\r\n\0b", 5)},
      {"a link to a file", dir.File("link"), Status::kOk, large},
      {"nothing there", dir.File("none"), Status::kNotFound, ""},
      {"below a file", dir.File("large") + "/x", Status::kNotFound, ""},
      {"a folder", dir.Path(), Status::kNotRegular, ""},
      {"a FIFO", dir.File("fifo"), Status::kNotRegular, ""},
      {"a link to a FIFO", dir.File("link-to-fifo"), Status::kNotRegular, ""},
      {"an endless device", "/dev/zero", Status::kNotRegular, ""},
      {"a socket", sock_path, Status::kNotRegular, ""},
  };
  for (const Case& c : cases) {
    // Starting from "left over" checks that every outcome replaces the text, leaving it empty on
    // failure.
    std::string text = "left over";
    FileReadResult read = ReadRegularFile(c.path, text);
    EXPECT_EQ(read.status, c.status) << c.what;
    EXPECT_EQ(read.ok(), c.status == Status::kOk) << c.what;
    EXPECT_TRUE(text == c.text) << c.what << ": " << text.size() << " bytes";
  }
  ::close(sock);

  std::string text;
  FileReadResult missing = ReadRegularFile(dir.File("none"), text);
  EXPECT_EQ(missing.error, ENOENT);
  EXPECT_EQ(missing.Reason(), std::strerror(ENOENT));
  EXPECT_EQ(ReadRegularFile("/dev/zero", text).Reason(), "not a regular file");
}

TEST(ReadRegularFile, AFileThatCannotBeOpenedSaysWhy) {
  // Permissions of 0 do not stop root, so the open would succeed.
  if (::geteuid() == 0) GTEST_SKIP() << "root opens any file";
  VrnTempDir dir;
  VrnWriteFile(dir.File("closed"), "secret");
  ASSERT_EQ(::chmod(dir.File("closed").c_str(), 0), 0);
  std::string text;
  FileReadResult read = ReadRegularFile(dir.File("closed"), text);
  EXPECT_EQ(read.status, Status::kCannotOpen);
  EXPECT_EQ(read.error, EACCES);
  EXPECT_EQ(text, "");
}

}  // namespace

/*
 * Checks os_read_owner_only_file against a table of paths in a temporary folder: a regular file
 * under several modes, a symbolic link to it, a missing name, the folder itself and a FIFO. Each
 * case gives the error expected and whether the text comes back filled or emptied. The test ends
 * with a byte limit and one error text.
 */
#include "platform/toolkit/owner_only_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "test_support/test_support.h"

TEST(OwnerOnlyFile, ReadsOnlyARegularFileNoOtherAccountCanTouch) {
  VrnTempDir dir;
  const std::string path = dir.File("secret");
  VrnWriteFile(path, "AdminPassword=x\n");
  // The link points at the owner-only file, so its cannot_open result comes from refusing to
  // follow the link, not from the target's mode.
  ASSERT_EQ(::symlink(path.c_str(), dir.File("link").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  struct Case {
    const char* what;
    std::string path;
    mode_t mode;  // given to path first (0 leaves it)
    os_owner_only_error error;
  };
  const std::vector<Case> cases = {
      {"0600", path, 0600, os_owner_only_error::none},
      {"0400", path, 0400, os_owner_only_error::none},
      {"readable by the group", path, 0640, os_owner_only_error::open_to_others},
      {"writable by others", path, 0602, os_owner_only_error::open_to_others},
      {"executable by the group", path, 0610, os_owner_only_error::open_to_others},
      {"a symbolic link to an owner-only file", dir.File("link"), 0, os_owner_only_error::cannot_open},
      {"missing", dir.File("missing"), 0, os_owner_only_error::cannot_open},
      {"a folder", dir.Path(), 0, os_owner_only_error::not_regular},
      {"a FIFO", dir.File("fifo"), 0, os_owner_only_error::not_regular},
  };
  for (const Case& c : cases) {
    // Cases with mode 0 reset the file to 0600, so each case starts from a known mode and an
    // earlier case's 0610 does not carry over.
    if (c.mode != 0) ::chmod(path.c_str(), c.mode);
    if (c.mode == 0) ::chmod(path.c_str(), 0600);
    // Starting from "old" shows that an error leaves the text empty rather than keeping what it
    // held.
    std::string text = "old";
    EXPECT_EQ(os_read_owner_only_file(c.path, text), c.error) << c.what;
    EXPECT_EQ(text, c.error == os_owner_only_error::none ? "AdminPassword=x\n" : "") << c.what;
  }
  std::string text;
  ::chmod(path.c_str(), 0600);
  // A limit of 5 stops the read after the first five bytes of "AdminPassword=x\n".
  EXPECT_EQ(os_read_owner_only_file(path, text, 5), os_owner_only_error::none);
  EXPECT_EQ(text, "Admin");
  EXPECT_STREQ(os_owner_only_error_text(os_owner_only_error::open_to_others), "may be read by others than its owner");
}

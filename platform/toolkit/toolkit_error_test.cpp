/*
 * Checks that a toolkit error keeps the errno of its construction through a later errno change and
 * a copy, and keeps an explicit number and native value as given.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/toolkit/toolkit_error.h"

namespace {

TEST(ToolkitError, KeepsErrnoOfItsConstruction) {
  errno = ENOENT;
  os_file_toolkit_error e(os_not_found, 2, "open failed");
  // Changing errno afterwards must not alter what the error reports.
  errno = EINVAL;
  EXPECT_EQ(e.error_number(), ENOENT);
  os_file_toolkit_error copy = e;
  EXPECT_EQ(copy.error_number(), ENOENT);
  os_network_toolkit_error explicit_number(os_timeout, 110, "timed out", ETIMEDOUT);
  EXPECT_EQ(explicit_number.error_number(), ETIMEDOUT);
  EXPECT_EQ(explicit_number.native(), 110);
  EXPECT_EQ(os_network_toolkit_error::symbol(os_timeout), "OS_TIMEOUT");
}

}  // namespace

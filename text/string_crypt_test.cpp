/*
 * Tests the string encryption round trip and its error results against a key file written fresh
 * for each test. SetUp writes the key with owner-only permissions and sets VRN_CRYPT_KEY_FILE;
 * TearDown removes the variable. Other tests point the variable at missing or too-open files to
 * check failures and the single log record.
 */
#include "text/string_crypt.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/crypt/crypt.h"
#include "platform/osl/log_capture.h"
#include "test_support/test_support.h"

namespace {

class StringCryptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string key = dir_.File("crypt.key");
    std::ofstream(key) << "1f2e3d4c5b6a7988\n";
    ::chmod(key.c_str(), 0600);
    ::setenv("VRN_CRYPT_KEY_FILE", key.c_str(), 1);
  }
  void TearDown() override { ::unsetenv("VRN_CRYPT_KEY_FILE"); }
  VrnTempDir dir_;
};

}  // namespace

TEST_F(StringCryptTest, RoundTripsWithAndWithoutBase64) {
  // Includes empty input, embedded NUL bytes and lengths 1 to 9, which cross the 8-byte DES block
  // boundary.
  std::vector<std::string> texts = {"", std::string("\0", 1), std::string("x\0y\0", 4), "sid-1234"};
  for (int n = 1; n <= 9; ++n) texts.push_back(std::string(static_cast<size_t>(n), 'a' + n));
  // Counts the crypt layer's live buffers before, so leaks or double frees show as a changed count
  // at the end.
  int64_t live = crypt_live_buffers();
  for (const auto& t : texts) {
    std::string enc, dec;
    ASSERT_TRUE(EncryptString(t, enc, true));
    EXPECT_EQ(enc.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    ASSERT_TRUE(DecryptString(enc, dec, true));
    EXPECT_EQ(dec, t);
    ASSERT_TRUE(EncryptString(t, enc, false));
    ASSERT_TRUE(DecryptBuffer(enc.data(), static_cast<int32_t>(enc.size()), dec, false));
    EXPECT_EQ(dec, t);
  }
  EXPECT_EQ(crypt_live_buffers(), live);  // every returned buffer released once
}

TEST_F(StringCryptTest, ErrorsAreResultsNotCrashes) {
  std::string out = "stale";
  EXPECT_FALSE(DecryptString("%%%not base64", out, true));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(DecryptString("QUJD", out, true));  // decodes to 3 bytes: a partial block
  EXPECT_FALSE(DecryptBuffer("abcdefghijk", 11, out, false));
  EXPECT_FALSE(DecryptBuffer(nullptr, 5, out, false));
  ::setenv("VRN_CRYPT_KEY_FILE", dir_.File("none.key").c_str(), 1);
  EXPECT_FALSE(EncryptString("secret", out, true));
  EXPECT_TRUE(out.empty());
}

// No usable key: one record says why, naming the file and never the key,
// however often the key is asked for.
TEST_F(StringCryptTest, AnUnusableKeyIsReportedOnce) {
  std::string refused = dir_.File("open.key");
  std::ofstream(refused) << "0123456789abcdef\n";
  ::chmod(refused.c_str(), 0644);
  // Each path gets its own capture; three calls with the same reason still give one record, which
  // must name the file but neither the key nor the clear text.
  for (const std::string& path : {dir_.File("missing.key"), refused}) {
    ::setenv("VRN_CRYPT_KEY_FILE", path.c_str(), 1);
    LogCapture log;
    std::string out;
    EXPECT_FALSE(EncryptString("secret", out, true));
    EXPECT_FALSE(EncryptString("secret", out, false));
    EXPECT_FALSE(DecryptString("QUJDREVGR0g=", out, true));
    ASSERT_EQ(log.Count(), 1u) << path;
    const std::string text = log.Records()[0].text;
    EXPECT_NE(text.find(path), std::string::npos) << text;
    EXPECT_EQ(text.find("0123456789abcdef"), std::string::npos) << text;
    EXPECT_EQ(text.find("secret"), std::string::npos) << text;
  }
}

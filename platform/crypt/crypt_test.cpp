/*
 * Tests the crypt calls with a key file in a temporary folder, named through VRN_CRYPT_KEY_FILE,
 * which SetUp sets and TearDown removes. Take copies a result into a string and frees it. View
 * wraps a string's bytes without copying, so a View buffer must never be passed to free_buffer.
 */
#include "platform/crypt/crypt.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "test_support/test_support.h"

namespace {

class CryptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    key_path_ = dir_.File("crypt.key");
    // Mode 0600 leaves the file readable by its owner only, as init_fixed_des_key requires.
    WriteKey("0123456789abcdef\n", 0600);
    ::setenv("VRN_CRYPT_KEY_FILE", key_path_.c_str(), 1);
  }
  void TearDown() override { ::unsetenv("VRN_CRYPT_KEY_FILE"); }
  void WriteKey(const std::string& text, mode_t mode) {
    // Removed first so the file is created anew rather than rewritten under its old mode.
    std::filesystem::remove(key_path_);
    std::ofstream(key_path_) << text;
    ::chmod(key_path_.c_str(), mode);
  }
  VrnTempDir dir_;
  std::string key_path_;
};

std::string Take(CryptBuffer& b) {
  std::string s(reinterpret_cast<const char*>(b.data), static_cast<size_t>(b.length));
  free_buffer(&b);
  return s;
}

CryptBuffer View(const std::string& s) {
  // No copy is made: the buffer points into s, which must outlive it.
  return CryptBuffer{static_cast<int32_t>(s.size()),
                     reinterpret_cast<unsigned char*>(const_cast<char*>(s.data()))};
}

}  // namespace

TEST_F(CryptTest, RoundTripsEveryShortTextAndReleasesEveryBuffer) {
  DesKey key;
  ASSERT_TRUE(init_fixed_des_key(&key));
  // Covers empty text, texts with NUL bytes, and every length from 1 to 17. Those lengths give
  // every pad length from 1 to 8, including a full pad block at 8 and 16.
  std::vector<std::string> texts = {"", std::string("\0", 1), std::string("a\0b", 3)};
  for (int n = 1; n <= 17; ++n) texts.push_back(std::string(static_cast<size_t>(n), 'x'));
  int64_t live_before = crypt_live_buffers();
  for (const auto& t : texts) {
    CryptBuffer enc = des_encrypt(View(t), &key);
    ASSERT_NE(enc.data, nullptr);
    // IV plus padded body is always a multiple of 8; an empty text gives 16 bytes.
    EXPECT_EQ(enc.length % 8, 0);
    CryptBuffer b64 = base64_encode(enc);
    std::string text = Take(b64);
    CryptBuffer raw = base64_decode(View(text));
    ASSERT_NE(raw.data, nullptr);
    CryptBuffer plain = des_decrypt(raw, &key);
    // The text length is streamed so a failure shows which text broke.
    ASSERT_NE(plain.data, nullptr) << t.size();
    EXPECT_EQ(Take(plain), t);
    free_buffer(&raw);
    free_buffer(&enc);
  }
  // Every buffer returned inside the loop has been freed again.
  EXPECT_EQ(crypt_live_buffers(), live_before);
  // The IV (the first block) is random: one text encrypts differently each time.
  CryptBuffer first = des_encrypt(View("one text"), &key);
  CryptBuffer second = des_encrypt(View("one text"), &key);
  ASSERT_NE(first.data, nullptr);
  ASSERT_NE(second.data, nullptr);
  std::string iv1(reinterpret_cast<const char*>(first.data), 8), iv2(reinterpret_cast<const char*>(second.data), 8);
  EXPECT_NE(iv1, iv2);
  EXPECT_NE(iv1, std::string(8, '\0'));
  free_buffer(&first);
  free_buffer(&second);
}

TEST_F(CryptTest, BadInputIsAnErrorResult) {
  DesKey key;
  ASSERT_TRUE(init_fixed_des_key(&key));
  EXPECT_EQ(base64_decode(View("not*base64")).data, nullptr);
  // 5 bytes is less than the IV plus one block.
  EXPECT_EQ(des_decrypt(View("short"), &key).data, nullptr);
  EXPECT_EQ(des_decrypt(View(std::string(20, 'a')), &key).data, nullptr);  // partial block
  CryptBuffer enc = des_encrypt(View("secret sid"), &key);
  DesKey other = key;
  // Bits 0x80 and 0x10 are not the low parity bits that DES ignores, so other is a different key.
  other.bytes[0] ^= 0x80;
  other.bytes[3] ^= 0x10;
  CryptBuffer wrong = des_decrypt(enc, &other);
  // A wrong key nearly always breaks the padding; when it does not, the text differs.
  if (wrong.data) {
    EXPECT_NE(Take(wrong), "secret sid");
  }
  free_buffer(&enc);
}

TEST_F(CryptTest, KeyFileRules) {
  DesKey key;
  // Each mode gives the group or others read access, and the error text must say "others".
  for (mode_t mode : {0644, 0640, 0604, 0660}) {  // readable by its group or by everyone
    WriteKey("0123456789abcdef", mode);
    EXPECT_FALSE(init_fixed_des_key(&key)) << mode;
    EXPECT_NE(crypt_last_key_error().find("others"), std::string::npos) << mode;
  }
  WriteKey("0123", 0600);
  EXPECT_FALSE(init_fixed_des_key(&key));
  // Part of the failed key text must not appear in the error.
  EXPECT_EQ(crypt_last_key_error().find("0123"), std::string::npos);  // never the key text
  ::setenv("VRN_CRYPT_KEY_FILE", dir_.File("missing").c_str(), 1);
  EXPECT_FALSE(init_fixed_des_key(&key));
  // 0400 is owner-read only, which is accepted.
  WriteKey("FEDCBA9876543210", 0400);
  ::setenv("VRN_CRYPT_KEY_FILE", key_path_.c_str(), 1);
  EXPECT_TRUE(init_fixed_des_key(&key));
  // "FEDCBA9876543210" puts 0xFE in the first byte and 0x10 in the last, high nibble first.
  EXPECT_EQ(key.bytes[0], 0xFE);
  EXPECT_EQ(key.bytes[7], 0x10);
}

/*
 * Implements the buffer-based DES and base64 calls on top of the crypt_backend functions. Each
 * result is a malloc'd CryptBuffer counted in g_live until free_buffer releases it, and each
 * failure returns a default CryptBuffer with null data. init_fixed_des_key reads the key from an
 * owner-only file and records why it failed in a mutex-guarded string that crypt_last_key_error
 * returns. des_encrypt writes a random IV block followed by the PKCS#7-padded input encrypted in
 * CBC mode. des_decrypt expects that layout and checks the padding before copying the plain text
 * out.
 */
#include "platform/crypt/crypt.h"

#include "platform/crypt/nettle_backend.h"
#include "platform/toolkit/owner_only_file.h"

#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Buffers handed out by NewBuffer minus those released by free_buffer. It is atomic so the count
// stays exact across threads.
std::atomic<int64_t> g_live{0};
std::mutex g_error_mutex;
std::string g_last_key_error;

void SetKeyError(std::string text) {
  std::lock_guard<std::mutex> lock(g_error_mutex);
  g_last_key_error = std::move(text);
}

// Lengths above INT32_MAX are refused because CryptBuffer::length is int32_t. The count rises only
// when malloc succeeded.
CryptBuffer NewBuffer(size_t length) {
  CryptBuffer b;
  if (length > static_cast<size_t>(INT32_MAX)) return b;
  // One extra byte so that an empty result still has non-null data.
  b.data = static_cast<unsigned char*>(std::malloc(length + 1));
  if (!b.data) return b;
  b.length = static_cast<int32_t>(length);
  ++g_live;
  return b;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// getrandom may fill fewer bytes than asked, so it is called until all n are filled. An error or a
// zero return ends with false.
bool FillRandom(unsigned char* out, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = getrandom(out + got, n - got, 0);
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

// A negative length, or null data with a nonzero length, is refused; an empty buffer may have null
// data.
bool ValidLength(const CryptBuffer& b) { return b.length >= 0 && (b.data || b.length == 0); }

}  // namespace

bool init_fixed_des_key(DesKey* key) {
  std::memset(key->bytes, 0, sizeof key->bytes);
  const char* env = std::getenv("VRN_CRYPT_KEY_FILE");
  std::string path = (env && *env) ? env : "/etc/ztl-vrn/crypt.key";
  // At most 128 bytes: a key file holds 16 digits and some white space.
  std::string text;
  // Any error from os_read_owner_only_file ends here, for example a file readable by others, as
  // the tests check. The message names the path and never the key.
  const os_owner_only_error error = os_read_owner_only_file(path, text, 128);
  if (error != os_owner_only_error::none) {
    SetKeyError("the key file " + path + " " + os_owner_only_error_text(error));
    return false;
  }
  const auto n = static_cast<ssize_t>(text.size());
  int digits = 0;
  unsigned char bytes[8] = {0};
  bool ok = n > 0;
  for (ssize_t i = 0; ok && i < n; ++i) {
    char c = text[i];
    // White space anywhere is skipped, so "0123 4567 89ab cdef\n" is accepted as well.
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    int v = HexDigit(c);
    // A character that is not a hex digit, or a 17th digit, fails.
    if (v < 0 || digits >= 16) {
      ok = false;
      break;
    }
    // Two digits make one byte, high nibble first. For "0123456789abcdef", digits 0 and 1 give
    // bytes[0] = 0x01, and digits 14 and 15 give bytes[7] = 0xEF.
    bytes[digits / 2] = static_cast<unsigned char>((bytes[digits / 2] << 4) | v);
    ++digits;
  }
  // The copy of the file text is wiped before either of the returns that follow.
  os_wipe_secret(text);
  // Fewer than 16 digits, as in "0123", fail here, and the message does not include the text.
  if (!ok || digits != 16) {
    std::memset(bytes, 0, sizeof bytes);
    SetKeyError("the key file " + path + " does not hold 16 hexadecimal digits");
    return false;
  }
  std::memcpy(key->bytes, bytes, 8);
  std::memset(bytes, 0, sizeof bytes);
  // Clears the last error on success.
  SetKeyError("");
  return true;
}

CryptBuffer des_encrypt(CryptBuffer input, const DesKey* key) {
  using crypt_backend::kDesBlock;
  // The upper bound keeps input plus padding plus IV within int32_t: at most INT32_MAX - 16 + 8 +
  // 8.
  if (!ValidLength(input) || input.length > INT32_MAX - 16) return {};
  // Padding is always 1 to 8 bytes. 10 input bytes get 6 bytes of value 6, and 16 bytes get a
  // whole block of 8s, so plain_len is a multiple of 8 and at least 8.
  size_t pad = kDesBlock - static_cast<size_t>(input.length) % kDesBlock;
  size_t plain_len = static_cast<size_t>(input.length) + pad;
  CryptBuffer out = NewBuffer(kDesBlock + plain_len);
  if (!out.data) return {};
  // The IV fills the first block of the output. If random bytes cannot be had, the buffer is freed
  // and the error result returned.
  if (!FillRandom(out.data, kDesBlock)) {
    free_buffer(&out);
    return {};
  }
  unsigned char* body = out.data + kDesBlock;
  if (input.length) std::memcpy(body, input.data, static_cast<size_t>(input.length));
  std::memset(body + input.length, static_cast<int>(pad), pad);
  // The IV is copied into chain because the CBC call updates the IV array it is given, which
  // leaves the IV block in out.data intact.
  unsigned char chain[kDesBlock];
  std::memcpy(chain, out.data, kDesBlock);
  // Encrypts the padded body in place, right after the IV.
  crypt_backend::DesCbcEncrypt(key->bytes, chain, plain_len, body);
  return out;
}

CryptBuffer des_decrypt(CryptBuffer input, const DesKey* key) {
  using crypt_backend::kDesBlock;
  if (!ValidLength(input)) return {};
  size_t length = static_cast<size_t>(input.length);
  // IV plus at least one block, whole blocks only.
  if (length < 2 * kDesBlock || length % kDesBlock != 0) return {};
  size_t body_len = length - kDesBlock;
  // Decrypts a std::string copy, so the input buffer is left unchanged.
  std::string plain(reinterpret_cast<const char*>(input.data) + kDesBlock, body_len);
  unsigned char chain[kDesBlock];
  std::memcpy(chain, input.data, kDesBlock);
  crypt_backend::DesCbcDecrypt(key->bytes, chain, body_len,
                               reinterpret_cast<uint8_t*>(plain.data()));
  // body_len is at least 8 here, so plain.back() and body_len - pad stay in range.
  unsigned char pad = static_cast<unsigned char>(plain.back());
  // The last plain byte gives the pad length. It must be 1 to 8, and every one of that many final
  // bytes must hold it; otherwise a wrong key or damaged text is reported as null data.
  if (pad == 0 || pad > kDesBlock) return {};
  for (size_t i = body_len - pad; i < body_len; ++i) {
    if (static_cast<unsigned char>(plain[i]) != pad) return {};
  }
  size_t out_len = body_len - pad;
  CryptBuffer out = NewBuffer(out_len);
  if (!out.data) return {};
  // An empty plain text still gets a non-null buffer of length 0 from NewBuffer.
  if (out_len) std::memcpy(out.data, plain.data(), out_len);
  return out;
}

CryptBuffer base64_encode(CryptBuffer input) {
  if (!ValidLength(input)) return {};
  std::string text = crypt_backend::Base64Encode(input.data, static_cast<size_t>(input.length));
  CryptBuffer out = NewBuffer(text.size());
  if (!out.data) return {};
  std::memcpy(out.data, text.data(), text.size());
  return out;
}

CryptBuffer base64_decode(CryptBuffer input) {
  if (!ValidLength(input)) return {};
  std::string bytes;
  if (!crypt_backend::Base64Decode(input.data, static_cast<size_t>(input.length), bytes)) {
    return {};
  }
  CryptBuffer out = NewBuffer(bytes.size());
  if (!out.data) return {};
  if (!bytes.empty()) std::memcpy(out.data, bytes.data(), bytes.size());
  return out;
}

void free_buffer(CryptBuffer* buffer) {
  // A null pointer or an already released buffer is ignored, and the fields are reset so a second
  // free_buffer on the same buffer leaves the count alone.
  if (!buffer || !buffer->data) return;
  std::free(buffer->data);
  buffer->data = nullptr;
  buffer->length = 0;
  --g_live;
}

int64_t crypt_live_buffers() { return g_live.load(); }

std::string crypt_last_key_error() {
  std::lock_guard<std::mutex> lock(g_error_mutex);
  return g_last_key_error;
}

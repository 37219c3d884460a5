/*
 * Turns texts into DES ciphertext, optionally base64-coded, and back, through the crypt layer's
 * C-style buffers. Each call builds a ScopedKey that loads the key and wipes it on exit, and each
 * buffer the layer returns is held by an OwnedBuffer that frees it on every return path. When no
 * key is usable, ReportUnusableKey writes one record per distinct reason.
 */
#include "text/string_crypt.h"

#include <mutex>

#include "platform/crypt/crypt.h"
#include "platform/osl/log.h"

namespace {

// Releases a buffer the crypt layer returned, on every way out.
class OwnedBuffer {
 public:
  // Takes ownership of the buffer; copies are deleted so the destructor's free_buffer runs once
  // per buffer.
  explicit OwnedBuffer(CryptBuffer b) : b_(b) {}
  ~OwnedBuffer() { free_buffer(&b_); }
  OwnedBuffer(const OwnedBuffer&) = delete;
  OwnedBuffer& operator=(const OwnedBuffer&) = delete;
  const CryptBuffer& get() const { return b_; }
  // A null data pointer is how a failed crypt call shows itself.
  bool ok() const { return b_.data != nullptr; }
  std::string text() const {
    return std::string(reinterpret_cast<const char*>(b_.data), static_cast<size_t>(b_.length));
  }

 private:
  CryptBuffer b_;
};

// Says once why no key is usable (the key file is missing, refused or
// malformed): one record per reason, naming the file, never the key.
void ReportUnusableKey() {
  // The mutex and the last reason are shared by all threads. A reason equal to the last one
  // reported returns without logging. A new reason replaces it, so alternating reasons are each
  // logged again.
  static std::mutex mutex;
  static std::string last_reason;
  std::string reason = crypt_last_key_error();
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (reason == last_reason) return;
    last_reason = reason;
  }
  CLogMsg log("StringCrypt", "", LogSeverity(1));
  log << LogSeverity(3) << "No encryption key is usable: " << (reason.empty() ? "unknown reason" : reason)
      << std::flush;
}

// The key lives for one call and is wiped afterwards.
struct ScopedKey {
  DesKey key;
  bool ok;
  ScopedKey() : ok(init_fixed_des_key(&key)) {
    if (!ok) ReportUnusableKey();
  }
  // Writes go through a volatile pointer so the compiler keeps the wipe even though the key is
  // dead afterwards.
  ~ScopedKey() {
    volatile unsigned char* p = key.bytes;
    for (size_t i = 0; i < sizeof key.bytes; ++i) p[i] = 0;
  }
};

// A non-owning view of the caller's bytes; the length narrows to int32_t, so callers bound it
// first.
CryptBuffer View(const char* data, size_t length) {
  return CryptBuffer{static_cast<int32_t>(length),
                     reinterpret_cast<unsigned char*>(const_cast<char*>(data))};
}

}  // namespace

bool EncryptString(std::string_view text, std::string& out, bool base64) {
  out.clear();
  // The length must fit CryptBuffer's int32_t field; half of INT32_MAX is the bound used here.
  if (text.size() > static_cast<size_t>(INT32_MAX) / 2) return false;
  ScopedKey key;
  if (!key.ok) return false;
  OwnedBuffer encrypted(des_encrypt(View(text.data(), text.size()), &key.key));
  if (!encrypted.ok()) return false;
  if (!base64) {
    out = encrypted.text();
    return true;
  }
  OwnedBuffer coded(base64_encode(encrypted.get()));
  if (!coded.ok()) return false;
  out = coded.text();
  return true;
}

bool DecryptString(std::string_view text, std::string& out, bool base64) {
  if (text.size() > static_cast<size_t>(INT32_MAX)) {
    out.clear();
    return false;
  }
  return DecryptBuffer(text.data(), static_cast<int32_t>(text.size()), out, base64);
}

bool DecryptBuffer(const char* data, int32_t length, std::string& out, bool base64) {
  out.clear();
  if (length < 0 || (length > 0 && !data)) return false;
  ScopedKey key;
  if (!key.ok) return false;
  CryptBuffer input = View(data, static_cast<size_t>(length));
  // decoded is built on both paths so a base64 result is owned and released on every return;
  // without base64 it stays empty and input stays the caller's bytes.
  OwnedBuffer decoded(base64 ? base64_decode(input) : CryptBuffer{});
  if (base64) {
    if (!decoded.ok()) return false;
    input = decoded.get();
  }
  // Fails for input that is not whole DES blocks, such as 3 or 11 bytes.
  OwnedBuffer plain(des_decrypt(input, &key.key));
  if (!plain.ok()) return false;
  out = plain.text();
  return true;
}

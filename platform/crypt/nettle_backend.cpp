/*
 * Wraps Nettle for crypt.cpp: DES in CBC mode over whole 8-byte blocks, worked in place, and
 * base64 without line breaks. Each DES call sets up a fresh des_ctx from the key, so no cipher
 * state is kept between calls.
 */
#include "platform/crypt/nettle_backend.h"

#include <nettle/base64.h>
#include <nettle/cbc.h>
#include <nettle/des.h>

namespace crypt_backend {

namespace {
// Adapts the DES functions to the untyped cipher function that the Nettle CBC calls take.
void Encrypt(const void* ctx, size_t length, uint8_t* dst, const uint8_t* src) {
  nettle_des_encrypt(static_cast<const struct des_ctx*>(ctx), length, dst, src);
}
void Decrypt(const void* ctx, size_t length, uint8_t* dst, const uint8_t* src) {
  nettle_des_decrypt(static_cast<const struct des_ctx*>(ctx), length, dst, src);
}
}  // namespace

void DesCbcEncrypt(const uint8_t key[8], uint8_t iv[8], size_t length, uint8_t* data) {
  struct des_ctx ctx;
  nettle_des_set_key(&ctx, key);  // parity bits are ignored; weak keys still work
  // Source and destination are both data, so the work is in place. length must be a whole number
  // of blocks, which crypt.cpp ensures, and iv is left holding the last cipher block.
  nettle_cbc_encrypt(&ctx, Encrypt, DES_BLOCK_SIZE, iv, length, data, data);
}

void DesCbcDecrypt(const uint8_t key[8], uint8_t iv[8], size_t length, uint8_t* data) {
  struct des_ctx ctx;
  nettle_des_set_key(&ctx, key);
  nettle_cbc_decrypt(&ctx, Decrypt, DES_BLOCK_SIZE, iv, length, data, data);
}

std::string Base64Encode(const uint8_t* data, size_t length) {
  // The raw length is the exact padded length: 10 bytes become 16 characters.
  std::string out(BASE64_ENCODE_RAW_LENGTH(length), '\0');
  nettle_base64_encode_raw(reinterpret_cast<char*>(out.data()), length, data);
  return out;
}

bool Base64Decode(const uint8_t* text, size_t length, std::string& out) {
  struct base64_decode_ctx ctx;
  nettle_base64_decode_init(&ctx);
  // The buffer is sized for the largest possible output and then trimmed to the count that
  // decode_update stores in done.
  out.assign(BASE64_DECODE_LENGTH(length), '\0');
  size_t done = out.size();
  if (!nettle_base64_decode_update(&ctx, &done, reinterpret_cast<uint8_t*>(out.data()), length,
                                   reinterpret_cast<const char*>(text))) {
    return false;
  }
  // decode_final fails when the text stops partway through a group.
  if (!nettle_base64_decode_final(&ctx)) return false;
  out.resize(done);
  return true;
}

}  // namespace crypt_backend

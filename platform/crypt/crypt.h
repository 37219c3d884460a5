// DES encryption with one process-wide key, and base64 coding, over
// length-and-pointer buffers. Every buffer these calls return owns its bytes
// until it is passed to free_buffer; a buffer whose data is null is an error
// result (and needs no free_buffer).
//
// The key is never in the code: init_fixed_des_key reads it from the key
// file named by VRN_CRYPT_KEY_FILE (default /etc/ztl-vrn/crypt.key), which
// must be a regular file readable by its owner only and hold the 8 key
// bytes as 16 hexadecimal digits. The key never appears in a log or error.
//
// Cipher: DES in CBC mode with a random 8-byte IV put in front of the
// cipher text and PKCS#7 padding, so every text round-trips, the empty one
// and texts with NUL bytes included.
#pragma once

#include <cstdint>
#include <string>

struct CryptBuffer {
  int32_t length = 0;
  unsigned char* data = nullptr;
};

struct DesKey {
  unsigned char bytes[8];
};

// Fills key from the key file; false (key zeroed) when there is no usable
// key file.
bool init_fixed_des_key(DesKey* key);

CryptBuffer des_encrypt(CryptBuffer input, const DesKey* key);
// Null data on a wrong length, a bad padding or a wrong key.
CryptBuffer des_decrypt(CryptBuffer input, const DesKey* key);
CryptBuffer base64_encode(CryptBuffer input);
// Null data when the input is not base64.
CryptBuffer base64_decode(CryptBuffer input);
void free_buffer(CryptBuffer* buffer);

// Buffers returned and not yet freed (tests).
int64_t crypt_live_buffers();
// Why the last init_fixed_des_key failed, without the key ("" on success).
std::string crypt_last_key_error();

// The cipher and coding primitives behind crypt.h, kept in their own unit
// because the library's headers define macros named like our calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace crypt_backend {

constexpr size_t kDesBlock = 8;

// In-place CBC over whole blocks; iv is updated.
void DesCbcEncrypt(const uint8_t key[8], uint8_t iv[8], size_t length, uint8_t* data);
void DesCbcDecrypt(const uint8_t key[8], uint8_t iv[8], size_t length, uint8_t* data);

std::string Base64Encode(const uint8_t* data, size_t length);
// False when the text is not valid base64.
bool Base64Decode(const uint8_t* text, size_t length, std::string& out);

}  // namespace crypt_backend

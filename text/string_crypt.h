// Encryption of texts for display and logs: DES with the one process-wide
// key of the crypt layer, optionally base64-coded. Every call reports
// failure (no usable key, bad base64, a partial block) with false and
// leaves out empty; nothing here logs the key or the clear text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

bool EncryptString(std::string_view text, std::string& out, bool base64);
bool DecryptString(std::string_view text, std::string& out, bool base64);
bool DecryptBuffer(const char* data, int32_t length, std::string& out, bool base64);

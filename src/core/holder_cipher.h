// The stream form of encrypted holder files: Square blocks chained from E(16 x 0xFF).
#pragma once

#include <string>
#include <string_view>

namespace vellum::core {

// The key text used when a caller gives none; changed by the HolderFileKey setting.
inline constexpr const char *kDefaultHolderFileKey = "mq7Tz2=?wv8pRb";
std::string HolderFileKey();
void SetHolderFileKey(std::string keyText);

// Same length out as in; the same input and key always give the same bytes.
std::string EncryptHolderBytes(std::string_view plain, std::string_view keyText);
std::string DecryptHolderBytes(std::string_view cipher, std::string_view keyText);

// One raw Square block operation with a 16-byte key, for validation against published vectors.
void SquareEncryptBlock(const unsigned char key[16], const unsigned char in[16],
                        unsigned char out[16]);

} // namespace vellum::core

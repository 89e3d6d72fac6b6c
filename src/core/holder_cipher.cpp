// Square (Crypto++) with a SHA-1 derived key, chained so that a file keeps its plain length:
// full blocks C = E(P ^ F), F ^= C; a partial tail is P ^ E(F).
#include "core/holder_cipher.h"

#include <cryptopp/sha.h>
#include <cryptopp/square.h>

#include <array>
#include <cstring>
#include <mutex>

namespace vellum::core {

namespace {

using Block = std::array<unsigned char, 16>;

// Guards the shared key text, which HolderFileKey reads and SetHolderFileKey replaces.
std::mutex g_keyMutex;
std::string &KeyStorage()
{
    // The function-local static is set from kDefaultHolderFileKey on first use, and callers in
    // this file reach it only while holding g_keyMutex.
    static std::string key = kDefaultHolderFileKey;
    return key;
}

// The Square key is the first 16 of the 20 SHA-1 digest bytes of the key text, so key text of any
// length gives a 16-byte key.
Block DeriveKey(std::string_view keyText)
{
    unsigned char digest[CryptoPP::SHA1::DIGESTSIZE];
    CryptoPP::SHA1().CalculateDigest(
        digest, reinterpret_cast<const unsigned char *>(keyText.data()), keyText.size());
    Block key;
    std::memcpy(key.data(), digest, key.size());
    return key;
}

// Both directions share one routine, so they compute the same starting feedback and the same tail
// stream; only the full-block step differs.
template <bool Encrypt> std::string Transform(std::string_view in, std::string_view keyText)
{
    const Block key = DeriveKey(keyText);
    CryptoPP::Square::Encryption enc(key.data(), key.size());
    CryptoPP::Square::Decryption dec(key.data(), key.size());

    Block feedback;
    feedback.fill(0xFF);
    // Feedback starts as E(16 x 0xFF), so it depends only on the key and not on the data.
    enc.ProcessBlock(feedback.data());

    std::string out(in.size(), '\0');
    auto *dst = reinterpret_cast<unsigned char *>(out.data());
    const auto *src = reinterpret_cast<const unsigned char *>(in.data());
    std::size_t pos = 0;
    for (; pos + 16 <= in.size(); pos += 16) {
        Block block;
        if constexpr (Encrypt) {
            for (int i = 0; i < 16; ++i)
                block[i] = src[pos + i] ^ feedback[i];
            enc.ProcessBlock(block.data());
            for (int i = 0; i < 16; ++i) {
                dst[pos + i] = block[i];
                feedback[i] ^= block[i];
            }
        } else {
            std::memcpy(block.data(), src + pos, 16);
            dec.ProcessBlock(block.data());
            for (int i = 0; i < 16; ++i) {
                dst[pos + i] = block[i] ^ feedback[i];
                feedback[i] ^= src[pos + i];
            }
        }
    }
    // This handles a tail of fewer than 16 bytes. For example, 37 input bytes give full blocks at
    // 0 and 16, then pos is 32 and 5 bytes are XORed with E(feedback); XOR undoes itself, so the
    // same code decrypts.
    if (pos < in.size()) {
        Block stream = feedback;
        enc.ProcessBlock(stream.data());
        for (std::size_t i = 0; pos + i < in.size(); ++i)
            dst[pos + i] = src[pos + i] ^ stream[i];
    }
    return out;
}

} // namespace

std::string HolderFileKey()
{
    std::lock_guard lock(g_keyMutex);
    return KeyStorage();
}

void SetHolderFileKey(std::string keyText)
{
    std::lock_guard lock(g_keyMutex);
    KeyStorage() = std::move(keyText);
}

std::string EncryptHolderBytes(std::string_view plain, std::string_view keyText)
{
    return Transform<true>(plain, keyText);
}

std::string DecryptHolderBytes(std::string_view cipher, std::string_view keyText)
{
    return Transform<false>(cipher, keyText);
}

// The caller's key is used as it is, without SHA-1, and the result goes to out.
void SquareEncryptBlock(const unsigned char key[16], const unsigned char in[16],
                        unsigned char out[16])
{
    CryptoPP::Square::Encryption enc(key, 16);
    enc.ProcessBlock(in, out);
}

} // namespace vellum::core

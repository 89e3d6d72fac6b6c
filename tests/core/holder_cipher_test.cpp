// The encrypted holder form: the Square block cipher against its published validation vectors,
// and the stream chaining worked by hand from single block operations.
#include "core/holder_cipher.h"

#include <gtest/gtest.h>

#include <cryptopp/sha.h>

#include <array>
#include <cstring>

using namespace vellum::core;

namespace {

using Block = std::array<unsigned char, 16>;

// Reads the first 32 characters as 16 bytes, two hex digits per byte with the high digit first, so
// "0A" gives 10 and "FF" gives 255.
Block FromHex(const char *hex)
{
    Block b{};
    for (int i = 0; i < 16; ++i)
        b[i] = static_cast<unsigned char>(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16));
    return b;
}

} // namespace

TEST(HolderCipher, SquareMatchesPublishedValidationVectors)
{
    // key, plain text, cipher text: the designers' validation set for Square.
    const char *vectors[][3] = {
        {"00000000000000000000000000000000", "00000000000000000000000000000000",
         "3C00428F8ABBC0B84F057CC19C26F8CF"},
        {"000102030405060708090A0B0C0D0E0F", "00000000000000000000000000000000",
         "FF596FA668BFC3014200AE01E2BBA0A0"},
        {"000102030405060708090A0B0C0D0E0F", "000102030405060708090A0B0C0D0E0F",
         "7C3491D94994E70F0EC2E7A5CCB5A14F"},
        {"915F4619BE41B2516355A50110A9CE91", "21A5DBEE154B8F6D6FF33B98F448E95A",
         "3388801F66E7FCC0BCE522A23A4F0C7F"},
        {"5269F149D41BA0152497574D7F153125", "65C178B284D197CCD3F111A282F17F29",
         "D7B7209E0879744C782809B6D2E0B1B0"}};
    // Each row is encrypted as one block under its own key. On a mismatch the key and plain text
    // are printed so the failing row can be found.
    for (const auto &v : vectors) {
        const Block key = FromHex(v[0]), plain = FromHex(v[1]), expected = FromHex(v[2]);
        Block out{};
        SquareEncryptBlock(key.data(), plain.data(), out.data());
        EXPECT_EQ(out, expected) << v[0] << " " << v[1];
    }
}

TEST(HolderCipher, StreamFollowsTheChainingScheme)
{
    // This is the same text that HolderFileKey returns by default, as the last test checks.
    const std::string keyText = "mq7Tz2=?wv8pRb";
    unsigned char digest[20];
    // The expected stream uses the first 16 of SHA-1's 20 digest bytes as the Square key.
    // EncryptHolderBytes must derive its key from the key text the same way for the comparison
    // below to hold.
    CryptoPP::SHA1().CalculateDigest(
        digest, reinterpret_cast<const unsigned char *>(keyText.data()), keyText.size());
    Block key;
    std::memcpy(key.data(), digest, 16);

    // 38 bytes: two full blocks and a tail of 6.
    const std::string plain = "[ProjectType]\r\nPT = 1\r\n[DbSource]\r\nA=1";
    ASSERT_EQ(plain.size(), 38u);

    // f is the feedback block. It starts as the encryption of a block of 0xFF bytes.
    Block f, ones;
    ones.fill(0xFF);
    SquareEncryptBlock(key.data(), ones.data(), f.data());
    std::string expected;
    std::size_t pos = 0;
    // Each full block is handled in three steps: x = plain XOR f, then c = E(x), which is
    // appended, then f ^= c. For 38 bytes the loop runs at pos 0 and pos 16 and stops with pos at
    // 32.
    for (; pos + 16 <= plain.size(); pos += 16) {
        Block x, c;
        for (int i = 0; i < 16; ++i)
            x[i] = static_cast<unsigned char>(plain[pos + i]) ^ f[i];
        SquareEncryptBlock(key.data(), x.data(), c.data());
        expected.append(reinterpret_cast<const char *>(c.data()), 16);
        for (int i = 0; i < 16; ++i)
            f[i] ^= c[i];
    }
    // The 6-byte tail is not padded. It is XORed with the first 6 bytes of E(f), so the cipher
    // text is exactly as long as the plain text.
    Block s;
    SquareEncryptBlock(key.data(), f.data(), s.data());
    for (std::size_t i = 0; pos + i < plain.size(); ++i)
        expected += static_cast<char>(static_cast<unsigned char>(plain[pos + i]) ^ s[i]);

    const std::string encrypted = EncryptHolderBytes(plain, keyText);
    EXPECT_EQ(encrypted, expected);
    EXPECT_EQ(DecryptHolderBytes(encrypted, keyText), plain);
    // These lengths cover the empty input, a tail alone, one byte short of a block, exactly one
    // block, a block plus a 1-byte tail, and two blocks with no tail. All of them use the
    // different key "k".
    for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 32u})
        EXPECT_EQ(DecryptHolderBytes(EncryptHolderBytes(plain.substr(0, n), "k"), "k"),
                  plain.substr(0, n));
}

TEST(HolderCipher, DefaultKeySettingIsChangeable)
{
    EXPECT_EQ(HolderFileKey(), "mq7Tz2=?wv8pRb");
    SetHolderFileKey("other");
    EXPECT_EQ(HolderFileKey(), "other");
    // Restoring the default stops the changed key from reaching later tests that call
    // HolderFileKey.
    SetHolderFileKey(kDefaultHolderFileKey);
}

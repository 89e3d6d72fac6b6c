// Random eight-character file names.
#include "core/file_names.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

using namespace vellum::core;

// Every character of the 2000 stems must be an upper-case letter or a digit, so any lower-case
// letter fails at once. 7200 is 45 % of 16000, the lower bound for both kinds.
TEST(FileNames, StemIsEightLettersOrDigitsInEqualShare)
{
    int letters = 0, digits = 0;
    for (int i = 0; i < 2000; ++i) {
        const std::string stem = RandomNameStem();
        ASSERT_EQ(stem.size(), 8u);
        for (char c : stem) {
            ASSERT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << stem;
            (std::isdigit(static_cast<unsigned char>(c)) ? digits : letters)++;
        }
    }
    // 16000 draws with p = 1/2: a share outside 45..55 % is practically impossible.
    EXPECT_GT(letters, 7200);
    EXPECT_GT(digits, 7200);
}

TEST(FileNames, FullPathWithExtensionInFolder)
{
    const std::string path = RandomFileName("/tmp", ".txt");
    EXPECT_EQ(path.rfind("/tmp/", 0), 0u);
    // "/tmp/" is 5 characters, the stem 8 and ".txt" 4, so the extension is appended with its dot
    // and nothing else is added. The file must not exist yet.
    EXPECT_EQ(path.size(), 5u + 8u + 4u);
    EXPECT_FALSE(std::filesystem::exists(path));
}

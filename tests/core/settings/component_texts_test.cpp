// The delivered window texts (Components.ini): every language names the same windows and
// components, and the English texts carry no Hungarian letters (a caption copied over from
// the Hungarian data instead of translated).
#include "core/string_holder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace fs = std::filesystem;
using namespace vellum::core;

namespace {

const fs::path kResources = VELLUM_SOURCE_RESOURCES;

// Section name -> the keys of its lines.
using KeyTable = std::map<std::string, std::set<std::string>>;

// A line without '=' counts as a key made of its whole text. The sets ignore order and repeated
// keys, so only which keys exist is compared.
KeyTable ReadKeys(const TStringHolder &holder)
{
    KeyTable table;
    TStringHolder::Lines sections;
    holder.GetSections(sections);
    for (const std::string &section : sections) {
        TStringHolder::Lines lines;
        holder.ReadSection(section, lines);
        auto &keys = table[section];
        for (const std::string &line : lines)
            keys.insert(line.substr(0, line.find('=')));
    }
    return table;
}

TStringHolder LoadComponents(const std::string &language)
{
    TStringHolder holder;
    const fs::path file = kResources / language / "Components.ini";
    // EXPECT rather than ASSERT, so a failed load still returns an empty holder, and the caller's
    // empty check then fails.
    EXPECT_TRUE(holder.LoadFromFile(file.string(), false)) << file;
    return holder;
}

TEST(ComponentTexts, EveryLanguageHasTheSameSectionsAndKeys)
{
    const KeyTable english = ReadKeys(LoadComponents("en"));
    const KeyTable hungarian = ReadKeys(LoadComponents("hu"));
    ASSERT_FALSE(english.empty());
    // Comparing the whole tables catches a section or key missing from either language.
    EXPECT_EQ(english, hungarian);
}

TEST(ComponentTexts, EnglishTextsHaveNoHungarianLetters)
{
    static const char *const kHungarianLetters[] = {"á", "é", "í", "ó", "ö", "ő", "ú", "ü", "ű",
                                                    "Á", "É", "Í", "Ó", "Ö", "Ő", "Ú", "Ü", "Ű"};
    const TStringHolder english = LoadComponents("en");
    int checked = 0;
    for (const std::string &line : english.Strings()) {
        const std::size_t eq = line.find('=');
        // Section headers and lines without '=' are skipped. Only the text after the first '=' is
        // searched, so keys are never checked.
        if (line.empty() || line.front() == '[' || eq == std::string::npos)
            continue;
        ++checked;
        const std::string texts = line.substr(eq + 1);
        for (const char *letter : kHungarianLetters)
            EXPECT_EQ(texts.find(letter), std::string::npos) << "en/Components.ini: " << line;
    }
    // More than 100 lines must be checked, so an unread or nearly empty file cannot pass.
    EXPECT_GT(checked, 100);
}

} // namespace

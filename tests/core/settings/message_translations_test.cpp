// Message translations: reading a message file, and the delivered files of every language
// translating the same texts with their placeholders and accelerators kept.
#include "core/settings/message_translations.h"
#include "core/string_helpers.h"
#include "core/string_holder.h"
#include "engine/file_io.h"
#include "engine/unicode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>

namespace fs = std::filesystem;
using namespace vellum::core;

namespace {

const fs::path kResources = fs::path(VELLUM_SOURCE_DIR) / "resources";

TEST(MessageTranslations, ReadsContextsAndTrimmedTexts)
{
    char tmpl[] = "/tmp/vellum-messages-XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    const fs::path file = dir / "Messages.ini";
    // The text holds a line before any section, spaces around a key and its value, a line with no
    // "=", and the same source text in two sections.
    std::ofstream(file) << "Before=any section\n"
                           "[QPlatformTheme]\n"
                           "  &Yes =  &Igen  \n"
                           "no separator here\n"
                           "Cancel=Mégsem\n"
                           "[QLineEdit]\n"
                           "&Yes=Igen, szövegmezőben\n";
    MessageTranslations texts;
    ASSERT_TRUE(texts.Load(file.string()));
    // Both the key and the value are trimmed, so "  &Yes =  &Igen  " is stored as "&Yes"
    // translated to "&Igen".
    EXPECT_EQ(texts.Translate("QPlatformTheme", "&Yes"), "&Igen");
    EXPECT_EQ(texts.Translate("QLineEdit", "&Yes"), "Igen, szövegmezőben");
    EXPECT_EQ(texts.Translate("QPlatformTheme", "Cancel"), "Mégsem");
    EXPECT_FALSE(texts.Translate("QPlatformTheme", "cancel")) << "source texts compare exactly";
    EXPECT_FALSE(texts.Translate("QMessageBox", "Cancel"));
    // A line above the first section header is not stored under an empty context.
    EXPECT_FALSE(texts.Translate("", "Before"));
    // Three entries: the two texts of QPlatformTheme and the one of QLineEdit; the line before any
    // section and the line without a separator add none.
    EXPECT_EQ(texts.Entries().size(), 3u);

    // A failed Load returns false and also empties the entries read by the earlier successful
    // Load.
    EXPECT_FALSE(texts.Load((dir / "missing.ini").string()));
    EXPECT_TRUE(texts.Entries().empty());
    fs::remove_all(dir);
}

// The placeholders ("%s", "%1") of a text in order, and its number of "&" accelerators.
std::pair<std::vector<std::string>, long> Markers(const std::string &text)
{
    // A placeholder is "%" followed by a run of digits or by one letter, so "Delete %1 of %s?"
    // gives {"%1", "%s"}.
    static const std::regex placeholder(R"(%(\d+|[a-zA-Z]))");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder);
         it != std::sregex_iterator(); ++it)
        found.push_back(it->str());
    // Every "&" is counted, so a doubled "&&" counts two; comparing the pairs needs the same
    // placeholders in the same order and the same count.
    return {found, std::count(text.begin(), text.end(), '&')};
}

TEST(MessageTranslations, EveryLanguageTranslatesTheSameTextsKeepingTheirMarkers)
{
    TStringHolder langs;
    ASSERT_TRUE(langs.LoadFromFile((kResources / "Lang.ini").string(), false));
    TStringHolder::Lines sections;
    langs.GetSections(sections);
    // At least two languages are needed, so that one can be compared against another.
    ASSERT_GE(sections.size(), 2u);

    // The first language loaded becomes the reference set of texts for all later ones.
    std::optional<MessageTranslations> first;
    for (const std::string &section : sections) {
        const fs::path file = kResources / langs.ReadString(section, "LangShort", "") /
                              langs.ReadString(section, "ResFile", "");
        ASSERT_TRUE(vellum::engine::IsValidUtf8(vellum::engine::ReadWholeFile(file.string())))
            << file;
        MessageTranslations texts;
        ASSERT_TRUE(texts.Load(file.string())) << file;
        ASSERT_FALSE(texts.Entries().empty()) << file;
        for (const auto &[key, translation] : texts.Entries()) {
            const std::string where = file.string() + ": [" + key.first + "] " + key.second;
            EXPECT_FALSE(IsBlank(translation)) << where;
            // The source text is the second half of the key, so each translation is checked
            // against the text it translates.
            EXPECT_EQ(Markers(translation), Markers(key.second)) << where;
        }
        if (!first) {
            // A copy is kept because `texts` goes out of scope at the end of this iteration.
            first = texts;
            continue;
        }
        // Together with the equal count checked below, this means neither language has a text the
        // other lacks.
        for (const auto &[key, translation] : first->Entries())
            EXPECT_TRUE(texts.Translate(key.first, key.second))
                << file << " lacks [" << key.first << "] " << key.second;
        EXPECT_EQ(texts.Entries().size(), first->Entries().size()) << file;
    }
}

} // namespace

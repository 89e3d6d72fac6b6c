// The delivered UI text tables: every listed section in every language with the lines and
// cells its readers need, and no section read by the code that the list does not name.
#include "core/datasources/chooser_texts.h"
#include "core/datasources/dataset_helpers.h"
#include "core/settings/ui_text_tables.h"
#include "core/string_helpers.h"
#include "core/string_holder.h"
#include "engine/file_io.h"
#include "engine/unicode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>

namespace fs = std::filesystem;
using namespace vellum::core;

namespace {

const fs::path kSourceDir = VELLUM_SOURCE_DIR;
const fs::path kResources = kSourceDir / "resources";

// The language folders named by the delivered "Lang.ini".
std::vector<std::string> LanguageFolders()
{
    TStringHolder langs;
    EXPECT_TRUE(langs.LoadFromFile((kResources / "Lang.ini").string(), false));
    TStringHolder::Lines sections;
    langs.GetSections(sections);
    std::vector<std::string> folders;
    for (const std::string &section : sections)
        folders.push_back(langs.ReadString(section, "LangShort", ""));
    return folders;
}

TStringHolder LoadUiTexts(const std::string &language)
{
    TStringHolder holder;
    const fs::path file = kResources / language / "System.lxh";
    EXPECT_TRUE(holder.LoadFromFile(file.string(), false)) << file;
    return holder;
}

int CellCount(const std::string &line)
{
    return static_cast<int>(std::count(line.begin(), line.end(), '|')) + 1;
}

// A section name passed to ReadUiTextTable, or the argument text when it is neither a literal
// nor a plain (optionally qualified) identifier.
struct SectionRead {
    std::string name;
    bool resolved = false;
};

// The section arguments of every ReadUiTextTable call in a source text.
std::vector<SectionRead> ScanSectionReads(const std::string &text)
{
    static const std::regex call(R"(\bReadUiTextTable\s*\()");
    static const std::regex identifier(R"(^(?:[A-Za-z_]\w*::)*([A-Za-z_]\w*)$)");
    std::vector<SectionRead> reads;
    if (text.find("ReadUiTextTable") == std::string::npos)
        return reads;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), call);
         it != std::sregex_iterator(); ++it) {
        // The second argument: the text between the first and the second comma at depth 1
        // (or the closing parenthesis), string literals taken whole.
        std::size_t pos = static_cast<std::size_t>(it->position() + it->length());
        int depth = 1;
        int argIndex = 0;
        std::string argument;
        while (pos < text.size()) {
            const char c = text[pos];
            if (c == '"') {
                const std::size_t close = std::min(text.find('"', pos + 1), text.size() - 1);
                if (argIndex == 1)
                    argument += text.substr(pos, close - pos + 1);
                pos = close + 1;
                continue;
            }
            if (c == '(') {
                ++depth;
            } else if (c == ')') {
                if (--depth == 0)
                    break;
            } else if (c == ',' && depth == 1) {
                if (++argIndex > 1)
                    break;
                ++pos;
                continue;
            }
            if (argIndex == 1)
                argument += c;
            ++pos;
        }
        const std::string trimmed(Trim(argument));
        std::smatch m;
        if (trimmed.size() >= 2 && trimmed.front() == '"' &&
            trimmed.find('"', 1) == trimmed.size() - 1)
            reads.push_back({trimmed.substr(1, trimmed.size() - 2), true});
        else if (std::regex_match(trimmed, m, identifier))
            reads.push_back({m[1].str(), true});
        else
            reads.push_back({trimmed, false});
    }
    return reads;
}

// String literals named like a UI text section (ending with the kind of control that the
// section fills), wherever they stand: code that reads such a section some other way than
// through ReadUiTextTable is held to the list as well.
std::vector<std::string> ScanSectionLikeLiterals(const std::string &text)
{
    static const std::regex literal(
        R"re("([A-Z][A-Za-z0-9]*(?:_[A-Za-z0-9]+)*_(?:STRGR[A-Z0-9]*|TABSET|PANELITEMS|COMBO[A-Z0-9]*))")re");
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), literal);
         it != std::sregex_iterator(); ++it)
        names.push_back((*it)[1].str());
    return names;
}

TEST(UiTextTables, ListNamesEverySectionOnce)
{
    std::set<std::string_view> names;
    for (const UiTextTable &table : UiTextTables()) {
        EXPECT_TRUE(names.insert(table.name).second) << table.name;
        EXPECT_EQ(FindUiTextTable(table.name), &table);
    }
    EXPECT_EQ(FindUiTextTable("fielddtype"), nullptr) << "names compare exactly";
}

TEST(UiTextTables, EveryLanguageHoldsEverySectionWithTheLinesItsReadersNeed)
{
    const std::vector<std::string> languages = LanguageFolders();
    ASSERT_GE(languages.size(), 2u);
    for (const std::string &language : languages) {
        const fs::path file = kResources / language / "System.lxh";
        EXPECT_TRUE(vellum::engine::IsValidUtf8(vellum::engine::ReadWholeFile(file.string())))
            << file;
        const TStringHolder texts = LoadUiTexts(language);
        for (const UiTextTable &table : UiTextTables()) {
            const std::string where = language + ": " + std::string(table.name);
            ASSERT_TRUE(texts.SectionExists(std::string(table.name))) << where;
            const std::vector<std::string> lines = ReadUiTextTable(texts, std::string(table.name));
            const int count = static_cast<int>(lines.size());
            if (table.exact)
                EXPECT_EQ(count, table.lines) << where;
            else
                EXPECT_GE(count, table.lines) << where;
            for (const std::string &line : lines) {
                EXPECT_FALSE(IsBlank(line)) << where;
                EXPECT_LE(CellCount(line), table.cells) << where << ": " << line;
            }
        }
        // A section that nothing reads is a misspelt or stale name.
        TStringHolder::Lines sections;
        texts.GetSections(sections);
        for (const std::string &section : sections)
            EXPECT_NE(FindUiTextTable(section), nullptr) << language << ": " << section;
    }
}

// Cells that code matches by their text (page panel names and images, class names, file
// masks and extensions) are the same in every language.
TEST(UiTextTables, LanguagesAgreeOnTheCellsThatCodeMatches)
{
    struct Fixed {
        const char *section;
        std::vector<int> cells;
        int fromLine;
    };
    const Fixed fixed[] = {
        {DBCHOOSE_PANELITEMS, {0, 3}, 0},   {OPTIONS_PANELITEMS, {0, 3}, 0},
        {PROPEDITOR_NOTCOMPONENTS, {0}, 0}, {FILEEXT_ASSOC, {0}, 0},
        {ASSOCOF_STRGRIDASSOC, {1}, 1},
    };
    const std::vector<std::string> languages = LanguageFolders();
    const TStringHolder first = LoadUiTexts(languages.front());
    for (std::size_t l = 1; l < languages.size(); ++l) {
        const TStringHolder other = LoadUiTexts(languages[l]);
        for (const Fixed &f : fixed) {
            const auto a = ReadUiTextTable(first, f.section);
            const auto b = ReadUiTextTable(other, f.section);
            ASSERT_EQ(a.size(), b.size()) << languages[l] << ": " << f.section;
            for (std::size_t i = static_cast<std::size_t>(f.fromLine); i < a.size(); ++i)
                for (const int cell : f.cells)
                    EXPECT_EQ(GetToken(a[i], '|', cell), GetToken(b[i], '|', cell))
                        << languages[l] << ": " << f.section << " line " << i;
        }
    }
    // The chooser's pages are found by these panel names.
    const auto pages = ReadUiTextTable(first, DBCHOOSE_PANELITEMS);
    for (std::size_t i = 0; i < pages.size(); ++i)
        EXPECT_EQ(GetToken(pages[i], '|', 0), "AdvScr_DBS" + std::to_string(i + 1));
}

// The English tables give the same texts as the readers' built-in defaults.
TEST(UiTextTables, EnglishTablesMatchTheReadersDefaults)
{
    const TStringHolder english = LoadUiTexts("en");
    const ChooserTexts loaded = ChooserTexts::FromUiTexts(english);
    const ChooserTexts defaults;
    EXPECT_EQ(loaded.pageRows, defaults.pageRows);
    EXPECT_EQ(loaded.pages, defaults.pages);
    EXPECT_EQ(loaded.tableTypes, defaults.tableTypes);
    EXPECT_EQ(loaded.updateModes, defaults.updateModes);
    EXPECT_EQ(loaded.boolValues, defaults.boolValues);
    EXPECT_EQ(loaded.filterOptions, defaults.filterOptions);
    EXPECT_EQ(FieldTypeName(english, 1), "String");
    EXPECT_FALSE(FieldTypeName(english, 35).empty());
    EXPECT_TRUE(FieldTypeName(english, 36).empty());
}

TEST(UiTextTables, ScanFindsLiteralsConstantsAndUnresolvedArguments)
{
    const std::string text = R"(
        auto a = ReadUiTextTable(holder, "DBLIST_TABSET");
        auto b = core::ReadUiTextTable(Texts(x, y),
                                       core::SQLMANAGER_TABSET);
        auto c = ReadUiTextTable(holder, prefix + "_TABSET");
        auto d = ReadUiTextTable(holder, "NEW_TABSET");
    )";
    const std::vector<SectionRead> reads = ScanSectionReads(text);
    EXPECT_EQ(ScanSectionLikeLiterals(text + R"(h.ReadSection("DBX_STRGRID", l); "StrGrSdb")"),
              (std::vector<std::string>{"DBLIST_TABSET", "NEW_TABSET", "DBX_STRGRID"}));
    ASSERT_EQ(reads.size(), 4u);
    EXPECT_EQ(reads[0].name, "DBLIST_TABSET");
    EXPECT_EQ(reads[1].name, "SQLMANAGER_TABSET");
    EXPECT_FALSE(reads[2].resolved);
    EXPECT_EQ(reads[3].name, "NEW_TABSET");
    EXPECT_EQ(FindUiTextTable(reads[3].name), nullptr);
}

// Every section that code under src/ reads is listed, so the data test above covers it.
TEST(UiTextTables, EverySectionReadBySourceCodeIsListed)
{
    const fs::path registry = kSourceDir / "src/core/settings/ui_text_tables";
    int reads = 0;
    for (const auto &entry : fs::recursive_directory_iterator(kSourceDir / "src")) {
        const fs::path &path = entry.path();
        if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h"))
            continue;
        if (path.parent_path() / path.stem() == registry)
            continue;
        const std::string text = vellum::engine::ReadWholeFile(path.string());
        for (const SectionRead &read : ScanSectionReads(text)) {
            ++reads;
            EXPECT_TRUE(read.resolved)
                << path << ": pass a section name literal or constant, not " << read.name;
            if (read.resolved) {
                EXPECT_NE(FindUiTextTable(read.name), nullptr)
                    << path << " reads the unlisted section " << read.name;
            }
        }
        for (const std::string &name : ScanSectionLikeLiterals(text))
            EXPECT_NE(FindUiTextTable(name), nullptr) << path << " names the unlisted " << name;
    }
    EXPECT_GT(reads, 0) << "the scan found no reads at all";
}

} // namespace

// The remembered data source page per extension in "AssociateFiles.ini" of the program folder.
#include "core/shell/associate_choices.h"

#include "core/error.h"
#include "core/program_dir.h"
#include "core/string_holder.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vellum::core;

namespace {

// Each test sets the program folder to its own temporary folder, where AssociateChoicesFile() is
// placed.
class AssociateChoices : public ::testing::Test {
protected:
    void SetUp() override { SetProgramDir(m_dir.Path()); }
    // Replaces the whole choices file with exactly these lines.
    void Write(std::vector<std::string> lines)
    {
        TStringHolder h;
        h.Strings() = std::move(lines);
        h.SaveToFile(AssociateChoicesFile(), false);
    }
    std::vector<std::string> Section() const
    {
        TStringHolder h;
        h.LoadFromFile(AssociateChoicesFile(), false);
        std::vector<std::string> lines;
        h.ReadSection(kAssociateFilesSection, lines);
        return lines;
    }
    test::TempFolder m_dir;
};

} // namespace

TEST_F(AssociateChoices, StoredValuesAreReadIgnoringCaseAndOnlyPagesCount)
{
    // ".csv=1" under [Other] must not be read; ".txt = 0" checks that spaces around "=" are
    // accepted.
    Write({"[Other]", ".csv=1", "[AssociateFiles]", ".DBF=1", ".txt = 0", ".csv=2", ".db=3",
           ".sdf=x", ".xls=-1", ".dat="});
    // Only the pages 0, 1 and 2 count; 3, -1, a non-number and an empty value give no page, and
    // lookup ignores case and the leading dot.
    const struct {
        const char *extension;
        std::optional<int> page;
    } cases[] = {
        {".dbf", 1},  {"dbf", 1},   {".Dbf", 1},  {".txt", 0},  {".csv", 2}, {".db", {}},
        {".sdf", {}}, {".xls", {}}, {".dat", {}}, {".vpj", {}}, {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StoredPage(c.extension), c.page) << c.extension;
}

TEST_F(AssociateChoices, StoreReplacesTheLineOfAnyCaseAndKeepsTheOthers)
{
    EXPECT_EQ(StoredPage(".dbf"), std::nullopt); // no file yet
    StorePage(".dbf", 1);
    // An extension without its dot is stored with one, as ".txt".
    StorePage("txt", 0);
    EXPECT_EQ(Section(), (std::vector<std::string>{".dbf=1", ".txt=0"}));
    StorePage(".DBF", 2);
    // Storing ".DBF" removes the ".dbf" line, whatever its case, and appends a new line in the
    // spelling given, so it now comes after ".txt".
    EXPECT_EQ(Section(), (std::vector<std::string>{".txt=0", ".DBF=2"}));
    EXPECT_EQ(StoredPage(".dbf"), 2);
    // No temporary file is left beside the written one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.Path()),
                            std::filesystem::directory_iterator()),
              1);

    // Pages outside 0 to 2 are rejected with an Error.
    EXPECT_THROW(StorePage(".dbf", 3), Error);
    EXPECT_THROW(StorePage(".dbf", -1), Error);
    StorePage("", 1); // a file without an extension: nothing to remember
    EXPECT_EQ(Section(), (std::vector<std::string>{".txt=0", ".DBF=2"}));
}

TEST_F(AssociateChoices, ForgetRemovesEveryLineOfTheExtension)
{
    // Two spellings of one extension are both present, one with the out-of-range page 9.
    Write({"[AssociateFiles]", ".dbf=1", ".Dbf=9", ".csv=0"});
    // The extension is matched ignoring case, so both lines go, whatever page they hold.
    ForgetPage(".DBF");
    EXPECT_EQ(Section(), std::vector<std::string>{".csv=0"});
    EXPECT_EQ(StoredPage(".dbf"), std::nullopt);
    ForgetPage(".dbf"); // nothing stored: nothing to do
    ForgetPage("");
    EXPECT_EQ(Section(), std::vector<std::string>{".csv=0"});
}

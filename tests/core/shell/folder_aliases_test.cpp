// The file selector's folder aliases in section DbAliasList of "System.ini".
#include "core/shell/folder_aliases.h"

#include "core/error.h"
#include "core/program_dir.h"
#include "core/string_holder.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

using namespace vellum::core;

namespace {

// Fixture that gives each test its own temporary folder and sets it as the program folder before
// any FolderAliases is built, so "<VELLUM>" folders expand to it and System.ini is written there.
class FolderAliasesTest : public ::testing::Test {
protected:
    void SetUp() override { SetProgramDir(m_dir.Path()); }
    std::string File() const { return m_dir.Path("System.ini"); }
    // Replaces the whole file with the given lines, written with the flag false, the same plain
    // mode FileLines reads back with; the tool form tests pass true for a file that is not
    // readable as plain text.
    void Write(std::vector<std::string> lines)
    {
        TStringHolder h;
        h.Strings() = std::move(lines);
        h.SaveToFile(File(), false);
    }
    std::vector<std::string> FileLines() const
    {
        TStringHolder h;
        h.LoadFromFile(File(), false);
        return h.Strings();
    }
    // Builds a new FolderAliases from the file on each call, so it shows what was saved, not state
    // kept in another instance.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const FolderAlias &alias : FolderAliases(File()).List())
            names.push_back(alias.name);
        return names;
    }
    test::TempFolder m_dir;
};

// Returns the message of a thrown Error, or an empty string when the action completes; any other
// exception type passes through to gtest.
std::string ErrorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Error &e) {
        return e.what();
    }
    return {};
}

} // namespace

// Names and folders come back trimmed, lines outside DbAliasList are ignored, " =/nameless" is
// skipped because its name trims to empty, and "Bare" without "=" still counts as an alias with an
// empty folder.
TEST_F(FolderAliasesTest, ListHasTrimmedNamesAndSkipsLinesWithoutOne)
{
    Write({"[Options]", "OPT_Lang=0", "[DbAliasList]", "  Data = /srv/data  ", " =/nameless",
           "Old=<VELLUM>/Old", "Bare"});
    const std::vector<FolderAlias> list = FolderAliases(File()).List();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "Data");
    EXPECT_EQ(list[0].folder, "/srv/data");
    EXPECT_EQ(list[1].folder, m_dir.Path() + "Old"); // the program folder form expands
    EXPECT_EQ(list[2].name, "Bare");
    EXPECT_EQ(list[2].folder, "");
    // FolderOf matches names ignoring case and gives nullopt for an unknown name.
    EXPECT_EQ(FolderAliases(File()).FolderOf("DATA"), "/srv/data");
    EXPECT_EQ(FolderAliases(File()).FolderOf("None"), std::nullopt);
}

TEST_F(FolderAliasesTest, AddChecksTheNameAndKeepsTheOtherSections)
{
    Write({"[Options]", "OPT_Lang=1", "[DbAliasList]", "Data=/srv/data", "", "[WindowReopenList]",
           "/a.vpj"});
    FolderAliases aliases(File());
    // Cases run in order against one instance; each failing Add leaves the list unchanged, so only
    // " Archive " is added, stored trimmed after "Data".
    const struct {
        const char *name;
        const char *error;
    } cases[] = {
        {"", "Alias name is empty, fill it!"},
        {"   ", "Alias name is empty, fill it!"},
        {"data", "Alias name exists, select another name!"},
        {" Data ", "Alias name exists, select another name!"},
        {"a=b", "An alias name cannot contain \"=\" or begin with \"[\": a=b"},
        {"[x]", "An alias name cannot contain \"=\" or begin with \"[\": [x]"},
        {" Archive ", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ErrorOf([&] { aliases.Add(c.name, "/srv/archive"); }), c.error) << c.name;

    EXPECT_EQ(Names(), (std::vector<std::string>{"Data", "Archive"}));
    // A folder inside the program folder is stored in "<VELLUM>/" form, and the rewritten file
    // moves DbAliasList after the other sections and drops the blank line.
    aliases.Add("Here", m_dir.Path() + "Here");
    EXPECT_EQ(FileLines(),
              (std::vector<std::string>{"[Options]", "OPT_Lang=1", "[WindowReopenList]", "/a.vpj",
                                        "[DbAliasList]", "Data=/srv/data", "Archive=/srv/archive",
                                        "Here=<VELLUM>/Here"}));
    EXPECT_EQ(aliases.FolderOf("here"), m_dir.Path() + "Here");
}

TEST_F(FolderAliasesTest, AddCreatesTheSectionWhenTheFileHasNone)
{
    Write({"[Options]", "OPT_Lang=0"});
    FolderAliases(File()).Add("Data", "/srv/data");
    EXPECT_EQ(FileLines(), (std::vector<std::string>{"[Options]", "OPT_Lang=0", "[DbAliasList]",
                                                     "Data=/srv/data"}));
}

// "Data" and "DATA" both match "data": Delete removes both lines, as the expected file shows, and
// a second Delete finds nothing and returns false.
TEST_F(FolderAliasesTest, ModifyAndDeleteFindTheNameIgnoringCase)
{
    Write({"[DbAliasList]", "Data=/srv/data", "Work=/srv/work", "DATA=/srv/twice"});
    FolderAliases aliases(File());
    EXPECT_TRUE(aliases.Modify("WORK", "/srv/new"));
    EXPECT_EQ(aliases.FolderOf("work"), "/srv/new");
    EXPECT_FALSE(aliases.Modify("None", "/x"));

    EXPECT_TRUE(aliases.Delete("data"));
    EXPECT_EQ(FileLines(), (std::vector<std::string>{"[DbAliasList]", "Work=/srv/new"}));
    EXPECT_FALSE(aliases.Delete("data"));
}

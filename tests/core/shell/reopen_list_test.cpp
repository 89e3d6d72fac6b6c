/*
 * AddToReopenList puts a path at the top of the list, drops blank entries and keeps at most ten. A
 * path already in the list, matched ignoring case including accented letters, moves up with its
 * stored spelling. ReopenCaption numbers a menu caption and ReopenPathOfCaption takes the path
 * back out. UpdateReopenList reads the [WindowReopenList] section of an ini file, adds a path when
 * one is given, writes the section back and returns it.
 */
#include "core/shell/reopen_list.h"

#include "core/string_holder.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

using namespace vellum::core;
using Lines = std::vector<std::string>;

TEST(ReopenList, AddCases)
{
    Lines ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back("/p/" + std::to_string(i) + ".vpj");
    struct Case {
        const char *name;
        Lines list;
        std::string path;
        Lines expected;
    };
    // Full list: ten entries plus one new path gives eleven, so "/p/9.vpj" at the end is dropped
    // to keep ten.
    const Case cases[] = {
        {"new path goes on top", {"/a.vpj", "/b.vpj"}, "/c.vpj", {"/c.vpj", "/a.vpj", "/b.vpj"}},
        {"known path moves up ignoring case",
         {"/a.vpj", "/B.vpj", "/c.vpj"},
         "/b.VPJ",
         {"/B.vpj", "/a.vpj", "/c.vpj"}},
        {"empty entries dropped", {"", "/a.vpj", "  "}, "/c.vpj", {"/c.vpj", "/a.vpj"}},
        {"full list loses its last entry",
         ten,
         "/new.vpj",
         {"/new.vpj", "/p/0.vpj", "/p/1.vpj", "/p/2.vpj", "/p/3.vpj", "/p/4.vpj", "/p/5.vpj",
          "/p/6.vpj", "/p/7.vpj", "/p/8.vpj"}},
        {"accented letters fold", {"/x/ÁRVÍZ.vpj"}, "/x/árvíz.vpj", {"/x/ÁRVÍZ.vpj"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AddToReopenList(c.list, c.path), c.expected) << c.name;
}

TEST(ReopenList, CaptionsNumberFromZeroAndGiveBackThePath)
{
    // Index 0 becomes "&0. " in front of the path.
    EXPECT_EQ(ReopenCaption(0, "/a b/c.vpj"), "&0. /a b/c.vpj");
    EXPECT_EQ(ReopenPathOfCaption(ReopenCaption(9, "/a b/c.vpj")), "/a b/c.vpj");
}

TEST(ReopenList, FileKeepsAtMostTenLinesAndOtherSections)
{
    test::TempFolder dir;
    const std::string ini = dir.Path("System.ini");
    TStringHolder h;
    h.Strings() = {"[Options]", "OPT_Lang = 0", "[WindowReopenList]"};
    for (int i = 0; i < 12; ++i) // more than the list may hold, written by hand
        h.Strings().push_back("/p/" + std::to_string(i) + ".vpj");
    h.SaveToFile(ini, false);

    // The file holds twelve hand-written entries; reading without a path gives only ten.
    EXPECT_EQ(UpdateReopenList(ini, std::nullopt).size(), 10u);
    // "/P/5.vpj" matches the stored "/p/5.vpj" ignoring case, so that entry moves to the top with
    // its stored spelling, and the list stays at ten.
    const Lines entries = UpdateReopenList(ini, std::string("/P/5.vpj"));
    ASSERT_EQ(entries.size(), 10u);
    EXPECT_EQ(entries[0], "/p/5.vpj");

    TStringHolder stored;
    ASSERT_TRUE(stored.LoadFromFile(ini, false));
    Lines section;
    stored.ReadSection(kReopenSection, section);
    EXPECT_EQ(section, entries);
    // The other sections stay after the rewrite, and spaces around "=" are not part of the value
    // read.
    EXPECT_EQ(stored.ReadString("Options", "OPT_Lang", "?"), "0");
}

// A missing file reads as an empty list; the first Add creates the file, and the next read finds
// the path.
TEST(ReopenList, MissingFileIsAnEmptyListAndIsCreatedOnAdd)
{
    test::TempFolder dir;
    const std::string ini = dir.Path("System.ini");
    EXPECT_TRUE(UpdateReopenList(ini, std::nullopt).empty());
    EXPECT_EQ(UpdateReopenList(ini, std::string("/a.vpj")), Lines{"/a.vpj"});
    EXPECT_EQ(UpdateReopenList(ini, std::nullopt), Lines{"/a.vpj"});
}

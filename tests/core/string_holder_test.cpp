// Behaviour of the sectioned text store: sections, keys, fields, file forms, events.
#include "core/error.h"
#include "core/string_holder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using vellum::core::TStringHolder;
using Lines = TStringHolder::Lines;

namespace {

// Builds a holder from the given lines through SetStrings, so each test starts from known content.
TStringHolder Holder(Lines lines)
{
    TStringHolder h;
    h.SetStrings(lines);
    return h;
}

// mkdtemp fills in the X characters of the buffer and creates the folder. The destructor removes
// the folder with everything in it.
struct TempDir {
    std::filesystem::path path;
    TempDir()
    {
        char tmpl[] = "/tmp/vellum-holder-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string File(const std::string &name) const { return (path / name).string(); }
};

// Reads the file as raw bytes, so line ends and encrypted content come back unchanged.
std::string ReadBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, so it is closed and flushed at the end of this statement.
void WriteBytes(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Uses each case's name as the test name, so names must be unique and made only of letters, digits
// and underscores.
template <class Info> std::string CaseName(const Info &info)
{
    return info.param.name;
}

} // namespace

// One lookup: the holder's lines, the section and key to read, and the expected value, where DEF
// means the default came back.
struct ReadCase {
    const char *name;
    Lines lines;
    const char *section, *key, *expected;
};

class ReadStringTest : public testing::TestWithParam<ReadCase> {};

// The cases show the read rules. A section's body ends at the first empty line or header, and only
// the first header with a given name is searched. Stored keys are trimmed and matched ignoring the
// case of unaccented letters, while requested keys are used as given. Accented letters in keys
// match only exactly, but section names fold their case. A key with an empty value counts as
// absent, and the search goes on past it.
TEST_P(ReadStringTest, ReturnsValueOrDefault)
{
    const ReadCase &c = GetParam();
    EXPECT_EQ(Holder(c.lines).ReadString(c.section, c.key, "DEF"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadStringTest,
    testing::Values(ReadCase{"plain", {"[A]", "X = 1"}, "A", "X", "1"},
                    ReadCase{"emptyValueIsAbsent", {"[A]", "KEY ="}, "A", "KEY", "DEF"},
                    ReadCase{"emptyValueThenReal", {"[A]", "KEY =", "KEY = 2"}, "A", "KEY", "2"},
                    ReadCase{"stopsAtEmptyLine", {"[A]", "X = 1", "", "Y = 2"}, "A", "Y", "DEF"},
                    ReadCase{"stopsAtNextHeader", {"[A]", "[B]", "X = 1"}, "A", "X", "DEF"},
                    ReadCase{"keyFoldedAndTrimmed", {"[A]", "  NAME   =   v  "}, "A", "Name", "v"},
                    ReadCase{"requestedKeyNotTrimmed", {"[A]", "NAME = v"}, "A", " Name", "DEF"},
                    ReadCase{"accentsMatchExactlyOnly", {"[A]", "ÁRVÍZ = 1"}, "A", "árvíz", "DEF"},
                    ReadCase{"sectionCaseInsensitive", {"[Main]", "X = 1"}, "MAIN", "X", "1"},
                    ReadCase{"sectionAccentedCase", {"[Árvíz]", "X = 1"}, "ÁRVÍZ", "X", "1"},
                    ReadCase{"headerWithTrailingBlank", {"[Main] ", "X = 1"}, "Main", "X", "DEF"},
                    ReadCase{"headerWithLeadingBlank", {" [Main]", "X = 1"}, "Main", "X", "DEF"},
                    ReadCase{"firstDuplicateSectionOnly", {"[A]", "[A]", "X = 1"}, "A", "X", "DEF"},
                    ReadCase{"valueKeepsInnerEquals", {"[A]", "F = a=b"}, "A", "F", "a=b"},
                    ReadCase{"absentSection", {"[B]", "X = 1"}, "A", "X", "DEF"},
                    ReadCase{"firstMatchWins", {"[A]", "X = 1", "x = 2"}, "A", "X", "1"}),
    CaseName<testing::TestParamInfo<ReadCase>>);

// One write: the lines before, the section, key and value written, the lines after, and whether
// OnStringsWrite should fire.
struct WriteCase {
    const char *name;
    Lines before;
    const char *section, *key, *value;
    Lines after;
    bool fires;
};

class WriteStringTest : public testing::TestWithParam<WriteCase> {};

TEST_P(WriteStringTest, ChangesLinesAsExpected)
{
    const WriteCase &c = GetParam();
    TStringHolder h = Holder(c.before);
    int events = 0;
    // The handler checks that it is passed the holder that changed and counts the calls.
    h.OnStringsWrite = [&](TStringHolder &sender) {
        EXPECT_EQ(&sender, &h);
        ++events;
    };
    h.WriteString(c.section, c.key, c.value);
    EXPECT_EQ(h.Strings(), c.after);
    EXPECT_EQ(events, c.fires ? 1 : 0);
}

// Unlike reads, a write finds a key behind an empty line, and a new key goes right before the next
// header. A line with an empty value stays, since reads treat it as absent, and the new line
// follows it. The key is written as given and replaces the whole old line. An absent section is
// neither created nor reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteStringTest,
    testing::Values(
        WriteCase{"replaceBehindEmptyLine",
                  {"[A]", "X = 1", "", "Y = 2"},
                  "A",
                  "Y",
                  "3",
                  {"[A]", "X = 1", "", "Y = 3"},
                  true},
        WriteCase{"newKeyBeforeNextHeader",
                  {"[A]", "X = 1", "", "[B]"},
                  "A",
                  "Z",
                  "9",
                  {"[A]", "X = 1", "", "Z = 9", "[B]"},
                  true},
        WriteCase{"appendAtEnd", {"[A]", "X = 1"}, "A", "Y", "2", {"[A]", "X = 1", "Y = 2"}, true},
        WriteCase{"absentSectionUnchanged", {"[B]"}, "A", "X", "1", {"[B]"}, false},
        WriteCase{"emptyValueLineKept",
                  {"[A]", "X =", "[B]"},
                  "A",
                  "X",
                  "5",
                  {"[A]", "X =", "X = 5", "[B]"},
                  true},
        WriteCase{"keyWrittenAsGiven",
                  {"[A]", "  name = old"},
                  "A",
                  "NaMe",
                  "new",
                  {"[A]", "NaMe = new"},
                  true}),
    CaseName<testing::TestParamInfo<WriteCase>>);

// Copies the section's body lines untouched up to the first empty line, replacing what the target
// held. An absent section leaves the target empty.
TEST(StringHolder, ReadSectionCopiesReadingBody)
{
    Lines target{"junk"};
    Holder({"[A]", " X = 1 ", "comment", "", "Y = 2"}).ReadSection("a", target);
    EXPECT_EQ(target, (Lines{" X = 1 ", "comment"}));
    Holder({"[B]"}).ReadSection("A", target);
    EXPECT_TRUE(target.empty());
}

// The section's body goes and its header moves to the end, so later writes to that section append
// at the end of the lines.
TEST(StringHolder, ClearSectionMovesSectionToEnd)
{
    TStringHolder h = Holder({"[A]", "X = 1", "[B]", "Y = 2"});
    int events = 0;
    h.OnStringsWrite = [&](TStringHolder &) { ++events; };
    h.ClearSection("A");
    EXPECT_EQ(h.Strings(), (Lines{"[B]", "Y = 2", "[A]"}));
    EXPECT_EQ(events, 1);
    h.WriteString("A", "K1", "a");
    h.WriteString("A", "K2", "b");
    EXPECT_EQ(h.Strings(), (Lines{"[B]", "Y = 2", "[A]", "K1 = a", "K2 = b"}));
}

// The header, its body and the empty line after it are removed. Erasing an absent section changes
// nothing but still fires the event.
TEST(StringHolder, EraseSectionTakesEmptyLinesAndFiresWhenAbsent)
{
    TStringHolder h = Holder({"[A]", "X = 1", "", "[B]", "Y = 2"});
    int events = 0;
    h.OnStringsWrite = [&](TStringHolder &) { ++events; };
    h.EraseSection("A");
    EXPECT_EQ(h.Strings(), (Lines{"[B]", "Y = 2"}));
    h.EraseSection("Missing");
    EXPECT_EQ(h.Strings(), (Lines{"[B]", "Y = 2"}));
    EXPECT_EQ(events, 2);
}

// The handler fails the test if any read fires it.
TEST(StringHolder, ReadingDoesNotFire)
{
    TStringHolder h = Holder({"[A]", "X = 1"});
    h.OnStringsWrite = [](TStringHolder &) { FAIL() << "event fired by a read"; };
    Lines l;
    h.ReadSection("A", l);
    h.ReadString("A", "X", "");
    h.GetField(0, 0);
    h.GetSections(l);
}

// Line and field indexes count from 0. Any index outside the lines or the fields gives an empty
// string, and so does an empty field.
TEST(StringHolder, GetFieldSplitsAtSeparator)
{
    TStringHolder h = Holder({"a|b|c", "a||c", "a|b|", "a"});
    h.SeparateChar = '|';
    const struct {
        int line, field;
        const char *expected;
    } cases[] = {{0, 0, "a"}, {0, 1, "b"}, {0, 2, "c"}, {0, 3, ""},  {1, 1, ""}, {2, 2, ""},
                 {3, 0, "a"}, {3, 1, ""},  {4, 0, ""},  {-1, 0, ""}, {0, -1, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(h.GetField(c.line, c.field), c.expected) << c.line << "," << c.field;
}

// Fields missing before the written one are added empty, as "a|b" with field 3 shows. Each write
// fires the event once.
TEST(StringHolder, SetFieldRebuildsLine)
{
    const struct {
        const char *before;
        int field;
        const char *value, *after;
    } cases[] = {{"name|clRed|2|ASC", 3, "DESC", "name|clRed|2|DESC"},
                 {"a|b", 3, "X", "a|b||X"},
                 {"a|b|c", 0, "X", "X|b|c"},
                 {"a|b||d", 0, "X", "X|b"}, // stops at the first empty field after it
                 {"", 0, "X", "X"}};
    for (const auto &c : cases) {
        TStringHolder h = Holder({c.before});
        h.SeparateChar = '|';
        int events = 0;
        h.OnStringsWrite = [&](TStringHolder &) { ++events; };
        h.SetField(0, c.field, c.value);
        EXPECT_EQ(h.Strings()[0], c.after) << c.before;
        EXPECT_EQ(events, 1);
    }
}

// A line starting with [ counts as a header, and its name is the text between the first and last
// characters, so "[Abc" gives "Ab". Duplicates stay, in order.
TEST(StringHolder, GetSectionsListsHeadersWithDuplicates)
{
    Lines names;
    Holder({"[Abc]", "x", "[Abc", "[A]", "[A]"}).GetSections(names);
    EXPECT_EQ(names, (Lines{"Abc", "Ab", "A", "A"}));
}

// Every line ends with CR LF, the last and empty ones too. No lines give an empty file, and
// loading that file back gives no lines.
TEST(StringHolderFile, PlainFormEndsEveryLineWithCrLf)
{
    TempDir dir;
    const std::string f = dir.File("plain.ini");
    TStringHolder h = Holder({"[A]", "X = 1", ""});
    EXPECT_TRUE(h.SaveToFile(f, false));
    EXPECT_EQ(ReadBytes(f), "[A]\r\nX = 1\r\n\r\n");
    TStringHolder empty;
    EXPECT_TRUE(empty.SaveToFile(f, false));
    EXPECT_EQ(ReadBytes(f), "");
    h.LoadFromFile(f, false);
    EXPECT_TRUE(h.Strings().empty());
}

TEST(StringHolderFile, LoadSplitsAtAnyLineEndAndStopsAtNul)
{
    TempDir dir;
    const std::string f = dir.File("mixed.ini");
    // The length 18 is passed because the text holds a NUL byte, which would end a plain C string
    // there. Reading stops at the NUL, so "f" and "g" are lost; CR LF, lone CR and lone LF each
    // end a line.
    WriteBytes(f, std::string("a\r\nb\rc\nd\r\n\r\ne\0f\r\ng", 18));
    TStringHolder h;
    ASSERT_TRUE(h.LoadFromFile(f, false));
    EXPECT_EQ(h.Strings(), (Lines{"a", "b", "c", "d", "", "e"}));
    // A last line without a line end is still read.
    WriteBytes(f, "last line without end");
    h.LoadFromFile(f, false);
    EXPECT_EQ(h.Strings(), (Lines{"last line without end"}));
}

TEST(StringHolderFile, NonUtf8FileIsReadAsWindows1250)
{
    TempDir dir;
    const std::string f = dir.File("legacy.ini");
    // These bytes are not valid UTF-8, so loading reads them as Windows-1250, and saving writes
    // them back as UTF-8.
    WriteBytes(f, "[Sz\xe1m]\r\nN\xc9V = \xe1rv\xedzt\xfbr\xf5\r\n");
    TStringHolder h;
    ASSERT_TRUE(h.LoadFromFile(f, false));
    EXPECT_EQ(h.Strings(), (Lines{"[Szám]", "NÉV = árvíztűrő"}));
    h.SaveToFile(f, false);
    EXPECT_EQ(ReadBytes(f), "[Szám]\r\nNÉV = árvíztűrő\r\n");
}

TEST(StringHolderFile, MissingFileKeepsLines)
{
    TempDir dir;
    TStringHolder h = Holder({"keep"});
    // A missing file returns false in both the plain and the encrypted form and leaves the lines
    // alone.
    EXPECT_FALSE(h.LoadFromFile(dir.File("none.ini"), false));
    EXPECT_FALSE(h.LoadFromFile(dir.File("none.ini"), true));
    EXPECT_EQ(h.Strings(), (Lines{"keep"}));
}

TEST(StringHolderFile, UnreadableFileRaisesErrorNamingIt)
{
    // Root can read a file that has no permissions, so the load would not fail.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads files whatever their mode";
    TempDir dir;
    const std::string f = dir.File("secret.ini");
    WriteBytes(f, "x");
    // Mode 0 makes the file unreadable even to its owner.
    chmod(f.c_str(), 0);
    TStringHolder h;
    try {
        h.LoadFromFile(f, false);
        FAIL() << "no error";
    } catch (const vellum::core::Error &e) {
        EXPECT_NE(std::string(e.what()).find(f), std::string::npos);
    }
}

TEST(StringHolderFile, FailedSaveNamesFileAndLeavesNoTemporary)
{
    TempDir dir;
    // The rename over a folder of that name fails after the temporary file was written.
    const std::string blocked = dir.File("sub");
    std::filesystem::create_directory(blocked);
    TStringHolder h = Holder({"new"});
    try {
        h.SaveToFile(blocked, false);
        FAIL() << "no error";
    } catch (const vellum::core::Error &e) {
        EXPECT_NE(std::string(e.what()).find(blocked), std::string::npos);
    }
    // The folder is untouched and is the only entry in the temporary folder, so the temporary file
    // was removed.
    EXPECT_TRUE(std::filesystem::is_directory(blocked));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path),
                            std::filesystem::directory_iterator()),
              1);
    // A file in a folder that does not exist also throws.
    EXPECT_THROW(h.SaveToFile(dir.File("no/such/folder.vpj"), false), vellum::core::Error);
}

TEST(StringHolderFile, FailedSaveLeavesOldFileWhole)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    TempDir dir;
    const std::string f = dir.File("project.vpj");
    WriteBytes(f, "old\r\n");
    // The folder is made read-only so nothing can be created or renamed in it. The mode is
    // restored before TempDir removes the folder.
    chmod(dir.path.c_str(), 0555);
    EXPECT_THROW(Holder({"new"}).SaveToFile(f, false), vellum::core::Error);
    chmod(dir.path.c_str(), 0755);
    // The failed save left the old content whole.
    EXPECT_EQ(ReadBytes(f), "old\r\n");
}

// An encrypted file has the same length as the plain text and differs from it unless both are
// empty. Saving the same lines twice gives the same bytes, and loading gives the lines back.
TEST(StringHolderFile, EncryptedRoundTripKeepsLengthAndBytes)
{
    TempDir dir;
    const std::string f = dir.File("p.vpj");
    for (int lineCount : {0, 1, 3, 7, 40}) {
        Lines lines;
        for (int i = 0; i < lineCount; ++i)
            lines.push_back("KEY" + std::to_string(i) + " = érték " + std::string(i, 'x'));
        TStringHolder h = Holder(lines);
        ASSERT_TRUE(h.SaveToFile(f, true));
        const std::string first = ReadBytes(f);
        EXPECT_EQ(first.size(), h.Text().size());
        // With no lines the file is empty, which equals the empty text, so the comparison is
        // skipped.
        if (!first.empty()) {
            EXPECT_NE(first, h.Text());
        }
        h.SaveToFile(f, true);
        EXPECT_EQ(ReadBytes(f), first) << "same lines give the same bytes";
        TStringHolder back;
        ASSERT_TRUE(back.LoadFromFile(f, true));
        EXPECT_EQ(back.Strings(), lines);
        EXPECT_EQ(ReadBytes(f), first) << "loading leaves the file unchanged";
    }
}

// A load with another key still succeeds, but the value no longer reads as saved. Loading again
// with the default key gives it back.
TEST(StringHolderFile, WrongKeyGivesGarbageWithoutError)
{
    TempDir dir;
    const std::string f = dir.File("p.vpj");
    Holder({"[ProjectType]", "PT = 1"}).SaveToFile(f, true);
    TStringHolder h;
    ASSERT_TRUE(h.LoadFromFile(f, true, "another key"));
    EXPECT_NE(h.ReadString("ProjectType", "PT", "none"), "1");
    ASSERT_TRUE(h.LoadFromFile(f, true));
    EXPECT_EQ(h.ReadString("ProjectType", "PT", "none"), "1");
}

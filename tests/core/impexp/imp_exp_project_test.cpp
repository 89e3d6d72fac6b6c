// The import/export project model: the stored conversion rows, letters, row editing, run
// options, Boolean types and character change tables.
#include "core/error.h"
#include "core/impexp/char_change_tables.h"
#include "core/impexp/imp_exp_project.h"
#include "engine/memory_dataset.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vellum;
using core::ConvRow;

namespace {

TEST(ConvResult, StoredFormIsExactAndReadsBack)
{
    // The three rows cover a multi-line source with leading blanks, an entirely empty row, and a
    // tab followed by trailing blanks.
    std::vector<ConvRow> rows = {
        {"2", "a\r\n\r\n  b", "DEST", "String", "t", "s", ""},
        {"", "", "", "", "", "", ""},
        {"1", "\tx  ", "N", "Integer", "i", "i", "tbl"},
    };
    // Each cell is followed by a "|" entry, and an empty cell leaves only its "|". A "||" entry
    // separates rows but does not follow the last row. A multi-line cell takes one entry per line,
    // and its empty middle line is written as <<vlum_nwln>>. Leading blanks become <32> and a tab
    // becomes <9>.
    const std::vector<std::string> expected = {"2",         "|", "a",       "<<vlum_nwln>>",
                                               "<32><32>b", "|", "DEST",    "|",
                                               "String",    "|", "t",       "|",
                                               "s",         "|", "|",       "||",
                                               "|",         "|", "|",       "|",
                                               "|",         "|", "|",       "||",
                                               "1",         "|", "<9>x",    "|",
                                               "N",         "|", "Integer", "|",
                                               "i",         "|", "i",       "|",
                                               "tbl",       "|"};
    EXPECT_EQ(core::EncodeConvResult(rows), expected);

    // Decoding restores the line breaks and blanks of the first row exactly. It also keeps the
    // all-empty row as a row rather than dropping it.
    std::vector<ConvRow> back = core::DecodeConvResult(expected);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].source, "a\r\n\r\n  b");
    EXPECT_EQ(back[1].Cells(), rows[1].Cells());
    rows[2].source = "\tx"; // trailing blanks of a line are not stored
    EXPECT_EQ(back[2].Cells(), rows[2].Cells());
    // Markers are read anywhere in a line, the line break marker ignoring case.
    EXPECT_EQ(core::DecodeConvResult({"0", "|", "a<32>b<<VLUM_NWLN>>", "|"})[0].source, "a b");
}

TEST(ConvRows, LettersAddDeleteAndBestConversion)
{
    // Letters outside the known set, and the empty string, fall back to "t".
    EXPECT_EQ(core::NormaliseLetter("xB"), "b");
    EXPECT_EQ(core::NormaliseLetter("q"), "t");
    EXPECT_EQ(core::NormaliseLetter(""), "t");

    core::TStringHolder holder;
    core::ImpExpProject p(holder);
    // AddRow returns the index of the row it filled. The project starts with one empty row, and
    // the first call fills that row instead of appending.
    EXPECT_EQ(p.AddRow("0", "QTY", "TEXT", "String"), 0); // the empty row is reused
    EXPECT_EQ(p.AddRow("1", "5", "OTHER", "String"), 1);
    EXPECT_EQ(p.AddRow("0", "QTY", "AMOUNT", "Float"), 2);

    engine::MemoryDataset src({{"QTY", engine::FieldType::ftInteger}});
    engine::MemoryDataset dst({{"TEXT", engine::FieldType::ftString, 10},
                               {"OTHER", engine::FieldType::ftString, 10},
                               {"AMOUNT", engine::FieldType::ftCurrency}});
    src.Open();
    dst.Open();
    // Only rows of kind "0" get letters derived from the field types. An integer source to a
    // string destination gives "is", and an integer source to a currency destination gives "ic".
    p.GetBestConversion(src, dst);
    EXPECT_EQ(p.Rows[0].valueLetter + p.Rows[0].assignLetter, "is");
    EXPECT_EQ(p.Rows[1].valueLetter + p.Rows[1].assignLetter, "tt"); // other kinds untouched
    EXPECT_EQ(p.Rows[2].valueLetter + p.Rows[2].assignLetter, "ic");

    p.Rows[1].destination = "MISSING";
    p.Rows[1].kind = "0";
    p.Rows[0].valueLetter = "t";
    // Row 1 now names a destination field that does not exist, so the call throws. Row 0 was
    // processed first, so it gets its "i" back.
    EXPECT_THROW(p.GetBestConversion(src, dst), std::exception);
    EXPECT_EQ(p.Rows[0].valueLetter, "i"); // rows before the failing one stay updated

    // Deleting shifts the later rows down by one. Deleting the last remaining row leaves a single
    // unused row, not an empty list.
    p.DeleteRow(0);
    ASSERT_EQ(p.Rows.size(), 2u);
    EXPECT_EQ(p.Rows[0].destination, "MISSING");
    p.DeleteRow(1);
    p.DeleteRow(0);
    ASSERT_EQ(p.Rows.size(), 1u);
    EXPECT_FALSE(p.Rows[0].InUse());
}

TEST(ImpExpProject, SaveAndLoadSections)
{
    core::TStringHolder holder;
    core::ImpExpProject p(holder);
    p.AddRow("2", "result:=1;\r\nEND.", "D", "Integer");
    // The five values map in order to the stored keys RGMode, SEFromRec, SESelRecCou,
    // ChBoxMoveData and ChBoxGetRecsInterval. The Booleans are written as 1.
    p.Options = {2, 3, 7, true, true};
    p.SourceKeys = {0};
    p.DestKeys = {1, 3};
    // The four pairs give false and true values for text, integer, number and date, in that order.
    // Each value is saved on a line of its own.
    p.BoolTypes = {{{"no", "yes"}, {"-1", "5"}, {"0.5", "2"}, {"10", "20"}}};
    p.Save();
    const std::string text = holder.Text();
    EXPECT_NE(text.find("[CompValues]\r\nRGMode = 2\r\nSEFromRec = 3\r\nSESelRecCou = 7\r\n"
                        "ChBoxMoveData = 1\r\nChBoxGetRecsInterval = 1\r\n"),
              std::string::npos)
        << text;
    // Key lists are stored one index per line under their section.
    EXPECT_NE(text.find("[LBoxDdbFields]\r\n1\r\n3\r\n"), std::string::npos);
    EXPECT_NE(text.find("[BoolTyps]\r\nno\r\nyes\r\n-1\r\n5\r\n0.5\r\n2\r\n10\r\n20\r\n"),
              std::string::npos);

    core::ImpExpProject q(holder);
    q.Load();
    EXPECT_EQ(q.Rows[0].Cells(), p.Rows[0].Cells());
    EXPECT_EQ(q.Options.selRecCount, 7);
    EXPECT_TRUE(q.Options.recordInterval);
    EXPECT_EQ(q.DestKeys, p.DestKeys);
    core::TConvValueRec rec;
    // ReadBoolTypes converts the stored strings to typed values: "-1" to the integer -1, "0.5" to
    // the number 0.5, and "20" to the date value 20.
    q.ReadBoolTypes(rec);
    EXPECT_EQ(rec.IntFalse, -1);
    EXPECT_EQ(rec.NumFalse, 0.5);
    EXPECT_EQ(rec.DateTrue, 20);
    EXPECT_EQ(rec.StrTrue, "yes");

    // Defaults of a project without the sections.
    core::TStringHolder empty;
    // Loading a holder that has no sections falls back to mode 0, starting at record 1, with data
    // moving off.
    core::ImpExpProject fresh(empty);
    fresh.Load();
    EXPECT_EQ(fresh.Options.mode, 0);
    EXPECT_EQ(fresh.Options.fromRec, 1);
    EXPECT_FALSE(fresh.Options.moveData);
}

TEST(ImpExpProject, BoolTypeErrorsAbandonTheSave)
{
    core::TStringHolder holder;
    core::ImpExpProject p(holder);
    // A text true value made only of blanks fails validation. The error names the field, and Save
    // throws before anything is written to the holder.
    p.BoolTypes[0][1] = " ";
    try {
        p.Save();
        FAIL() << "no error";
    } catch (const core::Error &e) {
        EXPECT_STREQ(e.what(), "Field 'Text - True' must have a value");
    }
    EXPECT_TRUE(holder.Strings().empty());
    p.BoolTypes[0][1] = "1";
    // A number slot holding "abc" cannot be converted, so Save throws again.
    p.BoolTypes[2][0] = "abc";
    EXPECT_THROW(p.Save(), core::Error);
}

TEST(CharChangeTables, EditSaveAndApply)
{
    const auto dir = std::filesystem::temp_directory_path() / "vellum_charchg_test";
    std::filesystem::create_directories(dir);
    const std::string file = (dir / core::kCharChangeFile).string();

    core::TStringHolder holder;
    core::CharChangeTables tables(holder);
    // NewName gives back the name as it is listed. Asking for "UPPER" again finds the existing
    // "Upper" regardless of case.
    EXPECT_EQ(tables.NewName("Upper"), "Upper");
    EXPECT_EQ(tables.NewName("UPPER"), "Upper"); // the listed spelling
    // Pairs with source code 0 or an empty target are not kept, so only 65→97 is stored.
    tables.SaveValues("Upper", {{"65", "97"}, {"0", "66"}, {"66", ""}}, file, true);
    EXPECT_EQ(tables.LoadTable("Upper"),
              (std::vector<std::pair<std::string, std::string>>{{"65", "97"}}));
    // NormaliseCode trims blanks and caps values above 255 at 255. Text that is not a number
    // becomes "0", and negative numbers are kept.
    EXPECT_EQ(core::CharChangeTables::NormaliseCode("300"), "255");
    EXPECT_EQ(core::CharChangeTables::NormaliseCode("abc"), "0");
    EXPECT_EQ(core::CharChangeTables::NormaliseCode(" -4 "), "-4");

    core::TStringHolder reread;
    // The table is read back from the file and found by name regardless of case. It maps code 65
    // to code 97 and leaves B unchanged.
    ASSERT_TRUE(reread.LoadFromFile(file, true));
    core::CharChangeTables stored(reread);
    EXPECT_EQ(stored.Names(), (std::vector<std::string>{"Upper"}));
    EXPECT_EQ(stored.Apply("ABBA", "upper"), "aBBa");

    tables.NewName("a");
    tables.SaveValues("a", {{"97", "65"}, {"245", "111"}}, file, true);
    EXPECT_EQ(tables.Apply("banana \u0151", "a"), "bAnAnA o"); // ő is 245 in the table's code page
    // Renaming keeps the table's values and its place in the name list.
    tables.ModifyName("a", "capital a");
    EXPECT_EQ(tables.Names(), (std::vector<std::string>{"Upper", "capital a"}));
    EXPECT_EQ(tables.Apply("banana", "capital a"), "bAnAnA");
    // Deletion ignores case and removes the table's values along with its name.
    tables.DeleteName("upper", file, true);
    EXPECT_EQ(tables.Names(), (std::vector<std::string>{"capital a"}));
    EXPECT_TRUE(tables.LoadTable("Upper").empty());

    // A value line whose source is not a number makes Apply throw.
    holder.Strings().push_back("[bad]");
    holder.Strings().push_back("x|65");
    EXPECT_THROW(tables.Apply("x", "bad"), core::Error);
    std::filesystem::remove_all(dir);
}

} // namespace

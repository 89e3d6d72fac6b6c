// Cell rules: check-box fields and looks, toggling, editors by type, picture placement.
#include "core/grids/grid_cell_rules.h"
#include "engine/memory_dataset.h"

#include <gtest/gtest.h>

using namespace vellum;
using core::CheckBoxLook;

// Checks the grid's cell rules, free functions over engine fields and values: how a check-box cell
// reads its text, which fields count as check-box, read-only, memo, picture or date and time
// picker columns, which fields have their own editor, what a toggle stores and where a picture is
// drawn in its cell. Fields live in an in-memory dataset whose tags add the check-box and
// read-only marks, so each answer depends on the field's type and its tag together.
TEST(GridCellRules, CheckBoxLookFollowsTheFirstLetterCaseSensitively)
{
    // '1' checks but '10' is grey, so a digit text is not judged by its first character alone;
    // words go by an upper-case first letter, while lower case, empty or unknown texts give the
    // grey look.
    const struct {
        const char *text;
        CheckBoxLook look;
    } cases[] = {{"1", CheckBoxLook::Checked},    {"Yes", CheckBoxLook::Checked},
                 {"True", CheckBoxLook::Checked}, {"Igen", CheckBoxLook::Checked},
                 {"0", CheckBoxLook::Unchecked},  {"No", CheckBoxLook::Unchecked},
                 {"F", CheckBoxLook::Unchecked},  {"x", CheckBoxLook::Grey},
                 {"yes", CheckBoxLook::Grey},     {"", CheckBoxLook::Grey},
                 {"10", CheckBoxLook::Grey}};
    for (const auto &c : cases)
        EXPECT_EQ(core::CheckBoxLookOfText(c.text), c.look) << c.text;
}

TEST(GridCellRules, FieldKindsByTypeAndTag)
{
    using engine::FieldType;
    engine::MemoryDataset ds({{"FLAG", FieldType::ftBoolean},
                              {"YN", FieldType::ftString, 1},
                              {"N", FieldType::ftInteger},
                              {"AMOUNT", FieldType::ftFloat},
                              {"NOTE", FieldType::ftMemo},
                              {"PIC", FieldType::ftGraphic},
                              {"BORN", FieldType::ftDate},
                              {"AT", FieldType::ftTime}});
    ds.Open();
    // The tag makes a one-character string or an integer a check box; a Boolean is one without any
    // tag.
    ds.FieldByName("YN").SetTag(engine::kFieldTagCheckBox);
    ds.FieldByName("N").SetTag(engine::kFieldTagCheckBox | engine::kFieldTagReadOnly);
    ds.FieldByName("AMOUNT").SetTag(engine::kFieldTagCheckBox); // floats never are

    EXPECT_TRUE(core::IsCheckBoxField(ds.FieldByName("FLAG")));
    EXPECT_TRUE(core::IsCheckBoxField(ds.FieldByName("YN")));
    EXPECT_TRUE(core::IsCheckBoxField(ds.FieldByName("N")));
    EXPECT_FALSE(core::IsCheckBoxField(ds.FieldByName("AMOUNT")));
    // Read-only comes from the tag bit: N has it, YN carries only the check-box bit.
    EXPECT_TRUE(core::IsReadOnlyColumn(ds.FieldByName("N")));
    EXPECT_FALSE(core::IsReadOnlyColumn(ds.FieldByName("YN")));
    EXPECT_TRUE(core::IsMemoField(ds.FieldByName("NOTE")));
    EXPECT_TRUE(core::IsPictureField(ds.FieldByName("PIC")));
    EXPECT_EQ(core::PickerKindOf(ds.FieldByName("BORN")), core::PickerKind::Date);
    EXPECT_EQ(core::PickerKindOf(ds.FieldByName("AT")), core::PickerKind::Time);
    // A Boolean, a memo, a picture and a date each get their own editor; the float, tagged or not,
    // gets none.
    for (const char *name : {"FLAG", "NOTE", "PIC", "BORN"})
        EXPECT_TRUE(core::HasOwnCellEditor(ds.FieldByName(name))) << name;
    EXPECT_FALSE(core::HasOwnCellEditor(ds.FieldByName("AMOUNT")));

    // Toggling: an integer check box holding 5 stores 1, holding 1 stores 0; a null Boolean
    // becomes true.
    const engine::Field &n = ds.FieldByName("N");
    EXPECT_EQ(core::ToggledCheckBoxValue(n, engine::Value::Int(5)).ToText(), "1");
    EXPECT_EQ(core::ToggledCheckBoxValue(n, engine::Value::Int(1)).ToText(), "0");
    const engine::Field &flag = ds.FieldByName("FLAG");
    EXPECT_TRUE(core::ToggledCheckBoxValue(flag, engine::Value()).ToBool());
    EXPECT_FALSE(core::ToggledCheckBoxValue(flag, engine::Value::Bool(true)).ToBool());
}

TEST(GridCellRules, PicturesAreFittedOrStretched)
{
    using core::CellRect;
    using core::PictureFit;
    // A 100x50 picture in a 50x50 cell is halved to 50x25 and centred, top (50-25)/2 = 12 rounded
    // down; a 10x10 picture in a 60x20 cell grows to 20x20 with left (60-20)/2 = 20.
    EXPECT_EQ(core::FitPicture(50, 50, 100, 50, PictureFit::Adjust), (CellRect{0, 12, 50, 25}));
    EXPECT_EQ(core::FitPicture(60, 20, 10, 10, PictureFit::Adjust), (CellRect{20, 0, 20, 20}));
    // A zero-width picture gives an empty rectangle at the cell's centre.
    EXPECT_EQ(core::FitPicture(50, 50, 0, 40, PictureFit::Adjust), (CellRect{25, 25, 0, 0}));
    // Stretch and None both return the whole cell.
    EXPECT_EQ(core::FitPicture(50, 40, 100, 50, PictureFit::Stretch), (CellRect{0, 0, 50, 40}));
    EXPECT_EQ(core::FitPicture(50, 40, 100, 50, PictureFit::None), (CellRect{0, 0, 50, 40}));
}

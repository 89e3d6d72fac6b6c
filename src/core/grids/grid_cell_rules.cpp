// Cell rules of the grids: check boxes, editors by field type, picture placement.
#include "core/grids/grid_cell_rules.h"

#include <algorithm>
#include <cmath>

namespace vellum::core {

using engine::FieldType;

// Only the data type decides here: a Boolean field is always a check box, whatever its tag.
bool IsCheckBoxField(const engine::Field &field)
{
    switch (field.DataType()) {
    case FieldType::ftBoolean:
        return true;
    case FieldType::ftString:
    case FieldType::ftSmallint:
    case FieldType::ftInteger:
    case FieldType::ftWord:
    case FieldType::ftLargeint: // SQL databases' INTEGER columns
    case FieldType::ftWideString:
        // For the listed types the tag bit alone decides; a type not listed never shows a check
        // box, even with the bit set.
        return (field.Tag() & engine::kFieldTagCheckBox) != 0;
    default:
        return false;
    }
}

CheckBoxLook CheckBoxLookOfText(std::string_view text)
{
    // An empty text gives '\0', which matches none of the letters, so it falls through to Grey;
    // "1" and "0" must match whole, so "10" is Grey while "Yes" is Checked.
    const char first = text.empty() ? '\0' : text.front();
    if (text == "1" || first == 'T' || first == 'Y' || first == 'I')
        return CheckBoxLook::Checked;
    if (text == "0" || first == 'F' || first == 'N')
        return CheckBoxLook::Unchecked;
    return CheckBoxLook::Grey;
}

engine::Value ToggledCheckBoxValue(const engine::Field &field, const engine::Value &current)
{
    // Null counts as unchecked: null and false both give true, and true gives false.
    if (field.DataType() == FieldType::ftBoolean)
        return engine::Value::Bool(current.IsNull() || !current.ToBool());
    static const std::string kOn = "1", kOff = "0";
    // Only the exact edit text "1" toggles to "0"; "0", "T", "Y" or an empty text all store "1".
    return engine::Value::Str(field.EditText(current) == kOn ? kOff : kOn);
}

bool IsMemoField(const engine::Field &field)
{
    return field.DataType() == FieldType::ftMemo || field.DataType() == FieldType::ftFmtMemo;
}

bool IsPictureField(const engine::Field &field)
{
    switch (field.DataType()) {
    case FieldType::ftBlob:
    case FieldType::ftGraphic:
    case FieldType::ftTypedBinary:
        return true;
    default:
        return false;
    }
}

bool IsDateTimeField(const engine::Field &field)
{
    switch (field.DataType()) {
    case FieldType::ftDate:
    case FieldType::ftTime:
    case FieldType::ftDateTime:
    case FieldType::ftTimeStamp:
        return true;
    default:
        return false;
    }
}

PickerKind PickerKindOf(const engine::Field &field)
{
    switch (field.DataType()) {
    case FieldType::ftTime:
        return PickerKind::Time;
    case FieldType::ftDate:
        return PickerKind::Date;
    default:
        return PickerKind::DateTime;
    }
}

bool HasOwnCellEditor(const engine::Field &field)
{
    return IsMemoField(field) || IsPictureField(field) || IsCheckBoxField(field) ||
           IsDateTimeField(field);
}

bool IsReadOnlyColumn(const engine::Field &field)
{
    return field.ReadOnly() || (field.Tag() & engine::kFieldTagReadOnly) != 0;
}

CellRect FitPicture(int cellWidth, int cellHeight, int pictureWidth, int pictureHeight,
                    PictureFit fit)
{
    if (fit != PictureFit::Adjust)
        return {0, 0, cellWidth, cellHeight};
    // A zero or negative picture dimension leaves the factor at 0, which gives a 0 x 0 rectangle
    // at the cell's middle.
    double factor = 0;
    if (pictureWidth > 0 && pictureHeight > 0)
        factor = std::min(static_cast<double>(cellWidth) / pictureWidth,
                          static_cast<double>(cellHeight) / pictureHeight);
    const int width = static_cast<int>(std::lround(pictureWidth * factor));
    const int height = static_cast<int>(std::lround(pictureHeight * factor));
    return {(cellWidth - width) / 2, (cellHeight - height) / 2, width, height};
}

} // namespace vellum::core

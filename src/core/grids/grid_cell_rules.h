// The rules of a grid cell that have no pixels: which fields show check boxes, what a check
// box shows and what toggling stores, which fields get which editor, and where a picture is
// drawn in its cell. Grid widgets read them; tests check them headless.
#pragma once

#include "engine/field.h"
#include "engine/value.h"

#include <string>
#include <string_view>

namespace vellum::core {

// What a check-box cell shows.
enum class CheckBoxLook { Checked, Unchecked, Grey };

// A Boolean field, or a string, small integer, integer, large integer, word or wide string field
// whose tag has the check-box bit (engine::kFieldTagCheckBox).
bool IsCheckBoxField(const engine::Field &field);
// The look of a check box by the field's edit text: "1" or a text beginning with T, Y or I is
// checked; otherwise "0" or F or N unchecked; anything else grey. Case-sensitive, in that order.
CheckBoxLook CheckBoxLookOfText(std::string_view editText);
// The value that toggling a check-box cell stores: a Boolean negated (null becomes true);
// other fields: edit text "1" becomes "0", anything else "1" (a text, stored as edit text).
engine::Value ToggledCheckBoxValue(const engine::Field &field, const engine::Value &current);

// Memo and formatted memo fields (word-wrapped text, the memo editor).
bool IsMemoField(const engine::Field &field);
// Blob, graphic and typed binary fields (drawn as pictures).
bool IsPictureField(const engine::Field &field);
// Date, time, date-time and time-stamp fields (the date-time picker).
bool IsDateTimeField(const engine::Field &field);
// The picker shows only a time for time fields, a date and time for date-time fields, a date
// for date fields.
enum class PickerKind { Date, Time, DateTime };
PickerKind PickerKindOf(const engine::Field &field);
// Fields that the grid's plain text editor never edits: memos, pictures, check boxes and
// date-time fields (they have their own editors or none).
bool HasOwnCellEditor(const engine::Field &field);
// A column that the grid makes read-only: the field's tag has the read-only bit
// (engine::kFieldTagReadOnly) or the field itself is read-only.
bool IsReadOnlyColumn(const engine::Field &field);
// How a picture is fitted into its cell.
enum class PictureFit { None, Stretch, Adjust };
struct CellRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const CellRect &, const CellRect &) = default;
};
// The rectangle (relative to the cell's top-left corner) that a picture of pictureWidth x
// pictureHeight covers in a cell: Adjust scales by the smaller of the two ratios (a zero
// picture dimension gives 0), rounds to whole pixels and centres; other fits stretch over the
// whole cell (None is drawn stretched as well).
CellRect FitPicture(int cellWidth, int cellHeight, int pictureWidth, int pictureHeight,
                    PictureFit fit);

// Whether a grid row is striped: records with an even record number (row + 1), so a record
// keeps its colour while the grid scrolls.
inline bool IsStripedRow(long long row)
{
    return (row + 1) % 2 == 0;
}

} // namespace vellum::core

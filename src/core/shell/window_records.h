// The window handle browser's list: one record per window of the program, its sort orders and
// the grid rows that show it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vellum::core {

struct WndhandleRec {
    std::uint64_t handle = 0; // the window's id
    bool active = false;
    bool visible = false;
    std::string caption;
    std::string className;
    std::string controlName; // the focused control's name; "nil" when none
};

// The sort commands: none, visible ones first (then by caption), by caption, by control name.
enum class WindowSortOrder { Unsorted, Visible, Caption, ControlName };

// Sorts by the order; captions and control names compare by the current locale's collation.
void SortWindowRecords(std::vector<WndhandleRec> &records, WindowSortOrder order);

// Columns 0 to 3 of a record's grid row: "1"/"0" active, "1"/"0" visible, caption, control.
std::array<std::string, 4> WindowGridCells(const WndhandleRec &record);

} // namespace vellum::core

// Sorting and showing the window handle browser's records.
#include "core/shell/window_records.h"

#include <algorithm>
#include <locale>

namespace vellum::core {

namespace {

int Collate(const std::string &a, const std::string &b)
{
    // The global locale's facet is looked up at each call, so a locale the program sets changes
    // the order; the classic "C" locale compares plain characters.
    const auto &collate = std::use_facet<std::collate<char>>(std::locale());
    return collate.compare(a.data(), a.data() + a.size(), b.data(), b.data() + b.size());
}

} // namespace

void SortWindowRecords(std::vector<WndhandleRec> &records, WindowSortOrder order)
{
    auto less = [order](const WndhandleRec &a, const WndhandleRec &b) {
        switch (order) {
        // Returning false for every pair makes all records equal, so stable_sort leaves the list
        // as it is.
        case WindowSortOrder::Unsorted:
            return false;
        case WindowSortOrder::Visible:
            // Visible records go before hidden ones.
            if (a.visible != b.visible)
                return a.visible;
            // Only visible records are ordered by caption; hidden ones compare equal and keep
            // their order among themselves.
            return a.visible && Collate(a.caption, b.caption) < 0;
        case WindowSortOrder::Caption:
            return Collate(a.caption, b.caption) < 0;
        case WindowSortOrder::ControlName:
            return Collate(a.controlName, b.controlName) < 0;
        }
        return false;
    };
    // stable_sort keeps the earlier order among equal records, such as two equal captions.
    std::stable_sort(records.begin(), records.end(), less);
}

std::array<std::string, 4> WindowGridCells(const WndhandleRec &record)
{
    return {record.active ? "1" : "0", record.visible ? "1" : "0", record.caption,
            record.controlName};
}

} // namespace vellum::core

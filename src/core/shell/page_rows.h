// Page rows of parameter dialogs ("panel|group heading|item text|image") and the groups of
// the page list built from them.
#pragma once

#include "core/string_holder.h"

#include <string>
#include <vector>

namespace vellum::core {

struct PageItem {
    std::string text;
    int image = -1;
};

struct PageGroup {
    std::string heading;
    std::vector<PageItem> items;
};

// For each row in order: find or append the group with the row's heading, find or append the
// item with the row's text in it, and give the item the row's image.
std::vector<PageGroup> BuildPageGroups(const TStringHolder &rows);

// The panel name of the first row whose item text equals the text; empty when none.
std::string PanelOfPageItem(const TStringHolder &rows, const std::string &itemText);

} // namespace vellum::core

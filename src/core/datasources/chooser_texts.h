// The list texts of the data source chooser (page rows, table types, update modes, yes/no,
// filter options), read from the language's UI text tables with the shipped English texts
// as defaults.
#pragma once

#include "core/string_holder.h"

#include <string>
#include <vector>

namespace vellum::core {

struct ChooserTexts {
    // The dialog's page rows "panel|group heading|item text|image" and their item texts.
    std::vector<std::string> pageRows{"AdvScr_DBS1|Data source|Separated text|3",
                                      "AdvScr_DBS2|Data source|Table|2",
                                      "AdvScr_DBS3|Data source|SQL query|10"};
    std::vector<std::string> pages{"Separated text", "Table", "SQL query"};
    std::vector<std::string> tableTypes{"ASCII", "dBASE", "Default", "FoxPro", "Paradox"};
    std::vector<std::string> updateModes{"Where all", "Where changed", "Where key only"};
    std::vector<std::string> boolValues{"No", "Yes"};
    std::vector<std::string> filterOptions{"case-insensitively", "no partial compare"};

    // The texts of the sections DBCHOOSE_PANELITEMS (whole rows, and the third cell of each),
    // DBCHOOSE_BDETBLTYPE, DBCHOOSE_BDEUPDMODE, BOOL_VALUE and DBCHOOSE_BDEFILTEROPT (the first
    // cell); a missing section keeps the default.
    static ChooserTexts FromUiTexts(const TStringHolder &uiTexts);
};

// Item index of a list, "" when out of range.
std::string ListText(const std::vector<std::string> &list, int index);

} // namespace vellum::core

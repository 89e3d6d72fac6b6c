// The chooser's list texts from the UI text tables.
#include "core/datasources/chooser_texts.h"

#include "core/settings/ui_text_tables.h"
#include "core/string_helpers.h"

namespace vellum::core {

namespace {

// One entry per line: the cell of the line, or the whole line for cell -1.
void ReadList(const std::vector<std::string> &lines, int cell, std::vector<std::string> &target)
{
    if (lines.empty())
        return;
    target.clear();
    for (const std::string &line : lines)
        target.push_back(cell < 0 ? line : GetToken(line, '|', cell));
}

} // namespace

ChooserTexts ChooserTexts::FromUiTexts(const TStringHolder &uiTexts)
{
    ChooserTexts t;
    ReadList(ReadUiTextTable(uiTexts, DBCHOOSE_PANELITEMS), -1, t.pageRows);
    ReadList(ReadUiTextTable(uiTexts, DBCHOOSE_PANELITEMS), 2, t.pages);
    ReadList(ReadUiTextTable(uiTexts, DBCHOOSE_BDETBLTYPE), 0, t.tableTypes);
    ReadList(ReadUiTextTable(uiTexts, DBCHOOSE_BDEUPDMODE), 0, t.updateModes);
    ReadList(ReadUiTextTable(uiTexts, BOOL_VALUE), 0, t.boolValues);
    ReadList(ReadUiTextTable(uiTexts, DBCHOOSE_BDEFILTEROPT), 0, t.filterOptions);
    return t;
}

std::string ListText(const std::vector<std::string> &list, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        return {};
    return list[static_cast<std::size_t>(index)];
}

} // namespace vellum::core

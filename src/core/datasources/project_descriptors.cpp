// Descriptor copies, property grid rows and key field selections of project windows.
#include "core/datasources/project_descriptors.h"

#include "core/datasources/chooser_texts.h"
#include "core/datasources/descriptor_grid.h"
#include "core/settings/ui_text_tables.h"
#include "core/string_helpers.h"
#include "engine/unicode.h"

#include <charconv>

namespace vellum::core {

namespace {

// A text shorter than the prefix is never a match.
bool StartsWithNoCase(const std::string &text, const std::string &prefix)
{
    return text.size() >= prefix.size() &&
           engine::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

} // namespace

// Any section whose name starts with the descriptor's name matches. Its lines from `from` are
// appended at the end of `to`'s strings once the section is cleared there.
void CopyDescriptorSections(const TStringHolder &from, TStringHolder &to,
                            const std::string &descriptor)
{
    TStringHolder::Lines sections;
    from.GetSections(sections);
    for (const std::string &section : sections) {
        if (!StartsWithNoCase(section, descriptor))
            continue;
        TStringHolder::Lines lines;
        from.ReadSection(section, lines);
        to.ClearSection(section);
        to.Strings().insert(to.Strings().end(), lines.begin(), lines.end());
    }
}

std::vector<std::vector<std::string>> PropertyGridCells(const TStringHolder &project,
                                                        const std::string &descriptor,
                                                        const TStringHolder &uiTexts)
{
    const std::vector<DescriptorGridRow> rows =
        ShowDescriptorGrid(project, descriptor, ChooserTexts::FromUiTexts(uiTexts));
    // Row 0 is the title, and row i + 1 holds descriptor row i. For example, 3 descriptor rows
    // give 4 rows of 2 cells, and none gives 2 rows.
    std::vector<std::vector<std::string>> cells(std::max<std::size_t>(2, rows.size() + 1),
                                                std::vector<std::string>(2));
    const std::vector<std::string> fixed = ReadUiTextTable(uiTexts, INHTORZS_STRGRIDDB);
    // Fixed rows are split at '|' and only the first two parts are used. Blank parts keep the
    // empty cell, and fixed rows past the grid are dropped. Descriptor rows are written
    // afterwards, so they overwrite fixed rows from 1 on.
    for (std::size_t r = 0; r < fixed.size() && r < cells.size(); ++r) {
        const std::vector<std::string> parts = SplitText(fixed[r], '|');
        for (std::size_t c = 0; c < parts.size() && c < 2; ++c)
            if (!IsBlank(parts[c]))
                cells[r][c] = parts[c];
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string &value = rows[i].value;
        cells[i + 1][0] = rows[i].caption;
        // The shown value stops at its first '=', so "abc = def" shows "abc".
        cells[i + 1][1] = std::string(Trim(value.substr(0, value.find('='))));
    }
    return cells;
}

// An empty descriptor must be refused here, since every text starts with an empty prefix.
bool NamesSubsection(const std::string &cellText, const std::string &descriptor)
{
    return !descriptor.empty() && StartsWithNoCase(cellText, descriptor);
}

void StoreKeyFields(TStringHolder &project, const std::string &listName,
                    const std::vector<bool> &selected)
{
    // Each selected item is stored as its index in decimal, so {true, false, true} gives the lines
    // "0" and "2".
    project.ClearSection(listName);
    for (std::size_t i = 0; i < selected.size(); ++i)
        if (selected[i])
            project.Strings().push_back(std::to_string(i));
}

void RestoreKeyFields(const TStringHolder &project, const std::string &listName,
                      std::vector<bool> &selected)
{
    TStringHolder::Lines lines;
    project.ReadSection(listName, lines);
    // An empty section keeps the current selection. Otherwise all items are cleared first, and
    // lines that do not parse as a whole number or lie past the list are ignored. For example,
    // lines "0", "x" and "9" over 3 items select only item 0.
    if (lines.empty())
        return;
    std::fill(selected.begin(), selected.end(), false);
    for (const std::string &line : lines) {
        const std::string_view text = Trim(line);
        std::size_t index = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), index);
        if (ec == std::errc() && end == text.data() + text.size() && index < selected.size())
            selected[index] = true;
    }
}

} // namespace vellum::core

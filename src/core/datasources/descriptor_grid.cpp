// Descriptor rows with the chooser's captions.
#include "core/datasources/descriptor_grid.h"

#include "core/string_helpers.h"

#include <charconv>

namespace vellum::core {

namespace {

// Reads the trimmed value as a whole decimal number and gives -1 for anything else, so " 2 " gives
// 2 while "2a", "" and "x" give -1.
int Code(const std::string &value)
{
    const std::string_view t = Trim(value);
    int code = -1;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), code);
    return ec == std::errc() && end == t.data() + t.size() ? code : -1;
}

// How a known row's value is shown: as stored, or replaced by a chooser list text that the stored
// code picks.
enum class Shown { Plain, TableType, UpdateMode, YesNo, Option1, Option2 };

struct RowText {
    const char *caption;
    Shown shown;
};

// The caption is always replaced, while the value is parsed before the switch. The two filter
// option rows each show their own option text only when the stored code is exactly 1, and "-"
// otherwise.
void Relabel(DescriptorGridRow &row, const RowText &text, const ChooserTexts &texts)
{
    row.caption = text.caption;
    const int code = Code(row.value);
    switch (text.shown) {
    case Shown::Plain:
        break;
    case Shown::TableType:
        row.value = ListText(texts.tableTypes, code);
        break;
    case Shown::UpdateMode:
        row.value = ListText(texts.updateModes, code);
        break;
    case Shown::YesNo:
        row.value = ListText(texts.boolValues, code);
        break;
    case Shown::Option1:
        row.value = code == 1 ? ListText(texts.filterOptions, 0) : "-";
        break;
    case Shown::Option2:
        row.value = code == 1 ? ListText(texts.filterOptions, 1) : "-";
        break;
    }
}

} // namespace

// Each line of the descriptor's section becomes a row, split at its first '=' only, so a value may
// itself contain '='. A line without '=' becomes a caption with an empty value.
std::vector<DescriptorGridRow> ShowDescriptorGrid(const TStringHolder &holder,
                                                  const std::string &descriptor,
                                                  const ChooserTexts &texts)
{
    std::vector<std::string> lines;
    holder.ReadSection(descriptor, lines);
    std::vector<DescriptorGridRow> rows;
    for (const std::string &line : lines) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            rows.push_back({std::string(Trim(line)), {}});
        else
            rows.push_back({std::string(Trim(std::string_view(line).substr(0, eq))),
                            std::string(Trim(std::string_view(line).substr(eq + 1)))});
    }
    // Without a type code in row 0, the rows keep their raw keys and values and nothing is
    // relabeled.
    if (rows.empty() || IsBlank(rows[0].value))
        return rows;

    // Entry i of each table relabels rows[i + 1], in the key order of the section. "Filter
    // options:" appears twice because the options are stored as two consecutive lines, each
    // holding its own 0/1.
    static const RowText textRows[] = {{"Text filename:", Shown::Plain},
                                       {"Character(s) separating", Shown::Plain},
                                       {"Field(s) size", Shown::Plain}};
    static const RowText tableRows[] = {
        {"Alias name:", Shown::Plain},       {"Table name:", Shown::Plain},
        {"Index Name:", Shown::Plain},       {"Table type:", Shown::TableType},
        {"Update mode:", Shown::UpdateMode}, {"Auto refresh:", Shown::YesNo},
        {"Exclusive open:", Shown::YesNo},   {"Filter string:", Shown::Plain},
        {"Filter options:", Shown::Option1}, {"Filter options:", Shown::Option2}};
    static const RowText queryRows[] = {
        {"Alias name:", Shown::Plain},       {"SQL text:", Shown::Plain},
        {"Update mode:", Shown::UpdateMode}, {"Auto refresh:", Shown::YesNo},
        {"Request live:", Shown::YesNo},     {"Filter string:", Shown::Plain},
        {"Filter options:", Shown::Option1}, {"Filter options:", Shown::Option2}};

    // A type other than 0, 1 or 2 leaves count at 0, so only row 0 changes. The loop stops at the
    // shorter of the table and the rows. For example, a table descriptor with 12 lines has rows 1
    // to 10 relabeled, and row 11 keeps its raw key.
    const int type = Code(rows[0].value);
    const RowText *table = nullptr;
    std::size_t count = 0;
    if (type == 0) {
        table = textRows;
        count = std::size(textRows);
    } else if (type == 1) {
        table = tableRows;
        count = std::size(tableRows);
    } else if (type == 2) {
        table = queryRows;
        count = std::size(queryRows);
    }
    for (std::size_t i = 0; i < count && i + 1 < rows.size(); ++i)
        Relabel(rows[i + 1], table[i], texts);
    rows[0].caption = "Data source:";
    rows[0].value = ListText(texts.pages, type);
    return rows;
}

} // namespace vellum::core

// The list of UI text table sections and the reading helper.
#include "core/settings/ui_text_tables.h"

#include <algorithm>
#include <array>

namespace vellum::core {

namespace {

// Grid header sections hold exactly one line: a second line would overwrite the first data
// row. Lists that windows index by a coded value hold exactly the values' count.
constexpr std::array kTables = {
    UiTextTable{FIELDDTYPE, 36, true, 1},               // field type ordinals 0..35
    UiTextTable{BOOL_VALUE, 2, true, 1},                // false, true
    UiTextTable{DBCHOOSE_PANELITEMS, 3, true, 4},       // page rows: text, table, query
    UiTextTable{DBCHOOSE_BDETBLTYPE, 5, true, 1},       // ASCII, dBASE, default, FoxPro, Paradox
    UiTextTable{DBCHOOSE_BDEUPDMODE, 3, true, 1},       // where all, changed, key only
    UiTextTable{DBCHOOSE_BDEFILTEROPT, 2, true, 1},     // case-insensitive, no partial compare
    UiTextTable{OPTIONS_PANELITEMS, 3, true, 4},        // page rows: view, folders, system
    UiTextTable{OPTIONS_STRGRIDDIR, 4, true, 2},        // header, input, output, wallpaper
    UiTextTable{INHTORZS_STRGRIDDB, 1, true, 2},        // descriptor grid header
    UiTextTable{FIELDS_STRGRIDDBS, 1, true, 6},         // field grid header
    UiTextTable{FIELDS_STRGRIDDBS2, 1, true, 6},        // physical field grid header
    UiTextTable{FIELDS_STRGRIDINDEX, 1, true, 10},      // index grid header
    UiTextTable{FIELDCONV, 7, true, 1},                 // letters b, c, d, f, i, s, t
    UiTextTable{CONVRESULTTYPE, 5, true, 1},            // conversion row kinds 0..4
    UiTextTable{CONVRES_STRGRID, 1, true, 8},           // conversion row grid header
    UiTextTable{CHARSCHG_STRGRID, 1, true, 5},          // character change grid header
    UiTextTable{BOOLTYPS_STRGRID, 5, true, 4},          // header, text, integer, number, date
    UiTextTable{DBCOMPRESFLD_STRGRID, 1, true, 5},      // field pair grid header
    UiTextTable{DBADROP_STRGRDDRES, 1, true, 3},        // alias replacement result header
    UiTextTable{DBADROP_STRGRDRAGPROJ, 1, true, 4},     // alias replacement project header
    UiTextTable{DBIMPEXP_TABSET, 4, true, 1},           // import/export project tabs
    UiTextTable{DBCOMP_TABSET, 3, true, 1},             // compare project tabs
    UiTextTable{DBLIST_TABSET, 2, true, 1},             // listing project tabs
    UiTextTable{DBSDF_TABSET, 2, true, 1},              // SDF creator tabs
    UiTextTable{SQLMANAGER_TABSET, 3, true, 1},         // SQL manager tabs
    UiTextTable{SQLMANAGER_COMBODBTYPES, 2, true, 1},   // tables of the alias, saved SQL
    UiTextTable{FINDFIELDS_STRGRID, 1, true, 4},        // find and replace grid header
    UiTextTable{REPCHOOSEFLD_STRGRID, 1, true, 4},      // report field choice header
    UiTextTable{WNDBROWSER_STRGRID, 1, true, 4},        // window browser header
    UiTextTable{PROPEDITOR_STRGRIDS, 1, true, 4},       // property editor grid header
    UiTextTable{PROPEDITOR_NOTCOMPONENTS, 1, false, 1}, // skipped class names
    UiTextTable{FILEEXT_ASSOC, 1, false, 1},            // line 0: the file selector's mask
    UiTextTable{ASSOCOF_STRGRIDASSOC, 2, false, 3},     // header, then one extension a row
    UiTextTable{RGUpdateModes, 4, true, 1},             // record copy modes 0..3
    UiTextTable{RGFldProps, 2, true, 1},                // field display modes 0..1
};

} // namespace

std::span<const UiTextTable> UiTextTables()
{
    return kTables;
}

const UiTextTable *FindUiTextTable(std::string_view name)
{
    const auto it = std::find_if(kTables.begin(), kTables.end(),
                                 [name](const UiTextTable &t) { return t.name == name; });
    return it == kTables.end() ? nullptr : &*it;
}

std::vector<std::string> ReadUiTextTable(const TStringHolder &uiTexts, const std::string &section)
{
    std::vector<std::string> lines;
    uiTexts.ReadSection(section, lines);
    return lines;
}

} // namespace vellum::core

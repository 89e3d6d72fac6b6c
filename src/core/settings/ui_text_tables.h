// The UI text tables of a language ("System.lxh"): every section that windows read, with the
// lines and cells that their readers rely on, and the one helper that reads a section.
#pragma once

#include "core/string_holder.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellum::core {

// Section names. Code reads a section only through ReadUiTextTable, naming it by one of these
// constants or by a literal that is listed in UiTextTables().
inline constexpr const char *FIELDDTYPE = "FIELDDTYPE";
inline constexpr const char *BOOL_VALUE = "BOOL_VALUE";
inline constexpr const char *DBCHOOSE_PANELITEMS = "DBCHOOSE_PANELITEMS";
inline constexpr const char *DBCHOOSE_BDETBLTYPE = "DBCHOOSE_BDETBLTYPE";
inline constexpr const char *DBCHOOSE_BDEUPDMODE = "DBCHOOSE_BDEUPDMODE";
inline constexpr const char *DBCHOOSE_BDEFILTEROPT = "DBCHOOSE_BDEFILTEROPT";
inline constexpr const char *OPTIONS_PANELITEMS = "OPTIONS_PANELITEMS";
inline constexpr const char *OPTIONS_STRGRIDDIR = "OPTIONS_STRGRIDDIR";
inline constexpr const char *INHTORZS_STRGRIDDB = "INHTORZS_STRGRIDDB";
inline constexpr const char *FIELDS_STRGRIDDBS = "FIELDS_STRGRIDDBS";
inline constexpr const char *FIELDS_STRGRIDDBS2 = "FIELDS_STRGRIDDBS2";
inline constexpr const char *FIELDS_STRGRIDINDEX = "FIELDS_STRGRIDINDEX";
inline constexpr const char *FIELDCONV = "FIELDCONV";
inline constexpr const char *CONVRESULTTYPE = "CONVRESULTTYPE";
inline constexpr const char *CONVRES_STRGRID = "CONVRES_STRGRID";
inline constexpr const char *CHARSCHG_STRGRID = "CHARSCHG_STRGRID";
inline constexpr const char *BOOLTYPS_STRGRID = "BOOLTYPS_STRGRID";
inline constexpr const char *DBCOMPRESFLD_STRGRID = "DBCOMPRESFLD_STRGRID";
inline constexpr const char *DBADROP_STRGRDDRES = "DBADROP_STRGRDDRES";
inline constexpr const char *DBADROP_STRGRDRAGPROJ = "DBADROP_STRGRDRAGPROJ";
inline constexpr const char *DBIMPEXP_TABSET = "DBIMPEXP_TABSET";
inline constexpr const char *DBCOMP_TABSET = "DBCOMP_TABSET";
inline constexpr const char *DBLIST_TABSET = "DBLIST_TABSET";
inline constexpr const char *DBSDF_TABSET = "DBSDF_TABSET";
inline constexpr const char *SQLMANAGER_TABSET = "SQLMANAGER_TABSET";
inline constexpr const char *SQLMANAGER_COMBODBTYPES = "SQLMANAGER_COMBODBTYPES";
inline constexpr const char *FINDFIELDS_STRGRID = "FINDFIELDS_STRGRID";
inline constexpr const char *REPCHOOSEFLD_STRGRID = "REPCHOOSEFLD_STRGRID";
inline constexpr const char *WNDBROWSER_STRGRID = "WNDBROWSER_STRGRID";
inline constexpr const char *PROPEDITOR_STRGRIDS = "PROPEDITOR_STRGRIDS";
inline constexpr const char *PROPEDITOR_NOTCOMPONENTS = "PROPEDITOR_NOTCOMPONENTS";
inline constexpr const char *FILEEXT_ASSOC = "FILEEXT_ASSOC";
inline constexpr const char *ASSOCOF_STRGRIDASSOC = "ASSOCOF_STRGRIDASSOC";
inline constexpr const char *RGUpdateModes = "RGUpdateModes";
inline constexpr const char *RGFldProps = "RGFldProps";

// What the readers of one section rely on: at least `lines` lines (exactly that many when
// `exact`), each split at "|" into at most `cells` pieces (the columns of a grid, the fields of
// a page row, 1 for a plain list).
struct UiTextTable {
    std::string_view name;
    int lines = 0;
    bool exact = false;
    int cells = 1;
};

// Every section that the workbench reads, in the order of the delivered files.
std::span<const UiTextTable> UiTextTables();

// The entry of a section (names compare exactly); nullptr when it is not listed.
const UiTextTable *FindUiTextTable(std::string_view name);

// The lines of a section of the loaded UI text tables; none when the section is missing.
std::vector<std::string> ReadUiTextTable(const TStringHolder &uiTexts, const std::string &section);

} // namespace vellum::core

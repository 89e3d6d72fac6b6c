// Help topic numbers and the pages of the windows.
#include "core/shell/help_topic.h"

#include <array>

namespace vellum::core {

namespace {

// Topic numbers by area: 1xxx the shell, its dialogs and data sources, 2xxx the projects and
// their tool windows, 3xxx the tool windows of the main window.
constexpr std::array kWindowHelp{
    WindowHelp{"TFAlt_MainForm", 1000, "main_window.html"},
    WindowHelp{"TFAlt_Intro", 1001, "about.html"},
    WindowHelp{"TFPar_Options", 1100, "preferences.html"},
    WindowHelp{"TSelectDirectory", 1110, "select_directory.html"},
    WindowHelp{"TFPar_DBSourcing", 1200, "data_source.html"},
    WindowHelp{"TFAlt_AssocFileWnd", 1210, "associate_database.html"},
    WindowHelp{"TFAlt_AssocFiles", 1220, "associate_files.html"},
    WindowHelp{"TFAlt_DBLogDlg", 1230, "login.html"},
    WindowHelp{"TFToolFileSelect", 1300, "file_selector.html"},
    WindowHelp{"TFTorzsDBImpExp", 2000, "impexp_project.html"},
    WindowHelp{"TFAlt_FuncTester", 2010, "function_tester.html"},
    WindowHelp{"TFTorzsDBCompare", 2100, "compare_project.html"},
    WindowHelp{"TFTorzsDBList", 2200, "listing_project.html"},
    WindowHelp{"TFAlt_SortTable", 2210, "sort.html"},
    WindowHelp{"TFAlt_FilterFields", 2220, "filter.html"},
    WindowHelp{"TFAlt_FindFields", 2230, "find_replace.html"},
    WindowHelp{"TFAlt_DuplRec", 2240, "duplicates.html"},
    WindowHelp{"TFTorzsSDFCreator", 2300, "sdf_creator.html"},
    WindowHelp{"TFToolSQLManager", 3000, "sql_manager.html"},
    WindowHelp{"TFToolDBInfo", 3100, "database_info.html"},
    WindowHelp{"TFToolGridReport", 3200, "report_builder.html"},
    WindowHelp{"TFAlt_ReportPreview", 3210, "report_preview.html"},
    WindowHelp{"TFAlt_ide_editor", 3300, "script_editor.html"},
    WindowHelp{"TFAlt_FindReplace", 3310, "script_editor.html"},
    WindowHelp{"TFToolDbAliasdrop", 3600, "alias_replacement.html"},
    WindowHelp{"TFToolWndbrowser", 3700, "window_browser.html"},
    WindowHelp{"TFToolPropEditor", 3710, "property_editor.html"},
    WindowHelp{"TFToolBarcodeSel", 3400, "barcode_selector.html"},
};

} // namespace

// The span views the static table, so it stays valid for the whole run; entries come in table
// order, not sorted by topic (3400 is last).
std::span<const WindowHelp> WindowHelpTable()
{
    return kWindowHelp;
}

// A linear search with an exact, case-sensitive match on the class name; the first matching entry
// gives the topic.
int WindowHelpTopic(std::string_view windowClass)
{
    for (const WindowHelp &w : kWindowHelp)
        if (w.windowClass == windowClass)
            return w.topic;
    return 0;
}

// The first entry with the topic gives its page, and 3300 and 3310 share "script_editor.html". A
// topic that no window has, such as kDefaultHelpTopic 1111, falls back to the index page.
std::string HelpPageOfTopic(int topic)
{
    for (const WindowHelp &w : kWindowHelp)
        if (w.topic == topic)
            return std::string(w.page);
    return kHelpIndexPage;
}

int EffectiveHelpTopic(int number)
{
    // A negative number names its topic directly, so -2210 gives 2210.
    if (number < 0)
        return -number;
    // Numbers 0 to 99 lie below every table topic and give the default topic: 42 gives 1111, while
    // 1300 stays 1300.
    return number < 100 ? kDefaultHelpTopic : number;
}

std::string HelpTopicAnchor(int topic)
{
    // For example, topic 2210 gives "topic-2210".
    return "topic-" + std::to_string(topic);
}

} // namespace vellum::core

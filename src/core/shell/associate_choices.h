// The data source page remembered per file extension: when a database file of that extension
// is opened (from the desktop or the file selector), the page is used without asking. Kept in
// "AssociateFiles.ini" of the program folder, section [AssociateFiles], one line per extension
// (".dbf = 1"); pages are 0 separated text, 1 table, 2 query.
#pragma once

#include <optional>
#include <string>

namespace vellum::core {

inline constexpr const char *kAssociateFilesName = "AssociateFiles.ini";
inline constexpr const char *kAssociateFilesSection = "AssociateFiles";
inline constexpr int kLastDataSourcePage = 2;

// Program folder + "AssociateFiles.ini".
std::string AssociateChoicesFile();

// The page stored for the extension (".dbf"; a leading dot is added when missing; letter case
// is ignored); nothing when none is stored or the stored value is not a page number.
std::optional<int> StoredPage(const std::string &extension);
// Stores the page for the extension, replacing any line of the same extension in another
// letter case. A file without an extension has nothing to remember: nothing is stored. Throws
// core::Error for a page outside 0..2 and when the file cannot be written.
void StorePage(const std::string &extension, int page);
// Removes the stored page of the extension (in any letter case); nothing when none is stored.
void ForgetPage(const std::string &extension);

} // namespace vellum::core

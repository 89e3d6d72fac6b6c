// The recent project list: section WindowReopenList of "System.ini", most recent first.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vellum::core {

inline constexpr const char *kReopenSection = "WindowReopenList";
inline constexpr int kReopenListMax = 10;

// A path already in the list (compared ignoring case) moves to the top; otherwise empty
// entries are dropped, the list is cut to 9 entries and the path is put on top.
std::vector<std::string> AddToReopenList(std::vector<std::string> list, const std::string &path);

// The entries that the Reopen menu shows: no empty ones, at most 10.
std::vector<std::string> ReopenEntries(const std::vector<std::string> &list);

// "&" + index + ". " + path, and the path of such a caption (from its fifth character on).
std::string ReopenCaption(int index, const std::string &path);
std::string ReopenPathOfCaption(const std::string &caption);

// Reads the list from the settings file; with a path, adds it and rewrites the file (plain).
// Returns the entries for the menu. A missing settings file counts as an empty list.
std::vector<std::string> UpdateReopenList(const std::string &settingsFile,
                                          const std::optional<std::string> &path);

} // namespace vellum::core

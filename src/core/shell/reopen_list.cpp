// Recent project list rules and their storage in the settings file.
#include "core/shell/reopen_list.h"

#include "core/string_helpers.h"
#include "core/string_holder.h"
#include "engine/unicode.h"

#include <algorithm>

namespace vellum::core {

namespace {

void DropBlank(std::vector<std::string> &list)
{
    std::erase_if(list, [](const std::string &entry) { return IsBlank(entry); });
}

} // namespace

std::vector<std::string> AddToReopenList(std::vector<std::string> list, const std::string &path)
{
    // The match ignores case, so "A.vpj" and "a.vpj" count as one entry, and the stored spelling
    // is kept because the path is not inserted.
    auto found = std::find_if(list.begin(), list.end(), [&](const std::string &entry) {
        return engine::EqualsNoCase(entry, path);
    });
    if (found != list.end()) {
        // rotate brings the found entry to the front and moves the ones before it down by one; the
        // other entries keep their order, and blanks are not dropped on this path.
        std::rotate(list.begin(), found, found + 1);
        return list;
    }
    DropBlank(list);
    // Cutting to 9 leaves room for the new path, so the list ends at 10 or fewer; with 12
    // non-blank entries, the last 3 go.
    if (list.size() > kReopenListMax - 1)
        list.resize(kReopenListMax - 1);
    list.insert(list.begin(), path);
    return list;
}

std::vector<std::string> ReopenEntries(const std::vector<std::string> &list)
{
    std::vector<std::string> entries = list;
    DropBlank(entries);
    if (entries.size() > kReopenListMax)
        entries.resize(kReopenListMax);
    return entries;
}

std::string ReopenCaption(int index, const std::string &path)
{
    return "&" + std::to_string(index) + ". " + path;
}

std::string ReopenPathOfCaption(const std::string &caption)
{
    // Four characters fit the prefix "&3. " of a one-digit index; a caption of four characters or
    // fewer gives an empty path.
    return caption.size() > 4 ? caption.substr(4) : std::string();
}

std::vector<std::string> UpdateReopenList(const std::string &settingsFile,
                                          const std::optional<std::string> &path)
{
    TStringHolder holder;
    // The load's result is not checked; reading goes on with whatever the holder holds.
    holder.LoadFromFile(settingsFile, false);
    std::vector<std::string> list;
    holder.ReadSection(kReopenSection, list);
    if (path) {
        // The stored section never holds more entries than the menu shows.
        list = ReopenEntries(AddToReopenList(std::move(list), *path));
        // The section is emptied and the entries are appended as bare lines before the plain save.
        holder.ClearSection(kReopenSection);
        for (const std::string &entry : list)
            holder.Strings().push_back(entry);
        holder.SaveToFile(settingsFile, false);
    }
    // Without a path the file is left as it is, and the stored list is only filtered for the menu.
    return ReopenEntries(list);
}

} // namespace vellum::core

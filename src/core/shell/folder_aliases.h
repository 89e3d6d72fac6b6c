// The file selector's named folders: section DbAliasList of "System.ini", one line per alias
// ("name = folder"). Every operation reads the file afresh and writes it back at once, so that
// the other writers of "System.ini" (preferences, recent list) keep their sections.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vellum::core {

inline constexpr const char *kFolderAliasSection = "DbAliasList";

struct FolderAlias {
    std::string name;
    std::string folder;
};

class FolderAliases {
public:
    // The settings file holding the section; "System.ini" of the program folder by default.
    explicit FolderAliases(std::string settingsFile = {});

    // The aliases in their stored order: lines with a name, names and folders trimmed.
    std::vector<FolderAlias> List() const;
    // The folder of the alias (name compared ignoring case); nothing when there is none.
    std::optional<std::string> FolderOf(const std::string &name) const;

    // Adds name = folder. Throws core::Error "Alias name is empty, fill it!" for a blank name
    // and "Alias name exists, select another name!" for a name in the list (ignoring case),
    // and for a name that the line form cannot hold ("=" in it, "[" first).
    void Add(const std::string &name, const std::string &folder);
    // Gives an alias of the list a new folder; false when the name is not in the list.
    bool Modify(const std::string &name, const std::string &folder);
    // Removes the lines of the name (ignoring case); false when there were none.
    bool Delete(const std::string &name);

    const std::string &SettingsFile() const { return m_file; }

private:
    std::string m_file;
};

} // namespace vellum::core

// Folder aliases in section DbAliasList of "System.ini".
#include "core/shell/folder_aliases.h"

#include "core/error.h"
#include "core/program_dir.h"
#include "core/string_helpers.h"
#include "core/string_holder.h"
#include "core/system_ini_settings.h"
#include "engine/unicode.h"

#include <algorithm>

namespace vellum::core {

namespace {

// A folder inside the program folder is stored in its "<VELLUM>" form, so that a portable
// program folder keeps its aliases when it moves.
std::string StoredFolder(const std::string &folder)
{
    return CollapseProgramDir(folder);
}

std::string ShownFolder(const std::string &stored)
{
    const std::string expanded = ExpandProgramDir(stored);
    return expanded.empty() ? stored : expanded;
}

std::vector<FolderAlias> Parse(const std::vector<std::string> &lines)
{
    std::vector<FolderAlias> aliases;
    for (const std::string &line : lines) {
        const std::size_t eq = line.find('=');
        const std::string_view name = Trim(std::string_view(line).substr(0, eq));
        if (name.empty())
            continue;
        const std::string_view folder = eq == std::string::npos
                                            ? std::string_view()
                                            : Trim(std::string_view(line).substr(eq + 1));
        aliases.push_back({std::string(name), ShownFolder(std::string(folder))});
    }
    return aliases;
}

std::vector<FolderAlias>::iterator Find(std::vector<FolderAlias> &aliases, const std::string &name)
{
    const std::string_view wanted = Trim(name);
    return std::find_if(aliases.begin(), aliases.end(), [&](const FolderAlias &alias) {
        return engine::EqualsAsciiNoCase(alias.name, wanted);
    });
}

} // namespace

FolderAliases::FolderAliases(std::string settingsFile)
    : m_file(settingsFile.empty() ? SystemIniSettings::FileName() : std::move(settingsFile))
{
}

std::vector<FolderAlias> FolderAliases::List() const
{
    TStringHolder holder;
    holder.LoadFromFile(m_file, false);
    std::vector<std::string> lines;
    holder.ReadSection(kFolderAliasSection, lines);
    return Parse(lines);
}

std::optional<std::string> FolderAliases::FolderOf(const std::string &name) const
{
    std::vector<FolderAlias> aliases = List();
    const auto it = Find(aliases, name);
    if (it == aliases.end())
        return std::nullopt;
    return it->folder;
}

namespace {

// Rewrites the section with the aliases (no empty lines) and saves the file (plain). The
// section is created when "System.ini" has none, so that a new alias is never lost.
void Save(const std::string &file, const std::vector<FolderAlias> &aliases)
{
    TStringHolder holder;
    holder.LoadFromFile(file, false);
    holder.ClearSection(kFolderAliasSection);
    for (const FolderAlias &alias : aliases)
        holder.Strings().push_back(alias.name + "=" + StoredFolder(alias.folder));
    holder.SaveToFile(file, false);
}

} // namespace

void FolderAliases::Add(const std::string &name, const std::string &folder)
{
    const std::string trimmed(Trim(name));
    if (trimmed.empty())
        throw Error("Alias name is empty, fill it!");
    // The line form "name=folder" could not hold such a name.
    if (trimmed.find('=') != std::string::npos || trimmed.front() == '[')
        throw Error("An alias name cannot contain \"=\" or begin with \"[\": " + trimmed);
    std::vector<FolderAlias> aliases = List();
    if (Find(aliases, trimmed) != aliases.end())
        throw Error("Alias name exists, select another name!");
    aliases.push_back({trimmed, folder});
    Save(m_file, aliases);
}

bool FolderAliases::Modify(const std::string &name, const std::string &folder)
{
    std::vector<FolderAlias> aliases = List();
    const auto it = Find(aliases, name);
    if (it == aliases.end())
        return false;
    it->folder = folder;
    Save(m_file, aliases);
    return true;
}

bool FolderAliases::Delete(const std::string &name)
{
    std::vector<FolderAlias> aliases = List();
    const auto removed = std::erase_if(aliases, [&](const FolderAlias &alias) {
        return engine::EqualsAsciiNoCase(alias.name, Trim(name));
    });
    if (removed == 0)
        return false;
    Save(m_file, aliases);
    return true;
}

} // namespace vellum::core

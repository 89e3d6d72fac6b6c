/*
 * Stores SQL manager definitions in string holders and in one file per definition.
 * WriteSqlDefinition and ReadSqlDefinition map a SqlDefinition onto three holder sections.
 * SaveSqlDefinition strips login passwords from a copy of the holder and writes it encrypted, and
 * LoadSqlDefinition reads a file back into a holder. SqlDefinitionFile keeps a short name inside
 * the definition folder, and ListSqlDefinitions scans that folder to build sorted "short - long"
 * entries that ShortNameOfEntry splits again. To save, a caller writes into a holder and then
 * saves it; to load, it loads a holder and then reads it.
 */
#include "core/sql/sql_definition.h"

#include "core/datasources/data_source_descriptor.h"
#include "core/datasources/data_source_keys.h"
#include "core/encrypted_files.h"
#include "core/error.h"
#include "core/string_helpers.h"
#include "engine/unicode.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vellum::core {

namespace {

constexpr const char *kDescriptor = "DbSource";

// The SQL text's section name is the descriptor name followed by the SQL key; WriteSqlDefinition
// also stores this same string as that key's value in the descriptor section.
std::string SqlSection()
{
    return std::string(kDescriptor) + DBS_BDEQSQL;
}

bool IsLoginSection(std::string_view header)
{
    const std::string upper = AsciiUpper(header);
    // Matches any header whose upper-cased text starts with "[" and holds "LOGIN]", so "[DbLogin]"
    // and "[login]" both count.
    return upper.size() > 2 && upper.front() == '[' && upper.find("LOGIN]") != std::string::npos;
}

bool IsPasswordLine(std::string_view line)
{
    const std::size_t eq = line.find('=');
    // Only the part before the first "=" is compared, trimmed and upper-cased; a line without "="
    // is never a password line.
    return eq != std::string_view::npos && AsciiUpper(Trim(line.substr(0, eq))) == PASSWORD;
}

} // namespace

std::string SqlDefinitionFolder(const std::string &outputDir)
{
    // A separator is added only when it is missing: "out" and "out/" both give "out/SQLManFiles/",
    // and an empty folder gives the relative "SQLManFiles/".
    std::string folder = outputDir;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + kSqlDefinitionFolder + "/";
}

std::string SqlDefinitionFile(const std::string &outputDir, std::string_view shortName)
{
    // The checks run on the trimmed name, so " q1 " gives the same file as "q1".
    const std::string_view name = Trim(shortName);
    if (name.empty())
        throw Error("The SQL definition needs a short name");
    if (name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos ||
        name == "." || name == "..")
        throw Error("The short name \"" + std::string(name) +
                    "\" cannot be a file name: it must not contain \"/\"");
    return SqlDefinitionFolder(outputDir) + std::string(name) + kSqlDefinitionExtension;
}

void WriteSqlDefinition(TStringHolder &holder, const SqlDefinition &definition)
{
    // WriteString only changes an existing "DbSource" section, so the descriptor key is set only
    // when the holder already has that section.
    holder.WriteString(kDescriptor, DBS_BDEQSQL, SqlSection());
    // ClearSection drops the old section with its lines and appends a fresh header at the end of
    // the holder's lines.
    holder.ClearSection(SqlSection());
    for (const std::string &line : definition.sql)
        AppendSectionText(holder, line);
    holder.ClearSection(kSqlEditNamesSection);
    holder.WriteString(kSqlEditNamesSection, kSqlLongNameKey, definition.longName);
    holder.ClearSection(kSqlFollowFieldsSection);
    for (const std::string &field : definition.followFields)
        AppendSectionText(holder, field);
}

SqlDefinition ReadSqlDefinition(const TStringHolder &holder)
{
    SqlDefinition definition;
    // ReadSection stops at the first empty line or the next header; a missing section leaves the
    // list empty.
    holder.ReadSection(SqlSection(), definition.sql);
    definition.longName = holder.ReadString(kSqlEditNamesSection, kSqlLongNameKey, "");
    holder.ReadSection(kSqlFollowFieldsSection, definition.followFields);
    return definition;
}

TStringHolder::Lines WithoutPasswords(const TStringHolder::Lines &lines)
{
    TStringHolder::Lines kept;
    kept.reserve(lines.size());
    // Tracks whether the current line belongs to a login section; every header resets it, so
    // password keys in other sections are kept.
    bool inLogin = false;
    for (const std::string &line : lines) {
        if (!line.empty() && line.front() == '[')
            inLogin = IsLoginSection(line);
        else if (inLogin && IsPasswordLine(line))
            continue;
        kept.push_back(line);
    }
    return kept;
}

void SaveSqlDefinition(const TStringHolder &holder, const std::string &path)
{
    std::error_code ec;
    // An existing folder is not an error; only a real failure sets ec.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (ec)
        throw Error("Cannot make the folder of \"" + path + "\": " + ec.message());
    TStringHolder clean;
    // The copy is filtered and saved, so the caller's holder keeps its passwords.
    clean.SetStrings(WithoutPasswords(holder.Strings()));
    clean.SaveToFile(path, kEncryptedFiles);
}

bool LoadSqlDefinition(TStringHolder &holder, const std::string &path)
{
    return holder.LoadFromFile(path, kEncryptedFiles);
}

std::vector<SqlDefinitionEntry> ListSqlDefinitions(const std::string &outputDir)
{
    std::vector<SqlDefinitionEntry> entries;
    const std::filesystem::path folder = SqlDefinitionFolder(outputDir);
    std::error_code ec;
    // With the error_code form, a missing or unreadable folder yields no entries instead of
    // throwing, and the result is then empty.
    for (const auto &item : std::filesystem::directory_iterator(folder, ec)) {
        if (!item.is_regular_file() || item.path().extension() != kSqlDefinitionExtension)
            continue;
        const std::string fileName = item.path().filename().string();
        SqlDefinitionEntry entry;
        // The short name is the file name up to its first dot.
        entry.shortName = fileName.substr(0, fileName.find('.'));
        try {
            TStringHolder holder;
            // If the file is gone by now, LoadSqlDefinition leaves the holder empty, so the long
            // name reads as empty.
            LoadSqlDefinition(holder, item.path().string());
            entry.longName = ReadSqlDefinition(holder).longName;
        } catch (const std::exception &) {
            // listed all the same, so that the user can delete or overwrite it
        }
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(),
              [](const SqlDefinitionEntry &a, const SqlDefinitionEntry &b) {
                  // Comparing the full "short - long" text orders entries by short name first,
                  // then by long name.
                  return a.Text() < b.Text();
              });
    return entries;
}

std::string ShortNameOfEntry(std::string_view entry)
{
    // "q1 - Monthly totals" gives "q1". A text without " - " is returned whole, because npos as
    // the length makes substr run to the end.
    return std::string(entry.substr(0, entry.find(" - ")));
}

} // namespace vellum::core

// SQL definitions of the SQL manager: a query's data source descriptor, its SQL text, a long
// name and the follow fields, kept as one encrypted ".sqm" file per definition in the
// "SQLManFiles" folder of the output folder, named after the definition's short name. A
// definition file never holds a password: a login section keeps at most the user name.
#pragma once

#include "core/string_holder.h"

#include <string>
#include <string_view>
#include <vector>

namespace vellum::core {

inline constexpr const char *kSqlDefinitionFolder = "SQLManFiles";
inline constexpr const char *kSqlDefinitionExtension = ".sqm";
// The short name under which "User SQL open" keeps the query it opened.
inline constexpr const char *kTempSqlShortName = "vlm_tempsql";
inline constexpr const char *kTempSqlLongName = "Vellum temporary SQL";
// The sections of a definition besides the descriptor "DbSource".
inline constexpr const char *kSqlEditNamesSection = "SQLEditnames";
inline constexpr const char *kSqlLongNameKey = "EditTblLangName";
inline constexpr const char *kSqlFollowFieldsSection = "SQLFollowFields";
inline constexpr std::size_t kSqlShortNameMax = 30;
inline constexpr std::size_t kSqlLongNameMax = 150;

struct SqlDefinition {
    std::vector<std::string> sql;
    std::string longName;
    std::vector<std::string> followFields;
};

// The folder of the definition files (output folder + "SQLManFiles/").
std::string SqlDefinitionFolder(const std::string &outputDir);
// The file of a short name. A blank name, or one that is not a plain file name (a "/" in it,
// or "." and ".."), throws core::Error: a short name never reaches outside the folder.
std::string SqlDefinitionFile(const std::string &outputDir, std::string_view shortName);

// Writes the definition's sections into the holder: the SQL text under the "DbSource"
// descriptor's SQL section (and its key, when the descriptor is there), the long name and the
// follow fields, each section cleared first.
void WriteSqlDefinition(TStringHolder &holder, const SqlDefinition &definition);
// Reads them back; missing sections give empty parts.
SqlDefinition ReadSqlDefinition(const TStringHolder &holder);

// The holder's lines without any password: the PASSWORD keys of login sections are left out.
TStringHolder::Lines WithoutPasswords(const TStringHolder::Lines &lines);
// Saves the holder (without passwords, encrypted) through a temporary file, making the folder
// when it is missing. Throws core::Error naming the file on failure.
void SaveSqlDefinition(const TStringHolder &holder, const std::string &path);
// Loads a definition file into the holder; false (holder unchanged) when it does not exist.
bool LoadSqlDefinition(TStringHolder &holder, const std::string &path);

// One entry of the definition list: "short - long".
struct SqlDefinitionEntry {
    std::string shortName;
    std::string longName;
    std::string Text() const { return shortName + " - " + longName; }
};
// The definitions in the folder (ordinary ".sqm" files), sorted by their entry text; a file
// that cannot be read is listed with an empty long name.
std::vector<SqlDefinitionEntry> ListSqlDefinitions(const std::string &outputDir);
// The short name of an entry text: the text up to " - ".
std::string ShortNameOfEntry(std::string_view entry);

} // namespace vellum::core

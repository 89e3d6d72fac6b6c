// The remembered data source page per extension in "AssociateFiles.ini".
#include "core/shell/associate_choices.h"

#include "core/error.h"
#include "core/program_dir.h"
#include "core/string_helpers.h"
#include "core/string_holder.h"
#include "engine/unicode.h"

#include <vector>

namespace vellum::core {

namespace {

// "dbf" and " .dbf " both give ".dbf"; a blank extension stays empty, and every caller then does
// nothing.
std::string WithDot(const std::string &extension)
{
    const std::string trimmed(Trim(extension));
    if (trimmed.empty() || trimmed.front() == '.')
        return trimmed;
    return "." + trimmed;
}

// A line matches when the key before its first "=" equals the extension after trimming, with ASCII
// case ignored; a line without "=" never matches.
bool IsLineOf(const std::string &line, const std::string &extension)
{
    const std::size_t eq = line.find('=');
    return eq != std::string::npos &&
           engine::EqualsAsciiNoCase(Trim(std::string_view(line).substr(0, eq)), extension);
}

// The section without the lines of the extension, plus the new line when one is given; the
// file is rewritten through a temporary file, and only when that changes something.
void RewriteWithout(const std::string &extension, const std::string &newLine)
{
    const std::string file = AssociateChoicesFile();
    TStringHolder holder;
    // The load result is not checked, so a missing file behaves as an empty one.
    holder.LoadFromFile(file, false);
    std::vector<std::string> lines;
    holder.ReadSection(kAssociateFilesSection, lines);
    const auto removed =
        std::erase_if(lines, [&](const std::string &line) { return IsLineOf(line, extension); });
    // When no line was removed and none is to be added, the file is not written at all.
    if (removed == 0 && newLine.empty())
        return;
    if (!newLine.empty())
        lines.push_back(newLine);
    holder.ClearSection(kAssociateFilesSection);
    holder.Strings().insert(holder.Strings().end(), lines.begin(), lines.end());
    holder.SaveToFile(file, false);
}

} // namespace

std::string AssociateChoicesFile()
{
    return ProgramDir() + kAssociateFilesName;
}

// Only a single digit from 0 to kLastDataSourcePage is accepted: "1" gives 1, while "10", "3" or
// "x" give nothing.
std::optional<int> StoredPage(const std::string &extension)
{
    const std::string key = WithDot(extension);
    if (key.empty())
        return std::nullopt;
    TStringHolder holder;
    holder.LoadFromFile(AssociateChoicesFile(), false);
    const std::string value = holder.ReadString(kAssociateFilesSection, key, "");
    if (value.size() != 1 || value[0] < '0' || value[0] > '0' + kLastDataSourcePage)
        return std::nullopt;
    return value[0] - '0';
}

// The page is checked before the extension, so a bad page throws even for a blank extension. For
// example, StorePage("dbf", 1) writes the line ".dbf=1" and drops any ".DBF" line.
void StorePage(const std::string &extension, int page)
{
    if (page < 0 || page > kLastDataSourcePage)
        throw Error("Not a data source page: " + std::to_string(page));
    const std::string key = WithDot(extension);
    if (key.empty())
        return;
    RewriteWithout(key, key + "=" + std::to_string(page));
}

// An empty new line makes RewriteWithout write only when a line of the extension was actually
// removed.
void ForgetPage(const std::string &extension)
{
    const std::string key = WithDot(extension);
    if (!key.empty())
        RewriteWithout(key, {});
}

} // namespace vellum::core

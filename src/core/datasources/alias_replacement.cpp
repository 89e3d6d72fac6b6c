// Descriptor section replacement between projects and the entries of pending pairs.
#include "core/datasources/alias_replacement.h"

#include "core/string_helpers.h"
#include "engine/unicode.h"

#include <charconv>
#include <filesystem>

namespace vellum::core {

namespace {

// The two arrays are aligned by index, so entry i of one side is the counterpart of entry i of the
// other, and renaming between sides goes by that index.
const std::array<std::string, 6> kSourceSections{"DbSource",
                                                 "SDBLOGIN",
                                                 "DbSourceDBS_BDETFILTER",
                                                 "DbSourceDBS_BDEQFILTER",
                                                 "DbSourceDBS_BDEQSQL",
                                                 "LBoxSdbFields"};
const std::array<std::string, 6> kDestinationSections{
    "DbDest",       "DDBLOGIN", "DbDestDBS_BDETFILTER", "DbDestDBS_BDEQFILTER", "DbDestDBS_BDEQSQL",
    "LBoxDdbFields"};

// Only the bytes A to Z change, so bytes of multibyte UTF-8 characters pass through untouched.
char AsciiLowerChar(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Replaces every occurrence of `from` (ASCII letters compared ignoring case) with `to`.
std::string ReplaceNoCase(const std::string &text, const std::string &from, const std::string &to)
{
    // Matches do not overlap: after a match the scan skips past it, and the replacement keeps the
    // casing of `to`, e.g. "[dbsource]" with "DbSource" to "DbDest" gives "[DbDest]".
    std::string result;
    std::size_t i = 0;
    while (i < text.size()) {
        bool match = i + from.size() <= text.size();
        for (std::size_t k = 0; match && k < from.size(); ++k)
            match = AsciiLowerChar(text[i + k]) == AsciiLowerChar(from[k]);
        if (match) {
            result += to;
            i += from.size();
        } else {
            result += text[i++];
        }
    }
    return result;
}

std::string CutBefore(const std::string &text, const std::string &marker)
{
    const std::size_t at = text.find(marker);
    return at == std::string::npos ? text : text.substr(0, at);
}

} // namespace

const std::array<std::string, 6> &DescriptorSections(DescriptorSide side)
{
    return side == DescriptorSide::Source ? kSourceSections : kDestinationSections;
}

// A section that yields no lines is left out with its header, and blank lines within the kept
// sections are dropped.
TStringHolder::Lines CollectDescriptorLines(const TStringHolder &from, DescriptorSide side)
{
    TStringHolder::Lines collected;
    TStringHolder::Lines section;
    for (const std::string &name : DescriptorSections(side)) {
        from.ReadSection(name, section);
        if (section.empty())
            continue;
        collected.push_back("[" + name + "]");
        for (const std::string &line : section)
            if (!IsBlank(line))
                collected.push_back(line);
    }
    return collected;
}

void ReplaceDescriptorSections(const TStringHolder &from, DescriptorSide fromSide,
                               TStringHolder &to, DescriptorSide toSide)
{
    // Collected first: `from` may be `to` itself.
    TStringHolder::Lines lines = CollectDescriptorLines(from, fromSide);
    // Erasing before appending puts the new lines at the end of `to`; because the lines were
    // collected first, erasing cannot lose them when `from` is `to`.
    for (const std::string &name : DescriptorSections(toSide))
        to.EraseSection(name);
    if (fromSide != toSide) {
        // The descriptor's filter and SQL keys hold section names, so they change with the
        // headers.
        const auto &fromNames = DescriptorSections(fromSide);
        const auto &toNames = DescriptorSections(toSide);
        // "DbSource" is a prefix of the filter and SQL names, so its pass at index 0 already turns
        // "DbSourceDBS_BDEQSQL" into "DbDestDBS_BDEQSQL", and the later passes find nothing left
        // to rename.
        for (std::size_t i = 0; i < fromNames.size(); ++i)
            for (std::string &line : lines)
                line = ReplaceNoCase(line, fromNames[i], toNames[i]);
    }
    for (const std::string &line : lines)
        if (!IsBlank(line))
            to.Strings().push_back(line);
}

std::string ProjectFileText(const std::string &fileName, const AliasDropTexts &texts)
{
    // Only the last path part is kept, so "dir/proj.ini" gives "proj.ini"; an empty file name
    // gives an empty name and so the untitled text.
    const std::string name = std::filesystem::path(fileName).filename().string();
    return IsBlank(name) ? texts.untitled : name;
}

std::array<std::string, 3> ProjectGridCells(const AliasDropWindow &window,
                                            const AliasDropTexts &texts)
{
    // A window without a project file keeps its row with three empty cells.
    if (!window.isChildForm)
        return {};
    return {ProjectFileText(window.fileName, texts), texts.source,
            window.hasDestination ? texts.destination : std::string()};
}

// ResultEntry(2, "a.prj", "Source") gives "(2.) a.prj Source".
std::string ResultEntry(int row, const std::string &fileText, const std::string &cellText)
{
    return "(" + std::to_string(row) + ".) " + fileText + " " + cellText;
}

std::optional<int> ResolveResultEntry(const std::string &entry,
                                      const std::vector<AliasDropWindow> &windows,
                                      const AliasDropTexts &texts)
{
    if (IsBlank(entry))
        return std::nullopt;
    // The row number is read from the second character up to ".)", e.g. "(2.) a.prj Source" gives
    // close 2, number 2, index 1.
    const std::size_t close = entry.find(".)");
    if (close == std::string::npos || close < 1)
        return std::nullopt;
    int number = 0;
    const char *first = entry.data() + 1;
    const char *last = entry.data() + close;
    const auto [end, error] = std::from_chars(first, last, number);
    // Every character before ".)" must be a digit of the number.
    if (error != std::errc() || end != last)
        return std::nullopt;
    const int index = number - 1;
    if (index < 0 || index >= static_cast<int>(windows.size()) ||
        !windows[static_cast<std::size_t>(index)].isChildForm)
        return std::nullopt;
    // From "(2.) a.prj Source" the text after ".) " is "a.prj Source"; cutting before "Source" and
    // trimming leaves "a.prj". These cuts match case exactly, while the file comparison below
    // ignores case.
    const std::size_t textStart = entry.find(".) ");
    std::string fileText =
        textStart == std::string::npos ? std::string() : entry.substr(textStart + 3);
    fileText = CutBefore(fileText, ".) ");
    fileText = CutBefore(fileText, texts.source);
    fileText = CutBefore(fileText, texts.destination);
    const std::string windowText =
        ProjectFileText(windows[static_cast<std::size_t>(index)].fileName, texts);
    // The entry resolves only while the window at that index still shows the same file text, so a
    // closed or reordered window makes it resolve to none.
    if (!engine::EqualsNoCase(Trim(fileText), windowText))
        return std::nullopt;
    return index;
}

DescriptorSide EntrySide(const std::string &entry, const AliasDropTexts &texts)
{
    return engine::Utf8Lower(entry).find(engine::Utf8Lower(texts.source)) != std::string::npos
               ? DescriptorSide::Source
               : DescriptorSide::Destination;
}

std::optional<AliasReplacementStep> ResolvePair(const AliasDropPair &pair,
                                                const std::vector<AliasDropWindow> &windows,
                                                const AliasDropTexts &texts)
{
    // Both entries must resolve to windows with data sources; each side comes from its own entry's
    // text.
    const std::optional<int> from = ResolveResultEntry(pair.dragged, windows, texts);
    const std::optional<int> to = ResolveResultEntry(pair.dropped, windows, texts);
    if (!from || !to || !windows[static_cast<std::size_t>(*from)].hasDataSources ||
        !windows[static_cast<std::size_t>(*to)].hasDataSources)
        return std::nullopt;
    return AliasReplacementStep{*from, EntrySide(pair.dragged, texts), *to,
                                EntrySide(pair.dropped, texts)};
}

} // namespace vellum::core

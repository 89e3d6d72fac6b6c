// The rewrite journal. Its first line is "vellum-rewrite 2"; then one line per step, fields
// separated by tabs, with tab, newline and backslash escaped in names:
//   move <TAB> temporary <TAB> final <TAB> size of the temporary file
//   remove <TAB> path
//   journal <TAB> another journal of the same rewrite (deleted with this one)
// Names are relative to the journal's folder, so that a journal is finished from any working
// folder and also after the folder was moved. Journals without the first line are of the
// older form: "temporary<TAB>final" or "-<TAB>path", names as the writing command gave them
// (absolute, or relative to its working folder).
#include "engine/dbf/dbf_rewrite_journal.h"

#include "engine/error.h"
#include "engine/file_io.h"

#include <filesystem>
#include <sstream>

namespace vellum::engine {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kJournalHeader = "vellum-rewrite 2";

std::string Escape(const std::string &name)
{
    std::string out;
    for (const char c : name) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string Unescape(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c;
    }
    return out;
}

std::vector<std::string> SplitTabs(const std::string &line)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        parts.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos)
            return parts;
        start = tab + 1;
    }
}

fs::path AbsoluteFolderOf(const std::string &path)
{
    return fs::absolute(path).lexically_normal().parent_path();
}

// path as the journal in folder names it: relative to that folder when it can be.
std::string RelativeTo(const fs::path &folder, const std::string &path)
{
    const fs::path absolute = fs::absolute(path).lexically_normal();
    const fs::path relative = absolute.lexically_relative(folder);
    return relative.empty() ? absolute.string() : relative.string();
}

// A name of a current journal: relative names are relative to the journal's folder.
std::string Resolve(const fs::path &folder, const std::string &name)
{
    const fs::path p(name);
    return p.is_absolute() || folder.empty() ? p.string() : (folder / p).string();
}

// The folder that relative names of an older journal were relative to: the writing command's
// working folder, found by matching the table's name in the journal with the table's path.
// Empty when they do not match; names are then taken from the table's folder.
fs::path OldJournalBase(const std::string &tablePath, const std::vector<std::string> &names)
{
    const fs::path table = fs::absolute(tablePath).lexically_normal();
    for (const std::string &name : names) {
        const fs::path stored = fs::path(name).lexically_normal();
        if (stored.is_absolute() || stored.filename() != table.filename())
            continue;
        fs::path base = table;
        bool matches = true;
        for (auto it = stored.end(); it != stored.begin() && matches;) {
            --it;
            matches = base.filename() == *it;
            base = base.parent_path();
        }
        if (matches)
            return base;
    }
    return {};
}

} // namespace

std::string DbfJournalText(const std::string &journalPath, const DbfJournal &journal)
{
    const fs::path folder = AbsoluteFolderOf(journalPath);
    std::string text = std::string(kJournalHeader) + '\n';
    for (const DbfJournalMove &move : journal.moves)
        text += "move\t" + Escape(RelativeTo(folder, move.from)) + '\t' +
                Escape(RelativeTo(folder, move.to)) + '\t' + std::to_string(move.size) + '\n';
    for (const std::string &path : journal.removals)
        text += "remove\t" + Escape(RelativeTo(folder, path)) + '\n';
    for (const std::string &other : journal.otherJournals)
        if (other != journalPath)
            text += "journal\t" + Escape(RelativeTo(folder, other)) + '\n';
    return text;
}

DbfJournal ReadDbfJournal(const std::string &tablePath, const std::string &journalPath)
{
    DbfJournal journal;
    std::istringstream in(ReadWholeFile(journalPath));
    std::string line;
    const bool current = std::getline(in, line) && line == kJournalHeader;
    const fs::path folder = fs::path(journalPath).parent_path();
    if (current) {
        while (std::getline(in, line)) {
            const std::vector<std::string> f = SplitTabs(line);
            if (f[0] == "move" && f.size() >= 4)
                journal.moves.push_back({Resolve(folder, Unescape(f[1])),
                                         Resolve(folder, Unescape(f[2])), std::stoll(f[3])});
            else if (f[0] == "remove" && f.size() >= 2)
                journal.removals.push_back(Resolve(folder, Unescape(f[1])));
            else if (f[0] == "journal" && f.size() >= 2)
                journal.otherJournals.push_back(Resolve(folder, Unescape(f[1])));
            else if (!line.empty())
                throw Error(kErrBadFile,
                            "Journal \"" + journalPath + "\" has an unknown line: " + line);
        }
        return journal;
    }
    std::vector<std::pair<std::string, std::string>> lines;
    std::vector<std::string> targets;
    in.clear();
    in.seekg(0);
    while (std::getline(in, line)) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        lines.emplace_back(line.substr(0, tab), line.substr(tab + 1));
        targets.push_back(lines.back().second);
    }
    const fs::path base = OldJournalBase(tablePath, targets);
    const fs::path tableFolder = fs::path(tablePath).parent_path();
    auto resolve = [&](const std::string &name) {
        const fs::path p(name);
        if (p.is_absolute())
            return p.string();
        return base.empty() ? Resolve(tableFolder, p.filename().string()) : (base / p).string();
    };
    for (const auto &[from, to] : lines) {
        if (from == "-")
            journal.removals.push_back(resolve(to));
        else
            journal.moves.push_back({resolve(from), resolve(to), -1});
    }
    return journal;
}

} // namespace vellum::engine

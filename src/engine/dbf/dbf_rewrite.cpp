// The rewrite journal. Its first line is "vellum-rewrite 2"; then one line per step, fields
// separated by tabs, with tab, newline and backslash escaped in names:
//   move <TAB> temporary <TAB> final <TAB> size of the temporary file
//   remove <TAB> path
//   journal <TAB> another journal of the same rewrite (deleted with this one)
// Names are relative to the journal's folder, so that a journal is finished from any working
// folder and also after the folder was moved. Journals without the first line are of the
// older form: "temporary<TAB>final" or "-<TAB>path", names as the writing command gave them
// (absolute, or relative to its working folder).
#include "engine/dbf/dbf_rewrite.h"

#include "engine/error.h"
#include "engine/file_io.h"
#include "engine/unicode.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

namespace vellum::engine {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kJournalHeader = "vellum-rewrite 2";
constexpr std::string_view kJournalSuffix = ".vellum-rewrite";
constexpr std::string_view kTempMark = ".tmp-";
constexpr std::string_view kParadoxPackMark = "_vellum_pack";

RewriteHook &Hook()
{
    static RewriteHook hook;
    return hook;
}

// A step as found in a journal, names resolved against the current working folder.
struct Move {
    std::string from;
    std::string to;
    long long size = -1; // -1: not recorded (older journals)
};

struct Journal {
    std::vector<Move> moves;
    std::vector<std::string> removals;
    std::vector<std::string> otherJournals;
};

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

std::string JournalText(const std::string &journalPath, const DbfRewrite &rewrite,
                        const std::vector<long long> &sizes,
                        const std::vector<std::string> &journals)
{
    const fs::path folder = AbsoluteFolderOf(journalPath);
    std::string text = std::string(kJournalHeader) + '\n';
    for (std::size_t i = 0; i < rewrite.moves.size(); ++i)
        text += "move\t" + Escape(RelativeTo(folder, rewrite.moves[i].first)) + '\t' +
                Escape(RelativeTo(folder, rewrite.moves[i].second)) + '\t' +
                std::to_string(sizes[i]) + '\n';
    for (const std::string &path : rewrite.removals)
        text += "remove\t" + Escape(RelativeTo(folder, path)) + '\n';
    for (const std::string &other : journals)
        if (other != journalPath)
            text += "journal\t" + Escape(RelativeTo(folder, other)) + '\n';
    return text;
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

Journal ReadJournal(const std::string &tablePath, const std::string &journalPath)
{
    Journal journal;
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

long long SizeOf(const std::string &path)
{
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    return ec ? -1 : static_cast<long long>(size);
}

// Carries out the steps; a move whose temporary file is gone counts as done only when the
// final file is the one moved (its size recorded in the journal).
void Apply(const Journal &journal, const std::string &journalPath)
{
    std::map<std::string, std::string> folders; // a changed file of each folder changed
    for (const Move &move : journal.moves) {
        RewriteCheckpoint(RewriteStep::Rename, move.to);
        if (FileExists(move.from)) {
            ReplaceFile(move.from, move.to);
        } else if (!FileExists(move.to) || (move.size >= 0 && SizeOf(move.to) != move.size)) {
            throw Error(kErrBadFile, "\"" + move.from + "\" is missing and \"" + move.to +
                                         "\" is not the file that replaces it");
        }
        folders.emplace(fs::path(move.to).parent_path().string(), move.to);
        folders.emplace(fs::path(move.from).parent_path().string(), move.from);
    }
    for (const std::string &path : journal.removals) {
        RewriteCheckpoint(RewriteStep::Remove, path);
        if (std::remove(path.c_str()) != 0 && errno != ENOENT)
            throw Error("Cannot delete file \"" + path + "\": " + std::strerror(errno));
        folders.emplace(fs::path(path).parent_path().string(), path);
    }
    // The renames reach the disk before the journal that would redo them goes.
    for (const auto &[folder, file] : folders)
        SyncFolderOf(file);
    RewriteCheckpoint(RewriteStep::DeleteJournal, journalPath);
    for (const std::string &other : journal.otherJournals)
        std::remove(other.c_str());
    if (std::remove(journalPath.c_str()) != 0 && errno != ENOENT)
        throw Error("Cannot delete file \"" + journalPath + "\": " + std::strerror(errno));
}

// Whether name is a temporary file of a rewrite of the table: "<file>.tmp-XXXXXX..." for the
// table, a companion or the journal, and for a Paradox table also the files of the new table
// that its pack builds ("<name>_vellum_pack.<ext>").
bool IsTemporaryOf(const fs::path &table, const std::string &name)
{
    const std::string tableName = Utf8Lower(table.filename().string());
    const std::string stem = Utf8Lower(table.stem().string());
    const std::string ext = Utf8Lower(table.extension().string());
    const bool paradox = ext == ".db";
    const std::string lower = Utf8Lower(name);
    const auto mark = lower.find(kTempMark);
    const std::string base = mark == std::string::npos ? lower : lower.substr(0, mark);
    const auto dot = base.find_last_of('.');
    const std::string baseStem = dot == std::string::npos ? base : base.substr(0, dot);
    const std::string baseExt = dot == std::string::npos ? std::string() : base.substr(dot);
    if (paradox && baseStem == stem + std::string(kParadoxPackMark))
        return true;
    if (mark == std::string::npos)
        return false;
    if (base == tableName + std::string(kJournalSuffix))
        return true;
    if (baseStem != stem)
        return false;
    static const std::set<std::string> dbaseFiles = {".fpt", ".dbt", ".cdx", ".mdx"};
    static const std::set<std::string> paradoxFiles = {".mb", ".px"};
    return baseExt == ext || (paradox ? paradoxFiles : dbaseFiles).count(baseExt) > 0;
}

// What lies beside a table without a journal of its own: temporary files of its rewrites and
// the journals of other tables.
struct Leftovers {
    std::vector<fs::path> temporaries;
    std::vector<std::string> journals;
};

Leftovers FindLeftovers(const std::string &tablePath)
{
    const fs::path table(tablePath);
    const fs::path folder = table.has_parent_path() ? table.parent_path() : fs::path(".");
    Leftovers found;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec))
            continue;
        const std::string name = entry.path().filename().string();
        if (IsTemporaryOf(table, name))
            found.temporaries.push_back(entry.path());
        else if (name.size() > kJournalSuffix.size() && name.ends_with(kJournalSuffix))
            found.journals.push_back(entry.path().string());
    }
    return found;
}

// The table whose journal moves this table away, empty when none does: journals of renames of
// the older form lie only under the new name.
std::string RenamingTable(const std::string &tablePath, const std::vector<std::string> &journals)
{
    const fs::path table = fs::absolute(tablePath).lexically_normal();
    for (const std::string &journal : journals) {
        const std::string other = journal.substr(0, journal.size() - kJournalSuffix.size());
        try {
            for (const Move &move : ReadJournal(other, journal).moves)
                if (fs::absolute(move.from).lexically_normal() == table)
                    return other;
        } catch (const std::exception &) {
            // A journal that cannot be read is reported by an open of its own table.
        }
    }
    return {};
}

// Deletes what an interrupted rewrite of the table left before writing its journal. Every
// rewrite holds a lock on the table from its first temporary file to its last rename, so a
// table that can be locked has no rewrite under way. The lock is taken only when there is
// something to delete: other opens of the table fail while it is held.
void RemoveAbandonedTemporaries(const std::string &tablePath,
                                const std::vector<fs::path> &temporaries)
{
    FileLock lock;
    if (temporaries.empty() || !lock.TryLock(tablePath) ||
        FileExists(DbfRewriteJournalPath(tablePath)))
        return;
    std::error_code ec;
    for (const fs::path &path : temporaries)
        fs::remove(path, ec); // a folder that is not writable keeps them; they harm no reader
}

} // namespace

std::string DbfRewriteJournalPath(const std::string &tablePath)
{
    return tablePath + std::string(kJournalSuffix);
}

void DbfCommitRewrite(const std::string &tablePath, const DbfRewrite &rewrite)
{
    std::vector<long long> sizes;
    for (const auto &[from, to] : rewrite.moves) {
        KeepPermissions(to, from); // a rewritten table keeps its mode and group
        SyncFile(from);
        sizes.push_back(SizeOf(from));
        if (sizes.back() < 0)
            throw Error("Cannot rewrite table \"" + tablePath + "\": \"" + from + "\" is missing");
    }
    std::vector<std::string> journals;
    for (const std::string &table : rewrite.alsoJournalFor)
        journals.push_back(DbfRewriteJournalPath(table));
    journals.push_back(DbfRewriteJournalPath(tablePath));
    for (std::size_t i = 0; i < journals.size(); ++i) {
        try {
            RewriteCheckpoint(RewriteStep::WriteJournal, journals[i]);
            WriteFileAtomically(journals[i], JournalText(journals[i], rewrite, sizes, journals));
            SyncFolderOf(journals[i]);
        } catch (...) {
            // Nothing is renamed yet: without its journals the rewrite never happened.
            for (std::size_t k = 0; k <= i; ++k)
                std::remove(journals[k].c_str());
            throw;
        }
    }
    Journal steps;
    for (std::size_t i = 0; i < rewrite.moves.size(); ++i)
        steps.moves.push_back({rewrite.moves[i].first, rewrite.moves[i].second, sizes[i]});
    steps.removals = rewrite.removals;
    steps.otherJournals.assign(journals.begin(), journals.end() - 1);
    try {
        Apply(steps, journals.back());
    } catch (const Error &e) {
        throw Error(e.code(), "Cannot finish rewriting table \"" + tablePath + "\": " + e.what() +
                                  "; it is finished when the table is opened next");
    }
}

bool DbfFinishRewrite(const std::string &tablePath, bool writable)
{
    std::string owner = tablePath; // the table whose journal is finished
    if (!FileExists(DbfRewriteJournalPath(tablePath))) {
        const Leftovers leftovers = FindLeftovers(tablePath);
        owner = RenamingTable(tablePath, leftovers.journals);
        if (owner.empty()) {
            RemoveAbandonedTemporaries(tablePath, leftovers.temporaries);
            return false;
        }
    }
    const std::string journalPath = DbfRewriteJournalPath(owner);
    Journal journal;
    try {
        journal = ReadJournal(owner, journalPath);
        Apply(journal, journalPath);
    } catch (const std::exception &e) {
        const int code =
            dynamic_cast<const Error *>(&e) ? static_cast<const Error &>(e).code() : kErrBadFile;
        // A read-only open may be one in a folder it cannot change: say what would help.
        const std::string folder = AbsoluteFolderOf(journalPath).string();
        const bool folderLocked = !writable && ::access(folder.c_str(), W_OK) != 0;
        throw Error(code, "Table \"" + tablePath + "\" has an interrupted rewrite (journal \"" +
                              journalPath + "\") that cannot be completed: " + e.what() +
                              (folderLocked ? "; open it once where its folder is writable" : ""));
    }
    if (!FileExists(tablePath)) {
        const fs::path table = fs::absolute(tablePath).lexically_normal();
        for (const Move &move : journal.moves)
            if (fs::absolute(move.from).lexically_normal() == table)
                throw Error(kErrGeneral, "Table \"" + tablePath + "\" has been renamed to \"" +
                                             move.to + "\" (an interrupted rename was completed)");
    }
    return true;
}

void DbfDiscardRewrite(const std::string &tablePath, const DbfRewrite &rewrite)
{
    if (FileExists(DbfRewriteJournalPath(tablePath)))
        return;
    for (const auto &move : rewrite.moves)
        std::remove(move.first.c_str());
}

void SetRewriteHook(RewriteHook hook)
{
    Hook() = std::move(hook);
}

void RewriteCheckpoint(RewriteStep step, const std::string &path)
{
    if (Hook())
        Hook()(step, path);
}

} // namespace vellum::engine

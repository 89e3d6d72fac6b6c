// Committing and finishing rewrites through the journal, and the cleanup of what a rewrite
// interrupted before its journal leaves behind.
#include "engine/dbf/dbf_rewrite.h"

#include "engine/dbf/dbf_rewrite_journal.h"
#include "engine/error.h"
#include "engine/file_io.h"
#include "engine/unicode.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <unistd.h>

namespace vellum::engine {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kJournalSuffix = ".vellum-rewrite";
constexpr std::string_view kTempMark = ".tmp-";
constexpr std::string_view kParadoxPackMark = "_vellum_pack";

RewriteHook &Hook()
{
    static RewriteHook hook;
    return hook;
}

long long SizeOf(const std::string &path)
{
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    return ec ? -1 : static_cast<long long>(size);
}

// Carries out the steps; a move whose temporary file is gone counts as done only when the
// final file is the one moved (its size recorded in the journal).
void Apply(const DbfJournal &journal, const std::string &journalPath)
{
    std::map<std::string, std::string> folders; // a changed file of each folder changed
    for (const DbfJournalMove &move : journal.moves) {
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

// Whether name is a temporary file of a rewrite of the table: "<file>.tmp-XXXXXX" for the
// table, a companion or the journal, and for a Paradox table also the files of the new table
// that its pack builds ("<name>_vellum_pack.<ext>"). Base names are compared as they are
// (tables whose names differ only in case are different tables), extensions without case
// (a companion's may differ in case from the table's).
bool IsTemporaryOf(const fs::path &table, const std::string &name)
{
    const std::string stem = table.stem().string();
    const std::string ext = Utf8Lower(table.extension().string());
    const bool paradox = ext == ".db";
    const auto mark = name.find(kTempMark);
    // Exactly the six characters that mkstemp puts after the mark: a user's own
    // "<file>.tmp-old" is never taken for one.
    if (mark != std::string::npos) {
        const std::string_view rest = std::string_view(name).substr(mark + kTempMark.size());
        if (rest.size() != 6 || !std::all_of(rest.begin(), rest.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) != 0;
            }))
            return false;
    }
    const std::string base = name.substr(0, mark);
    const auto dot = base.find_last_of('.');
    const std::string baseStem = base.substr(0, dot);
    const std::string baseExt = dot == std::string::npos ? "" : Utf8Lower(base.substr(dot));
    if (paradox && baseStem == stem + std::string(kParadoxPackMark))
        return true;
    if (mark == std::string::npos)
        return false;
    if (base == table.filename().string() + std::string(kJournalSuffix))
        return true;
    if (baseStem != stem)
        return false;
    static const std::set<std::string> dbaseFiles = {".fpt", ".dbt", ".cdx", ".mdx"};
    static const std::set<std::string> paradoxFiles = {".mb", ".px"};
    return baseExt == ext || (paradox ? paradoxFiles : dbaseFiles).count(baseExt) > 0;
}

// Whether no step of the journal is done yet, or every one: the table is then whole, old or
// new.
bool IsWhole(const DbfJournal &journal)
{
    bool untouched = true;
    bool done = true;
    for (const DbfJournalMove &move : journal.moves) {
        untouched = untouched && FileExists(move.from);
        done = done && !FileExists(move.from) && FileExists(move.to) &&
               (move.size < 0 || SizeOf(move.to) == move.size);
    }
    for (const std::string &path : journal.removals)
        done = done && !FileExists(path);
    return untouched || done;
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
            for (const DbfJournalMove &move : ReadDbfJournal(other, journal).moves)
                if (fs::absolute(move.from).lexically_normal() == table)
                    return other;
        } catch (const std::exception &) {
            // A journal that cannot be read is reported by an open of its own table.
        }
    }
    return {};
}

// Deletes what an interrupted rewrite of the table left before writing its journal. Every
// rewrite holds a lock on the table (its old files) from its first temporary file to its last
// rename, so a table that can be locked has no rewrite under way. The lock is taken only when there
// is something to delete: other opens of the table fail while it is held.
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
    DbfJournal steps;
    for (const auto &[from, to] : rewrite.moves) {
        KeepPermissions(to, from); // a rewritten table keeps its mode and group
        SyncFile(from);
        steps.moves.push_back({from, to, SizeOf(from)});
        if (steps.moves.back().size < 0)
            throw Error("Cannot rewrite table \"" + tablePath + "\": \"" + from + "\" is missing");
    }
    steps.removals = rewrite.removals;
    for (const std::string &table : rewrite.alsoJournalFor)
        steps.otherJournals.push_back(DbfRewriteJournalPath(table));
    const std::string journal = DbfRewriteJournalPath(tablePath);
    std::vector<std::string> journals = steps.otherJournals;
    journals.push_back(journal);
    DbfJournal text = steps;
    text.otherJournals = journals; // each journal names the others
    try {
        for (const std::string &path : journals) {
            RewriteCheckpoint(RewriteStep::WriteJournal, path);
            WriteFileAtomically(path, DbfJournalText(path, text));
            SyncFolderOf(path);
        }
    } catch (...) {
        // Nothing is renamed yet: without its journals the rewrite never happened.
        for (const std::string &path : journals)
            std::remove(path.c_str());
        throw;
    }
    try {
        Apply(steps, journal);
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
    DbfJournal journal;
    bool read = false;
    try {
        journal = ReadDbfJournal(owner, journalPath);
        read = true;
        Apply(journal, journalPath);
    } catch (const std::exception &e) {
        // A reader that cannot finish the rewrite (its folder is not writable) still reads a
        // table that the rewrite has not touched yet or is done with; only a table between
        // the two is refused.
        if (!writable && read && IsWhole(journal))
            return true;
        const int code =
            dynamic_cast<const Error *>(&e) ? static_cast<const Error &>(e).code() : kErrBadFile;
        // A read-only open may be one in a folder it cannot change: say what would help.
        const std::string folder = fs::absolute(journalPath).parent_path().string();
        const bool folderLocked = !writable && ::access(folder.c_str(), W_OK) != 0;
        throw Error(code, "Table \"" + tablePath + "\" has an interrupted rewrite (journal \"" +
                              journalPath + "\") that cannot be completed: " + e.what() +
                              (folderLocked ? "; open it once where its folder is writable" : ""));
    }
    if (!FileExists(tablePath)) {
        const fs::path table = fs::absolute(tablePath).lexically_normal();
        for (const DbfJournalMove &move : journal.moves)
            if (fs::absolute(move.from).lexically_normal() == table)
                throw Error(kErrGeneral,
                            "Table \"" + tablePath + "\" has been renamed to \"" + move.to + "\"");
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

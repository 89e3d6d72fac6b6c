// The rewrite journal: one line per rename ("temp<TAB>final") or removal ("-<TAB>path").
#include "engine/dbf/dbf_rewrite.h"

#include "engine/error.h"
#include "engine/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace vellum::engine {

namespace {

void Apply(const DbfRewrite &rewrite)
{
    for (const auto &[from, to] : rewrite.moves)
        if (FileExists(from))
            ReplaceFile(from, to);
    for (const std::string &path : rewrite.removals)
        if (std::remove(path.c_str()) != 0 && errno != ENOENT)
            throw Error("Cannot delete file \"" + path + "\": " + std::strerror(errno));
}

} // namespace

std::string DbfRewriteJournalPath(const std::string &tablePath)
{
    return tablePath + ".vellum-rewrite";
}

void DbfCommitRewrite(const std::string &tablePath, const DbfRewrite &rewrite)
{
    std::string journal;
    for (const auto &[from, to] : rewrite.moves) {
        KeepPermissions(to, from); // a rewritten table keeps its mode and group
        journal += from + '\t' + to + '\n';
    }
    for (const std::string &path : rewrite.removals)
        journal += "-\t" + path + '\n';
    const std::string journalPath = DbfRewriteJournalPath(tablePath);
    WriteFileAtomically(journalPath, journal);
    Apply(rewrite);
    std::remove(journalPath.c_str());
}

bool DbfFinishRewrite(const std::string &tablePath, bool writable)
{
    const std::string journalPath = DbfRewriteJournalPath(tablePath);
    if (!FileExists(journalPath))
        return false;
    if (!writable)
        throw Error(kErrGeneral, "Table \"" + tablePath +
                                     "\" has an interrupted rewrite; open it for writing once "
                                     "to complete it");
    DbfRewrite rewrite;
    std::istringstream in(ReadWholeFile(journalPath));
    std::string line;
    while (std::getline(in, line)) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        if (line.compare(0, tab, "-") == 0)
            rewrite.removals.push_back(line.substr(tab + 1));
        else
            rewrite.moves.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    Apply(rewrite);
    std::remove(journalPath.c_str());
    return true;
}

void DbfDiscardRewrite(const DbfRewrite &rewrite)
{
    for (const auto &move : rewrite.moves)
        std::remove(move.first.c_str());
}

} // namespace vellum::engine

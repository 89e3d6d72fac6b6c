// Crash-safe replacement of a table's files: new files are written beside the old ones, a
// journal names the renames, and an interrupted replacement is finished at the next open.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vellum::engine {

struct DbfRewrite {
    std::vector<std::pair<std::string, std::string>> moves; // temporary file -> final name
    std::vector<std::string> removals;                      // files to delete afterwards
    // Tables that get a journal of the same rewrite besides the one committed (the old name
    // of a renamed table), so that an open by any of the names finishes it.
    std::vector<std::string> alsoJournalFor;
};

// The journal that DbfCommitRewrite keeps while it renames.
std::string DbfRewriteJournalPath(const std::string &tablePath);

// Writes the journal (atomically; one more for each of alsoJournalFor), renames every
// temporary file over its final name, deletes the removals and then the journals. The caller
// holds a lock on the table (an exclusive open) until this returns, so that no open deletes
// the temporary files as abandoned. Until the journal exists the old files are untouched;
// once it exists the rewrite is decided: a failure after that leaves the journal and the
// temporary files, and DbfFinishRewrite completes the same steps at the next open.
void DbfCommitRewrite(const std::string &tablePath, const DbfRewrite &rewrite);

// Completes a rewrite that a crash interrupted, at an open of any kind; false when there was
// none. The journal is deleted only when every step is done; a step that cannot be done
// throws engine::Error naming the file and the journal. A read-only open that cannot finish
// the rewrite (its folder is not writable) goes on when the table is whole (the rewrite has
// not renamed anything yet, or has renamed everything) and fails otherwise. Without a
// journal, temporary files that an interrupted rewrite of the table left behind are deleted
// (when no one else has the table open). When a rename took the table away, the error names
// its new path.
bool DbfFinishRewrite(const std::string &tablePath, bool writable);

// Removes the temporary files of a rewrite that failed before its journal was written;
// nothing once the journal of tablePath exists (the files are then the journal's).
void DbfDiscardRewrite(const std::string &tablePath, const DbfRewrite &rewrite);

// The steps of a rewrite at which a hook may stop it: before a temporary file is written,
// before the journal is written, before each rename and removal, before the journal is
// deleted.
enum class RewriteStep { WriteTemporary, WriteJournal, Rename, Remove, DeleteJournal };

// Called at each step with the file concerned, also by the steps that an open finishes. A
// hook that throws makes the step fail; tests use it to interrupt rewrites at every step (and
// to end a child process there, as a crash would). An empty function removes the hook. The
// hook is shared by the whole process: set it while no rewrite runs.
using RewriteHook = std::function<void(RewriteStep step, const std::string &path)>;
void SetRewriteHook(RewriteHook hook);
// Calls the hook, when there is one.
void RewriteCheckpoint(RewriteStep step, const std::string &path);

} // namespace vellum::engine

// Crash-safe replacement of a table's files: new files are written beside the old ones, a
// journal names the renames, and an interrupted replacement is finished at the next open.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vellum::engine {

struct DbfRewrite {
    std::vector<std::pair<std::string, std::string>> moves; // temporary file -> final name
    std::vector<std::string> removals;                      // files to delete afterwards
};

// The journal that DbfCommitRewrite keeps while it renames.
std::string DbfRewriteJournalPath(const std::string &tablePath);

// Writes the journal (atomically), renames every temporary file over its final name, deletes
// the removals and then the journal. Until the journal exists the old files are untouched;
// once it exists DbfFinishRewrite completes the same steps.
void DbfCommitRewrite(const std::string &tablePath, const DbfRewrite &rewrite);

// Completes a rewrite that a crash interrupted; false when there was none. Throws
// engine::Error when a journal exists but writing is not allowed.
bool DbfFinishRewrite(const std::string &tablePath, bool writable);

// Removes temporary files after a failed rewrite (errors ignored).
void DbfDiscardRewrite(const DbfRewrite &rewrite);

} // namespace vellum::engine

// The rewrite journal's file: the steps of a rewrite, written before the first rename and read
// back to finish the rewrite after a crash.
#pragma once

#include <string>
#include <vector>

namespace vellum::engine {

struct DbfJournalMove {
    std::string from;    // the temporary file
    std::string to;      // the name it takes
    long long size = -1; // of the temporary file; -1: not recorded (older journals)
};

struct DbfJournal {
    std::vector<DbfJournalMove> moves;
    std::vector<std::string> removals;
    std::vector<std::string> otherJournals; // of the same rewrite, deleted with this one
};

// The text of the journal at journalPath (names relative to its folder). otherJournals may
// name journalPath itself; it is left out.
std::string DbfJournalText(const std::string &journalPath, const DbfJournal &journal);

// Reads a journal of either form, names resolved for the current working folder. tablePath is
// the table that the journal belongs to: older journals are placed by its name in them.
DbfJournal ReadDbfJournal(const std::string &tablePath, const std::string &journalPath);

} // namespace vellum::engine

// TDBFindReplFields: finds records of a dataset by the values of one or more fields and
// replaces text in those fields, over the whole dataset or over a list of selected rows. The
// find and replace window drives it; the command line's "table replace" runs it without one.
#pragma once

#include "core/error.h"
#include "engine/dataset.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace vellum::core {

enum class TFRScope { frsGlobal, frsGridSelected };
// The running operation, in this order.
enum class TFRFindModes { frmFind, frmFindNext, frmFindPrior, frmReplace, frmReplaceAll };

// The codes passed to OnError.
inline constexpr int kFrFieldNotFound = 0; // "Can't find field: " + the field name
inline constexpr int kFrCannotReplace = 1; // "Can't replace the value!"
inline constexpr int kFrUserStop = 2;      // "User stop the search!"
inline constexpr int kFrNoMoreFound = 3;   // "No more find field!"
inline constexpr int kFrTextTooLong = 4;   // a replaced text does not fit its field (below)

// A record that a replace refused because a replaced text is longer than its field holds:
// the record stays as it was (never cut to size).
struct RefusedRecord {
    std::int64_t recNo = -1; // the record's number in the dataset, from 1
    std::string field;
    std::string message; // what OnError got with kFrTextTooLong
};

// What the last ReplaceAll did; kept also when it stopped or failed half-way.
struct ReplaceAllResult {
    std::int64_t changed = 0;           // records written with a new text
    std::vector<RefusedRecord> refused; // records left as they were (text too long)
    bool stopped = false;               // the progress handler stopped it
    bool rolledBack = false;            // an SQL run failed and nothing was changed
};

class TDBFindReplFields {
public:
    // Events; none is required.
    std::function<void(int code, const std::string &text)> OnError;
    // An error of the dataset's locate (in Find); setting handled makes Find return false,
    // otherwise the error propagates.
    std::function<void(const std::exception &error, bool &handled)> OnException;
    // After each record step; setting stop ends the operation (code 2, then core::Abort).
    std::function<void(TFRFindModes mode, bool &stop)> OnProgress;
    // Before and after each operation (the end also when it fails).
    std::function<void(TFRFindModes mode)> OnStart;
    std::function<void(TFRFindModes mode)> OnEnd;

    // One entry per field: "FIELD|find" or "FIELD|find|replacement". An entry without a
    // replacement only takes part in finding: a replace leaves its field as it is.
    void SetFindNames(std::vector<std::string> lines) { m_findNames = std::move(lines); }
    const std::vector<std::string> &FindNames() const { return m_findNames; }

    // The dataset searched (not owned; nullptr detaches).
    void SetDataset(engine::Dataset *dataset) { m_dataset = dataset; }
    engine::Dataset *Dataset() const { return m_dataset; }
    // The rows of the frsGridSelected scope, in selection order (the grid's selected rows).
    void SetSelectedRows(std::vector<engine::Bookmark> rows) { m_selected = std::move(rows); }
    const std::vector<engine::Bookmark> &SelectedRows() const { return m_selected; }

    bool Find_CaseInsensitive = false;
    // Partial comparison: the find value occurs anywhere in the text (Find: begins with).
    bool Find_PartialKey = false;
    TFRScope Scope = TFRScope::frsGlobal;
    // ReplaceAll changes only the records that match (every entry, by the options above)
    // instead of replacing in every record of the scope.
    bool Replace_MatchingOnly = false;

    // The first matching record.
    bool Find();
    // The next (previous) matching record; at the end (beginning) the dataset returns to the
    // record where the search started and OnError gets code 3.
    bool FindNext();
    bool FindPrior();
    // Replaces in the current record when it matches and finds the next match; code 1 when
    // it does not match, code 4 (and nothing changed) when a new text is too long.
    void Replace();
    // Replaces in every record of the scope, each record posted on its own. A record whose
    // new text is too long is refused (code 4) and the run goes on. On an SQL table the run
    // is one transaction (unless the caller's own is open). A write that fails cancels that
    // record's edit and raises core::Error saying how many records were changed (an SQL run
    // is rolled back: none). The result is also kept in LastReplaceAll.
    ReplaceAllResult ReplaceAll();
    const ReplaceAllResult &LastReplaceAll() const { return m_last; }
    // The records of the scope that match, without changing anything or the position.
    std::int64_t CountMatches();

    // The index of the current row among the selected rows (0 after Find).
    std::size_t SelectedIndex() const { return m_selectedIndex; }

private:
    struct Entry {
        engine::Field *field = nullptr;
        std::string find;
        std::string findLower; // for partial case-insensitive comparison
        std::string replacement;
        bool hasReplacement = false;
    };
    // A new text of a record's fields: the field and its text.
    struct Change {
        engine::Field *field;
        std::string text;
    };
    class Operation;

    // A dataset that is open and at least one entry.
    bool Ready() const;
    // Resolves the entries' fields; false after code 0 for a missing one.
    bool PrepareEntries();
    bool RecordMatches();
    bool SelectedScope() const;
    bool CurrentIsSelected() const;
    // One step forward or back within the scope; then OnProgress (a stop: code 2, Abort).
    void StepForward(TFRFindModes mode);
    void StepBack(TFRFindModes mode);
    void AfterStep(TFRFindModes mode);
    bool Search(TFRFindModes mode, bool forward);
    // The new texts of the current record's fields that change; false (refused filled) when
    // one is longer than its field holds.
    bool ComputeChanges(std::vector<Change> &changes, RefusedRecord &refused);
    // Edits, sets and posts the record; a failure cancels the edit and propagates.
    void WriteChanges(const std::vector<Change> &changes);
    std::vector<engine::Bookmark> ScopeRecords();
    void ReplaceEach(const std::vector<engine::Bookmark> &records);
    void Report(int code, const std::string &text);

    std::vector<std::string> m_findNames;
    engine::Dataset *m_dataset = nullptr;
    std::vector<engine::Bookmark> m_selected;
    std::size_t m_selectedIndex = 0;
    std::vector<Entry> m_entries;
    std::string m_text, m_lower; // reused buffers of the record test
    ReplaceAllResult m_last;
};

} // namespace vellum::core

// Finding records by field values and replacing text in fields, record by record.
#include "core/grids/find_repl_fields.h"

#include "core/abort.h"
#include "core/datasources/dataset_helpers.h"
#include "core/formula/formula_text.h"
#include "engine/field_type.h"
#include "engine/sql/query_dataset.h"
#include "engine/unicode.h"

#include <algorithm>

namespace vellum::core {

namespace {

// Blobs and memos are read and written as their string value, other fields as edit text.
bool ByStringValue(const engine::Field &f)
{
    return f.IsBlob() || engine::IsTextType(f.DataType());
}

void ReadFieldText(const engine::Field &f, std::string &out)
{
    if (ByStringValue(f))
        f.GetText(out);
    else
        out = f.EditText();
}

// Lower-cases into a reused buffer: ASCII byte by byte, other characters by code point.
void LowerInto(std::string_view text, std::string &out)
{
    // The buffer is cleared, not reallocated, so a single string serves every record.
    out.clear();
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto c = static_cast<unsigned char>(text[pos]);
        // ASCII bytes are lowered in place without decoding. Other bytes start a code point that
        // is decoded, lowered and encoded again.
        if (c < 0x80) {
            out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
            ++pos;
        } else {
            engine::AppendUtf8(out, engine::FoldLower(engine::NextCodePoint(text, pos)));
        }
    }
}

} // namespace

// OnStart at the beginning of an operation, OnEnd at its end (also when it fails).
class TDBFindReplFields::Operation {
public:
    // The constructor calls OnStart and the destructor calls OnEnd, so OnEnd also runs when an
    // operation returns early or unwinds on Abort or an error. The destructor swallows OnEnd's
    // exceptions because throwing there during unwinding would terminate the program.
    Operation(TDBFindReplFields &owner, TFRFindModes mode) : m_owner(owner), m_mode(mode)
    {
        if (m_owner.OnStart)
            m_owner.OnStart(m_mode);
    }
    ~Operation()
    {
        if (m_owner.OnEnd) {
            try {
                m_owner.OnEnd(m_mode);
            } catch (...) {
            }
        }
    }
    Operation(const Operation &) = delete;
    Operation &operator=(const Operation &) = delete;

private:
    TDBFindReplFields &m_owner;
    TFRFindModes m_mode;
};

void TDBFindReplFields::Report(int code, const std::string &text)
{
    if (OnError)
        OnError(code, text);
}

bool TDBFindReplFields::Ready() const
{
    return m_dataset && m_dataset->Active() && !m_findNames.empty();
}

// Each line is "NAME|find|replacement". "City|Paris|Lyon" gives find Paris and replacement Lyon.
// "City|Paris" has no replacement, and "City|Paris|" has an empty one. A line without a bar gives
// an empty find. The first unknown field reports kFrFieldNotFound and ends the operation.
bool TDBFindReplFields::PrepareEntries()
{
    m_entries.clear();
    for (const std::string &line : m_findNames) {
        Entry e;
        const std::size_t bar = line.find('|');
        const std::string name = line.substr(0, bar);
        if (bar != std::string::npos) {
            const std::size_t bar2 = line.find('|', bar + 1);
            // Without a second bar, a length of npos takes the rest of the line.
            e.find = line.substr(bar + 1, bar2 == std::string::npos ? bar2 : bar2 - bar - 1);
            if (bar2 != std::string::npos) {
                e.replacement = line.substr(bar2 + 1);
                e.hasReplacement = true;
            }
        }
        e.field = m_dataset->FindField(name);
        if (!e.field) {
            Report(kFrFieldNotFound, "Can't find field: " + name);
            return false;
        }
        // The lowered find text is computed once per operation rather than once per record.
        LowerInto(e.find, e.findLower);
        m_entries.push_back(std::move(e));
    }
    return true;
}

// Every entry must match, so entries combine with "and". A partial key is a substring test, and an
// empty find matches any record. Otherwise the whole field text must equal the find text.
bool TDBFindReplFields::RecordMatches()
{
    for (const Entry &e : m_entries) {
        ReadFieldText(*e.field, m_text);
        bool match;
        if (Find_PartialKey) {
            if (Find_CaseInsensitive) {
                LowerInto(m_text, m_lower);
                match = m_lower.find(e.findLower) != std::string::npos;
            } else {
                match = m_text.find(e.find) != std::string::npos;
            }
        } else {
            match = Find_CaseInsensitive ? engine::EqualsNoCase(m_text, e.find) : m_text == e.find;
        }
        if (!match)
            return false;
    }
    return true;
}

bool TDBFindReplFields::SelectedScope() const
{
    // An empty selection falls back to stepping through the whole dataset.
    return Scope == TFRScope::frsGridSelected && !m_selected.empty();
}

bool TDBFindReplFields::CurrentIsSelected() const
{
    const engine::Bookmark current = m_dataset->GetBookmark();
    return current.IsValid() &&
           std::find(m_selected.begin(), m_selected.end(), current) != m_selected.end();
}

// Called after each move. If the host sets stop, the kFrUserStop report and the Abort exception
// end the operation, while Operation still calls OnEnd. Only ReplaceAll records the stop in its
// result.
void TDBFindReplFields::AfterStep(TFRFindModes mode)
{
    if (!OnProgress)
        return;
    bool stop = false;
    OnProgress(mode, stop);
    if (stop) {
        if (mode == TFRFindModes::frmReplaceAll)
            m_last.stopped = true;
        Report(kFrUserStop, "User stop the search!");
        throw Abort();
    }
}

// In selected scope the index advances only when the current record is one of the selection. If
// the user moved elsewhere, the step returns to the bookmark at the same index. Past the last
// selected record, Last then Next puts the dataset at Eof, which ends Search.
void TDBFindReplFields::StepForward(TFRFindModes mode)
{
    engine::Dataset &d = *m_dataset;
    if (!SelectedScope()) {
        d.Next();
    } else if (m_selectedIndex + 1 < m_selected.size()) {
        if (CurrentIsSelected())
            ++m_selectedIndex;
        d.GotoBookmark(m_selected[m_selectedIndex]);
    } else {
        d.Last();
        d.Next();
    }
    AfterStep(mode);
}

void TDBFindReplFields::StepBack(TFRFindModes mode)
{
    engine::Dataset &d = *m_dataset;
    if (!SelectedScope()) {
        d.Prior();
    } else if (m_selectedIndex == 0) {
        // First then Prior sets Bof, the end marker for a backward search.
        d.First();
        d.Prior();
    } else {
        if (CurrentIsSelected())
            --m_selectedIndex;
        d.GotoBookmark(m_selected[m_selectedIndex]);
    }
    AfterStep(mode);
}

// The step comes before the test, so the record the search started on is never tested again. With
// no match, the start is restored if its bookmark is still valid, and kFrNoMoreFound is reported.
bool TDBFindReplFields::Search(TFRFindModes mode, bool forward)
{
    engine::Dataset &d = *m_dataset;
    const engine::Bookmark start = d.GetBookmark();
    for (;;) {
        forward ? StepForward(mode) : StepBack(mode);
        if (forward ? d.Eof() : d.Bof())
            break;
        if (RecordMatches())
            return true;
    }
    if (start.IsValid() && d.BookmarkValid(start))
        d.GotoBookmark(start);
    Report(kFrNoMoreFound, "No more find field!");
    return false;
}

bool TDBFindReplFields::Find()
{
    Operation operation(*this, TFRFindModes::frmFind);
    if (!Ready() || !PrepareEntries())
        return false;
    engine::Dataset &d = *m_dataset;
    // Find always restarts a selected scope at its first record.
    m_selectedIndex = 0;
    if (SelectedScope()) {
        const engine::Bookmark start = d.GetBookmark();
        d.GotoBookmark(m_selected.front());
        AfterStep(TFRFindModes::frmFind);
        // The first selected record is tested directly, because Search steps before testing.
        if (RecordMatches())
            return true;
        if (Search(TFRFindModes::frmFind, true))
            return true;
        if (start.IsValid() && d.BookmarkValid(start))
            d.GotoBookmark(start);
        return false;
    }
    // Joins the field names with ";" and passes every find text as a string value, so Locate
    // searches all fields at once from the first record.
    std::string keys;
    std::vector<engine::Value> values;
    for (const Entry &e : m_entries) {
        if (!keys.empty())
            keys += ';';
        keys += e.field->FieldName();
        values.push_back(engine::Value::Str(e.find));
    }
    try {
        d.First();
        return d.Locate(keys, values, {Find_CaseInsensitive, Find_PartialKey});
    } catch (const std::exception &error) {
        // OnException may handle a Locate failure, which then gives false; otherwise the exception
        // propagates.
        bool handled = false;
        if (OnException)
            OnException(error, handled);
        if (handled)
            return false;
        throw;
    }
}

bool TDBFindReplFields::FindNext()
{
    Operation operation(*this, TFRFindModes::frmFindNext);
    return Ready() && PrepareEntries() && Search(TFRFindModes::frmFindNext, true);
}

bool TDBFindReplFields::FindPrior()
{
    Operation operation(*this, TFRFindModes::frmFindPrior);
    return Ready() && PrepareEntries() && Search(TFRFindModes::frmFindPrior, false);
}

// Builds the new text of each field that has a replacement and a non-empty find. A field holding
// no occurrence, or one whose new text is unchanged, adds nothing. A text field with Size 10 whose
// new text is 18 characters long refuses the whole record, so no field of it is written. Lengths
// count UTF-8 characters, and a Size of 0 means no limit.
bool TDBFindReplFields::ComputeChanges(std::vector<Change> &changes, RefusedRecord &refused)
{
    changes.clear();
    for (const Entry &e : m_entries) {
        if (!e.hasReplacement || e.find.empty())
            continue;
        ReadFieldText(*e.field, m_text);
        // Most records hold no occurrence: tell that without building a new text.
        if (Find_CaseInsensitive) {
            LowerInto(m_text, m_lower);
            if (m_lower.find(e.findLower) == std::string::npos)
                continue;
        } else if (m_text.find(e.find) == std::string::npos) {
            continue;
        }
        std::string text =
            formula::ReplaceText(m_text, e.find, e.replacement, true, Find_CaseInsensitive);
        if (text == m_text)
            continue;
        const engine::Field &f = *e.field;
        const int size = f.Size();
        const std::size_t length = engine::Utf8Length(text);
        if (engine::IsTextType(f.DataType()) && size > 0 &&
            length > static_cast<std::size_t>(size)) {
            refused.recNo = m_dataset->RecNo();
            refused.field = f.FieldName();
            refused.message = "Record " + std::to_string(refused.recNo) + ": the new text of " +
                              f.FieldName() + " is " + std::to_string(length) +
                              " characters long, the field holds " + std::to_string(size) +
                              "; the record was left as it was";
            return false;
        }
        changes.push_back({e.field, std::move(text)});
    }
    return true;
}

void TDBFindReplFields::WriteChanges(const std::vector<Change> &changes)
{
    engine::Dataset &d = *m_dataset;
    const engine::DatasetState state = d.State();
    // Edit is only called when the record is not already being edited or inserted, so a pending
    // insert is written by the same Post.
    if (state != engine::DatasetState::Edit && state != engine::DatasetState::Insert)
        d.Edit();
    try {
        for (const Change &c : changes) {
            if (c.field->IsBlob())
                c.field->SetAsString(c.text);
            else
                c.field->SetEditText(c.text);
        }
        // All the fields of the record go out in a single Post.
        d.Post();
    } catch (...) {
        // The record stays as it was: never half-written.
        try {
            d.Cancel();
        } catch (...) {
        }
        throw;
    }
}

// The current record must match before it is replaced. Afterwards, Search moves on to the next
// match, or reports that none is left.
void TDBFindReplFields::Replace()
{
    Operation operation(*this, TFRFindModes::frmReplace);
    if (!Ready() || !PrepareEntries())
        return;
    if (!RecordMatches()) {
        Report(kFrCannotReplace, "Can't replace the value!");
        return;
    }
    std::vector<Change> changes;
    RefusedRecord refused;
    if (!ComputeChanges(changes, refused)) {
        Report(kFrTextTooLong, refused.message);
        return;
    }
    if (!changes.empty())
        WriteChanges(changes);
    Search(TFRFindModes::frmReplace, true);
}

std::vector<engine::Bookmark> TDBFindReplFields::ScopeRecords()
{
    // The selection is used as it is, in its own order.
    if (SelectedScope())
        return m_selected;
    // Listed first: a replaced record may move in the order or leave the filter.
    std::vector<engine::Bookmark> records;
    engine::Dataset &d = *m_dataset;
    const std::int64_t count = d.RecordCount();
    if (count > 0)
        records.reserve(static_cast<std::size_t>(count));
    // Listing the records leaves the dataset at Eof; each later step goes to a bookmark first.
    for (d.First(); !d.Eof(); d.Next())
        records.push_back(d.GetBookmark());
    return records;
}

void TDBFindReplFields::ReplaceEach(const std::vector<engine::Bookmark> &records)
{
    engine::Dataset &d = *m_dataset;
    std::vector<Change> changes;
    // Records whose bookmark is no longer valid are skipped without a progress step.
    for (const engine::Bookmark b : records) {
        if (!d.BookmarkValid(b))
            continue;
        d.GotoBookmark(b);
        // With Replace_MatchingOnly false, every record in scope is rewritten wherever the find
        // text occurs, even when the record's other entries would not match.
        if (!Replace_MatchingOnly || RecordMatches()) {
            RefusedRecord refused;
            if (!ComputeChanges(changes, refused)) {
                Report(kFrTextTooLong, refused.message);
                // A refused record is reported and kept in the result, and the run continues with
                // the next record.
                m_last.refused.push_back(std::move(refused));
            } else if (!changes.empty()) {
                WriteChanges(changes);
                ++m_last.changed;
            }
        }
        AfterStep(TFRFindModes::frmReplaceAll);
    }
}

ReplaceAllResult TDBFindReplFields::ReplaceAll()
{
    // The result is reset before anything else, so a run that is not ready returns zero changes.
    m_last = {};
    Operation operation(*this, TFRFindModes::frmReplaceAll);
    if (!Ready() || !PrepareEntries())
        return m_last;
    engine::Dataset &d = *m_dataset;
    const std::vector<engine::Bookmark> records = ScopeRecords();
    // On an SQL table the run is one transaction (unless the caller's own is open).
    DatasetTransaction transaction(d);
    try {
        // A text file is written once at the end, not at every record's post.
        d.BeginBatch();
        // The inner catch ends the batch before any exception reaches the outer handlers, so
        // BeginBatch and EndBatch stay paired.
        try {
            ReplaceEach(records);
        } catch (...) {
            d.EndBatch();
            throw;
        }
        d.EndBatch();
    } catch (const Abort &) {
        // A stop keeps the records replaced so far, as in a table file.
        transaction.Commit();
        throw;
    } catch (const std::exception &error) {
        // RecNo is read at the failure, so the message names the record being written.
        const std::string where =
            "Replace all failed at record " + std::to_string(d.RecNo()) + ": " + error.what();
        // Only the run's own transaction undoes the changes; the counts are reset to match.
        if (transaction.Own()) {
            // The transaction rolls back as it goes; the dataset then shows the rows again.
            m_last.changed = 0;
            m_last.rolledBack = true;
            throw Error(where + ". The changes were rolled back: no record was changed.");
        }
        // Inside the caller's transaction nothing is undone here, so the message gives the number
        // of records already changed.
        throw Error(where + ". " + std::to_string(m_last.changed) +
                    " records were changed before it; that record and the ones after it were "
                    "left as they were.");
    }
    transaction.Commit();
    return m_last;
}

// Visits the same scope as ReplaceAll but only counts matches. It runs no Operation and no
// progress step, and it returns to the starting record if that record is still valid.
std::int64_t TDBFindReplFields::CountMatches()
{
    if (!Ready() || !PrepareEntries())
        return 0;
    engine::Dataset &d = *m_dataset;
    const engine::Bookmark start = d.GetBookmark();
    std::int64_t count = 0;
    for (const engine::Bookmark b : ScopeRecords()) {
        if (!d.BookmarkValid(b))
            continue;
        d.GotoBookmark(b);
        if (RecordMatches())
            ++count;
    }
    if (start.IsValid() && d.BookmarkValid(start))
        d.GotoBookmark(start);
    return count;
}

} // namespace vellum::core

// engine::Dataset: a cursor over the records of a table, query or text file, with its fields,
// editing state machine, filter, order, range, bookmarks, locate and observers.
#pragma once

#include "engine/field.h"
#include "engine/value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellum::engine {

// The states a dataset can be in. Grids show every name; the engine itself uses Inactive,
// Browse, Edit, Insert and SetKey. The numbers are fixed.
enum class DatasetState : std::uint8_t {
    Inactive = 0,
    Browse = 1,
    Edit = 2,
    Insert = 3,
    SetKey = 4,
    CalcFields = 5,
    Filter = 6,
    NewValue = 7,
    OldValue = 8,
    CurValue = 9,
    BlockRead = 10,
    InternalCalc = 11,
    Opening = 12,
};
std::string_view DatasetStateName(DatasetState state); // "dsBrowse", ...

// A bookmark names a record, not a position: it stays valid when the filter, order or range
// changes, and until the record is deleted or the dataset closed.
struct Bookmark {
    std::uint64_t id = ~std::uint64_t{0};
    bool IsValid() const { return id != ~std::uint64_t{0}; }
    friend bool operator==(Bookmark a, Bookmark b) { return a.id == b.id; }
};

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false; // a text key matches values that begin with it
};

struct FilterOptions {
    bool caseInsensitive = false;
    bool noPartialCompare = false; // a trailing "*" in a string constant is an ordinary char
};

// One field of an order.
struct OrderField {
    std::string name;
    bool descending = false;
    bool caseInsensitive = false;
};

// An index the driver offers (by name) or that callers ask for by fields.
struct IndexDef {
    std::string name;
    std::vector<OrderField> fields; // the key fields in order
    std::string expression;         // an index on an expression, when the driver keeps one
    bool primary = false;
    bool unique = false;
    bool descending = false;
    bool caseInsensitive = false;
    std::string FieldsText() const; // "A;B"
};

class Dataset;

// What a dataset does cheaply (without reading every record), in the spirit of a data
// provider's capability flags: callers choose their way by it (a grid asks for the count, a
// command lets the database order the records).
struct DatasetCapabilities {
    bool cheapCount = false;     // RecordCount without reading every record
    bool randomAccess = false;   // ValueAt of any row without walking to it
    bool indexOrder = false;     // an order that matches an index walks the index, no sort
    bool sortInDriver = false;   // orders run in the database
    bool filterInDriver = false; // filters (the parts that translate) run in the database
    bool seekLocate = false;     // locate on the leading fields of the order searches
};

// Told of changes of a dataset. Display observers (grids) are not told while updates are
// suspended (DisableControls); after the last EnableControls they get one DataChanged.
class DatasetObserver {
public:
    virtual ~DatasetObserver() = default;
    virtual void StateChanged(Dataset &) {}
    // The records, their order or their values changed: show everything again.
    virtual void DataChanged(Dataset &) {}
    // Finer notices of one change, with grid rows (from 0, see Dataset::RowCount). A change
    // is told either by these or by DataChanged, never both.
    virtual void RowsInserted(Dataset &, std::int64_t /*first*/, std::int64_t /*count*/) {}
    virtual void RowsRemoved(Dataset &, std::int64_t /*first*/, std::int64_t /*count*/) {}
    virtual void RowsChanged(Dataset &, std::int64_t /*first*/, std::int64_t /*last*/) {}
    // A field of the current record was set (field is null when several changed).
    virtual void RecordChanged(Dataset &, const Field *) {}
    // The current record moved.
    virtual void Scrolled(Dataset &) {}
    virtual void AfterOpen(Dataset &) {}
    virtual void BeforeClose(Dataset &) {}
};

// The cursor interface that every driver offers. Public operations check the state and keep
// the state machine, then call the protected Internal* operations of the implementation.
// Moving while editing or inserting posts the record first, as desktop databases do.
class Dataset {
public:
    Dataset();
    virtual ~Dataset();
    Dataset(const Dataset &) = delete;
    Dataset &operator=(const Dataset &) = delete;

    // Life.
    void Open();
    void Close();
    void SetActive(bool active);
    bool Active() const { return m_state != DatasetState::Inactive; }
    DatasetState State() const { return m_state; }
    // Re-reads the records (a changed file on disk, a query run again); keeps the current
    // record when it still exists.
    void Refresh();

    // What the dataset is, for lists and messages: "SDF", "FIXED", "DBASE", "PARADOX",
    // "FOXPRO", "SQLITE", ...; and the table's name or file.
    virtual std::string DriverName() const = 0;
    virtual std::string TableName() const = 0;

    // Fields (available while open).
    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    Field &FieldAt(int index) const;
    Field *FindField(std::string_view name) const;   // ignoring case; nullptr when missing
    Field &FieldByName(std::string_view name) const; // throws kErrFieldNotFound
    std::vector<std::string> FieldNames() const;
    // The definitions of the open dataset's fields (for creating a table of the same shape).
    std::vector<FieldDef> FieldDefs() const;
    // The fields named in "A;B;C" (blanks around names ignored); throws kErrFieldNotFound.
    std::vector<Field *> FieldsByNames(std::string_view names) const;

    // Moving. Next on the last record sets Eof and stays there; Prior on the first sets Bof.
    void First();
    void Last();
    void Next();
    void Prior();
    // Moves by distance records (negative: backwards); returns how many were actually moved.
    std::int64_t MoveBy(std::int64_t distance);
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool IsEmpty() const;
    // The position of the current record among the visible records, from 1; -1 when the
    // dataset has no current record or cannot number its records.
    std::int64_t RecNo() const;
    void SetRecNo(std::int64_t recNo);
    // Visible records (after filter and range); -1 when the driver cannot count them.
    std::int64_t RecordCount() const;

    // Random access for grids and walks that must not disturb the cursor. Rows run from 0:
    // the visible records and, while inserting, the new record at its place. ValueAt reads
    // row's value of field index (the edit buffer for the row being edited or inserted); it
    // moves nothing, posts nothing and tells no observer. A row out of range throws.
    std::int64_t RowCount() const;
    virtual Value ValueAt(std::int64_t row, int field) const = 0;
    // The grid row of the current record (-1 when none).
    std::int64_t CurrentRow() const;
    virtual DatasetCapabilities Capabilities() const { return {}; }

    // Bookmarks.
    Bookmark GetBookmark() const;
    bool BookmarkValid(Bookmark b) const;
    void GotoBookmark(Bookmark b); // throws when the record is gone or not visible

    // Editing.
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly); // takes effect at once, also while open
    virtual bool CanModify() const;  // open, not read-only, and the driver can write
    void Edit();
    void Insert(); // a new record before the current one
    void Append(); // a new record at the end
    void Post();
    void Cancel();
    void Delete(); // the current record; the next one becomes current
    bool Modified() const { return m_modified; }
    // Drivers that write files may keep changes between BeginBatch and EndBatch in memory and
    // write them once at the end (a long copy into a text file). Nesting is counted.
    void BeginBatch();
    void EndBatch();
    // A long walk through the records in order (a comparison) may let the driver keep its
    // reading open from block to block until EndSequentialRead: an SQL table then steps one
    // statement instead of seeking every block, and other connections wait longer to write.
    // Nesting is counted; SequentialReadScope pairs the calls.
    void BeginSequentialRead();
    void EndSequentialRead();

    // Locate: moves to the first visible record whose fields (names joined by ";") equal the
    // values; returns false and stays when there is none.
    bool Locate(std::string_view keyFields, const std::vector<Value> &values,
                LocateOptions options = {});
    bool Locate(std::string_view keyField, const Value &value, LocateOptions options = {});

    // Filter: an expression of the filter language (see filter_expression.h), parsed when it
    // is set while filtering is on or when filtering is switched on. A text that cannot be
    // parsed throws engine::Error (kErrFilterSyntax) and leaves the previous filter.
    void SetFilter(std::string text);
    const std::string &Filter() const { return m_filterText; }
    void SetFiltered(bool filtered);
    bool Filtered() const { return m_filtered; }
    void SetFilterOptions(FilterOptions options);
    FilterOptions GetFilterOptions() const { return m_filterOptions; }

    // Orders: by fields ("A;B", ascending and case-sensitive), by a list of order fields, or
    // by a named index of the driver. An empty order is the table's natural order.
    void SetIndexFieldNames(std::string_view names);
    std::string IndexFieldNames() const; // "A;B" of the current field order
    void SetOrder(std::vector<OrderField> order);
    const std::vector<OrderField> &Order() const { return m_order; }
    void SetIndexName(std::string_view name); // "" removes it; throws when no such index
    const std::string &IndexName() const { return m_indexName; }
    virtual std::vector<IndexDef> IndexDefs() const { return {}; }
    // While no order is set, read the records in the order the driver stores them where that
    // walks faster than the natural order (a SQL table's row ids instead of its primary key).
    // Returns false, and nothing changes, when the driver has no such order. For a long walk
    // that checks the order it gets (a comparison by key fields).
    virtual bool PreferStorageOrder(bool /*on*/) { return false; }

    // A number that changes whenever the records, their values, their order or the visible
    // set change (every data notice to observers, told or held back), and never repeats among
    // datasets: what was learned of a dataset holds while it stays the same.
    std::uint64_t DataVersion() const { return m_dataVersion; }

    // Damage found while opening or reading that did not stop the reading (a missing memo
    // file, a field of an unknown type), one sentence each; empty for sound tables.
    virtual std::vector<std::string> Warnings() const { return {}; }

    // Range on the fields of the current order: records whose leading key fields lie between
    // low and high (inclusive; fewer values than key fields compare only the leading ones).
    void SetRange(std::vector<Value> low, std::vector<Value> high);
    void CancelRange();
    bool HasRange() const { return m_hasRange; }

    // Observers (not owned; remove before destroying them).
    void AddObserver(DatasetObserver *observer);
    void RemoveObserver(DatasetObserver *observer);
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // Used by Field: the value of field index in the current record or edit buffer.
    virtual const Value &FieldValue(int index) const = 0;
    void SetFieldValue(int index, Value value); // editing or inserting only

protected:
    // Implemented by every driver (RecordDataset implements them for record-number tables).
    virtual void InternalOpen(std::vector<FieldDef> &defs) = 0;
    virtual void InternalClose() = 0;
    virtual void InternalRefresh() = 0;
    virtual void InternalFirst() = 0; // sets Eof/Bof through SetEofBof
    virtual void InternalLast() = 0;
    virtual std::int64_t InternalMoveBy(std::int64_t distance) = 0; // sets Eof/Bof
    virtual std::int64_t InternalRecNo() const = 0;
    virtual void InternalSetRecNo(std::int64_t recNo) = 0;
    virtual std::int64_t InternalRecordCount() const = 0;
    virtual std::int64_t InternalRowCount() const = 0;
    virtual std::int64_t InternalCurrentRow() const = 0;
    virtual bool InternalHasRecord() const = 0;
    virtual Bookmark InternalBookmark() const = 0;
    virtual bool InternalBookmarkValid(Bookmark b) const = 0;
    virtual void InternalGotoBookmark(Bookmark b) = 0;
    virtual bool InternalCanWrite() const = 0;
    // Why the driver cannot write a table it could otherwise write ("" for no particular
    // reason): the message of the refused change.
    virtual std::string InternalReadOnlyReason() const { return {}; }
    virtual void InternalEdit() = 0;              // copy the current record to the edit buffer
    virtual void InternalInsert(bool append) = 0; // start an empty edit buffer
    virtual void InternalSetFieldValue(int index, Value value) = 0;
    virtual void InternalPost() = 0; // write the edit buffer
    virtual void InternalCancel() = 0;
    virtual void InternalDelete() = 0;
    virtual void InternalBeginBatch() {}
    virtual void InternalEndBatch() {}
    // Sequential reading starts (on) or ends while open; a driver that opens its reading anew
    // asks SequentialReading() then.
    virtual void InternalSequentialRead(bool /*on*/) {}
    bool SequentialReading() const { return m_sequentialDepth > 0; }
    virtual bool InternalLocate(const std::vector<Field *> &fields,
                                const std::vector<Value> &values, LocateOptions options) = 0;
    // Filter, order and range changed (filter already parsed by the implementation's own
    // parser when it needs one): rebuild the visible records.
    virtual void InternalApplyView() = 0;
    // Called when the filter text or options change while filtering is on; throws
    // kErrFilterSyntax for a bad text before anything changes.
    virtual void InternalPrepareFilter(const std::string &text, FilterOptions options) = 0;
    // Makes the record of a bookmark current again after the view changed; false when it is
    // no longer visible (or, in a view read on demand, not among its first rows).
    virtual bool InternalFindAfterViewChange(Bookmark b)
    {
        if (!InternalBookmarkValid(b))
            return false;
        InternalGotoBookmark(b);
        return true;
    }
    // Resolves a named index into its order (called by SetIndexName while open).
    virtual std::vector<OrderField> InternalIndexOrder(const std::string &name) const;

    void SetEofBof(bool eof, bool bof)
    {
        m_eof = eof;
        m_bof = bof;
    }
    const std::vector<Value> &RangeLow() const { return m_rangeLow; }
    const std::vector<Value> &RangeHigh() const { return m_rangeHigh; }

    // Notifications to the observers (suppressed while controls are disabled).
    void NotifyDataChanged();
    void NotifyScrolled();
    void NotifyRecordChanged(const Field *field);
    // Row notices sent by the Internal* operations; an operation that sent none ends with
    // DataChanged.
    void NotifyRowsInserted(std::int64_t first, std::int64_t count);
    void NotifyRowsRemoved(std::int64_t first, std::int64_t count);
    void NotifyRowsChanged(std::int64_t first, std::int64_t last);

    void CheckActive() const;
    void CheckBrowseMode(); // posts a pending edit or insert
    [[noreturn]] void Fail(int code, const std::string &message) const;

private:
    void SetState(DatasetState state);
    bool IsBlankFilter() const;
    // Rebuilds the visible records after a filter, order or range change, keeping the current
    // record when it stays visible.
    void ApplyView();
    void CreateFields(const std::vector<FieldDef> &defs);
    void CheckCanModify() const;
    void CheckRequired();
    // Ends a changing operation: DataChanged unless its rows were told one by one.
    void EndChange();
    // Tells every observer, or marks a pending change while controls are disabled.
    void TellObservers(void (DatasetObserver::*notice)(Dataset &));
    void TellObservers(const std::function<void(DatasetObserver &)> &tell);

    DatasetState m_state = DatasetState::Inactive;
    std::vector<std::unique_ptr<Field>> m_fields;
    bool m_eof = true;
    bool m_bof = true;
    bool m_readOnly = false;
    bool m_modified = false;
    std::string m_filterText;
    bool m_filtered = false;
    FilterOptions m_filterOptions;
    std::vector<OrderField> m_order;
    std::string m_indexName;
    bool m_hasRange = false;
    std::vector<Value> m_rangeLow, m_rangeHigh;
    std::vector<DatasetObserver *> m_observers;
    int m_disableCount = 0;
    bool m_pendingChange = false;
    bool m_rowNoticeSent = false;
    int m_batchDepth = 0;
    int m_sequentialDepth = 0;
    std::uint64_t m_dataVersion;
};

// Begin/EndSequentialRead of a dataset for a scope.
class SequentialReadScope {
public:
    explicit SequentialReadScope(Dataset &dataset) : m_dataset(dataset)
    {
        m_dataset.BeginSequentialRead();
    }
    ~SequentialReadScope() { m_dataset.EndSequentialRead(); }
    SequentialReadScope(const SequentialReadScope &) = delete;
    SequentialReadScope &operator=(const SequentialReadScope &) = delete;

private:
    Dataset &m_dataset;
};

} // namespace vellum::engine

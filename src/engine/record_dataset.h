// engine::RecordDataset: the reusable base of drivers whose records are addressable by number
// (file tables, materialised query results). The driver reads and writes records by id; the
// base keeps the cursor, edit buffer, bookmarks, filter, orders, ranges and locate, all as
// vectors of record ids so that row i of the view is found in O(1).
#pragma once

#include "engine/dataset.h"
#include "engine/filter_expression.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vellum::engine {

// Record ids run from 0 to PhysicalRecordCount() - 1 and never change while the table is open
// (a deleted record keeps its id; new records get new ids at the end).
using RecordId = std::uint32_t;
inline constexpr RecordId kNoRecord = ~RecordId{0};

// One record's values, one slot per field. A driver fills the values in ReadRecord, or keeps
// the record's raw bytes in raw and decodes single fields on demand in DecodeField (so a walk
// that reads two fields of fifty decodes only those two). Buffers are reused from record to
// record; Value keeps its text storage, so filling a buffer again does not allocate.
struct RecordBuffer {
    RecordId id = kNoRecord;
    std::vector<Value> values;
    std::vector<std::uint8_t> decoded; // per field: 1 when values[i] is valid
    std::string raw;                   // the driver's raw record bytes, if it keeps them

    void Reset(std::size_t fieldCount);
    void MarkAllDecoded();
};

// Writing a driver on this base:
//   1. Derive, name it (DriverName, TableName) and keep the driver's own settings (file name,
//      code page, ...) as members that may change only while the dataset is closed.
//   2. OpenTable: open the file, fill defs (name, FieldType, size, decimals, required,
//      read-only), read what is needed to answer PhysicalRecordCount; throw engine::Error
//      naming the file on anything damaged. CloseTable: release it all.
//   3. ReadRecord(id, buf): put every field's value into buf.values (of the field's kind:
//      Text for strings and memos, Integer, Float, Currency, DateTime, Boolean, or null) and
//      call buf.MarkAllDecoded(); or copy the raw record into buf.raw and decode single fields
//      in DecodeField. Reuse buf's storage (Value::SetText, TextBuffer) to stay allocation-free.
//   4. Writable tables: CanWriteTable() true, WriteRecord/AppendRecord/InsertRecord/
//      DeleteRecord; values arrive already converted to the field types. Write to disk there,
//      or mark the table dirty and write in Flush (called outside batches after every change).
//      An append that returns kNoRecord was stored but is shown only after a refresh.
//   5. Deleted records that stay in the file: IsRecordDeleted. Indexes: TableIndexDefs and,
//      when the driver can read an index file, ReadIndexOrder (also used for an order whose
//      fields are an index's fields).
//   7. Opening stays O(1) when NaturalOrderIsIdentity answers cheaply: the view is then
//      "row i is record i" and holds no list. A driver whose database can order and filter
//      overrides PushDownView.
//   6. Call Close() in the driver's destructor, so that pending changes are written while the
//      driver still exists.
// Unsupported operations throw Error::notSupported (code 12289), as the defaults here do.
// The records of a view given a piece at a time (an index walked leaf by leaf), so that the
// first rows of a big table's order show without reading the whole order.
class ViewSource {
public:
    virtual ~ViewSource() = default;
    // Appends at least want more ids (fewer at the end); false when no more follow. Throws
    // engine::Error naming the file when it finds that its order does not fit the table.
    virtual bool Next(std::vector<RecordId> &ids, std::size_t want) = 0;
};

// What PushDownView is asked to do, and answers that it did.
struct ViewRequest {
    const std::vector<OrderField> &order;
    const std::string &filterText; // empty when no filter applies
    FilterOptions filterOptions;
    const std::vector<Value> &rangeLow; // on the leading order fields
    const std::vector<Value> &rangeHigh;
};
struct ViewPushDown {
    bool ordered = false;  // the natural order now follows the request's order
    bool filtered = false; // only records passing the filter remain
    bool ranged = false;   // only records within the range remain
};

class RecordDataset : public Dataset {
public:
    RecordDataset();
    ~RecordDataset() override;

    const Value &FieldValue(int index) const override;
    Value ValueAt(std::int64_t row, int field) const override;
    std::vector<IndexDef> IndexDefs() const override;
    DatasetCapabilities Capabilities() const override;

    // The id of the current record (kNoRecord when none); the rows of the view; the id of
    // row i (i below ViewSize(), or below a count ViewRowsUpTo gave).
    RecordId CurrentId() const;
    std::int64_t ViewSize() const;
    RecordId ViewId(std::int64_t row) const
    {
        return m_identity ? static_cast<RecordId>(row) : m_view[static_cast<std::size_t>(row)];
    }
    // min(rows, ViewSize()) without learning more of the view than that takes: a walk over
    // the first rows of a big table reads only those.
    std::int64_t ViewRowsUpTo(std::int64_t rows) const
    {
        // The rows already known answer at once (a walk asks at every step).
        if (m_identity ? rows <= m_checkedRows : !m_source)
            return std::min(rows, m_identity ? m_identityCount
                                             : static_cast<std::int64_t>(m_view.size()));
        return LearnViewRowsUpTo(rows);
    }
    // Whether the view is the table's natural order held as no list (for tests and benches).
    bool IdentityView() const { return m_identity; }

protected:
    // ---- What a driver supplies -------------------------------------------------------
    // Opens the table and declares its fields; throws engine::Error naming the file.
    virtual void OpenTable(std::vector<FieldDef> &defs) = 0;
    virtual void CloseTable() = 0;
    // Re-reads the table (default: close and open again); the field list must stay the same.
    virtual void ReloadTable();
    virtual RecordId PhysicalRecordCount() const = 0;
    // A deleted record is skipped by the natural order (dBASE keeps them in the file).
    virtual bool IsRecordDeleted(RecordId) const { return false; }
    // The records in the table's own order (default: every record not deleted, by id).
    virtual void NaturalOrder(std::vector<RecordId> &ids) const;
    // Whether the natural order is every record by id, 0 .. PhysicalRecordCount() - 1, so
    // that the view needs no list of ids. Default: false (the view is listed at open).
    virtual bool NaturalOrderIsIdentity() const;
    // Whether the natural order is every record by id but those IsRecordDeleted reports: the
    // view then starts as "row i is record i" and the base looks for deleted records only as
    // far as rows are asked for, listing the view once it meets one (dBASE hides deleted
    // records, and a table has none as a rule). FirstDeletedRecord finds them in a range.
    virtual bool NaturalOrderSkipsOnlyDeleted() const { return false; }
    virtual RecordId FirstDeletedRecord(RecordId from, RecordId to) const;
    // Lets the database do the order, filter and range of a view (an SQL driver turns them
    // into ORDER BY and WHERE and reads the records again); the base does what is left on
    // the client. Default: nothing is pushed down.
    virtual ViewPushDown PushDownView(const ViewRequest &) { return {}; }
    // Bookmarks that outlive a refresh: the stable name of a record (default: its id) and
    // the record a name stands for now (kNoRecord when gone).
    virtual std::uint64_t BookmarkOfRecord(RecordId id) const { return id; }
    virtual RecordId RecordOfBookmark(std::uint64_t bookmark) const;
    // Capabilities beyond those the base has (random access, index orders, seek locate).
    virtual void AddCapabilities(DatasetCapabilities &) const {}
    // Fills buf for record id: its values (and MarkAllDecoded) or its raw bytes.
    virtual void ReadRecord(RecordId id, RecordBuffer &buf) const = 0;
    // Decodes field index of a buffer filled by ReadRecord. Default: nothing (ReadRecord
    // filled the values).
    virtual void DecodeField(RecordBuffer &buf, int index) const;
    // Writing; the defaults throw kErrNotSupported. buf holds every field's value, already of
    // the field's type (Field::Coerce). AppendRecord and InsertRecord return the new id.
    virtual bool CanWriteTable() const { return false; }
    virtual void WriteRecord(RecordId id, const RecordBuffer &buf);
    virtual RecordId AppendRecord(const RecordBuffer &buf);
    // A new record placed before record `before` in the natural order (default: appended).
    virtual RecordId InsertRecord(const RecordBuffer &buf, RecordId before);
    virtual void DeleteRecord(RecordId id);
    // Writes pending changes out: called after every Post and Delete outside a batch, at the
    // end of a batch, before a refresh and at close. A driver that writes in WriteRecord and
    // friends directly leaves it empty. When it throws, the change stays in memory and the
    // next Flush (or Post) tries again.
    virtual void Flush() {}
    // Named indexes: definitions, and optionally the order itself (false: the base sorts the
    // records by the index's fields).
    virtual std::vector<IndexDef> TableIndexDefs() const { return {}; }
    virtual bool ReadIndexOrder(const IndexDef &, std::vector<RecordId> &) const { return false; }
    // The order of an index read on demand (used when no filter or range is left to do);
    // nullptr when the driver cannot, and ReadIndexOrder (or a sort) gives the order.
    virtual std::unique_ptr<ViewSource> IndexOrderSource(const IndexDef &) const { return nullptr; }

    // ---- Helpers for drivers ----------------------------------------------------------
    // The defs given at open, and a field's value decoded from a buffer.
    const Value &BufferValue(RecordBuffer &buf, int index) const;
    bool InBatch() const { return m_inBatch; }
    // Forgets records read for random access (after a driver changed records behind the
    // base's back, e.g. a recall or a reload).
    void ForgetCachedRecords() const;

    // ---- Dataset implementation -------------------------------------------------------
    void InternalOpen(std::vector<FieldDef> &defs) override;
    void InternalClose() override;
    void InternalRefresh() override;
    void InternalFirst() override;
    void InternalLast() override;
    std::int64_t InternalMoveBy(std::int64_t distance) override;
    std::int64_t InternalRecNo() const override;
    void InternalSetRecNo(std::int64_t recNo) override;
    std::int64_t InternalRecordCount() const override;
    std::int64_t InternalRowCount() const override;
    std::int64_t InternalCurrentRow() const override;
    bool InternalHasRecord() const override;
    Bookmark InternalBookmark() const override;
    bool InternalBookmarkValid(Bookmark b) const override;
    void InternalGotoBookmark(Bookmark b) override;
    bool InternalCanWrite() const override { return CanWriteTable(); }
    void InternalEdit() override;
    void InternalInsert(bool append) override;
    void InternalSetFieldValue(int index, Value value) override;
    void InternalPost() override;
    void InternalCancel() override;
    void InternalDelete() override;
    void InternalBeginBatch() override;
    void InternalEndBatch() override;
    bool InternalLocate(const std::vector<Field *> &fields, const std::vector<Value> &values,
                        LocateOptions options) override;
    void InternalApplyView() override;
    bool InternalFindAfterViewChange(Bookmark b) override;
    void InternalPrepareFilter(const std::string &text, FilterOptions options) override;
    std::vector<OrderField> InternalIndexOrder(const std::string &name) const override;

private:
    const RecordBuffer &CurrentBuffer() const; // loads the current record when needed
    void LoadInto(RecordId id, RecordBuffer &buf) const;
    void BuildView();
    bool PassesFilterAndRange(RecordId id, bool filter, bool range);
    void SortIds(std::vector<RecordId> &ids, const std::vector<OrderField> &order);
    // An index whose order is the order of the fields (nullopt when none).
    std::optional<IndexDef> MatchingIndex(const std::vector<OrderField> &order) const;
    int CompareKeys(RecordId a, RecordId b);
    std::int64_t PositionOf(RecordId id) const; // -1 when not in the view
    // The row a stored record takes in the view (hint: where it was or was inserted), -1
    // when the filter or range hides it; InsertIntoView puts it there and makes it current.
    std::int64_t RowForNewRecord(RecordId id, std::int64_t hint);
    void InsertIntoView(RecordId id, std::int64_t row);
    void RemoveFromView(std::int64_t row);
    void KeepRowInView();   // the current row stays within the view after a removal
    void MaterializeView(); // turns an identity view into a list
    // Makes sure that the first rows of the view are known (see NaturalOrderSkipsOnlyDeleted).
    void EnsureViewRows(std::int64_t rows) const;
    std::int64_t LearnViewRowsUpTo(std::int64_t rows) const;
    void InvalidatePositions() { m_positionsValid = false; }
    // Locate by binary search on a view sorted by the key fields; nullopt when it cannot.
    std::optional<bool> SeekLocate(const std::vector<int> &indexes,
                                   const std::vector<Value> &values, LocateOptions options);
    // A case-blind locate of a text prefix on a case-sensitive order (one key field): seeks
    // the smallest case variant of the prefix, and past each near miss the next variant that
    // can still follow it, so that a search as a user types stays a few binary searches.
    std::optional<bool> CaseBlindPrefixSeek(int index, const std::string &prefix);
    // The first row from lo on whose key is not less than key (case-sensitive).
    std::int64_t LowerBound(int index, const Value &key, std::int64_t lo);
    bool LocateMatches(RecordBuffer &buf, const std::vector<int> &indexes,
                       const std::vector<Value> &values, const std::vector<std::string> &keyTexts,
                       LocateOptions options, std::string &text) const;
    const RecordBuffer &CachedRecord(RecordId id) const;

    // The view: either "row i is record i" (identity; m_view empty) or the list m_view. An
    // identity view's first m_checkedRows rows are known to be records; beyond them, records
    // up to m_identityCount may still turn out deleted (and the view a list).
    mutable bool m_identity = false;
    mutable std::int64_t m_identityCount = 0;
    mutable std::int64_t m_checkedRows = 0;
    mutable std::vector<RecordId> m_view;
    mutable std::unique_ptr<ViewSource> m_source;  // gives the rest of a list view on demand
    mutable std::vector<std::uint32_t> m_position; // id -> row + 1 (0: not visible), lazy
    mutable bool m_positionsValid = false;
    std::int64_t m_row = -1;        // current row in m_view, -1 when none
    mutable RecordBuffer m_current; // the current record as read
    RecordBuffer m_edit;            // the edit buffer while editing/inserting
    bool m_editing = false;
    bool m_inserting = false;
    std::int64_t m_insertRow = -1; // where an inserted record is shown
    RecordId m_insertBefore = kNoRecord;
    std::unique_ptr<FilterExpression> m_filter;
    RecordBuffer m_scratch;                // for filters, sorting and locate
    std::vector<OrderField> m_activeOrder; // the order the view is sorted by
    std::vector<int> m_orderIndexes;       // its field indexes
    bool m_inBatch = false;
    std::vector<FieldDef> m_defs;
    ViewPushDown m_pushed; // what the driver does of the current view
    static constexpr std::size_t kCachedRecords = 32;
    mutable std::vector<RecordBuffer> m_cache; // records read by ValueAt, round robin
    mutable std::size_t m_cacheNext = 0;
};

} // namespace vellum::engine

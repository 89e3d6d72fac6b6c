// The cursor, edit buffer, views (order, filter, range) and locate of record-number tables.
#include "engine/record_dataset.h"

#include "engine/error.h"
#include "engine/field_type.h"
#include "engine/unicode.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace vellum::engine {

namespace {

// A default-constructed Value with static lifetime, so FieldValue can hand out a reference to it
// when the cursor has no record and the reference stays good after the call returns.
const Value kNullValue;

// Gives the filter the fields of a buffer, decoding them on demand.
class BufferRecord final : public FilterRecord {
public:
    using Decode = const Value &(*)(const void *owner, RecordBuffer &buf, int index);
    // Owner and decoder are kept apart so that this type needs nothing of RecordDataset: the
    // decoder is a plain function pointer that gets the owner back as its first argument.
    BufferRecord(const void *owner, RecordBuffer &buf, Decode decode)
        : m_owner(owner), m_buf(buf), m_decode(decode)
    {
    }
    // Each field is decoded only when the filter asks for it, so fields the expression never reads
    // are never decoded.
    const Value &FieldValue(int index) override { return m_decode(m_owner, m_buf, index); }

private:
    const void *m_owner;
    // A reference: the buffer must outlive this object, which holds in PassesFilterAndRange, where
    // both live only for the one Matches call on m_scratch.
    RecordBuffer &m_buf;
    Decode m_decode;
};

// Text of a value as locate compares it.
void LocateText(const Value &v, std::string &out)
{
    // Clearing first lets callers reuse one string across many rows, since AppendText only
    // appends.
    out.clear();
    v.AppendText(out);
}

// A prefix test: case-sensitive it compares bytes; case-insensitive it walks both strings one code
// point at a time and compares their upper-case folds. An empty prefix always matches.
bool BeginsWith(std::string_view text, std::string_view prefix, bool caseInsensitive)
{
    if (!caseInsensitive)
        return text.substr(0, prefix.size()) == prefix;
    std::size_t tp = 0, pp = 0;
    while (pp < prefix.size()) {
        // The text ran out before the prefix did, e.g. text "ab" against prefix "ABC": after two
        // matching code points the text is used up, so the answer is false.
        if (tp >= text.size())
            return false;
        // Each NextCodePoint call reads the code point at its position; the loop relies on it
        // moving tp and pp past that code point.
        if (FoldUpper(NextCodePoint(text, tp)) != FoldUpper(NextCodePoint(prefix, pp)))
            return false;
    }
    // Every code point of the prefix matched; text left over after it does not matter.
    return true;
}

} // namespace

// Values are resized only when the field count changes, so buffers reused for row after row keep
// their Value objects; decoded goes back to all zero so each field is decoded again on first use
// through BufferValue.
void RecordBuffer::Reset(std::size_t fieldCount)
{
    id = kNoRecord;
    if (values.size() != fieldCount)
        values.resize(fieldCount);
    decoded.assign(fieldCount, 0);
    raw.clear();
}

// For buffers whose values are filled directly (edit and insert): BufferValue then never calls
// DecodeField on them and never overwrites what was set.
void RecordBuffer::MarkAllDecoded()
{
    std::fill(decoded.begin(), decoded.end(), std::uint8_t{1});
}

RecordDataset::RecordDataset() = default;

RecordDataset::~RecordDataset() = default;

// ---- driver defaults ------------------------------------------------------------------

void RecordDataset::ReloadTable()
{
    // Close, then open again; only the number of fields is compared with the open definitions, and
    // a different count fails with kErrBadFile.
    CloseTable();
    std::vector<FieldDef> defs;
    OpenTable(defs);
    if (defs.size() != m_defs.size())
        Fail(kErrBadFile, "The table's fields changed while it was open");
}

// Default natural order: every physical record id from 0 up, skipping deleted records; n is
// reserved as the upper bound of the list.
void RecordDataset::NaturalOrder(std::vector<RecordId> &ids) const
{
    const RecordId n = PhysicalRecordCount();
    ids.clear();
    ids.reserve(n);
    for (RecordId id = 0; id < n; ++id)
        if (!IsRecordDeleted(id))
            ids.push_back(id);
}

// The default answer false means that an identity view (see BuildView) is only used when
// NaturalOrderSkipsOnlyDeleted holds, and then deleted records are searched for lazily by
// EnsureViewRows.
bool RecordDataset::NaturalOrderIsIdentity() const
{
    return false;
}

// Searches the half-open range [from, to); kNoRecord when none of it is deleted.
RecordId RecordDataset::FirstDeletedRecord(RecordId from, RecordId to) const
{
    for (RecordId id = from; id < to; ++id)
        if (IsRecordDeleted(id))
            return id;
    return kNoRecord;
}

// Learns the view up to the given number of rows in two ways: an index source is read in batches
// into m_view until it has enough rows or ends, and an identity view is checked ahead for deleted
// records.
void RecordDataset::EnsureViewRows(std::int64_t rows) const
{
    while (m_source && static_cast<std::int64_t>(m_view.size()) < rows) {
        const std::int64_t missing = rows - static_cast<std::int64_t>(m_view.size());
        // The batch is the rows still missing, kept between 256 and 1 << 20: asking for 10 rows of
        // an empty view reads 256, asking for the whole view reads 1 << 20 per round.
        const auto want = static_cast<std::size_t>(std::clamp<std::int64_t>(missing, 256, 1 << 20));
        bool more = false;
        try {
            more = m_source->Next(m_view, want);
        } catch (...) {
            // Dropping the source means the next call does not read it again after it failed; the
            // caller still gets the error.
            m_source.reset(); // told once; the rows read so far stay until the view is rebuilt
            throw;
        }
        // Next reports whether the source has more; once it has none the source is released, and
        // m_source being empty then ends the loop for good.
        if (!more)
            m_source.reset();
    }
    // Nothing to check unless the view is an identity view whose checked prefix is shorter than
    // both the rows asked for and the record count.
    if (!m_identity || m_checkedRows >= rows || m_checkedRows >= m_identityCount)
        return;
    // Checked ahead in steps, so that a walk does not ask record by record.
    constexpr std::int64_t kCheckAhead = 1 << 16;
    // The checked prefix grows to at least the rows asked for and by at least one step of
    // kCheckAhead, never past the count: with 1,000,000 records, nothing checked and 1 row asked,
    // to is 65536.
    const std::int64_t to = std::min(
        m_identityCount,
        std::max(rows, m_checkedRows + std::min(m_identityCount - m_checkedRows, kCheckAhead)));
    // Records below m_checkedRows were checked before, so the first deleted record in the new
    // range is the first in the whole table.
    const RecordId hidden =
        FirstDeletedRecord(static_cast<RecordId>(m_checkedRows), static_cast<RecordId>(to));
    if (hidden == kNoRecord) {
        m_checkedRows = to;
        return;
    }
    // A deleted record: the rows before it stay, the view becomes the list of the rest.
    m_view.resize(hidden);
    // No record before the hidden one is deleted, so rows 0 to hidden-1 are records 0 to hidden-1;
    // the scan below appends the live records after it. With 5 records and record 2 deleted the
    // view becomes {0, 1, 3, 4}.
    std::iota(m_view.begin(), m_view.end(), RecordId{0});
    const auto count = static_cast<RecordId>(m_identityCount);
    for (RecordId id = hidden; id < count; ++id)
        if (!IsRecordDeleted(id))
            m_view.push_back(id);
    m_identity = false;
    m_identityCount = m_checkedRows = 0;
    // Row numbers after the hidden record shifted, so the reverse map must be rebuilt on its next
    // use.
    m_positionsValid = false;
}

std::int64_t RecordDataset::ViewSize() const
{
    // Asks for every row: this reads an index source to its end and checks every record of an
    // identity view, so it costs a full pass the first time.
    EnsureViewRows(std::numeric_limits<std::int64_t>::max());
    return m_identity ? m_identityCount : static_cast<std::int64_t>(m_view.size());
}

// Learns only as far as the rows asked for and answers the smaller of that and the known size, so
// a caller can test whether a row exists without reading the whole view.
std::int64_t RecordDataset::LearnViewRowsUpTo(std::int64_t rows) const
{
    EnsureViewRows(rows);
    if (m_identity)
        return std::min(rows, m_identityCount);
    return std::min(rows, static_cast<std::int64_t>(m_view.size()));
}

RecordId RecordDataset::RecordOfBookmark(std::uint64_t bookmark) const
{
    // The default bookmark is the record id itself; a bookmark past the physical record count maps
    // to kNoRecord.
    return bookmark < PhysicalRecordCount() ? static_cast<RecordId>(bookmark) : kNoRecord;
}

// The default decodes nothing: BufferValue then marks the field decoded and returns whatever
// ReadRecord left in values.
void RecordDataset::DecodeField(RecordBuffer &, int) const {}

void RecordDataset::WriteRecord(RecordId, const RecordBuffer &)
{
    throw Error::notSupported("Changing records of " + DriverName() + " tables");
}

RecordId RecordDataset::AppendRecord(const RecordBuffer &)
{
    throw Error::notSupported("Adding records to " + DriverName() + " tables");
}

// The default ignores the position and appends; where the record shows in the view is decided
// afterwards by RowForNewRecord.
RecordId RecordDataset::InsertRecord(const RecordBuffer &buf, RecordId)
{
    return AppendRecord(buf);
}

void RecordDataset::DeleteRecord(RecordId)
{
    throw Error::notSupported("Deleting records of " + DriverName() + " tables");
}

std::vector<IndexDef> RecordDataset::IndexDefs() const
{
    return TableIndexDefs();
}

// The base sets random access and seek-locate; AddCapabilities then lets the driver change the set
// before it is returned.
DatasetCapabilities RecordDataset::Capabilities() const
{
    DatasetCapabilities caps;
    caps.randomAccess = true;
    caps.seekLocate = true;
    AddCapabilities(caps);
    return caps;
}

// ---- buffers ------------------------------------------------------------------------------

const Value &RecordDataset::BufferValue(RecordBuffer &buf, int index) const
{
    // Decodes one field on first use; the flag is set only after DecodeField returns, so a decode
    // that throws is tried again next time. The index is not range-checked here.
    const auto i = static_cast<std::size_t>(index);
    if (!buf.decoded[i]) {
        DecodeField(buf, index);
        buf.decoded[i] = 1;
    }
    return buf.values[i];
}

// The id is set after ReadRecord succeeds: Reset leaves it kNoRecord, so a read that throws never
// leaves a half-filled buffer that CachedRecord or FieldValue would take for that record.
void RecordDataset::LoadInto(RecordId id, RecordBuffer &buf) const
{
    buf.Reset(m_defs.size());
    ReadRecord(id, buf);
    buf.id = id;
}

// kNoRecord before the first row and when the view has no row m_row, which ViewRowsUpTo(m_row + 1)
// <= m_row detects while learning only up to that row.
RecordId RecordDataset::CurrentId() const
{
    if (m_row < 0 || ViewRowsUpTo(m_row + 1) <= m_row)
        return kNoRecord;
    return ViewId(m_row);
}

// Only ids are cleared, keeping the buffers' storage; needed after any write, since the buffers
// still hold the old contents of the records.
void RecordDataset::ForgetCachedRecords() const
{
    for (RecordBuffer &buf : m_cache)
        buf.id = kNoRecord;
    m_current.id = kNoRecord;
}

// Looks in the current buffer, then the cache; on a miss the cache grows to kCachedRecords slots
// and afterwards slots are overwritten in turn, so a returned buffer can be replaced by a later
// miss.
const RecordBuffer &RecordDataset::CachedRecord(RecordId id) const
{
    if (m_current.id == id)
        return m_current;
    for (const RecordBuffer &buf : m_cache)
        if (buf.id == id)
            return buf;
    if (m_cache.size() < kCachedRecords)
        m_cache.emplace_back();
    RecordBuffer &slot = m_cache[m_cacheNext++ % m_cache.size()];
    LoadInto(id, slot);
    return slot;
}

// Answers for a display row, which differs from the view row while an insert is pending: with the
// insert shown at row 3, row 3 reads the edit buffer and row 5 reads view row 4. The value is
// returned as a copy because cache slots are reused.
Value RecordDataset::ValueAt(std::int64_t row, int field) const
{
    CheckActive();
    if (field < 0 || static_cast<std::size_t>(field) >= m_defs.size())
        Fail(kErrFieldNotFound, "Field index out of range: " + std::to_string(field));
    const auto f = static_cast<std::size_t>(field);
    std::int64_t viewRow = row;
    if (m_inserting) {
        if (row == m_insertRow)
            return m_edit.values[f];
        if (row > m_insertRow)
            --viewRow;
    }
    if (viewRow < 0 || ViewRowsUpTo(viewRow + 1) <= viewRow)
        Fail(kErrGeneral, "Row " + std::to_string(row) + " is outside the dataset");
    // The row being edited shows the edited values, not the stored ones.
    if (m_editing && viewRow == m_row)
        return m_edit.values[f];
    // The cache is mutable state of a const reader: the buffer is ours until the next read.
    auto &buf = const_cast<RecordBuffer &>(CachedRecord(ViewId(viewRow)));
    return BufferValue(buf, field);
}

const RecordBuffer &RecordDataset::CurrentBuffer() const
{
    const RecordId id = CurrentId();
    // Reloads only when the buffer holds another record; loading happens even when the id is
    // kNoRecord.
    if (m_current.id != id)
        LoadInto(id, m_current);
    return m_current;
}

// The returned reference points into m_edit or m_current and holds only until the next edit or
// load of that buffer.
const Value &RecordDataset::FieldValue(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_defs.size())
        Fail(kErrFieldNotFound, "Field index out of range: " + std::to_string(index));
    // While editing or inserting, the edit buffer answers for the cursor whatever the row.
    if (m_editing || m_inserting)
        return m_edit.values[static_cast<std::size_t>(index)];
    const RecordId id = CurrentId();
    if (id == kNoRecord)
        return kNullValue;
    if (m_current.id != id)
        LoadInto(id, m_current);
    return BufferValue(m_current, index);
}

// ---- open, close, refresh ---------------------------------------------------------------

void RecordDataset::InternalOpen(std::vector<FieldDef> &defs)
{
    m_view.clear();
    m_position.clear();
    m_positionsValid = false;
    m_row = -1;
    m_identity = false;
    m_identityCount = m_checkedRows = 0;
    m_current = RecordBuffer{};
    m_edit = RecordBuffer{};
    m_scratch = RecordBuffer{};
    m_cache.clear();
    m_pushed = {};
    m_source.reset();
    m_editing = m_inserting = false;
    m_filter.reset();
    OpenTable(defs);
    m_defs = defs;
    m_inBatch = false;
}

void RecordDataset::InternalClose()
{
    // Pending writes go out first; if that fails, the table is still closed before the error is
    // passed on.
    try {
        Flush();
    } catch (...) {
        m_view.clear();
        m_filter.reset();
        CloseTable();
        throw;
    }
    m_view.clear();
    // Unlike the failure path, a normal close also gives back the memory of the view and the
    // position map.
    m_view.shrink_to_fit();
    m_position.clear();
    m_position.shrink_to_fit();
    m_positionsValid = false;
    m_identity = false;
    m_identityCount = m_checkedRows = 0;
    m_row = -1;
    m_current = RecordBuffer{};
    m_cache.clear();
    m_source.reset();
    m_filter.reset();
    m_inBatch = false;
    CloseTable();
}

// The record is remembered as a bookmark, not an id, because ids can change when the table is read
// again; afterwards the bookmark is mapped back to a record of the rebuilt view.
void RecordDataset::InternalRefresh()
{
    const RecordId current = CurrentId();
    const std::uint64_t mark = current == kNoRecord ? 0 : BookmarkOfRecord(current);
    const std::int64_t row = m_row;
    Flush();
    ReloadTable();
    ForgetCachedRecords();
    BuildView();
    const RecordId id = current == kNoRecord ? kNoRecord : RecordOfBookmark(mark);
    const std::int64_t pos = id == kNoRecord ? -1 : PositionOf(id);
    // The record is back in the view: it stays current.
    if (pos >= 0) {
        m_row = pos;
        SetEofBof(false, false);
    } else if (ViewSize() == 0) {
        InternalFirst();
    } else {
        // The record is gone: the old row number is kept but clamped to the view, e.g. old row 10
        // in a view of 4 rows becomes row 3.
        m_row = std::clamp<std::int64_t>(row, 0, ViewSize() - 1);
        SetEofBof(false, false);
    }
}

// ---- moving -------------------------------------------------------------------------------

void RecordDataset::InternalFirst()
{
    // Learns only one row; BOF is always set, EOF only on an empty view.
    const bool empty = ViewRowsUpTo(1) == 0;
    m_row = empty ? -1 : 0;
    SetEofBof(empty, true);
}

void RecordDataset::InternalLast()
{
    // Needs the full size; on an empty view m_row becomes -1 and both flags are set.
    m_row = ViewSize() - 1;
    SetEofBof(true, ViewSize() == 0);
}

std::int64_t RecordDataset::InternalMoveBy(std::int64_t distance)
{
    // Only as many rows as the move needs are learnt: n is the size, or more than the target.
    const std::int64_t from = std::max<std::int64_t>(m_row, 0);
    // Backwards or in place needs only the current row; forwards needs the target row, and a
    // distance that would overflow asks for every row. From row 5 a move of 3 asks for 9 rows, so
    // row 8 exists when 9 are found.
    const std::int64_t want = distance <= 0 ? from + 1
                              : distance >= std::numeric_limits<std::int64_t>::max() - from - 1
                                  ? std::numeric_limits<std::int64_t>::max()
                                  : from + distance + 1;
    const std::int64_t n = ViewRowsUpTo(want);
    // An empty view leaves the cursor before the first row with both flags set.
    if (n == 0) {
        m_row = -1;
        SetEofBof(true, true);
        return 0;
    }
    // A cursor before the first row moves from row 0.
    if (m_row < 0)
        m_row = 0;
    // A zero move only confirms that the view has a row.
    if (distance == 0)
        return 0;
    // Compared against the room left, so that a huge distance cannot overflow.
    const std::int64_t room = distance > 0 ? n - 1 - m_row : m_row;
    // From row 5 with 7 rows known, a move of 3 has room 1: it stops at row 6, returns 1 and sets
    // EOF. From row 2 a move of -5 has room 2: it stops at row 0, returns -2 and sets BOF.
    const bool beyond = distance > 0 ? distance > room : distance < -room;
    const std::int64_t step = beyond ? (distance > 0 ? room : -room) : distance;
    m_row += step;
    // Only the flag in the direction of the move changes; the other one is cleared.
    if (distance > 0)
        SetEofBof(beyond, false);
    else
        SetEofBof(false, beyond);
    return step;
}

// Record numbers are 1-based; a pending insert reports the number of the row it is shown on.
std::int64_t RecordDataset::InternalRecNo() const
{
    if (m_inserting)
        return m_insertRow + 1;
    return m_row < 0 ? -1 : m_row + 1;
}

void RecordDataset::InternalSetRecNo(std::int64_t recNo)
{
    // Numbers below 1 or past the view are ignored and the cursor stays; only recNo rows are
    // learnt.
    if (recNo < 1 || ViewRowsUpTo(recNo) < recNo)
        return;
    m_row = recNo - 1;
    SetEofBof(false, false);
}

std::int64_t RecordDataset::InternalRecordCount() const
{
    return ViewSize();
}

std::int64_t RecordDataset::InternalRowCount() const
{
    // The pending insert row is counted, matching the rows the display was told about in
    // InternalInsert.
    return ViewSize() + (m_inserting ? 1 : 0);
}

std::int64_t RecordDataset::InternalCurrentRow() const
{
    if (m_inserting)
        return m_insertRow;
    return CurrentId() == kNoRecord ? -1 : m_row;
}

bool RecordDataset::InternalHasRecord() const
{
    return CurrentId() != kNoRecord;
}

// ---- bookmarks ----------------------------------------------------------------------------

std::int64_t RecordDataset::PositionOf(RecordId id) const
{
    // Maps a record id to its view row, or -1 when it is not in the view.
    if (id == kNoRecord)
        return -1;
    // An identity view needs only its rows up to this id checked; if that check finds no deleted
    // record, row and id are the same.
    if (m_identity) {
        EnsureViewRows(static_cast<std::int64_t>(id) + 1);
        if (m_identity)
            return id < m_identityCount ? static_cast<std::int64_t>(id) : -1;
    }
    if (!m_positionsValid) {
        ViewSize(); // the whole view is needed
        // The reverse map has one entry per physical record and stores row + 1, so 0 means not in
        // the view: for view {0, 1, 3, 4}, record 3 holds 3 and answers row 2, record 2 holds 0
        // and answers -1.
        m_position.assign(PhysicalRecordCount(), 0);
        for (std::size_t row = 0; row < m_view.size(); ++row)
            if (m_view[row] < m_position.size())
                m_position[m_view[row]] = static_cast<std::uint32_t>(row + 1);
        m_positionsValid = true;
    }
    if (id >= m_position.size())
        return -1;
    return static_cast<std::int64_t>(m_position[id]) - 1;
}

Bookmark RecordDataset::InternalBookmark() const
{
    const RecordId id = CurrentId();
    // No current record gives an empty bookmark.
    return id == kNoRecord ? Bookmark{} : Bookmark{BookmarkOfRecord(id)};
}

bool RecordDataset::InternalBookmarkValid(Bookmark b) const
{
    if (!b.IsValid())
        return false;
    const RecordId id = RecordOfBookmark(b.id);
    if (id == kNoRecord || id >= PhysicalRecordCount())
        return false;
    // The bookmark must name a live record that the current view shows.
    return !IsRecordDeleted(id) && PositionOf(id) >= 0;
}

void RecordDataset::InternalGotoBookmark(Bookmark b)
{
    const std::int64_t pos = PositionOf(RecordOfBookmark(b.id));
    // A record the view does not show leaves the cursor where it is.
    if (pos < 0)
        return;
    m_row = pos;
    SetEofBof(false, false);
}

// ---- editing ------------------------------------------------------------------------------

void RecordDataset::InternalEdit()
{
    // Loads the current record into m_current; the loop below reads each field from it, decoding
    // every field.
    const RecordBuffer &cur = CurrentBuffer();
    (void)cur;
    m_edit.Reset(m_defs.size());
    for (std::size_t i = 0; i < m_defs.size(); ++i)
        m_edit.values[i] = BufferValue(m_current, static_cast<int>(i));
    m_edit.MarkAllDecoded();
    // The id is what InternalPost writes back to.
    m_edit.id = m_current.id;
    m_editing = true;
}

void RecordDataset::InternalInsert(bool append)
{
    m_edit.Reset(m_defs.size());
    for (Value &v : m_edit.values)
        v.SetNull();
    m_edit.MarkAllDecoded();
    // Appending, or inserting with no current record, puts the new row at the end; otherwise it
    // goes before the current record and takes its row.
    if (append || CurrentId() == kNoRecord) {
        m_insertBefore = append ? kNoRecord : CurrentId();
        m_insertRow = ViewSize();
    } else {
        m_insertBefore = CurrentId();
        m_insertRow = m_row;
    }
    m_inserting = true;
    // The display gets the pending row now; InternalPost or InternalCancel tells it what became of
    // it.
    NotifyRowsInserted(m_insertRow, 1);
}

void RecordDataset::InternalSetFieldValue(int index, Value value)
{
    // Only the edit buffer changes; nothing is written until InternalPost. The index is not
    // range-checked here.
    m_edit.values[static_cast<std::size_t>(index)] = std::move(value);
}

void RecordDataset::InternalPost()
{
    // A post whose write-out failed before left nothing to store: write again.
    if (!m_inserting && !m_editing) {
        Flush();
        return;
    }
    // The flags are cleared only after the driver's write returned, so a write that throws leaves
    // the edit or insert pending.
    if (m_inserting) {
        const RecordId id = m_insertBefore == kNoRecord ? AppendRecord(m_edit)
                                                        : InsertRecord(m_edit, m_insertBefore);
        const std::int64_t pending = m_insertRow;
        m_inserting = false;
        ForgetCachedRecords();
        // kNoRecord: stored, but shown only after the table is read again.
        const std::int64_t row = id == kNoRecord ? -1 : RowForNewRecord(id, pending);
        // The record lands where the pending row was shown, so that row just changes; otherwise
        // the pending row is removed and the record is inserted where it belongs, or the cursor is
        // kept inside the view when it passes no filter.
        if (row >= 0 && row == pending) {
            InsertIntoView(id, row);
            NotifyRowsChanged(row, row);
        } else {
            NotifyRowsRemoved(pending, 1);
            if (row >= 0) {
                InsertIntoView(id, row);
                NotifyRowsInserted(row, 1);
            } else {
                KeepRowInView();
            }
        }
    } else if (m_editing) {
        const RecordId id = m_edit.id;
        WriteRecord(id, m_edit);
        m_editing = false;
        ForgetCachedRecords();
        // The record may move in the order or leave the filter.
        const bool filtered = (Filtered() && m_filter) || HasRange();
        const std::int64_t old = PositionOf(id);
        if ((!m_activeOrder.empty() || filtered) && old >= 0) {
            // Removing first keeps the binary search in RowForNewRecord from comparing the record
            // with its own old copy.
            RemoveFromView(old);
            const std::int64_t row = RowForNewRecord(id, old);
            if (row == old) {
                InsertIntoView(id, row);
                NotifyRowsChanged(row, row);
            } else {
                NotifyRowsRemoved(old, 1);
                if (row >= 0) {
                    InsertIntoView(id, row);
                    NotifyRowsInserted(row, 1);
                } else {
                    KeepRowInView();
                }
            }
        } else if (old >= 0) {
            // With no order, filter or range the row stays where it is and is only repainted.
            NotifyRowsChanged(old, old);
        }
    }
    // Inside a batch the flush waits for InternalEndBatch.
    if (!m_inBatch)
        Flush();
}

// Nothing was written: a pending insert row is taken off the display, an edited row is repainted
// with its stored values.
void RecordDataset::InternalCancel()
{
    if (m_inserting) {
        m_inserting = false;
        NotifyRowsRemoved(m_insertRow, 1);
    } else if (m_editing) {
        m_editing = false;
        if (m_row >= 0)
            NotifyRowsChanged(m_row, m_row);
    }
}

void RecordDataset::InternalDelete()
{
    const RecordId id = CurrentId();
    // The row is taken before the delete, because after it the record has no row.
    const std::int64_t row = m_row;
    DeleteRecord(id);
    ForgetCachedRecords();
    RemoveFromView(row);
    // Deleting the last row moves the cursor to the new last row, or off an empty view.
    KeepRowInView();
    NotifyRowsRemoved(row, 1);
    if (!m_inBatch)
        Flush();
}

void RecordDataset::InternalBeginBatch()
{
    m_inBatch = true;
}

// Ends the batch with one flush for everything posted or deleted during it.
void RecordDataset::InternalEndBatch()
{
    m_inBatch = false;
    Flush();
}

// Clamps the cursor to the last row, which on an empty view is -1; EOF and BOF are both set when
// the view is empty and both cleared otherwise.
void RecordDataset::KeepRowInView()
{
    if (m_row >= ViewSize())
        m_row = ViewSize() - 1;
    const bool empty = ViewSize() == 0;
    SetEofBof(empty, empty);
}

// Turns an identity view into an explicit list of ids so rows can be inserted or erased anywhere.
void RecordDataset::MaterializeView()
{
    if (!m_identity)
        return;
    const std::int64_t count = ViewSize(); // may list the view already
    // ViewSize can find a deleted record and build the list itself, which ends the identity view.
    if (!m_identity)
        return;
    m_view.resize(static_cast<std::size_t>(count));
    std::iota(m_view.begin(), m_view.end(), RecordId{0});
    m_identity = false;
    m_identityCount = m_checkedRows = 0;
    InvalidatePositions();
}

// Rows outside the view are ignored.
void RecordDataset::RemoveFromView(std::int64_t row)
{
    if (row < 0 || row >= ViewSize())
        return;
    // Dropping the last row of an identity view keeps it one: a count of 10 becomes 9.
    if (m_identity && row == m_identityCount - 1) {
        --m_identityCount; // the last record of an identity view: it stays one
        m_checkedRows = std::min(m_checkedRows, m_identityCount);
        return;
    }
    MaterializeView();
    m_view.erase(m_view.begin() + row);
    InvalidatePositions();
}

// Gives the view row for a record, or -1 when the filter or range rejects it; without an order the
// hint is clamped to the view, e.g. hint 7 in 5 rows gives 5.
std::int64_t RecordDataset::RowForNewRecord(RecordId id, std::int64_t hint)
{
    if (!PassesFilterAndRange(id, true, true))
        return -1;
    if (m_activeOrder.empty())
        return std::clamp<std::int64_t>(hint, 0, ViewSize());
    // Binary search for the first row whose key is greater (stable: after equals).
    std::int64_t lo = 0, hi = ViewSize();
    while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        if (CompareKeys(ViewId(mid), id) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void RecordDataset::InsertIntoView(RecordId id, std::int64_t row)
{
    // ViewSize here checks every row, so an identity view that survives has all rows checked.
    const bool atEnd = row == ViewSize();
    // An identity view stays one only when the record is the next physical id and is appended.
    if (m_identity && atEnd && id == m_identityCount) {
        // Appended at the end of an identity view (ViewSize checked every row): it stays one.
        m_checkedRows = ++m_identityCount;
    } else {
        MaterializeView();
        m_view.insert(m_view.begin() + row, id);
        // Appending at the end moves no other row, so one entry keeps the position map valid; an
        // insert elsewhere shifts rows and the map is dropped.
        if (atEnd && m_positionsValid) {
            if (m_position.size() <= id)
                m_position.resize(static_cast<std::size_t>(id) + 1, 0);
            m_position[id] = static_cast<std::uint32_t>(row + 1);
        } else {
            InvalidatePositions();
        }
    }
    // The cursor follows the new record.
    m_row = row;
    SetEofBof(false, false);
}

// ---- views ----------------------------------------------------------------------------------

int RecordDataset::CompareKeys(RecordId a, RecordId b)
{
    // Uses m_scratch and m_current as work buffers; whoever reads m_current next compares its id
    // and reloads it.
    RecordBuffer &ba = m_scratch;
    RecordBuffer &bb = m_current; // reloaded on demand later
    LoadInto(a, ba);
    LoadInto(b, bb);
    for (std::size_t j = 0; j < m_activeOrder.size(); ++j) {
        const OrderField &of = m_activeOrder[j];
        const int index = m_orderIndexes[j];
        // Fields are compared in the order's sequence; a descending field flips the sign, and the
        // first difference decides.
        int c = CompareValues(BufferValue(ba, index), BufferValue(bb, index), of.caseInsensitive);
        if (of.descending)
            c = -c;
        if (c != 0)
            return c;
    }
    return 0;
}

// Loads the record into m_scratch once and tests the range first, then the filter.
bool RecordDataset::PassesFilterAndRange(RecordId id, bool filter, bool range)
{
    const bool useFilter = filter && Filtered() && m_filter;
    const bool useRange = range && HasRange();
    if (!useFilter && !useRange)
        return true;
    LoadInto(id, m_scratch);
    if (useRange) {
        const auto &low = RangeLow();
        const auto &high = RangeHigh();
        for (std::size_t i = 0; i < m_activeOrder.size(); ++i) {
            const OrderField &of = m_activeOrder[i];
            const Value &v = BufferValue(m_scratch, m_orderIndexes[i]);
            // Low and high may set fewer fields than the order; only the set ones are compared.
            // Bounds follow the view's direction: on a descending field with low 10, value 12
            // gives c = -1 and is rejected, value 8 passes.
            if (i < low.size()) {
                int c = CompareValues(v, low[i], of.caseInsensitive);
                if (of.descending)
                    c = -c;
                if (c < 0)
                    return false;
            }
            if (i < high.size()) {
                int c = CompareValues(v, high[i], of.caseInsensitive);
                if (of.descending)
                    c = -c;
                if (c > 0)
                    return false;
            }
        }
    }
    if (useFilter) {
        BufferRecord rec(
            this, m_scratch, [](const void *owner, RecordBuffer &buf, int index) -> const Value & {
                return static_cast<const RecordDataset *>(owner)->BufferValue(buf, index);
            });
        return m_filter->Matches(rec);
    }
    return true;
}

// Sorts ids by the order fields, reading each record once into a key table with one row of k keys
// per record.
void RecordDataset::SortIds(std::vector<RecordId> &ids, const std::vector<OrderField> &order)
{
    const std::size_t k = order.size();
    std::vector<int> indexes;
    for (const OrderField &of : order)
        indexes.push_back(FieldByName(of.name).Index());
    // Keys are read once per record; case-insensitive text keys are folded once.
    std::vector<Value> keys(ids.size() * k);
    for (std::size_t r = 0; r < ids.size(); ++r) {
        LoadInto(ids[r], m_scratch);
        for (std::size_t j = 0; j < k; ++j) {
            Value &key = keys[r * k + j];
            key = BufferValue(m_scratch, indexes[j]);
            if (order[j].caseInsensitive && key.kind() == ValueKind::Text)
                key.SetText(Utf8Upper(key.textValue()));
        }
    }
    std::vector<std::uint32_t> perm(ids.size());
    std::iota(perm.begin(), perm.end(), 0u);
    // A stable sort of indexes: records with equal keys keep their natural order.
    std::stable_sort(perm.begin(), perm.end(), [&](std::uint32_t a, std::uint32_t b) {
        for (std::size_t j = 0; j < k; ++j) {
            int c = CompareValues(keys[a * k + j], keys[b * k + j], false);
            if (order[j].descending)
                c = -c;
            if (c != 0)
                return c < 0;
        }
        return false;
    });
    std::vector<RecordId> sorted(ids.size());
    for (std::size_t r = 0; r < perm.size(); ++r)
        sorted[r] = ids[perm[r]];
    ids.swap(sorted);
}

// Gives the first index whose fields match the order name by name, with the same direction and
// case rule; each can be set on a field or on the whole index.
std::optional<IndexDef> RecordDataset::MatchingIndex(const std::vector<OrderField> &order) const
{
    for (const IndexDef &d : TableIndexDefs()) {
        // A unique index lists one record of equal keys only: it is no order of all records;
        // an index on an expression orders by something else than the fields' values.
        if (d.unique || !d.expression.empty() || d.fields.size() != order.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < order.size() && same; ++i) {
            const OrderField &f = d.fields[i];
            same = EqualsNoCase(f.name, order[i].name) &&
                   (f.descending || d.descending) == order[i].descending &&
                   (f.caseInsensitive || d.caseInsensitive) == order[i].caseInsensitive;
        }
        if (same)
            return d;
    }
    return std::nullopt;
}

void RecordDataset::BuildView()
{
    const std::vector<OrderField> &order = Order();
    const bool useFilter = Filtered() && m_filter;
    // Cached buffers are dropped before the view changes.
    ForgetCachedRecords();
    // The database does what it can; the rest is done here.
    static const std::string kNoFilter;
    static const std::vector<Value> kNoRange;
    const ViewRequest request{order, useFilter ? Filter() : kNoFilter, GetFilterOptions(),
                              HasRange() ? RangeLow() : kNoRange,
                              HasRange() ? RangeHigh() : kNoRange};
    // With no index named the database gets the whole request; with an index named it gets an
    // empty one, so the named index sets the order. m_pushed records what the database did.
    m_pushed = IndexName().empty()
                   ? PushDownView(request)
                   : PushDownView(ViewRequest{{}, kNoFilter, {}, kNoRange, kNoRange});
    // Whatever the database did not do is left to this method.
    const bool orderLeft = !order.empty() && !m_pushed.ordered;
    const bool filterLeft = useFilter && !m_pushed.filtered;
    const bool rangeLeft = HasRange() && !m_pushed.ranged;

    m_activeOrder = order;
    m_orderIndexes.clear();
    for (const OrderField &of : order)
        m_orderIndexes.push_back(FieldByName(of.name).Index());
    InvalidatePositions();

    // The index the view follows: the one named, or one whose fields are the order's.
    std::optional<IndexDef> index;
    if (!IndexName().empty()) {
        for (const IndexDef &d : TableIndexDefs())
            if (EqualsNoCase(d.name, IndexName()))
                index = d;
    } else if (orderLeft) {
        index = MatchingIndex(order);
    }
    m_source.reset();
    // An index with nothing left to filter is read on demand: the view starts empty and
    // EnsureViewRows fills it from the source.
    if (index && !filterLeft && !rangeLeft) {
        if ((m_source = IndexOrderSource(*index))) {
            m_view.clear();
            m_identity = false;
            m_identityCount = m_checkedRows = 0;
            return;
        }
    }
    std::vector<RecordId> ids;
    // Otherwise the index order is read in full, when the driver can.
    const bool ordered = index && ReadIndexOrder(*index, ids);
    // The table's own order with nothing to take out: row i is record i, no list is built.
    const bool plain = !ordered && !orderLeft && !filterLeft && !rangeLeft;
    // Row i is record i: no list is kept. If natural order can skip deleted records, m_checkedRows
    // starts at 0 and EnsureViewRows looks for them as rows are asked for.
    if (plain && (NaturalOrderIsIdentity() || NaturalOrderSkipsOnlyDeleted())) {
        m_view.clear();
        m_view.shrink_to_fit();
        m_identity = true;
        m_identityCount = PhysicalRecordCount();
        m_checkedRows = NaturalOrderIsIdentity() ? m_identityCount : 0;
        return;
    }
    m_identity = false;
    m_identityCount = m_checkedRows = 0;
    // No index order: natural order, sorted here when the order is left.
    if (!ordered) {
        NaturalOrder(ids);
        if (orderLeft)
            SortIds(ids, order);
    }
    if (filterLeft || rangeLeft) {
        // Compacts in place: ids that pass move to the front and the tail is cut.
        std::size_t out = 0;
        for (const RecordId id : ids)
            if (PassesFilterAndRange(id, filterLeft, rangeLeft))
                ids[out++] = id;
        ids.resize(out);
    }
    m_view.swap(ids);
}

void RecordDataset::InternalApplyView()
{
    BuildView();
    // Learns one row only: the cursor goes to row 0, or -1 on an empty view.
    m_row = ViewRowsUpTo(1) == 0 ? -1 : 0;
}

bool RecordDataset::InternalFindAfterViewChange(Bookmark b)
{
    // The database ran the query anew for the view: like a query opened again, the view
    // starts at its first row (finding the record would count every row before it).
    if (m_pushed.ordered || m_pushed.filtered || m_pushed.ranged)
        return false;
    // Without an index source the base class finds the record.
    if (!m_source)
        return Dataset::InternalFindAfterViewChange(b);
    // An order read on demand is not read to its end to find one record: the record stays
    // current when it is among the first rows, as it is after opening.
    constexpr std::int64_t kLookAhead = 1 << 16;
    const RecordId id = RecordOfBookmark(b.id);
    // Only the first kLookAhead rows are read and searched; a record after them is not found.
    const std::int64_t rows = ViewRowsUpTo(kLookAhead);
    for (std::int64_t row = 0; row < rows; ++row)
        if (ViewId(row) == id) {
            m_row = row;
            SetEofBof(false, false);
            return true;
        }
    return false;
}

void RecordDataset::InternalPrepareFilter(const std::string &text, FilterOptions options)
{
    std::vector<FilterField> fields;
    for (int i = 0; i < FieldCount(); ++i)
        fields.push_back(FilterField{FieldAt(i).FieldName(), FieldAt(i).DataType()});
    auto parsed = FilterExpression::Parse(text, fields, options);
    // m_filter is replaced only when Parse returns, so a parse that throws keeps the previous
    // filter.
    m_filter = std::move(parsed);
}

std::vector<OrderField> RecordDataset::InternalIndexOrder(const std::string &name) const
{
    return Dataset::InternalIndexOrder(name);
}

// ---- locate ---------------------------------------------------------------------------------

bool RecordDataset::LocateMatches(RecordBuffer &buf, const std::vector<int> &indexes,
                                  const std::vector<Value> &values,
                                  const std::vector<std::string> &keyTexts, LocateOptions options,
                                  std::string &text) const
{
    // Every key field must match; the first miss gives false. text is a reused work string.
    for (std::size_t j = 0; j < indexes.size(); ++j) {
        const Value &v = BufferValue(buf, indexes[j]);
        const Value &key = values[j];
        bool match;
        if (key.IsNull()) {
            // A null key matches a null field or an empty text field.
            match = v.IsNull() || (v.kind() == ValueKind::Text && v.textValue().empty());
        } else if (key.kind() == ValueKind::Text) {
            // Text keys compare with the field's text; null reads as the empty text.
            LocateText(v, text);
            if (options.partialKey)
                match = BeginsWith(text, keyTexts[j], options.caseInsensitive);
            else if (options.caseInsensitive)
                match = EqualsNoCase(text, keyTexts[j]);
            else
                match = text == keyTexts[j] ||
                        (v.kind() != ValueKind::Text && !v.IsNull() && CompareValues(v, key) == 0);
        } else {
            // Other keys need a non-null field that compares equal under the locate's case rule.
            match = !v.IsNull() && CompareValues(v, key, options.caseInsensitive) == 0;
        }
        if (!match)
            return false;
    }
    return true;
}

// nullopt means this view cannot be searched by key and InternalLocate walks it; true or false is
// the answer of a binary search.
std::optional<bool> RecordDataset::SeekLocate(const std::vector<int> &indexes,
                                              const std::vector<Value> &values,
                                              LocateOptions options)
{
    // The key fields must lead the order, ascending, with the locate's case rule, and each
    // key must compare the way the sort did: text keys on text fields, numbers on numbers.
    if (m_activeOrder.size() < indexes.size() || indexes.empty())
        return std::nullopt;
    for (std::size_t j = 0; j < indexes.size(); ++j) {
        const OrderField &of = m_activeOrder[j];
        if (m_orderIndexes[j] != indexes[j] || of.descending || values[j].IsNull())
            return std::nullopt;
        const FieldType type = FieldAt(indexes[j]).DataType();
        const bool textField = IsTextType(type);
        const bool textKey = values[j].kind() == ValueKind::Text;
        // One partial case-insensitive text key on a case-sensitive order has its own search.
        if (textField && textKey && indexes.size() == 1 && options.partialKey &&
            options.caseInsensitive && !of.caseInsensitive)
            return CaseBlindPrefixSeek(indexes[0], values[0].textValue());
        if (textField != textKey || (!textField && !IsNumericType(type)) ||
            (textKey && of.caseInsensitive != options.caseInsensitive))
            return std::nullopt;
        if (!textField && (options.partialKey || options.caseInsensitive))
            return std::nullopt;
    }
    // First row whose key is not less than the values; a partial text key finds the first
    // text that begins with it the same way.
    std::int64_t lo = 0, hi = ViewSize();
    while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        LoadInto(ViewId(mid), m_scratch);
        int c = 0;
        for (std::size_t j = 0; j < indexes.size() && c == 0; ++j) {
            const Value &v = BufferValue(m_scratch, indexes[j]);
            // A null field is taken as less than any key, so the search passes over nulls. Fields
            // are compared in turn until one differs.
            c = v.IsNull() ? -1 : CompareValues(v, values[j], options.caseInsensitive);
        }
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    // The search gives the first row not below the key, so if that row does not match, no later
    // row does; e.g. rows "ab", "ac", "b" with partial key "aa" stop at "ac", which does not begin
    // with it, giving false.
    if (lo >= ViewSize())
        return false;
    std::vector<std::string> keyTexts(values.size());
    for (std::size_t j = 0; j < values.size(); ++j)
        LocateText(values[j], keyTexts[j]);
    std::string text;
    LoadInto(ViewId(lo), m_scratch);
    if (!LocateMatches(m_scratch, indexes, values, keyTexts, options, text))
        return false;
    m_row = lo;
    SetEofBof(false, false);
    return true;
}

// Gives the first row from lo on whose field is not below the key under case-sensitive comparison;
// null fields count as below every key.
std::int64_t RecordDataset::LowerBound(int index, const Value &key, std::int64_t lo)
{
    std::int64_t hi = ViewSize();
    while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        LoadInto(ViewId(mid), m_scratch);
        const Value &v = BufferValue(m_scratch, index);
        if (v.IsNull() || CompareValues(v, key, false) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

namespace {

// The case variants of a character in ascending order (byte order of UTF-8 is code point
// order).
std::vector<char32_t> CaseVariants(char32_t cp)
{
    // For 'a' this gives {'A', 'a'}; a character without case gives itself only.
    std::vector<char32_t> v{cp, FoldUpper(cp), FoldLower(cp)};
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

// Reads at most limit code points; a limit of the prefix's byte size always covers the whole
// prefix.
std::vector<char32_t> CodePoints(std::string_view text, std::size_t limit)
{
    std::vector<char32_t> out;
    for (std::size_t pos = 0; pos < text.size() && out.size() < limit;)
        out.push_back(NextCodePoint(text, pos));
    return out;
}

} // namespace

// Finds, in a case-sensitive ascending order, the first text beginning with the prefix ignoring
// case by searching for a growing sequence of case variants of the prefix.
std::optional<bool> RecordDataset::CaseBlindPrefixSeek(int index, const std::string &prefix)
{
    const std::vector<char32_t> p = CodePoints(prefix, prefix.size());
    const std::int64_t n = ViewSize();
    // Every text that begins with the prefix, ignoring case, lies at or after the prefix made
    // of the smallest variants; a near miss k tells the next candidate: k's matching part, then
    // the next larger variant at the last place where one exists, then the smallest ones.
    std::vector<char32_t> candidate;
    for (const char32_t c : p)
        candidate.push_back(CaseVariants(c).front());
    std::int64_t lo = 0;
    std::string text;
    constexpr int kMaxSeeks = 64; // beyond that the plain walk is as good
    // Each round searches from the previous hit, because candidates only grow.
    for (int seek = 0; seek < kMaxSeeks; ++seek) {
        std::string key;
        for (const char32_t c : candidate)
            AppendUtf8(key, c);
        lo = LowerBound(index, Value::Str(key), lo);
        if (lo >= n)
            return false;
        LoadInto(ViewId(lo), m_scratch);
        LocateText(BufferValue(m_scratch, index), text);
        // Rows "AC", "Ab", "ax" with prefix "ab": "AB" lands on "AC", which fails; "A" matches, so
        // j is 1.
        if (BeginsWith(text, prefix, true)) {
            m_row = lo;
            SetEofBof(false, false);
            return true;
        }
        const std::vector<char32_t> k = CodePoints(text, p.size() + 1);
        std::size_t j = 0;
        while (j < p.size() && j < k.size() && FoldUpper(k[j]) == FoldUpper(p[j]))
            ++j;
        bool next = false;
        // Goes back from the first mismatch: 'B' is not above 'C', 'b' is, so the candidate
        // becomes "Ab", which finds row 1.
        for (std::size_t i = j + 1; i-- > 0 && !next;) {
            for (const char32_t variant : CaseVariants(p[i])) {
                if (i < k.size() && variant <= k[i])
                    continue;
                candidate.assign(k.begin(), k.begin() + static_cast<std::ptrdiff_t>(i));
                candidate.push_back(variant);
                for (std::size_t t = i + 1; t < p.size(); ++t)
                    candidate.push_back(CaseVariants(p[t]).front());
                next = true;
                break;
            }
        }
        // No larger candidate exists, so no text beginning with the prefix lies ahead.
        if (!next)
            return false;
    }
    // Too many rounds: nullopt lets InternalLocate walk the view.
    return std::nullopt;
}

bool RecordDataset::InternalLocate(const std::vector<Field *> &fields,
                                   const std::vector<Value> &values, LocateOptions options)
{
    std::vector<int> indexes;
    for (const Field *f : fields)
        indexes.push_back(f->Index());
    // A found or not-found answer from the search is final; only nullopt walks.
    if (const std::optional<bool> found = SeekLocate(indexes, values, options))
        return *found;
    // The key texts are built once for the whole walk.
    std::vector<std::string> keyTexts(values.size());
    for (std::size_t j = 0; j < values.size(); ++j)
        LocateText(values[j], keyTexts[j]);
    std::string text;
    const std::int64_t n = ViewSize();
    // Walks every row from the first and stops at the first match; the full view is learnt to get
    // n.
    for (std::int64_t row = 0; row < n; ++row) {
        LoadInto(ViewId(row), m_scratch);
        if (LocateMatches(m_scratch, indexes, values, keyTexts, options, text)) {
            m_row = row;
            SetEofBof(false, false);
            return true;
        }
    }
    return false;
}

} // namespace vellum::engine

// The cursor, edit buffer, views (order, filter, range) and locate of record-number tables.
#include "engine/record_dataset.h"

#include "engine/error.h"
#include "engine/unicode.h"

#include <algorithm>
#include <numeric>

namespace vellum::engine {

namespace {

const Value kNullValue;

// Gives the filter the fields of a buffer, decoding them on demand.
class BufferRecord final : public FilterRecord {
public:
    using Decode = const Value &(*)(const void *owner, RecordBuffer &buf, int index);
    BufferRecord(const void *owner, RecordBuffer &buf, Decode decode)
        : m_owner(owner), m_buf(buf), m_decode(decode)
    {
    }
    const Value &FieldValue(int index) override { return m_decode(m_owner, m_buf, index); }

private:
    const void *m_owner;
    RecordBuffer &m_buf;
    Decode m_decode;
};

// Text of a value as locate compares it.
void LocateText(const Value &v, std::string &out)
{
    out.clear();
    v.AppendText(out);
}

bool BeginsWith(std::string_view text, std::string_view prefix, bool caseInsensitive)
{
    if (!caseInsensitive)
        return text.substr(0, prefix.size()) == prefix;
    std::size_t tp = 0, pp = 0;
    while (pp < prefix.size()) {
        if (tp >= text.size())
            return false;
        if (FoldUpper(NextCodePoint(text, tp)) != FoldUpper(NextCodePoint(prefix, pp)))
            return false;
    }
    return true;
}

} // namespace

void RecordBuffer::Reset(std::size_t fieldCount)
{
    id = kNoRecord;
    if (values.size() != fieldCount)
        values.resize(fieldCount);
    decoded.assign(fieldCount, 0);
    raw.clear();
}

void RecordBuffer::MarkAllDecoded()
{
    std::fill(decoded.begin(), decoded.end(), std::uint8_t{1});
}

RecordDataset::RecordDataset() = default;

RecordDataset::~RecordDataset() = default;

// ---- driver defaults ------------------------------------------------------------------

void RecordDataset::ReloadTable()
{
    CloseTable();
    std::vector<FieldDef> defs;
    OpenTable(defs);
    if (defs.size() != m_defs.size())
        Fail(kErrBadFile, "The table's fields changed while it was open");
}

void RecordDataset::NaturalOrder(std::vector<RecordId> &ids) const
{
    const RecordId n = PhysicalRecordCount();
    ids.clear();
    ids.reserve(n);
    for (RecordId id = 0; id < n; ++id)
        if (!IsRecordDeleted(id))
            ids.push_back(id);
}

void RecordDataset::DecodeField(RecordBuffer &, int) const {}

void RecordDataset::WriteRecord(RecordId, const RecordBuffer &)
{
    throw Error::notSupported("Changing records of " + DriverName() + " tables");
}

RecordId RecordDataset::AppendRecord(const RecordBuffer &)
{
    throw Error::notSupported("Adding records to " + DriverName() + " tables");
}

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

// ---- buffers ------------------------------------------------------------------------------

const Value &RecordDataset::BufferValue(RecordBuffer &buf, int index) const
{
    const auto i = static_cast<std::size_t>(index);
    if (!buf.decoded[i]) {
        DecodeField(buf, index);
        buf.decoded[i] = 1;
    }
    return buf.values[i];
}

void RecordDataset::LoadInto(RecordId id, RecordBuffer &buf) const
{
    buf.Reset(m_defs.size());
    ReadRecord(id, buf);
    buf.id = id;
}

RecordId RecordDataset::CurrentId() const
{
    if (m_row < 0 || m_row >= static_cast<std::int64_t>(m_view.size()))
        return kNoRecord;
    return m_view[static_cast<std::size_t>(m_row)];
}

const RecordBuffer &RecordDataset::CurrentBuffer() const
{
    const RecordId id = CurrentId();
    if (m_current.id != id)
        LoadInto(id, m_current);
    return m_current;
}

const Value &RecordDataset::FieldValue(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_defs.size())
        Fail(kErrFieldNotFound, "Field index out of range: " + std::to_string(index));
    if (m_editing || m_inserting)
        return m_edit.values[static_cast<std::size_t>(index)];
    if (CurrentId() == kNoRecord)
        return kNullValue;
    CurrentBuffer();
    return BufferValue(m_current, index);
}

// ---- open, close, refresh ---------------------------------------------------------------

void RecordDataset::InternalOpen(std::vector<FieldDef> &defs)
{
    m_view.clear();
    m_position.clear();
    m_positionsValid = false;
    m_row = -1;
    m_current = RecordBuffer{};
    m_edit = RecordBuffer{};
    m_scratch = RecordBuffer{};
    m_editing = m_inserting = false;
    m_filter.reset();
    OpenTable(defs);
    m_defs = defs;
    m_inBatch = false;
}

void RecordDataset::InternalClose()
{
    try {
        Flush();
    } catch (...) {
        m_view.clear();
        m_filter.reset();
        CloseTable();
        throw;
    }
    m_view.clear();
    m_view.shrink_to_fit();
    m_position.clear();
    m_position.shrink_to_fit();
    m_positionsValid = false;
    m_row = -1;
    m_current = RecordBuffer{};
    m_filter.reset();
    m_inBatch = false;
    CloseTable();
}

void RecordDataset::InternalRefresh()
{
    const RecordId id = CurrentId();
    const std::int64_t row = m_row;
    Flush();
    ReloadTable();
    m_current.id = kNoRecord;
    BuildView();
    const std::int64_t pos = id == kNoRecord ? -1 : PositionOf(id);
    if (pos >= 0) {
        m_row = pos;
        SetEofBof(false, false);
    } else if (m_view.empty()) {
        InternalFirst();
    } else {
        m_row = std::clamp<std::int64_t>(row, 0, ViewSize() - 1);
        SetEofBof(false, false);
    }
}

// ---- moving -------------------------------------------------------------------------------

void RecordDataset::InternalFirst()
{
    m_row = m_view.empty() ? -1 : 0;
    SetEofBof(m_view.empty(), true);
}

void RecordDataset::InternalLast()
{
    m_row = ViewSize() - 1;
    SetEofBof(true, m_view.empty());
}

std::int64_t RecordDataset::InternalMoveBy(std::int64_t distance)
{
    const std::int64_t n = ViewSize();
    if (n == 0) {
        m_row = -1;
        SetEofBof(true, true);
        return 0;
    }
    if (m_row < 0)
        m_row = 0;
    if (distance == 0)
        return 0;
    // Compared against the room left, so that a huge distance cannot overflow.
    const std::int64_t room = distance > 0 ? n - 1 - m_row : m_row;
    const bool beyond = distance > 0 ? distance > room : distance < -room;
    const std::int64_t step = beyond ? (distance > 0 ? room : -room) : distance;
    m_row += step;
    if (distance > 0)
        SetEofBof(beyond, false);
    else
        SetEofBof(false, beyond);
    return step;
}

std::int64_t RecordDataset::InternalRecNo() const
{
    if (m_inserting)
        return m_insertRow + 1;
    return m_row < 0 ? -1 : m_row + 1;
}

void RecordDataset::InternalSetRecNo(std::int64_t recNo)
{
    if (recNo < 1 || recNo > ViewSize())
        return;
    m_row = recNo - 1;
    SetEofBof(false, false);
}

std::int64_t RecordDataset::InternalRecordCount() const
{
    return ViewSize();
}

bool RecordDataset::InternalHasRecord() const
{
    return CurrentId() != kNoRecord;
}

// ---- bookmarks ----------------------------------------------------------------------------

std::int64_t RecordDataset::PositionOf(RecordId id) const
{
    if (id == kNoRecord)
        return -1;
    if (!m_positionsValid) {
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
    return Bookmark{CurrentId()};
}

bool RecordDataset::InternalBookmarkValid(Bookmark b) const
{
    if (b.id >= PhysicalRecordCount())
        return false;
    const auto id = static_cast<RecordId>(b.id);
    return !IsRecordDeleted(id) && PositionOf(id) >= 0;
}

void RecordDataset::InternalGotoBookmark(Bookmark b)
{
    const std::int64_t pos = PositionOf(static_cast<RecordId>(b.id));
    if (pos < 0)
        return;
    m_row = pos;
    SetEofBof(false, false);
}

// ---- editing ------------------------------------------------------------------------------

void RecordDataset::InternalEdit()
{
    const RecordBuffer &cur = CurrentBuffer();
    (void)cur;
    m_edit.Reset(m_defs.size());
    for (std::size_t i = 0; i < m_defs.size(); ++i)
        m_edit.values[i] = BufferValue(m_current, static_cast<int>(i));
    m_edit.MarkAllDecoded();
    m_edit.id = m_current.id;
    m_editing = true;
}

void RecordDataset::InternalInsert(bool append)
{
    m_edit.Reset(m_defs.size());
    for (Value &v : m_edit.values)
        v.SetNull();
    m_edit.MarkAllDecoded();
    if (append || CurrentId() == kNoRecord) {
        m_insertBefore = append ? kNoRecord : CurrentId();
        m_insertRow = ViewSize();
    } else {
        m_insertBefore = CurrentId();
        m_insertRow = m_row;
    }
    m_inserting = true;
}

void RecordDataset::InternalSetFieldValue(int index, Value value)
{
    m_edit.values[static_cast<std::size_t>(index)] = std::move(value);
}

void RecordDataset::InternalPost()
{
    // A post whose write-out failed before left nothing to store: write again.
    if (!m_inserting && !m_editing) {
        Flush();
        return;
    }
    if (m_inserting) {
        const RecordId id = m_insertBefore == kNoRecord ? AppendRecord(m_edit)
                                                        : InsertRecord(m_edit, m_insertBefore);
        m_inserting = false;
        m_current.id = kNoRecord;
        // kNoRecord: stored, but shown only after the table is read again.
        if (id != kNoRecord)
            PlaceInView(id, m_insertRow);
    } else if (m_editing) {
        const RecordId id = m_edit.id;
        WriteRecord(id, m_edit);
        m_editing = false;
        m_current.id = kNoRecord;
        // The record may move in the order or leave the filter.
        const bool filtered = (Filtered() && m_filter) || HasRange();
        if (!m_activeOrder.empty() || filtered) {
            const std::int64_t row = PositionOf(id);
            if (row >= 0)
                RemoveFromView(row);
            PlaceInView(id, row);
        }
    }
    if (!m_inBatch)
        Flush();
}

void RecordDataset::InternalCancel()
{
    m_editing = m_inserting = false;
}

void RecordDataset::InternalDelete()
{
    const RecordId id = CurrentId();
    DeleteRecord(id);
    m_current.id = kNoRecord;
    RemoveFromView(m_row);
    if (m_row >= ViewSize())
        m_row = ViewSize() - 1;
    SetEofBof(m_view.empty(), m_view.empty());
    if (!m_inBatch)
        Flush();
}

void RecordDataset::InternalBeginBatch()
{
    m_inBatch = true;
}

void RecordDataset::InternalEndBatch()
{
    m_inBatch = false;
    Flush();
}

void RecordDataset::RemoveFromView(std::int64_t row)
{
    if (row < 0 || row >= ViewSize())
        return;
    m_view.erase(m_view.begin() + row);
    InvalidatePositions();
}

void RecordDataset::PlaceInView(RecordId id, std::int64_t hint)
{
    if (!PassesFilterAndRange(id)) {
        // The record is stored but not visible: stay near where it was.
        if (m_row >= ViewSize())
            m_row = ViewSize() - 1;
        SetEofBof(m_view.empty(), m_view.empty());
        return;
    }
    std::int64_t row;
    if (!m_activeOrder.empty()) {
        // Binary search for the first row whose key is greater (stable: after equals).
        std::int64_t lo = 0, hi = ViewSize();
        while (lo < hi) {
            const std::int64_t mid = lo + (hi - lo) / 2;
            if (CompareKeys(m_view[static_cast<std::size_t>(mid)], id) <= 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        row = lo;
    } else {
        row = std::clamp<std::int64_t>(hint, 0, ViewSize());
    }
    const bool atEnd = row == ViewSize();
    m_view.insert(m_view.begin() + row, id);
    if (atEnd && m_positionsValid) {
        if (m_position.size() <= id)
            m_position.resize(static_cast<std::size_t>(id) + 1, 0);
        m_position[id] = static_cast<std::uint32_t>(row + 1);
    } else {
        InvalidatePositions();
    }
    m_row = row;
    SetEofBof(false, false);
}

// ---- views ----------------------------------------------------------------------------------

int RecordDataset::CompareKeys(RecordId a, RecordId b)
{
    RecordBuffer &ba = m_scratch;
    RecordBuffer &bb = m_current; // reloaded on demand later
    LoadInto(a, ba);
    LoadInto(b, bb);
    for (std::size_t j = 0; j < m_activeOrder.size(); ++j) {
        const OrderField &of = m_activeOrder[j];
        const int index = m_orderIndexes[j];
        int c = CompareValues(BufferValue(ba, index), BufferValue(bb, index), of.caseInsensitive);
        if (of.descending)
            c = -c;
        if (c != 0)
            return c;
    }
    return 0;
}

bool RecordDataset::PassesFilterAndRange(RecordId id)
{
    const bool useFilter = Filtered() && m_filter;
    if (!useFilter && !HasRange())
        return true;
    LoadInto(id, m_scratch);
    if (HasRange()) {
        const auto &low = RangeLow();
        const auto &high = RangeHigh();
        for (std::size_t i = 0; i < m_activeOrder.size(); ++i) {
            const OrderField &of = m_activeOrder[i];
            const Value &v = BufferValue(m_scratch, m_orderIndexes[i]);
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

void RecordDataset::BuildView()
{
    std::vector<RecordId> ids;
    const std::vector<OrderField> &order = Order();
    bool ordered = false;
    if (!IndexName().empty()) {
        for (const IndexDef &d : TableIndexDefs())
            if (EqualsNoCase(d.name, IndexName()) && ReadIndexOrder(d, ids)) {
                ordered = true;
                break;
            }
    }
    if (!ordered) {
        NaturalOrder(ids);
        if (!order.empty())
            SortIds(ids, order);
    }
    m_activeOrder = order;
    m_orderIndexes.clear();
    for (const OrderField &of : order)
        m_orderIndexes.push_back(FieldByName(of.name).Index());
    m_current.id = kNoRecord;
    if ((Filtered() && m_filter) || HasRange()) {
        std::size_t out = 0;
        for (const RecordId id : ids)
            if (PassesFilterAndRange(id))
                ids[out++] = id;
        ids.resize(out);
    }
    m_view.swap(ids);
    InvalidatePositions();
}

void RecordDataset::InternalApplyView()
{
    BuildView();
    m_row = m_view.empty() ? -1 : 0;
}

void RecordDataset::InternalPrepareFilter(const std::string &text, FilterOptions options)
{
    std::vector<FilterField> fields;
    for (int i = 0; i < FieldCount(); ++i)
        fields.push_back(FilterField{FieldAt(i).FieldName(), FieldAt(i).DataType()});
    auto parsed = FilterExpression::Parse(text, fields, options);
    m_filter = std::move(parsed);
}

std::vector<OrderField> RecordDataset::InternalIndexOrder(const std::string &name) const
{
    return Dataset::InternalIndexOrder(name);
}

// ---- locate ---------------------------------------------------------------------------------

bool RecordDataset::InternalLocate(const std::vector<Field *> &fields,
                                   const std::vector<Value> &values, LocateOptions options)
{
    std::vector<int> indexes;
    for (const Field *f : fields)
        indexes.push_back(f->Index());
    std::vector<std::string> keyTexts(values.size());
    for (std::size_t j = 0; j < values.size(); ++j)
        LocateText(values[j], keyTexts[j]);
    std::string text;
    for (std::size_t row = 0; row < m_view.size(); ++row) {
        LoadInto(m_view[row], m_scratch);
        bool match = true;
        for (std::size_t j = 0; j < indexes.size() && match; ++j) {
            const Value &v = BufferValue(m_scratch, indexes[j]);
            const Value &key = values[j];
            if (key.IsNull()) {
                match = v.IsNull() || (v.kind() == ValueKind::Text && v.textValue().empty());
            } else if (key.kind() == ValueKind::Text) {
                // Text keys compare with the field's text; null reads as the empty text.
                LocateText(v, text);
                if (options.partialKey)
                    match = BeginsWith(text, keyTexts[j], options.caseInsensitive);
                else if (options.caseInsensitive)
                    match = EqualsNoCase(text, keyTexts[j]);
                else
                    match = text == keyTexts[j] || (v.kind() != ValueKind::Text && !v.IsNull() &&
                                                    CompareValues(v, key) == 0);
            } else {
                match = !v.IsNull() && CompareValues(v, key, options.caseInsensitive) == 0;
            }
        }
        if (match) {
            m_row = static_cast<std::int64_t>(row);
            SetEofBof(false, false);
            return true;
        }
    }
    return false;
}

} // namespace vellum::engine

// The dataset state machine, field list, observers and the checks shared by every driver.
#include "engine/dataset.h"

#include "engine/error.h"
#include "engine/unicode.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>

namespace vellum::engine {

namespace {

// Strips every byte up to and including space (controls too) from both ends; bytes above 0x7F are
// kept because of the unsigned cast.
std::string_view TrimName(std::string_view t)
{
    while (!t.empty() && static_cast<unsigned char>(t.front()) <= ' ')
        t.remove_prefix(1);
    while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ')
        t.remove_suffix(1);
    return t;
}

// Splits on ';' and drops blank pieces, e.g. " A; ;B;" gives {"A","B"} and "" gives none. The
// views point into names, which must outlive the result.
std::vector<std::string_view> SplitNames(std::string_view names)
{
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= names.size()) {
        const std::size_t end = names.find(';', start);
        const std::string_view piece =
            TrimName(names.substr(start, end == std::string_view::npos ? names.npos : end - start));
        if (!piece.empty())
            out.push_back(piece);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return out;
}

} // namespace

// The array order must match the enum numbers, and a value past the end gives an empty name.
std::string_view DatasetStateName(DatasetState state)
{
    static const std::string_view kNames[] = {
        "dsInactive",   "dsBrowse",       "dsEdit",     "dsInsert",   "dsSetKey",
        "dsCalcFields", "dsFilter",       "dsNewValue", "dsOldValue", "dsCurValue",
        "dsBlockRead",  "dsInternalCalc", "dsOpening"};
    const auto i = static_cast<std::size_t>(state);
    return i < std::size(kNames) ? kNames[i] : std::string_view{};
}

std::string IndexDef::FieldsText() const
{
    std::string out;
    for (const OrderField &f : fields) {
        if (!out.empty())
            out += ';';
        out += f.name;
    }
    return out;
}

namespace {
// A process-wide atomic counter whose first value is 1, so a version is never repeated by any
// dataset, on any thread.
std::uint64_t NextDataVersion()
{
    static std::atomic<std::uint64_t> next{0};
    return ++next;
}
} // namespace

Dataset::Dataset() : m_dataVersion(NextDataVersion()) {}

Dataset::~Dataset() = default;

// Prefixes the table name when there is one and always throws.
void Dataset::Fail(int code, const std::string &message) const
{
    const std::string name = TableName();
    throw Error(code, name.empty() ? message : name + ": " + message);
}

void Dataset::CheckActive() const
{
    if (!Active())
        Fail(kErrState, "Cannot perform this operation on a closed dataset");
}

void Dataset::TellObservers(void (DatasetObserver::*notice)(Dataset &))
{
    TellObservers([&](DatasetObserver &o) { (o.*notice)(*this); });
}

// Observers are told from a copy of the list, so one that adds or removes observers does not upset
// the iteration.
void Dataset::TellObservers(const std::function<void(DatasetObserver &)> &tell)
{
    // While controls are disabled, one DataChanged at the end stands for every notice.
    if (m_disableCount > 0) {
        // Held notices are dropped here; EnableControls sends a single StateChanged and
        // DataChanged instead.
        m_pendingChange = true;
        return;
    }
    for (DatasetObserver *o : std::vector<DatasetObserver *>(m_observers))
        tell(*o);
}

// Setting the same state again tells no one.
void Dataset::SetState(DatasetState state)
{
    if (m_state == state)
        return;
    m_state = state;
    TellObservers(&DatasetObserver::StateChanged);
}

// The version changes even when the notice is held back, so DataVersion tracks every change.
void Dataset::NotifyDataChanged()
{
    m_dataVersion = NextDataVersion();
    TellObservers(&DatasetObserver::DataChanged);
}

void Dataset::NotifyScrolled()
{
    TellObservers(&DatasetObserver::Scrolled);
}

void Dataset::NotifyRecordChanged(const Field *field)
{
    TellObservers([&](DatasetObserver &o) { o.RecordChanged(*this, field); });
}

// Marks that this operation told its rows, so EndChange will not add a DataChanged.
void Dataset::NotifyRowsInserted(std::int64_t first, std::int64_t count)
{
    m_dataVersion = NextDataVersion();
    m_rowNoticeSent = true;
    TellObservers([&](DatasetObserver &o) { o.RowsInserted(*this, first, count); });
}

void Dataset::NotifyRowsRemoved(std::int64_t first, std::int64_t count)
{
    m_dataVersion = NextDataVersion();
    m_rowNoticeSent = true;
    TellObservers([&](DatasetObserver &o) { o.RowsRemoved(*this, first, count); });
}

void Dataset::NotifyRowsChanged(std::int64_t first, std::int64_t last)
{
    m_dataVersion = NextDataVersion();
    m_rowNoticeSent = true;
    TellObservers([&](DatasetObserver &o) { o.RowsChanged(*this, first, last); });
}

// Clears the mark so the next operation starts fresh.
void Dataset::EndChange()
{
    if (!m_rowNoticeSent)
        NotifyDataChanged();
    m_rowNoticeSent = false;
}

// Null and an already registered observer are ignored.
void Dataset::AddObserver(DatasetObserver *observer)
{
    if (observer &&
        std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void Dataset::RemoveObserver(DatasetObserver *observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer),
                      m_observers.end());
}

void Dataset::DisableControls()
{
    ++m_disableCount;
}

// Nesting is counted: two DisableControls need two EnableControls, and extra calls at zero do
// nothing. Observers are called directly here because TellObservers would still be suppressed.
void Dataset::EnableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0) {
        // One refresh of everything stands for all that happened meanwhile.
        m_pendingChange = false;
        for (DatasetObserver *o : std::vector<DatasetObserver *>(m_observers)) {
            o->StateChanged(*this);
            o->DataChanged(*this);
        }
    }
}

// Each Field gets its index in the list and its definition.
void Dataset::CreateFields(const std::vector<FieldDef> &defs)
{
    m_fields.clear();
    m_fields.reserve(defs.size());
    for (std::size_t i = 0; i < defs.size(); ++i)
        m_fields.push_back(std::make_unique<Field>(*this, static_cast<int>(i), defs[i]));
}

// Opening counts as active, so driver code run during opening passes CheckActive. m_state is set
// directly, without SetState, so observers hear nothing until the open succeeds.
void Dataset::Open()
{
    if (Active())
        return;
    m_state = DatasetState::Opening;
    try {
        std::vector<FieldDef> defs;
        InternalOpen(defs);
        CreateFields(defs);
        m_state = DatasetState::Browse; // the view needs the fields
        // A named index is resolved only now, so one set while closed fails here and the open
        // fails.
        if (!m_indexName.empty())
            m_order = InternalIndexOrder(m_indexName);
        if (m_filtered && !IsBlankFilter())
            InternalPrepareFilter(m_filterText, m_filterOptions);
        InternalApplyView();
        InternalFirst();
    } catch (...) {
        m_fields.clear();
        m_state = DatasetState::Inactive;
        try {
            InternalClose();
        } catch (...) {
        }
        throw;
    }
    // Going back to Inactive first makes SetState see a change and send StateChanged.
    m_state = DatasetState::Inactive;
    SetState(DatasetState::Browse);
    // AfterOpen is skipped, not held, while controls are disabled.
    if (m_disableCount == 0)
        for (DatasetObserver *o : std::vector<DatasetObserver *>(m_observers))
            o->AfterOpen(*this);
    NotifyDataChanged();
}

// A pending edit is cancelled, not posted. BeforeClose goes to every observer even while controls
// are disabled.
void Dataset::Close()
{
    if (!Active())
        return;
    if (m_state == DatasetState::Edit || m_state == DatasetState::Insert)
        Cancel();
    for (DatasetObserver *o : std::vector<DatasetObserver *>(m_observers))
        o->BeforeClose(*this);
    // A failed write is kept and rethrown only after fields, flags and state are reset, so the
    // dataset always ends closed.
    std::exception_ptr failure;
    try {
        // Resetting the depth keeps a later EndBatch from calling InternalEndBatch on a closed
        // driver.
        m_batchDepth = 0;
        InternalClose(); // writes pending changes out
    } catch (...) {
        failure = std::current_exception();
    }
    m_fields.clear();
    m_eof = m_bof = true;
    m_modified = false;
    SetState(DatasetState::Inactive);
    NotifyDataChanged();
    if (failure)
        std::rethrow_exception(failure);
}

void Dataset::SetActive(bool active)
{
    if (active)
        Open();
    else
        Close();
}

// A pending edit is posted before re-reading.
void Dataset::Refresh()
{
    CheckActive();
    CheckBrowseMode();
    InternalRefresh();
    NotifyDataChanged();
}

Field &Dataset::FieldAt(int index) const
{
    if (index < 0 || index >= FieldCount())
        Fail(kErrFieldNotFound, "Field index out of range: " + std::to_string(index));
    return *m_fields[static_cast<std::size_t>(index)];
}

// The name is trimmed and compared ignoring case; the first match wins.
Field *Dataset::FindField(std::string_view name) const
{
    name = TrimName(name);
    for (const auto &f : m_fields)
        if (EqualsNoCase(f->FieldName(), name))
            return f.get();
    return nullptr;
}

Field &Dataset::FieldByName(std::string_view name) const
{
    if (Field *f = FindField(name))
        return *f;
    Fail(kErrFieldNotFound, "Field '" + std::string(name) + "' not found");
}

std::vector<std::string> Dataset::FieldNames() const
{
    std::vector<std::string> out;
    for (const auto &f : m_fields)
        out.push_back(f->FieldName());
    return out;
}

// Required and read-only come from the Field, not from its stored definition.
std::vector<FieldDef> Dataset::FieldDefs() const
{
    std::vector<FieldDef> out;
    for (const auto &f : m_fields) {
        FieldDef d = f->Def();
        d.required = f->Required();
        d.readOnly = f->ReadOnly();
        out.push_back(std::move(d));
    }
    return out;
}

// Fails on the first unknown name; blank names give an empty list.
std::vector<Field *> Dataset::FieldsByNames(std::string_view names) const
{
    std::vector<Field *> out;
    for (const std::string_view n : SplitNames(names))
        out.push_back(&FieldByName(n));
    return out;
}

// A Post that fails, for example on a required field, throws, so the caller's move never happens.
void Dataset::CheckBrowseMode()
{
    CheckActive();
    if (m_state == DatasetState::Edit || m_state == DatasetState::Insert)
        Post();
}

// Each move tells Scrolled even when the cursor could not move.
void Dataset::First()
{
    CheckBrowseMode();
    InternalFirst();
    NotifyScrolled();
}

void Dataset::Last()
{
    CheckBrowseMode();
    InternalLast();
    NotifyScrolled();
}

void Dataset::Next()
{
    CheckBrowseMode();
    InternalMoveBy(1);
    NotifyScrolled();
}

void Dataset::Prior()
{
    CheckBrowseMode();
    InternalMoveBy(-1);
    NotifyScrolled();
}

std::int64_t Dataset::MoveBy(std::int64_t distance)
{
    CheckBrowseMode();
    const std::int64_t moved = InternalMoveBy(distance);
    NotifyScrolled();
    return moved;
}

// A record being inserted counts as content, so an insert into an empty table is not empty.
bool Dataset::IsEmpty() const
{
    CheckActive();
    return !InternalHasRecord() && m_state != DatasetState::Insert;
}

// Closed datasets give -1 here and in CurrentRow, and 0 from RowCount, without throwing.
std::int64_t Dataset::RecNo() const
{
    if (!Active())
        return -1;
    return InternalRecNo();
}

void Dataset::SetRecNo(std::int64_t recNo)
{
    CheckBrowseMode();
    InternalSetRecNo(recNo);
    NotifyScrolled();
}

std::int64_t Dataset::RecordCount() const
{
    CheckActive();
    return InternalRecordCount();
}

std::int64_t Dataset::RowCount() const
{
    return Active() ? InternalRowCount() : 0;
}

std::int64_t Dataset::CurrentRow() const
{
    return Active() ? InternalCurrentRow() : -1;
}

Bookmark Dataset::GetBookmark() const
{
    if (!Active() || !InternalHasRecord())
        return {};
    return InternalBookmark();
}

bool Dataset::BookmarkValid(Bookmark b) const
{
    return Active() && b.IsValid() && InternalBookmarkValid(b);
}

void Dataset::GotoBookmark(Bookmark b)
{
    CheckBrowseMode();
    if (!b.IsValid() || !InternalBookmarkValid(b))
        Fail(kErrGeneral, "Record not found (the bookmark is no longer valid)");
    InternalGotoBookmark(b);
    NotifyScrolled();
}

// Switching read-only on discards a pending edit instead of posting it.
void Dataset::SetReadOnly(bool readOnly)
{
    if (readOnly && (m_state == DatasetState::Edit || m_state == DatasetState::Insert))
        Cancel();
    m_readOnly = readOnly;
}

bool Dataset::CanModify() const
{
    return Active() && !m_readOnly && InternalCanWrite();
}

// The driver is asked for a reason only when the dataset is open and not read-only itself, that
// is, when the driver is what refuses.
void Dataset::CheckCanModify() const
{
    if (CanModify())
        return;
    const std::string reason = Active() && !m_readOnly ? InternalReadOnlyReason() : std::string();
    Fail(kErrReadOnly, reason.empty() ? "Cannot modify a read-only dataset" : reason);
}

// Edit on an empty dataset becomes Append and leaves the state Insert.
void Dataset::Edit()
{
    CheckActive();
    if (m_state == DatasetState::Edit || m_state == DatasetState::Insert)
        return;
    CheckCanModify();
    if (!InternalHasRecord()) {
        Append();
        return;
    }
    InternalEdit();
    m_modified = false;
    SetState(DatasetState::Edit);
}

// The mark is reset before the driver runs, so only row notices of this insert count. EndChange
// runs after SetState, so observers get StateChanged before the data notice.
void Dataset::Insert()
{
    CheckBrowseMode();
    CheckCanModify();
    m_rowNoticeSent = false;
    InternalInsert(false);
    m_modified = false;
    SetState(DatasetState::Insert);
    EndChange();
}

void Dataset::Append()
{
    CheckBrowseMode();
    CheckCanModify();
    m_rowNoticeSent = false;
    InternalInsert(true);
    m_modified = false;
    SetState(DatasetState::Insert);
    EndChange();
}

// The value is coerced to the field's type before the driver stores it. RecordChanged names the
// field.
void Dataset::SetFieldValue(int index, Value value)
{
    if (m_state != DatasetState::Edit && m_state != DatasetState::Insert)
        Fail(kErrState, "Dataset not in edit or insert mode");
    Field &f = FieldAt(index);
    if (!f.CanModify())
        Fail(kErrReadOnly, "Field '" + f.FieldName() + "' cannot be modified");
    InternalSetFieldValue(index, f.Coerce(std::move(value)));
    m_modified = true;
    NotifyRecordChanged(&f);
}

// Auto-increment fields are skipped even when required and null; the first missing value fails.
void Dataset::CheckRequired()
{
    for (const auto &f : m_fields)
        if (f->Required() && f->DataType() != FieldType::ftAutoInc && f->IsNull())
            Fail(kErrRequired, "Field '" + f->FieldName() + "' must have a value");
}

// Required fields are checked before the driver writes anything. If InternalPost throws, the state
// and m_modified stay as they were.
void Dataset::Post()
{
    CheckActive();
    if (m_state != DatasetState::Edit && m_state != DatasetState::Insert)
        Fail(kErrState, "Dataset not in edit or insert mode");
    CheckRequired();
    m_rowNoticeSent = false;
    InternalPost();
    m_modified = false;
    SetState(DatasetState::Browse);
    EndChange();
}

void Dataset::Cancel()
{
    if (m_state != DatasetState::Edit && m_state != DatasetState::Insert)
        return;
    m_rowNoticeSent = false;
    InternalCancel();
    m_modified = false;
    SetState(DatasetState::Browse);
    EndChange();
}

// Deleting during an insert just discards the new record. During an edit, the edit buffer is
// dropped before the record is deleted.
void Dataset::Delete()
{
    CheckActive();
    if (m_state == DatasetState::Insert) {
        Cancel();
        return;
    }
    CheckCanModify();
    if (!InternalHasRecord())
        Fail(kErrState, "Cannot perform this operation on an empty dataset");
    m_rowNoticeSent = false;
    if (m_state == DatasetState::Edit)
        InternalCancel();
    InternalDelete();
    m_modified = false;
    SetState(DatasetState::Browse);
    EndChange();
}

// Only the outermost call reaches the driver, and only while open: Begin, Begin, End, End calls
// InternalBeginBatch and InternalEndBatch once each.
void Dataset::BeginBatch()
{
    if (m_batchDepth++ == 0 && Active())
        InternalBeginBatch();
}

void Dataset::EndBatch()
{
    if (m_batchDepth == 0)
        return;
    if (--m_batchDepth == 0 && Active())
        InternalEndBatch();
}

// Counted like batches; only the outermost pair reaches the driver.
void Dataset::BeginSequentialRead()
{
    if (m_sequentialDepth++ == 0 && Active())
        InternalSequentialRead(true);
}

void Dataset::EndSequentialRead()
{
    if (m_sequentialDepth == 0)
        return;
    if (--m_sequentialDepth == 0 && Active())
        InternalSequentialRead(false);
}

// A pending edit is posted first. Blank key names find nothing without an error, and Scrolled is
// told only when a record is found.
bool Dataset::Locate(std::string_view keyFields, const std::vector<Value> &values,
                     LocateOptions options)
{
    CheckBrowseMode();
    const std::vector<Field *> fields = FieldsByNames(keyFields);
    if (fields.empty())
        return false;
    if (values.size() != fields.size())
        Fail(kErrGeneral, "Locate: " + std::to_string(fields.size()) + " key fields but " +
                              std::to_string(values.size()) + " values");
    const bool found = InternalLocate(fields, values, options);
    if (found)
        NotifyScrolled();
    return found;
}

// Resolves the names once to reject several fields, then the list overload resolves them again.
bool Dataset::Locate(std::string_view keyField, const Value &value, LocateOptions options)
{
    const std::vector<Field *> fields = FieldsByNames(keyField);
    if (fields.size() > 1)
        Fail(kErrGeneral, "Locate: several key fields need several values");
    return Locate(keyField, std::vector<Value>{value}, options);
}

// A filter of only blanks counts as no filter.
bool Dataset::IsBlankFilter() const
{
    return TrimName(m_filterText).empty();
}

// While closed the settings are only stored, and Open applies them. Otherwise the current record
// is kept by bookmark; when it is gone the cursor goes to the first record.
void Dataset::ApplyView()
{
    if (!Active())
        return;
    CheckBrowseMode();
    const Bookmark current = InternalHasRecord() ? InternalBookmark() : Bookmark{};
    InternalApplyView();
    if (!current.IsValid() || !InternalFindAfterViewChange(current))
        InternalFirst();
    NotifyDataChanged();
}

// Parsing comes before m_filterText changes, so a bad text throws and leaves the previous filter.
// A blank text is not parsed and shows every record.
void Dataset::SetFilter(std::string text)
{
    if (Active() && m_filtered) {
        if (!TrimName(text).empty())
            InternalPrepareFilter(text, m_filterOptions);
        m_filterText = std::move(text);
        ApplyView();
        return;
    }
    // While active but not filtering, the text is still parsed so an error shows when it is set;
    // while closed it is only stored.
    if (Active() && !TrimName(text).empty())
        InternalPrepareFilter(text, m_filterOptions); // report a bad text when it is set
    m_filterText = std::move(text);
}

// Parses before the flag changes; switching filtering off also rebuilds the view.
void Dataset::SetFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    if (Active() && filtered && !IsBlankFilter())
        InternalPrepareFilter(m_filterText, m_filterOptions);
    m_filtered = filtered;
    ApplyView();
}

// Parses with the new options before storing them, so a text they reject leaves the old options.
void Dataset::SetFilterOptions(FilterOptions options)
{
    if (Active() && m_filtered && !IsBlankFilter())
        InternalPrepareFilter(m_filterText, options);
    m_filterOptions = options;
    if (m_filtered)
        ApplyView();
}

// Every named field is ascending and case-sensitive.
void Dataset::SetIndexFieldNames(std::string_view names)
{
    std::vector<OrderField> order;
    for (const std::string_view n : SplitNames(names))
        order.push_back(OrderField{std::string(n), false, false});
    SetOrder(std::move(order));
}

// A named index gives "" even though m_order holds its fields.
std::string Dataset::IndexFieldNames() const
{
    if (!m_indexName.empty())
        return {};
    std::string out;
    for (const OrderField &f : m_order) {
        if (!out.empty())
            out += ';';
        out += f.name;
    }
    return out;
}

// The range is cleared because its values belonged to the previous order's key fields.
void Dataset::SetOrder(std::vector<OrderField> order)
{
    if (Active())
        for (const OrderField &f : order)
            FieldByName(f.name); // unknown names fail before anything changes
    m_order = std::move(order);
    m_indexName.clear();
    m_hasRange = false;
    m_rangeLow.clear();
    m_rangeHigh.clear();
    ApplyView();
}

// While open, an unknown index throws before anything changes. While closed, the order stays empty
// until Open resolves the name. A blank name removes the index.
void Dataset::SetIndexName(std::string_view name)
{
    const std::string n(TrimName(name));
    std::vector<OrderField> order;
    if (Active() && !n.empty())
        order = InternalIndexOrder(n);
    m_indexName = n;
    m_order = std::move(order);
    m_hasRange = false;
    m_rangeLow.clear();
    m_rangeHigh.clear();
    ApplyView();
}

// The index's descending and case flags are ORed into each field: in a descending index, an
// ascending field A becomes descending. Names match ignoring case, and the first match wins.
std::vector<OrderField> Dataset::InternalIndexOrder(const std::string &name) const
{
    for (const IndexDef &d : IndexDefs())
        if (EqualsNoCase(d.name, name)) {
            std::vector<OrderField> order = d.fields;
            for (OrderField &f : order) {
                f.descending = f.descending || d.descending;
                f.caseInsensitive = f.caseInsensitive || d.caseInsensitive;
            }
            return order;
        }
    Fail(kErrGeneral, "Index '" + name + "' not found");
}

// Fewer values than key fields are allowed: with order A;B, low {1} bounds A only. While closed
// the range is only stored.
void Dataset::SetRange(std::vector<Value> low, std::vector<Value> high)
{
    if (m_order.empty())
        Fail(kErrGeneral, "A range needs an index order");
    if (low.size() > m_order.size() || high.size() > m_order.size())
        Fail(kErrGeneral, "A range has more values than the index has fields");
    m_rangeLow = std::move(low);
    m_rangeHigh = std::move(high);
    m_hasRange = true;
    ApplyView();
}

void Dataset::CancelRange()
{
    if (!m_hasRange)
        return;
    m_hasRange = false;
    m_rangeLow.clear();
    m_rangeHigh.clear();
    ApplyView();
}

} // namespace vellum::engine

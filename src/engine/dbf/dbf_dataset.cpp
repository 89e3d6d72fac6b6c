// The dataset driver over DbfTable: raw record bytes in the buffer, fields decoded on demand.
#include "engine/dbf/dbf_dataset.h"

#include "engine/codepage.h"
#include "engine/date_time.h"
#include "engine/dbf/dbf_key_expression.h"
#include "engine/dbf/dbf_maintenance.h"
#include "engine/error.h"
#include "engine/unicode.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace vellum::engine {

namespace {

// Date and DateTime values arrive as linear days and become the signed date-time convention; Text
// and Bytes both move their bytes into the text buffer.
Value ToValue(DbfValue &&v)
{
    switch (v.kind) {
    case DbfValue::Kind::Null:
        return {};
    case DbfValue::Kind::Bool:
        return Value::Bool(v.i != 0);
    case DbfValue::Kind::Int:
        return Value::Int(v.i);
    case DbfValue::Kind::Float:
        return Value::Float(v.d);
    case DbfValue::Kind::Currency:
        return Value::Money(Currency::FromScaled(v.i));
    case DbfValue::Kind::Date:
    case DbfValue::Kind::DateTime:
        return Value::Date(DateTimeFromLinearDays(v.d));
    case DbfValue::Kind::Text:
    case DbfValue::Kind::Bytes:
        break;
    }
    Value out;
    out.TextBuffer() = std::move(v.s);
    return out;
}

// True only for a non-empty run of letters, digits and '_'; a tag keyed this way gets no
// expression in its IndexDef.
bool IsPlainName(const std::string &expression)
{
    for (char c : expression)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    return !expression.empty();
}

} // namespace

FieldType DbfLogicalFieldType(const DbfFieldDescriptor &f, DbfFlavor flavor)
{
    switch (f.type) {
    case 'C':
    case 'V':
        return FieldType::ftString; // the binary flag only turns code page conversion off
    case 'Q':
        return FieldType::ftVarBytes;
    // Numeric fields choose by decimals and width: N(4,0) is smallint, N(9,0) integer, N(18,0)
    // largeint, and wider fields or any with decimals are float.
    case 'N':
        if (f.decimals > 0)
            return FieldType::ftFloat;
        if (f.length <= 4)
            return FieldType::ftSmallint;
        if (f.length <= 9)
            return FieldType::ftInteger;
        return f.length <= 18 ? FieldType::ftLargeint : FieldType::ftFloat;
    case 'F':
    case 'O':
        return FieldType::ftFloat;
    case 'B':
        return flavor == DbfFlavor::VisualFoxPro ? FieldType::ftFloat : FieldType::ftBlob;
    case 'L':
        return FieldType::ftBoolean;
    case 'D':
        return FieldType::ftDate;
    case 'T':
    case '@':
        return FieldType::ftDateTime;
    case 'M':
        return FieldType::ftMemo;
    case 'G':
        return FieldType::ftDBaseOle;
    case 'P':
        return FieldType::ftGraphic;
    case 'W':
        return FieldType::ftBlob;
    case 'I':
        return (f.flags & kDbfFieldAutoInc) ? FieldType::ftAutoInc : FieldType::ftInteger;
    case '+':
        return FieldType::ftAutoInc;
    case 'Y':
        return FieldType::ftCurrency;
    default:
        // Types no format knows show their bytes, as binary fields do.
        return DbfIsKnownType(f.type) ? FieldType::ftUnknown : FieldType::ftBytes;
    }
}

DbfDataset::DbfDataset() : m_defaultCodePage(kDefaultAnsiCodePage) {}

// Errors from Close are swallowed, because an exception leaving a destructor would terminate the
// program.
DbfDataset::~DbfDataset()
{
    try {
        Close();
    } catch (...) {
    }
}

std::string DbfDataset::DriverName() const
{
    // Before the table is open it always reports DBASE.
    return m_table.IsOpen() && m_table.header().IsFoxPro() ? "FOXPRO" : "DBASE";
}

void DbfDataset::SetFileName(std::string fileName)
{
    if (Active())
        Fail(kErrState, "The file name cannot change while the table is open");
    m_fileName = std::move(fileName);
    // Single index files were opened against the previous file, so they are dropped together with
    // the name.
    m_singleIndexes.clear();
}

void DbfDataset::SetExclusive(bool on)
{
    if (Active())
        Fail(kErrState, "Exclusive use cannot change while the table is open");
    m_exclusive = on;
}

void DbfDataset::SetDefaultCodePage(int codePage)
{
    m_defaultCodePage = codePage;
}

void DbfDataset::SetShowDeleted(bool on)
{
    if (m_showDeleted == on)
        return;
    m_showDeleted = on;
    // An open dataset refreshes so rows are shown or hidden under the new setting.
    if (Active())
        Refresh();
}

bool DbfDataset::CurrentRecordDeleted() const
{
    const RecordId id = CurrentId();
    // Without a current record this is false.
    return id != kNoRecord && m_table.IsDeleted(id);
}

void DbfDataset::RecallCurrentRecord()
{
    CheckBrowseMode();
    const RecordId id = CurrentId();
    if (id == kNoRecord)
        return;
    m_table.SetDeleted(id, false);
    // Refresh is needed so the row list matches the cleared mark.
    Refresh();
}

void DbfDataset::RegenerateIndexes()
{
    CheckActive();
    // A read-only table keeps its index file untouched; the tags are only reread.
    if (!m_table.IsReadOnly())
        RebuildDbfProductionIndex(m_table);
    ReadTags();
    // Each key is built once so a tag that cannot be evaluated throws here rather than later.
    for (const DbfIndexTag &tag : m_tags)
        DbfKeyExpression(tag.expression, m_table); // a tag whose key cannot be evaluated fails
    // Selecting the same index again recomputes the order from the reread tags.
    SetIndexName(IndexName());
}

void DbfDataset::OpenIndexFile(const std::string &path)
{
    CheckActive();
    DbfIndexTag tag = ReadNdxTag(path);
    DbfKeyExpression(tag.expression, m_table); // fails now rather than when ordering
    // Keeping the tag in m_singleIndexes as well lets ReadTags add it back after rereading the
    // production tags.
    m_singleIndexes.push_back(tag);
    m_tags.push_back(std::move(tag));
}

std::vector<std::string> DbfDataset::Warnings() const
{
    std::vector<std::string> out = m_table.warnings();
    out.insert(out.end(), m_tagWarnings.begin(), m_tagWarnings.end());
    return out;
}

std::vector<DbfPhysicalField> DbfDataset::PhysicalFields() const
{
    std::vector<DbfPhysicalField> out;
    int number = 0;
    for (const int i : m_table.visibleFields()) {
        const DbfFieldDescriptor &f = m_table.fields()[static_cast<std::size_t>(i)];
        DbfPhysicalField p;
        p.number = ++number;
        // Names are converted from the table's code page only while it is open.
        p.name = m_table.IsOpen() ? CodePage::Get(m_table.codePage()).ToUtf8(f.name) : f.name;
        p.typeCode = DbfPhysicalTypeCode(f, m_table.header().flavor);
        p.letter = f.type;
        p.size = f.length;
        p.decimals = f.decimals;
        out.push_back(std::move(p));
    }
    return out;
}

void DbfDataset::ReadTags()
{
    m_tags.clear();
    m_tagWarnings.clear();
    try {
        // An exception here leaves m_tags empty, so only the single index tags remain.
        m_tags = ReadProductionTags(m_fileName);
    } catch (const Error &e) {
        m_tagWarnings.push_back(e.what()); // a damaged index does not keep the table closed
    }
    m_tags.insert(m_tags.end(), m_singleIndexes.begin(), m_singleIndexes.end());
}

void DbfDataset::OpenTable(std::vector<FieldDef> &defs)
{
    if (m_fileName.empty())
        Fail(kErrGeneral, "No table file name is set");
    DbfOpenOptions options;
    // A file that cannot be written (permissions, read-only media) opens for reading only;
    // writes then fail with an error instead of the whole open.
    options.readOnly = ReadOnly() || ::access(m_fileName.c_str(), W_OK) != 0;
    options.exclusive = m_exclusive;
    options.defaultCodePage = m_defaultCodePage;
    m_table.Open(m_fileName, options);
    const CodePage &cp = CodePage::Get(m_table.codePage());
    for (const int i : m_table.visibleFields()) {
        const DbfFieldDescriptor &f = m_table.fields()[static_cast<std::size_t>(i)];
        FieldDef def;
        def.name = cp.ToUtf8(f.name);
        def.type = DbfLogicalFieldType(f, m_table.header().flavor);
        // Blob types report size 0 instead of their byte width in the record.
        def.size = IsBlobType(def.type) ? 0 : f.length;
        def.precision = f.decimals;
        // Auto-increment fields and fields of types no format knows cannot be edited.
        def.readOnly = def.type == FieldType::ftAutoInc || !DbfIsKnownType(f.type);
        def.origin = m_fileName + "." + def.name;
        defs.push_back(std::move(def));
    }
    ReadTags();
}

void DbfDataset::CloseTable()
{
    m_table.Close();
}

void DbfDataset::ReloadTable()
{
    // Buffered appends are written first so the reload counts them.
    m_table.FlushAppends();
    RecordDataset::ReloadTable();
}

RecordId DbfDataset::PhysicalRecordCount() const
{
    return m_table.RecordCount();
}

bool DbfDataset::IsRecordDeleted(RecordId id) const
{
    // Deleted records are skipped only while m_showDeleted is off.
    return !m_showDeleted && m_table.IsDeleted(id);
}

void DbfDataset::ReadRecord(RecordId id, RecordBuffer &buf) const
{
    // Only the raw bytes are copied; DecodeField decodes each field when it is asked for.
    buf.raw.assign(m_table.RecordBytes(id));
}

void DbfDataset::DecodeField(RecordBuffer &buf, int index) const
{
    DbfValue v;
    // index is a position among the visible fields and is mapped to the physical field number.
    m_table.DecodeValue(buf.raw, m_table.visibleFields()[static_cast<std::size_t>(index)], v);
    buf.values[static_cast<std::size_t>(index)] = ToValue(std::move(v));
}

std::vector<DbfValue> DbfDataset::ToDbfValues(const RecordBuffer &buf) const
{
    // Positions match visibleFields; a Null value keeps the default DbfValue.
    std::vector<DbfValue> out(buf.values.size());
    for (std::size_t k = 0; k < buf.values.size(); ++k) {
        const Value &v = buf.values[k];
        DbfValue &d = out[k];
        switch (v.kind()) {
        case ValueKind::Null:
            break;
        case ValueKind::Boolean:
            d = DbfValue::Bool(v.boolValue());
            break;
        case ValueKind::Integer:
            d = DbfValue::Int(v.intValue());
            break;
        case ValueKind::Float:
            d = DbfValue::Float(v.floatValue());
            break;
        case ValueKind::Currency:
            d = DbfValue::Currency(v.currencyValue().scaled);
            break;
        case ValueKind::DateTime:
            // The inverse of ToValue: the signed date-time goes back to linear days.
            d = DbfValue::DateTime(LinearDaysOfDateTime(v.dateTimeValue()));
            break;
        case ValueKind::Text: {
            const DbfFieldDescriptor &f =
                m_table.fields()[static_cast<std::size_t>(m_table.visibleFields()[k])];
            // Blob fields other than memo, and fields with the binary flag, take the text's bytes
            // as Bytes; memo and plain character fields take it as Text.
            const bool bytes =
                IsBlobType(DbfLogicalFieldType(f, m_table.header().flavor)) && f.type != 'M';
            d = bytes || f.IsBinary() ? DbfValue::Bytes(v.textValue())
                                      : DbfValue::Text(v.textValue());
            break;
        }
        }
    }
    return out;
}

void DbfDataset::WriteRecord(RecordId id, const RecordBuffer &buf)
{
    m_table.UpdateRecord(id, ToDbfValues(buf));
}

RecordId DbfDataset::AppendRecord(const RecordBuffer &buf)
{
    // Appends are buffered only inside a batch; Flush turns buffering off at the end.
    m_table.SetAppendBuffering(InBatch());
    return m_table.AppendRecord(ToDbfValues(buf));
}

void DbfDataset::DeleteRecord(RecordId id)
{
    m_table.SetDeleted(id, true);
}

void DbfDataset::Flush()
{
    if (m_table.IsOpen())
        m_table.SetAppendBuffering(false);
}

std::vector<IndexDef> DbfDataset::TableIndexDefs() const
{
    std::vector<IndexDef> out;
    for (const DbfIndexTag &tag : m_tags) {
        IndexDef def;
        def.name = tag.name;
        def.primary = tag.candidate;
        // A candidate key counts as both primary and unique.
        def.unique = tag.unique || tag.candidate;
        def.descending = tag.descending;
        std::string upper = tag.expression;
        for (char &c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // rfind from position 0 is a prefix test, made on an upper-cased copy so "upper(" also
        // matches.
        def.caseInsensitive = upper.rfind("UPPER(", 0) == 0;
        if (!IsPlainName(tag.expression))
            def.expression = tag.expression;
        // When the key cannot be built, the IndexDef keeps an empty field list.
        try {
            const DbfKeyExpression key(tag.expression, m_table);
            for (const int field : key.fields()) {
                const DbfFieldDescriptor &f = m_table.fields()[static_cast<std::size_t>(field)];
                OrderField of;
                of.name = CodePage::Get(m_table.codePage()).ToUtf8(f.name);
                of.caseInsensitive = def.caseInsensitive;
                def.fields.push_back(std::move(of));
            }
        } catch (const Error &) {
            // The tag is listed even when its key cannot be evaluated here.
        }
        out.push_back(std::move(def));
    }
    return out;
}

RecordId DbfDataset::FirstDeletedRecord(RecordId from, RecordId to) const
{
    const std::uint32_t id = m_table.FirstDeleted(from, to);
    return id == DbfTable::kNoDeletedRecord ? kNoRecord : id;
}

void DbfDataset::AddCapabilities(DatasetCapabilities &caps) const
{
    caps.cheapCount = true;
    // Index order is offered only when at least one tag exists.
    caps.indexOrder = !m_tags.empty();
}

namespace {

// A production tag's order read from its leaves as rows are needed. The keys must name every
// record of the table once; a file that does not (changed by a program that kept no index)
// is an error naming it, found as far as the walk has come.
class DbfTagOrderSource final : public ViewSource {
public:
    // m_seen holds one flag per record, so repeated record numbers can be detected.
    DbfTagOrderSource(const DbfTable &table, const DbfIndexTag &tag, bool showDeleted)
        : m_table(table), m_walker(tag), m_file(tag.file), m_showDeleted(showDeleted),
          m_count(table.RecordCount()), m_seen(m_count, false)
    {
    }

    bool Next(std::vector<RecordId> &ids, std::size_t want) override
    {
        m_records.clear();
        const bool more = m_walker.Next(m_records, want);
        for (const std::uint32_t r : m_records) {
            // Index record numbers are 1-based: 0, a number above the record count, or a repeat
            // means the file does not fit the table.
            if (r == 0 || r > m_count || m_seen[r - 1])
                Mismatch();
            m_seen[r - 1] = true;
            ++m_walked;
            // Deleted records are counted before they are filtered out, so every record must still
            // appear in the index.
            if (m_showDeleted || !m_table.IsDeleted(r - 1))
                ids.push_back(r - 1);
        }
        // When the walk ends, every record must have been seen: a 10-record table whose index
        // lists 9 fails here.
        if (!more && m_walked != m_count)
            Mismatch();
        return more;
    }

private:
    [[noreturn]] void Mismatch() const
    {
        throw Error(kErrBadFile, "Index file \"" + m_file + "\" does not match table \"" +
                                     m_table.path() + "\": regenerate its indexes");
    }

    const DbfTable &m_table;
    DbfIndexWalker m_walker;
    std::string m_file;
    bool m_showDeleted;
    std::uint32_t m_count;
    std::vector<bool> m_seen;
    std::uint32_t m_walked = 0;
    std::vector<std::uint32_t> m_records;
};

} // namespace

const DbfIndexTag *DbfDataset::TagNamed(const std::string &name) const
{
    // Matching ignores case, and the first tag with the name wins.
    for (const DbfIndexTag &tag : m_tags)
        if (EqualsNoCase(tag.name, name))
            return &tag;
    return nullptr;
}

std::unique_ptr<ViewSource> DbfDataset::IndexOrderSource(const IndexDef &def) const
{
    // Only a tag of the attached production index is known to match the records: the header
    // mark is cleared at the first write that does not update the index. A tag with a filter
    // or of unique keys lists only some records; descending tags are computed.
    const DbfIndexTag *tag = TagNamed(def.name);
    if (!tag)
        return nullptr;
    const bool production =
        std::none_of(m_singleIndexes.begin(), m_singleIndexes.end(),
                     [&](const DbfIndexTag &single) { return single.file == tag->file; });
    if (!production || !m_table.header().HasProductionIndex() || !tag->forExpression.empty() ||
        tag->unique || tag->descending)
        return nullptr;
    try {
        // If constructing the walker throws an Error, the order is computed instead.
        return std::make_unique<DbfTagOrderSource>(m_table, *tag, m_showDeleted);
    } catch (const Error &) {
        return nullptr; // a damaged index: the order is computed instead
    }
}

bool DbfDataset::ReadIndexOrder(const IndexDef &def, std::vector<RecordId> &ids) const
{
    const DbfIndexTag *tag = TagNamed(def.name);
    // false only when no tag has that name; otherwise an order is always produced.
    if (!tag)
        return false;
    if (auto source = IndexOrderSource(def)) {
        ids.clear();
        // Reads the whole order in chunks of 65536; a mismatch error from Next is not caught and
        // reaches the caller.
        while (source->Next(ids, 1 << 16)) {
        }
        return true;
    }
    ids = DbfOrderByTag(m_table, *tag, m_showDeleted);
    return true;
}

} // namespace vellum::engine

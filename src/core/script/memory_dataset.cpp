// The in-memory dataset.
#include "core/script/memory_dataset.h"

#include "core/script/script_error.h"
#include "engine/unicode.h"

#include <cmath>

namespace vellum::core::script {

// A column handle that owns no data. Every read and write goes back to the owning dataset through
// m_index, so one handle stays valid while the cursor moves or the state changes.
class MemoryDataset::Field : public ScriptField {
public:
    Field(MemoryDataset &owner, int index, std::string name, FieldKind kind)
        : m_owner(owner), m_index(index), m_name(std::move(name)), m_kind(kind)
    {
    }
    std::string Name() const override { return m_name; }
    // In edit or insert state (m_state 2 or 3, set by Edit, Append and Insert) it reads the
    // pending buffer. Otherwise it reads the current row. CheckCurrent throws first when browsing
    // has no row, for example m_pos 0 on an empty table.
    const Value &Get() const
    {
        m_owner.CheckCurrent();
        if (m_owner.m_state >= 2)
            return m_owner.m_buffer[static_cast<std::size_t>(m_index)];
        return m_owner
            .m_rows[static_cast<std::size_t>(m_owner.m_pos)][static_cast<std::size_t>(m_index)];
    }
    bool IsNull() const override { return Get().kind == ValueKind::Null; }
    // A Null cell reads as an empty string. A Boolean field prints True or False from the nonzero
    // test on v.i.
    std::string AsString() const override
    {
        const Value &v = Get();
        if (v.kind == ValueKind::Null)
            return {};
        if (m_kind == FieldKind::Boolean)
            return v.i ? "True" : "False";
        return ToStr(v);
    }
    // Null reads as 0 here, as 0.0 in AsFloat and as false in AsBoolean, so a missing value never
    // throws on read.
    std::int64_t AsInteger() const override
    {
        const Value &v = Get();
        return v.kind == ValueKind::Null ? 0 : ToInt(v);
    }
    double AsFloat() const override
    {
        const Value &v = Get();
        return v.kind == ValueKind::Null ? 0 : ToFloat(v);
    }
    bool AsBoolean() const override
    {
        const Value &v = Get();
        return v.kind != ValueKind::Null && ToBool(v);
    }
    // Set stores DateTime fields as floats, so they read back through AsFloat.
    double AsDateTime() const override { return AsFloat(); }
    Value AsVariant() const override { return Get(); }
    // Converts the incoming value to the field's declared kind before storing it. For example, a
    // string written to an Integer field goes through ToInt and is kept as an Int. Buffer throws
    // unless Edit, Append or Insert came first.
    void Set(const Value &v)
    {
        Value converted;
        switch (m_kind) {
        case FieldKind::String:
            converted = Value::Str(ToStr(v));
            break;
        case FieldKind::Integer:
            converted = Value::Int(ToInt(v));
            break;
        case FieldKind::Float:
        case FieldKind::DateTime:
            converted = Value::Float(ToFloat(v));
            break;
        case FieldKind::Boolean:
            converted = Value::Bool(ToBool(v));
            break;
        }
        m_owner.Buffer(m_index) = std::move(converted);
    }
    void SetString(const std::string &v) override { Set(Value::Str(v)); }
    void SetInteger(std::int64_t v) override { Set(Value::Int(v)); }
    void SetFloat(double v) override { Set(Value::Float(v)); }
    void SetBoolean(bool v) override { Set(Value::Bool(v)); }
    void SetDateTime(double v) override { Set(Value::Float(v)); }
    // Skips conversion and stores Null directly. It still needs edit or insert state, through
    // Buffer.
    void SetNull() override { m_owner.Buffer(m_index) = Value::Null(); }
    FieldKind Kind() const { return m_kind; }

private:
    MemoryDataset &m_owner;
    int m_index;
    std::string m_name;
    FieldKind m_kind;
};

MemoryDataset::MemoryDataset(std::string name) : m_name(std::move(name)) {}

MemoryDataset::~MemoryDataset() = default;

// The new field's index is its position in m_fields. Each existing row gets a Null cell, so every
// row stays exactly as wide as the field list.
void MemoryDataset::AddField(const std::string &name, FieldKind kind)
{
    m_fields.push_back(
        std::make_unique<Field>(*this, static_cast<int>(m_fields.size()), name, kind));
    for (auto &row : m_rows)
        row.push_back(Value::Null());
}

// Builds a row as wide as the field list. Values past the field count are dropped and missing ones
// stay Null. Non-null values are converted as in Set, with Float and DateTime both taking the
// default float branch. It works whether or not the dataset is open and never moves the cursor.
void MemoryDataset::AddRecord(const std::vector<Value> &values)
{
    std::vector<Value> row(m_fields.size(), Value::Null());
    for (std::size_t i = 0; i < values.size() && i < row.size(); ++i) {
        if (values[i].kind == ValueKind::Null)
            continue;
        switch (m_fields[i]->Kind()) {
        case FieldKind::String:
            row[i] = Value::Str(ToStr(values[i]));
            break;
        case FieldKind::Integer:
            row[i] = Value::Int(ToInt(values[i]));
            break;
        case FieldKind::Boolean:
            row[i] = Value::Bool(ToBool(values[i]));
            break;
        default:
            row[i] = Value::Float(ToFloat(values[i]));
        }
    }
    m_rows.push_back(std::move(row));
}

void MemoryDataset::CheckActive() const
{
    if (!m_active)
        throw RuntimeFailure(m_name + ": Cannot perform this operation on a closed dataset",
                             "EDatabaseError");
}

// In edit or insert state the buffer is the current record, so the row index check applies only
// while browsing.
void MemoryDataset::CheckCurrent() const
{
    CheckActive();
    if (m_state < 2 && (m_pos < 0 || m_pos >= static_cast<std::int64_t>(m_rows.size())))
        throw RuntimeFailure(m_name + ": No current record", "EDatabaseError");
}

// The only write path for fields. It refuses in states 0 and 1, so a field write outside Edit,
// Append or Insert throws rather than touching m_rows.
Value &MemoryDataset::Buffer(int field)
{
    CheckActive();
    if (m_state < 2)
        throw RuntimeFailure(m_name + ": Dataset not in edit or insert mode", "EDatabaseError");
    return m_buffer[static_cast<std::size_t>(field)];
}

// A second Open is a no-op. Opening bumps m_generation, which FieldGeneration reports, and First
// puts the cursor on row 0.
void MemoryDataset::Open()
{
    if (m_active)
        return;
    m_active = true;
    m_state = 1;
    ++m_generation;
    First();
}

// Sets m_state to 0 without posting, so a pending edit or insert is discarded.
void MemoryDataset::Close()
{
    m_active = false;
    m_state = 0;
    m_pos = -1;
    m_eof = m_bof = true;
    ++m_generation;
}

// Every cursor move, Append, Insert and Locate calls this first, so a pending edit or insert is
// posted implicitly rather than lost.
void MemoryDataset::Modify()
{
    if (m_state >= 2)
        Post();
}

// Bof is always true after First. Eof is true only when the table is empty.
void MemoryDataset::First()
{
    CheckActive();
    Modify();
    m_pos = 0;
    m_bof = true;
    m_eof = m_rows.empty();
}

// On an empty table m_pos becomes -1. Eof is set true even when rows exist.
void MemoryDataset::Last()
{
    CheckActive();
    Modify();
    m_pos = static_cast<std::int64_t>(m_rows.size()) - 1;
    m_eof = true;
    m_bof = m_rows.empty();
}

// At the last row the cursor stays put and only Eof is raised. For example, with 3 rows and m_pos
// 2, Next leaves m_pos at 2 with Eof true.
void MemoryDataset::Next()
{
    CheckActive();
    Modify();
    m_bof = false;
    if (m_pos + 1 >= static_cast<std::int64_t>(m_rows.size()))
        m_eof = true;
    else
        ++m_pos;
}

// Mirrors Next: at row 0 (or -1) the cursor stays put and only Bof is raised.
void MemoryDataset::Prior()
{
    CheckActive();
    Modify();
    m_eof = false;
    if (m_pos <= 0)
        m_bof = true;
    else
        --m_pos;
}

std::int64_t MemoryDataset::RecordCount() const
{
    CheckActive();
    return static_cast<std::int64_t>(m_rows.size());
}

// One-based. It returns -1 for an empty table, so the first row reports 1.
std::int64_t MemoryDataset::RecNo() const
{
    CheckActive();
    return m_rows.empty() ? -1 : m_pos + 1;
}

// The row is not added until Post. The buffer starts all Null and the insert position is the end.
void MemoryDataset::Append()
{
    CheckActive();
    Modify();
    m_buffer.assign(m_fields.size(), Value::Null());
    m_insertAt = static_cast<std::int64_t>(m_rows.size());
    m_state = 3;
}

// The new row goes before the current one. A negative m_pos, as left by Last on an empty table,
// clamps to 0.
void MemoryDataset::Insert()
{
    CheckActive();
    Modify();
    m_buffer.assign(m_fields.size(), Value::Null());
    m_insertAt = m_rows.empty() ? 0 : std::max<std::int64_t>(m_pos, 0);
    m_state = 3;
}

// Edit while already editing or inserting keeps the existing buffer. Otherwise it copies the
// current row, so Cancel only has to drop the copy.
void MemoryDataset::Edit()
{
    CheckActive();
    if (m_state >= 2)
        return;
    CheckCurrent();
    m_buffer = m_rows[static_cast<std::size_t>(m_pos)];
    m_state = 2;
}

// In insert state the buffer is spliced in at m_insertAt and the cursor moves to it. For example,
// with 2 rows, Append then Post puts the row at index 2 with m_pos 2. In browse state nothing
// happens.
void MemoryDataset::Post()
{
    CheckActive();
    if (m_state == 3) {
        m_rows.insert(m_rows.begin() + m_insertAt, m_buffer);
        m_pos = m_insertAt;
    } else if (m_state == 2) {
        m_rows[static_cast<std::size_t>(m_pos)] = m_buffer;
    } else {
        return;
    }
    m_state = 1;
    m_eof = m_bof = false;
}

// The buffer contents are left behind but unused: Get and Buffer read it only in state 2 or 3, and
// the next Edit, Append or Insert overwrites it.
void MemoryDataset::Cancel()
{
    CheckActive();
    m_state = 1;
}

// In insert state this only abandons the unposted row. Otherwise a pending edit is dropped, the
// current row is removed, and the cursor clamps to the new last row, or -1 when none remain.
void MemoryDataset::Delete()
{
    CheckActive();
    if (m_state == 3) {
        m_state = 1;
        return;
    }
    m_state = 1;
    CheckCurrent();
    m_rows.erase(m_rows.begin() + m_pos);
    if (m_pos >= static_cast<std::int64_t>(m_rows.size()))
        m_pos = static_cast<std::int64_t>(m_rows.size()) - 1;
    m_eof = m_rows.empty();
}

// fields is a semicolon-separated list with surrounding spaces trimmed, each name found
// case-insensitively by FindField, and values must match it in order. Cells compare as strings,
// upper-cased when caseInsensitive, with partialKey meaning a prefix match. Null matches only
// Null. The first matching row becomes current; with no match the cursor stays where it was, after
// any pending edit was posted.
bool MemoryDataset::Locate(const std::string &fields, const std::vector<Value> &values,
                           bool caseInsensitive, bool partialKey)
{
    CheckActive();
    Modify();
    std::vector<int> idx;
    std::size_t start = 0;
    while (start <= fields.size()) {
        std::size_t end = fields.find(';', start);
        if (end == std::string::npos)
            end = fields.size();
        std::string name = fields.substr(start, end - start);
        while (!name.empty() && name.front() == ' ')
            name.erase(0, 1);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        ScriptField *f = FindField(name);
        if (!f)
            throw RuntimeFailure(m_name + ": Field '" + name + "' not found", "EDatabaseError");
        // Maps the found handle back to its column index for the row scan.
        for (std::size_t k = 0; k < m_fields.size(); ++k)
            if (m_fields[k].get() == f)
                idx.push_back(static_cast<int>(k));
        start = end + 1;
    }
    if (idx.size() != values.size())
        throw RuntimeFailure("Locate: " + std::to_string(idx.size()) + " fields but " +
                             std::to_string(values.size()) + " values");
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        bool match = true;
        for (std::size_t k = 0; k < idx.size() && match; ++k) {
            const Value &cell = m_rows[r][static_cast<std::size_t>(idx[k])];
            // Deref so a reference argument compares by the value it points to.
            const Value &want = values[k].Deref();
            if (cell.kind == ValueKind::Null || want.kind == ValueKind::Null) {
                match = cell.kind == want.kind;
                continue;
            }
            std::string a = ToStr(cell), b = ToStr(want);
            if (caseInsensitive) {
                a = engine::Utf8Upper(a);
                b = engine::Utf8Upper(b);
            }
            match = partialKey ? a.compare(0, b.size(), b) == 0 : a == b;
        }
        if (match) {
            m_pos = static_cast<std::int64_t>(r);
            m_eof = m_bof = false;
            return true;
        }
    }
    return false;
}

// Like FindField, it throws on a closed dataset even though the fields exist.
ScriptField *MemoryDataset::FieldAt(int index)
{
    CheckActive();
    if (index < 0 || index >= static_cast<int>(m_fields.size()))
        throw RuntimeFailure("Field index out of range", "EDatabaseError");
    return m_fields[static_cast<std::size_t>(index)].get();
}

ScriptField *MemoryDataset::FindField(const std::string &name)
{
    CheckActive();
    for (auto &f : m_fields)
        if (engine::EqualsNoCase(f->Name(), name))
            return f.get();
    return nullptr;
}

} // namespace vellum::core::script

// The script dataset adapter over engine::Dataset and engine::Field.
#include "core/script/engine_script_dataset.h"

#include "engine/dataset.h"
#include "engine/field.h"

namespace vellum::core::script {

namespace {

// Converts a script value, after Deref, to an engine value: null and unassigned both become an
// empty engine value, a boolean is read from its integer member, and every other kind is passed as
// its ToStr text.
engine::Value ToEngineValue(const Value &src)
{
    const Value &v = src.Deref();
    switch (v.kind) {
    case ValueKind::Null:
    case ValueKind::Unassigned:
        return engine::Value();
    case ValueKind::Int:
        return engine::Value::Int(v.i);
    case ValueKind::Float:
        return engine::Value::Float(v.d);
    case ValueKind::Bool:
        return engine::Value::Bool(v.i != 0);
    default:
        return engine::Value::Str(ToStr(v));
    }
}

} // namespace

// A field wrapper stays with its index; it finds the engine field of the open dataset on each
// use, so that it never points at a field object that a close has destroyed.
class EngineScriptDataset::Field : public ScriptField {
public:
    Field(engine::Dataset &dataset, int index) : m_dataset(dataset), m_index(index) {}
    // Asks the dataset again on every call, so each member below acts on whatever field is at this
    // index at that moment.
    engine::Field &F() const { return m_dataset.FieldAt(m_index); }
    std::string Name() const override { return F().FieldName(); }
    bool IsNull() const override { return F().IsNull(); }
    std::string AsString() const override { return F().AsString(); }
    std::string DisplayText() const override { return F().DisplayText(); }
    std::int64_t AsInteger() const override { return F().AsLargeInt(); }
    double AsFloat() const override { return F().AsFloat(); }
    bool AsBoolean() const override { return F().AsBoolean(); }
    double AsDateTime() const override { return F().AsDateTime(); }
    // Picks the script kind from the engine value's kind but reads through the typed getters;
    // currency and date-time become floats, and any other kind becomes the field's string.
    Value AsVariant() const override
    {
        const engine::Value &v = F().GetValue();
        switch (v.kind()) {
        case engine::ValueKind::Null:
            return Value::Null();
        case engine::ValueKind::Boolean:
            return Value::Bool(F().AsBoolean());
        case engine::ValueKind::Integer:
            return Value::Int(F().AsLargeInt());
        case engine::ValueKind::Float:
        case engine::ValueKind::Currency:
        case engine::ValueKind::DateTime:
            return Value::Float(F().AsFloat());
        default:
            return Value::Str(F().AsString());
        }
    }
    void SetString(const std::string &v) override { F().SetAsString(v); }
    void SetInteger(std::int64_t v) override { F().SetAsLargeInt(v); }
    void SetFloat(double v) override { F().SetAsFloat(v); }
    void SetBoolean(bool v) override { F().SetAsBoolean(v); }
    void SetDateTime(double v) override { F().SetAsDateTime(v); }
    // Clearing the engine field is how a field is set to null.
    void SetNull() override { F().Clear(); }

private:
    engine::Dataset &m_dataset;
    int m_index;
};

EngineScriptDataset::EngineScriptDataset(engine::Dataset &dataset) : m_dataset(dataset) {}
EngineScriptDataset::~EngineScriptDataset() = default;

std::string EngineScriptDataset::Name() const
{
    return m_dataset.TableName();
}
bool EngineScriptDataset::Active() const
{
    return m_dataset.Active();
}
void EngineScriptDataset::Open()
{
    // Each open and each close increments m_generation, so it counts these calls made through this
    // adapter.
    m_dataset.Open();
    ++m_generation;
}
void EngineScriptDataset::Close()
{
    m_dataset.Close();
    ++m_generation;
}
void EngineScriptDataset::First()
{
    m_dataset.First();
}
void EngineScriptDataset::Next()
{
    m_dataset.Next();
}
void EngineScriptDataset::Prior()
{
    m_dataset.Prior();
}
void EngineScriptDataset::Last()
{
    m_dataset.Last();
}
bool EngineScriptDataset::Eof() const
{
    return m_dataset.Eof();
}
bool EngineScriptDataset::Bof() const
{
    return m_dataset.Bof();
}
std::int64_t EngineScriptDataset::RecordCount() const
{
    return m_dataset.RecordCount();
}
std::int64_t EngineScriptDataset::RecNo() const
{
    return m_dataset.RecNo();
}
void EngineScriptDataset::Append()
{
    m_dataset.Append();
}
void EngineScriptDataset::Insert()
{
    m_dataset.Insert();
}
void EngineScriptDataset::Edit()
{
    m_dataset.Edit();
}
void EngineScriptDataset::Post()
{
    m_dataset.Post();
}
void EngineScriptDataset::Cancel()
{
    m_dataset.Cancel();
}
void EngineScriptDataset::Delete()
{
    m_dataset.Delete();
}

bool EngineScriptDataset::Locate(const std::string &fields, const std::vector<Value> &values,
                                 bool caseInsensitive, bool partialKey)
{
    // Each script value is converted in turn, keeping the order of values.
    std::vector<engine::Value> keys;
    keys.reserve(values.size());
    for (const Value &v : values)
        keys.push_back(ToEngineValue(v));
    engine::LocateOptions options;
    options.caseInsensitive = caseInsensitive;
    options.partialKey = partialKey;
    return m_dataset.Locate(fields, keys, options);
}

int EngineScriptDataset::State() const
{
    // Gives script code a number: 0 when inactive, 2 while editing, 3 while inserting, and 1 for
    // every other engine state.
    switch (m_dataset.State()) {
    case engine::DatasetState::Inactive:
        return 0;
    case engine::DatasetState::Edit:
        return 2;
    case engine::DatasetState::Insert:
        return 3;
    default:
        return 1;
    }
}

int EngineScriptDataset::FieldCount() const
{
    // An inactive dataset reports no fields, so FieldAt then returns null for every index.
    return m_dataset.Active() ? m_dataset.FieldCount() : 0;
}

ScriptField *EngineScriptDataset::FieldAt(int index)
{
    if (index < 0 || index >= FieldCount())
        return nullptr;
    // Wrappers are made on demand and kept: asking for index 3 first creates wrappers 0 to 3. Each
    // wrapper has its own allocation, so pointers already handed out stay valid as the vector
    // grows, and a close and reopen keeps them.
    while (static_cast<int>(m_fields.size()) <= index)
        m_fields.push_back(std::make_unique<Field>(m_dataset, static_cast<int>(m_fields.size())));
    return m_fields[static_cast<std::size_t>(index)].get();
}

ScriptField *EngineScriptDataset::FindField(const std::string &name)
{
    if (!m_dataset.Active())
        return nullptr;
    // The engine field's index leads to the wrapper FieldAt hands out, so both lookups share one
    // object per position.
    engine::Field *f = m_dataset.FindField(name);
    return f ? FieldAt(f->Index()) : nullptr;
}

} // namespace vellum::core::script

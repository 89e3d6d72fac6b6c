// Plug-in row function arguments built from the current records.
#include "core/impexp/plugin_arguments.h"

#include "core/impexp/imp_exp_project.h"
#include "engine/dataset.h"
#include "engine/field_type.h"
#include "engine/text/delimited_text_dataset.h"

namespace vellum::core {

namespace {

using engine::FieldType;

// The file of a text source, the table (database) name of any other.
std::string Location(const engine::Dataset &dataset)
{
    // The dynamic_cast gives nullptr for every dataset that is not a delimited-text one, so only
    // text sources report a file name and all others fall back to their table name.
    if (const auto *sdf = dynamic_cast<const engine::TSdfDataSet *>(&dataset))
        return sdf->FileName();
    return dataset.TableName();
}

} // namespace

PluginArguments::PluginArguments(const engine::Dataset &source, const engine::Dataset &destination,
                                 const std::string *sourceField)
{
    // Without a field name the plug-in gets three text items: the source location, a "[Fields]"
    // block with one NAME=edit text line per source field, each ended by CR LF, and the
    // destination location; the default result stays empty.
    if (sourceField == nullptr) {
        m_fieldsText = "[Fields]\r\n";
        for (int i = 0; i < source.FieldCount(); ++i) {
            const engine::Field &f = source.FieldAt(i);
            m_fieldsText += f.FieldName() + "=" + f.EditText() + "\r\n";
        }
        m_texts = {Location(source), m_fieldsText, Location(destination)};
        // The text items hold pointers into m_texts' strings, so m_texts must not change after
        // this loop; copying is deleted so no other object can end up pointing into this storage.
        for (const std::string &t : m_texts)
            m_items.push_back(vellum_value{VELLUM_TEXT, t.c_str(), 0, 0});
        return;
    }
    // FieldByName throws for an unknown name, so no argument object is built for a missing field.
    const engine::Field &f = source.FieldByName(*sourceField);
    m_defaultResult = f.EditText();
    vellum_value v{VELLUM_EMPTY, nullptr, 0, 0};
    const FieldType t = f.DataType();
    // A null field is passed as an empty item whatever its type, while the default result still
    // holds its edit text.
    if (f.IsNull()) {
        v.kind = VELLUM_EMPTY;
    } else if (TypeLetter(t) == 's') {
        m_texts = {f.AsString()};
        v = {VELLUM_TEXT, m_texts[0].c_str(), 0, 0};
    } else if (engine::IsIntegerType(t) || t == FieldType::ftBCD) {
        v = {VELLUM_INTEGER, nullptr, f.AsLargeInt(), 0};
    } else if (t == FieldType::ftBoolean) {
        v = {VELLUM_BOOLEAN, nullptr, f.AsBoolean() ? 1 : 0, 0};
    } else if (t == FieldType::ftFloat) {
        v = {VELLUM_FLOAT, nullptr, 0, f.AsFloat()};
    } else if (t == FieldType::ftCurrency) {
        // Currency is passed as its scaled integer form, not as a float.
        v = {VELLUM_CURRENCY, nullptr, f.AsCurrency().scaled, 0};
    } else if (engine::IsDateTimeType(t)) {
        v = {VELLUM_DATETIME, nullptr, 0, f.AsDateTime()};
    } else {
        m_texts = {f.EditText()};
        v = {VELLUM_TEXT, m_texts[0].c_str(), 0, 0};
    }
    m_items.push_back(v);
}

std::string PluginArguments::Call(vellum_row_function function) const
{
    const vellum_args args{static_cast<std::int32_t>(m_items.size()), m_items.data()};
    const char *result = nullptr;
    // The result text is used only when the function returns non-zero and also sets a non-null
    // pointer; it is copied into the returned string at once, and every other outcome gives the
    // default result.
    if (function(&args, &result) != 0 && result != nullptr)
        return result;
    return m_defaultResult;
}

} // namespace vellum::core

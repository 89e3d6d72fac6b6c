// engine::Field: one column of a dataset, its attributes and its value in every form.
#pragma once

#include "engine/field_type.h"
#include "engine/value.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vellum::engine {

class Dataset;

// Tag bits that grids read from a field's tag.
inline constexpr int kFieldTagCheckBox = 1; // show and edit the field as a check box
inline constexpr int kFieldTagReadOnly = 2; // the grid column of the field is read-only

// What a driver declares about one field when the table opens.
struct FieldDef {
    std::string name;
    FieldType type = FieldType::ftString;
    int size = 0;      // characters of a string, bytes of fixed bytes, digits of a number
    int precision = 0; // decimals of a number
    bool required = false;
    bool readOnly = false;
    std::string origin; // "table.column" or whatever the driver knows of the field's source
};

enum class FieldAlignment : std::uint8_t { Left, Right, Center };

// A field belongs to its dataset and reads and writes the dataset's current record: the
// record's buffer while browsing, the edit buffer while editing or inserting. A field object
// lives from the dataset's open to its close.
class Field {
public:
    Field(Dataset &dataset, int index, const FieldDef &def);
    Field(const Field &) = delete;
    Field &operator=(const Field &) = delete;

    Dataset &dataset() const { return *m_dataset; }

    // Attributes.
    const std::string &FieldName() const { return m_def.name; }
    FieldType DataType() const { return m_def.type; }
    int FieldTypeOrdinal() const { return static_cast<int>(m_def.type); }
    int Index() const { return m_index; }       // position in the dataset, from 0
    int FieldNo() const { return m_index + 1; } // from 1
    int Size() const { return m_def.size; }
    int Precision() const { return m_def.precision; }
    int DataSize() const;
    bool Required() const { return m_def.required; }
    void SetRequired(bool v) { m_def.required = v; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool v) { m_readOnly = v; }
    const std::string &DisplayLabel() const
    {
        return m_displayLabel.empty() ? m_def.name : m_displayLabel;
    }
    void SetDisplayLabel(std::string v) { m_displayLabel = std::move(v); }
    const std::string &Origin() const { return m_def.origin; }
    void SetOrigin(std::string v) { m_def.origin = std::move(v); }
    int Tag() const { return m_tag; }
    void SetTag(int v) { m_tag = v; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool v) { m_visible = v; }
    int DisplayWidth() const;
    void SetDisplayWidth(int v) { m_displayWidth = v; }
    FieldAlignment Alignment() const;
    bool IsBlob() const { return IsBlobType(m_def.type); }
    // The field can be written now: dataset modifiable and field not read-only.
    bool CanModify() const;
    const FieldDef &Def() const { return m_def; }

    // Reading the current record. Null reads as "", 0, false; conversions that cannot be made
    // throw engine::Error (kErrConversion) naming the field.
    const Value &GetValue() const; // the stored value, no conversion
    bool IsNull() const { return GetValue().IsNull(); }
    std::string AsString() const;    // text as stored; numbers and dates in their edit text form
    std::string EditText() const;    // the text an editor shows and accepts
    std::string DisplayText() const; // the text a grid shows
    std::string Text() const;        // edit text while editing, display text otherwise
    // The same texts of any value of this field (a grid formats rows read by ValueAt).
    std::string EditText(const Value &v) const;
    std::string DisplayText(const Value &v) const;
    void GetText(std::string &out) const; // AsString into a reused buffer
    std::int32_t AsInteger() const;
    std::int64_t AsLargeInt() const;
    double AsFloat() const;
    Currency AsCurrency() const;
    double AsDateTime() const;
    bool AsBoolean() const;

    // Writing the current record (the dataset must be editing or inserting). The value is
    // converted to the field's type; text longer than a string field's size is cut.
    void SetValue(const Value &v);
    void SetValue(Value &&v);
    void SetAsString(std::string_view v);
    void SetEditText(std::string_view v); // blank text stores null for non-text types
    void SetText(std::string_view v) { SetEditText(v); }
    void SetAsInteger(std::int32_t v);
    void SetAsLargeInt(std::int64_t v);
    void SetAsFloat(double v);
    void SetAsCurrency(Currency v);
    void SetAsDateTime(double v);
    void SetAsBoolean(bool v);
    void Clear(); // null

    // Converts v to the representation this field stores (used by SetValue and by drivers);
    // throws engine::Error (kErrConversion) naming the field.
    Value Coerce(const Value &v) const;
    Value Coerce(Value &&v) const; // takes v's storage where no conversion is needed

private:
    [[noreturn]] void ConversionError(const std::string &what) const;

    Dataset *m_dataset;
    int m_index;
    FieldDef m_def;
    std::string m_displayLabel;
    int m_tag = 0;
    int m_displayWidth = 0;
    bool m_visible = true;
    bool m_readOnly = false;
};

} // namespace vellum::engine

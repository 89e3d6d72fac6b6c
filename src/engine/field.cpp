// Field attributes and the conversions of field values to and from every form.
#include "engine/field.h"

#include "engine/dataset.h"
#include "engine/date_time.h"
#include "engine/error.h"
#include "engine/unicode.h"

#include <cmath>
#include <cstdio>

namespace vellum::engine {

namespace {

// Cuts text to at most n code points.
void CutToCodePoints(std::string &text, int n)
{
    // n <= 0 means no limit. A UTF-8 code point takes at least one byte, so text of at most n
    // bytes cannot hold more than n code points and is left as is.
    if (n <= 0 || text.size() <= static_cast<std::size_t>(n))
        return;
    std::size_t pos = 0;
    for (int i = 0; i < n && pos < text.size(); ++i)
        NextCodePoint(text, pos);
    // Cuts at the byte position reached after n code points, so no multi-byte sequence is split.
    text.resize(pos);
}

bool IsBlankText(std::string_view t)
{
    // Bytes up to the space (controls and space) count as blank, while UTF-8 lead and continuation
    // bytes do not. Empty text is blank.
    for (const char c : t)
        if (static_cast<unsigned char>(c) > ' ')
            return false;
    return true;
}

} // namespace

// The field's read-only flag starts from the definition but is kept apart from it.
Field::Field(Dataset &dataset, int index, const FieldDef &def)
    : m_dataset(&dataset), m_index(index), m_def(def), m_readOnly(def.readOnly)
{
}

int Field::DataSize() const
{
    return FieldTypeDataSize(m_def.type, m_def.size);
}

int Field::DisplayWidth() const
{
    // A width set on the field overrides the per-type defaults below.
    if (m_displayWidth > 0)
        return m_displayWidth;
    switch (m_def.type) {
    case FieldType::ftBoolean:
        return 5;
    case FieldType::ftSmallint:
    case FieldType::ftWord:
        return 6;
    case FieldType::ftInteger:
    case FieldType::ftAutoInc:
        return 11;
    case FieldType::ftLargeint:
        return 15;
    case FieldType::ftDate:
        return 10;
    case FieldType::ftTime:
        return 8;
    case FieldType::ftDateTime:
    case FieldType::ftTimeStamp:
        return 19;
    case FieldType::ftFloat:
    case FieldType::ftCurrency:
    case FieldType::ftBCD:
    case FieldType::ftFMTBcd:
        // One column more than the size, so size 10 gives 11; an unsized number gets 10.
        return m_def.size > 0 ? m_def.size + 1 : 10;
    default:
        return IsTextType(m_def.type) && m_def.size > 0 ? m_def.size : 10;
    }
}

FieldAlignment Field::Alignment() const
{
    return IsNumericType(m_def.type) ? FieldAlignment::Right : FieldAlignment::Left;
}

bool Field::CanModify() const
{
    // An auto-increment field is never writable, and the dataset must allow changes as well as the
    // field.
    return !m_readOnly && m_def.type != FieldType::ftAutoInc && m_dataset->CanModify();
}

void Field::ConversionError(const std::string &what) const
{
    throw Error(kErrConversion, "Field '" + m_def.name + "': " + what);
}

const Value &Field::GetValue() const
{
    return m_dataset->FieldValue(m_index);
}

void Field::GetText(std::string &out) const
{
    out.clear();
    const Value &v = GetValue();
    // Text is returned as stored. Dates go through EditText so the field type picks the date, time
    // or date-time form; every other kind appends its plain text.
    if (v.kind() == ValueKind::Text) {
        out = v.textValue();
        return;
    }
    if (v.kind() == ValueKind::DateTime) {
        out = EditText();
        return;
    }
    v.AppendText(out);
}

std::string Field::AsString() const
{
    const Value &v = GetValue();
    if (v.kind() == ValueKind::Text)
        return v.textValue();
    return EditText();
}

std::string Field::EditText() const
{
    return EditText(GetValue());
}

std::string Field::EditText(const Value &v) const
{
    switch (v.kind()) {
    case ValueKind::Null:
        return {};
    case ValueKind::DateTime:
        // Text conversion errors are rethrown as conversion errors that carry the field name.
        try {
            if (m_def.type == FieldType::ftDate)
                return DateToText(v.dateTimeValue());
            if (m_def.type == FieldType::ftTime)
                return TimeToText(v.dateTimeValue());
            return DateTimeToText(v.dateTimeValue());
        } catch (const Error &e) {
            ConversionError(e.what());
        }
    default:
        return v.ToText();
    }
}

std::string Field::DisplayText() const
{
    return DisplayText(GetValue());
}

std::string Field::DisplayText(const Value &v) const
{
    if (IsBlobType(m_def.type)) {
        // Grids show the kind of a large object; its content is read with AsString.
        std::string name = IsMemoType(m_def.type)               ? "MEMO"
                           : m_def.type == FieldType::ftGraphic ? "GRAPHIC"
                                                                : "BLOB";
        // A null or empty memo shows in lower case, "(memo)", so grids tell empty objects from
        // filled ones.
        if (v.IsNull() || (v.kind() == ValueKind::Text && v.textValue().empty()))
            name = Utf8Lower(name);
        return "(" + name + ")";
    }
    if (v.IsNull())
        return {};
    if (m_def.type == FieldType::ftCurrency ||
        (IsFloatType(m_def.type) && m_def.precision > 0 && v.kind() != ValueKind::Text)) {
        // Currency without a precision shows 2 decimals; otherwise the precision is used, capped
        // at 15. A float with precision 3 holding 2.5 shows "2.500". Text held in a float field
        // skips this and goes to EditText.
        const int decimals = m_def.type == FieldType::ftCurrency && m_def.precision <= 0
                                 ? 2
                                 : std::min(m_def.precision, 15);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*f", decimals, v.ToFloat());
        return buf;
    }
    return EditText(v);
}

std::string Field::Text() const
{
    const DatasetState s = m_dataset->State();
    // While editing or inserting the editable form is shown, so no display formatting reaches the
    // editor.
    return s == DatasetState::Edit || s == DatasetState::Insert ? EditText() : DisplayText();
}

std::int32_t Field::AsInteger() const
{
    const std::int64_t v = AsLargeInt();
    // Values outside 32 bits fail rather than wrap: 3000000000 raises a conversion error.
    if (v < INT32_MIN || v > INT32_MAX)
        ConversionError("value out of the integer range");
    return static_cast<std::int32_t>(v);
}

std::int64_t Field::AsLargeInt() const
{
    try {
        // The conversion getters below wrap any engine error as a conversion error naming this
        // field.
        return GetValue().ToInt();
    } catch (const Error &e) {
        ConversionError(e.what());
    }
}

double Field::AsFloat() const
{
    try {
        return GetValue().ToFloat();
    } catch (const Error &e) {
        ConversionError(e.what());
    }
}

Currency Field::AsCurrency() const
{
    try {
        return GetValue().ToCurrency();
    } catch (const Error &e) {
        ConversionError(e.what());
    }
}

double Field::AsDateTime() const
{
    try {
        return GetValue().ToDateTime();
    } catch (const Error &e) {
        ConversionError(e.what());
    }
}

bool Field::AsBoolean() const
{
    try {
        return GetValue().ToBool();
    } catch (const Error &e) {
        ConversionError(e.what());
    }
}

Value Field::Coerce(const Value &v) const
{
    // Null passes through for every type. For non-text types, blank text also becomes null instead
    // of failing to convert.
    if (v.IsNull())
        return v;
    const FieldType t = m_def.type;
    Value out;
    try {
        if (IsTextType(t)) {
            out.SetText(v.kind() == ValueKind::Text ? v.textValue() : v.ToText());
            CutToCodePoints(out.TextBuffer(), m_def.size);
        } else if (IsIntegerType(t)) {
            if (v.kind() == ValueKind::Text && IsBlankText(v.textValue()))
                return Value();
            const std::int64_t i = v.ToInt();
            std::int64_t lo = INT64_MIN, hi = INT64_MAX;
            if (t == FieldType::ftSmallint) {
                lo = -32768;
                hi = 32767;
            } else if (t == FieldType::ftWord) {
                lo = 0;
                hi = 65535;
            } else if (t == FieldType::ftInteger || t == FieldType::ftAutoInc) {
                lo = INT32_MIN;
                hi = INT32_MAX;
            }
            // Bounds come from the type: ftSmallint -32768..32767, ftWord 0..65535, ftInteger and
            // ftAutoInc 32-bit, other integer types the full 64-bit range.
            if (i < lo || i > hi)
                ConversionError(std::to_string(i) + " is out of the field's range");
            out.SetInt(i);
        } else if (t == FieldType::ftCurrency) {
            if (v.kind() == ValueKind::Text && IsBlankText(v.textValue()))
                return Value();
            out.SetCurrency(v.ToCurrency());
        } else if (IsFloatType(t)) {
            if (v.kind() == ValueKind::Text && IsBlankText(v.textValue()))
                return Value();
            out.SetFloat(v.ToFloat());
        } else if (IsDateTimeType(t)) {
            if (v.kind() == ValueKind::Text && IsBlankText(v.textValue()))
                return Value();
            double d = v.ToDateTime();
            DecodeDateTime(d); // rejects values outside the calendar
            // A date field keeps the whole days only. A time field keeps the absolute time
            // fraction: -1.25 truncates to -1, leaving -0.25 and then 0.25.
            if (t == FieldType::ftDate)
                d = std::trunc(d);
            else if (t == FieldType::ftTime)
                d = std::fabs(d - std::trunc(d));
            out.SetDateTime(d);
        } else if (t == FieldType::ftBoolean) {
            if (v.kind() == ValueKind::Text && IsBlankText(v.textValue()))
                return Value();
            out.SetBool(v.ToBool());
        } else if (IsBlobType(t) || t == FieldType::ftBytes || t == FieldType::ftVarBytes) {
            out.SetText(v.kind() == ValueKind::Text ? v.textValue() : v.ToText());
        } else {
            out = v;
        }
    } catch (const Error &e) {
        // Errors that already carry the "Field '" prefix are rethrown unchanged, so the field name
        // is not prefixed twice; any other error is wrapped with it.
        if (e.code() == kErrConversion && std::string(e.what()).rfind("Field '", 0) == 0)
            throw;
        ConversionError(e.what());
    }
    return out;
}

Value Field::Coerce(Value &&v) const
{
    // A text for a text field is only cut to the field's size, in its own storage.
    if (IsTextType(m_def.type) && v.kind() == ValueKind::Text) {
        CutToCodePoints(v.TextBuffer(), m_def.size);
        // Moves the text on without copying it; any other value goes through the copying overload.
        return std::move(v);
    }
    return Coerce(static_cast<const Value &>(v));
}

void Field::SetValue(const Value &v)
{
    m_dataset->SetFieldValue(m_index, v);
}

void Field::SetValue(Value &&v)
{
    m_dataset->SetFieldValue(m_index, std::move(v));
}

void Field::SetAsString(std::string_view v)
{
    SetValue(Value::Str(v));
}

void Field::SetEditText(std::string_view v)
{
    // Edit text and AsString text both reach the dataset as the same text value.
    SetValue(Value::Str(v));
}

void Field::SetAsInteger(std::int32_t v)
{
    SetValue(Value::Int(v));
}

void Field::SetAsLargeInt(std::int64_t v)
{
    SetValue(Value::Int(v));
}

void Field::SetAsFloat(double v)
{
    SetValue(Value::Float(v));
}

void Field::SetAsCurrency(Currency v)
{
    SetValue(Value::Money(v));
}

void Field::SetAsDateTime(double v)
{
    SetValue(Value::Date(v));
}

void Field::SetAsBoolean(bool v)
{
    SetValue(Value::Bool(v));
}

void Field::Clear()
{
    // Stores a null value.
    SetValue(Value());
}

} // namespace vellum::engine

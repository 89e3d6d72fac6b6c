// A field value of any type: null, Boolean, integer, float, currency, date-time or text/bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vellum::engine {

// Currency: a fixed-point amount with four decimals, stored as the amount x 10000.
struct Currency {
    std::int64_t scaled = 0;

    static constexpr std::int64_t kScale = 10000;
    static Currency FromScaled(std::int64_t v) { return Currency{v}; }
    // Rounds to the nearest 1/10000, halves away from zero; throws engine::Error when out of
    // range.
    static Currency FromDouble(double v);
    double ToDouble() const { return static_cast<double>(scaled) / kScale; }
    friend bool operator==(Currency a, Currency b) { return a.scaled == b.scaled; }
};

enum class ValueKind : std::uint8_t {
    Null,
    Boolean,
    Integer,  // 64-bit signed
    Float,    // double
    Currency, // Currency::scaled in m_int
    DateTime, // days since 1899-12-30 (fraction = time of day) in m_float
    Text,     // UTF-8 text, or raw bytes of a blob
};

// A small tagged value. Assigning text into a value that already held text reuses its storage,
// so record buffers that are filled again and again do not allocate.
class Value {
public:
    Value() = default;
    Value(const Value &) = default;
    Value(Value &&) noexcept = default;
    Value &operator=(Value &&) noexcept = default;
    // Copies the text storage only for a text: numbers are copied into record buffers far more
    // often than anything else.
    Value &operator=(const Value &other)
    {
        m_kind = other.m_kind;
        m_int = other.m_int;
        m_float = other.m_float;
        if (other.m_kind == ValueKind::Text)
            m_text = other.m_text;
        return *this;
    }
    static Value Bool(bool v)
    {
        Value r;
        r.SetBool(v);
        return r;
    }
    static Value Int(std::int64_t v)
    {
        Value r;
        r.SetInt(v);
        return r;
    }
    static Value Float(double v)
    {
        Value r;
        r.SetFloat(v);
        return r;
    }
    static Value Money(Currency v)
    {
        Value r;
        r.SetCurrency(v);
        return r;
    }
    static Value Date(double v)
    {
        Value r;
        r.SetDateTime(v);
        return r;
    }
    static Value Str(std::string_view v)
    {
        Value r;
        r.SetText(v);
        return r;
    }

    ValueKind kind() const { return m_kind; }
    bool IsNull() const { return m_kind == ValueKind::Null; }

    void SetNull() { m_kind = ValueKind::Null; }
    void SetBool(bool v)
    {
        m_kind = ValueKind::Boolean;
        m_int = v ? 1 : 0;
    }
    void SetInt(std::int64_t v)
    {
        m_kind = ValueKind::Integer;
        m_int = v;
    }
    void SetFloat(double v)
    {
        m_kind = ValueKind::Float;
        m_float = v;
    }
    void SetCurrency(Currency v)
    {
        m_kind = ValueKind::Currency;
        m_int = v.scaled;
    }
    void SetDateTime(double v)
    {
        m_kind = ValueKind::DateTime;
        m_float = v;
    }
    void SetText(std::string_view v)
    {
        m_kind = ValueKind::Text;
        m_text.assign(v.data(), v.size());
    }
    // The text storage, for drivers that build a value in place; sets the kind to Text.
    std::string &TextBuffer()
    {
        m_kind = ValueKind::Text;
        return m_text;
    }

    // Raw accessors: valid only for the matching kind.
    bool boolValue() const { return m_int != 0; }
    std::int64_t intValue() const { return m_int; }
    double floatValue() const { return m_float; }
    Currency currencyValue() const { return Currency{m_int}; }
    double dateTimeValue() const { return m_float; }
    const std::string &textValue() const { return m_text; }

    // Conversions with the engine's rules (see value_convert.cpp); all throw engine::Error with
    // kErrConversion on a value that cannot be read as the wanted type. Null gives 0, false or
    // "" as desktop tables do.
    std::string ToText() const; // the edit text form
    void AppendText(std::string &out) const;
    std::int64_t ToInt() const;
    double ToFloat() const;
    Currency ToCurrency() const;
    double ToDateTime() const;
    bool ToBool() const;

    friend bool operator==(const Value &a, const Value &b);

private:
    ValueKind m_kind = ValueKind::Null;
    std::int64_t m_int = 0;
    double m_float = 0;
    std::string m_text;
};

// Total order used by index orders, ranges and locate: null first, then by value. Numbers of
// the different numeric kinds compare by amount; text compares byte-wise (UTF-8 code point
// order) or, with caseInsensitive, by folded code points. A text against a number is compared
// as numbers when the text reads as one, otherwise as texts.
int CompareValues(const Value &a, const Value &b, bool caseInsensitive = false);

} // namespace vellum::engine

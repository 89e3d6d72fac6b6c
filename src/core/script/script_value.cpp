// Default values, copies and conversions of script values.
#include "core/script/script_value.h"

#include "core/script/script_class.h"
#include "core/script/script_error.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace vellum::core::script {

RecordData::~RecordData() = default;
ArrayData::~ArrayData() = default;

// Linear search with an exact, case-sensitive comparison, so the caller must pass the name already
// in the form stored in names. The first match wins, and -1 means no such name.
int TypeInfo::FieldIndex(const std::string &upperName) const
{
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == upperName)
            return static_cast<int>(i);
    return -1;
}

// Builds the value recursively, so records and static arrays get a fresh default in every field
// and element and no two of them share compound data. The type pointer is dereferenced without a
// check.
Value DefaultValue(const TypeInfo *type)
{
    switch (type->kind) {
    case TypeKind::Integer:
    case TypeKind::Enum:
        // Only an Integer range whose low bound is above zero starts at that bound (5..10 gives
        // 5). Other integer ranges and every enum start at 0.
        return Value::Int(type->kind == TypeKind::Integer && type->low > 0 ? type->low : 0);
    case TypeKind::Float:
        return Value::Float(0);
    case TypeKind::Boolean:
        return Value::Bool(false);
    case TypeKind::Char:
        return Value::Char(0);
    case TypeKind::String:
        return Value::Str({});
    case TypeKind::Record: {
        auto rec = std::make_shared<RecordData>();
        for (const TypeInfo *m : type->members)
            rec->fields.push_back(DefaultValue(m));
        Value v;
        v.kind = ValueKind::Record;
        v.p = std::move(rec);
        return v;
    }
    case TypeKind::StaticArray: {
        auto arr = std::make_shared<ArrayData>();
        arr->low = type->low;
        arr->isStatic = true;
        // The element count comes from the inclusive index range: 1..10 gives 10 - 1 + 1 = 10
        // items.
        const std::int64_t count = type->high - type->low + 1;
        arr->items.reserve(static_cast<std::size_t>(count));
        for (std::int64_t i = 0; i < count; ++i)
            arr->items.push_back(DefaultValue(type->element));
        Value v;
        v.kind = ValueKind::Array;
        v.p = std::move(arr);
        return v;
    }
    // Dynamic and open arrays start empty; the type carries no length for them.
    case TypeKind::DynArray:
    case TypeKind::OpenArray: {
        Value v;
        v.kind = ValueKind::Array;
        v.p = std::make_shared<ArrayData>();
        return v;
    }
    case TypeKind::Set: {
        Value v;
        v.kind = ValueKind::Set;
        v.p = std::make_shared<SetData>();
        return v;
    }
    case TypeKind::Class:
    case TypeKind::Nil:
        return Value::Obj(nullptr);
    // Void, Variant and ClassRef fall here and give an Unassigned value.
    default:
        return Value();
    }
}

// Declared ahead because CopyValue and CopyStaticArray call each other for nested static arrays.
static Value CopyStaticArray(const Value &v);

Value CopyValue(const Value &src)
{
    // Dereferencing first means copying a var parameter or with-binding copies its target, not the
    // reference.
    const Value &v = src.Deref();
    switch (v.kind) {
    case ValueKind::Record: {
        auto rec = std::make_shared<RecordData>();
        rec->fields.reserve(v.Record()->fields.size());
        for (const Value &f : v.Record()->fields)
            rec->fields.push_back(CopyValue(f));
        Value r;
        r.kind = ValueKind::Record;
        r.p = std::move(rec);
        return r;
    }
    case ValueKind::Set: {
        // The set copy duplicates the 256-bit bitset, so later changes to either set do not show
        // in the other.
        auto set = std::make_shared<SetData>(*v.Set());
        Value r;
        r.kind = ValueKind::Set;
        r.p = std::move(set);
        return r;
    }
    case ValueKind::Array:
        // A dynamic array, or an array value with no data, is returned as is and keeps sharing its
        // ArrayData.
        if (v.p && v.Array()->isStatic)
            return CopyStaticArray(v);
        return v;
    default:
        return v;
    }
}

// Keeps the low bound and the static flag. Items go through CopyValue, so nested records and
// static arrays are duplicated while dynamic arrays inside stay shared.
static Value CopyStaticArray(const Value &v)
{
    auto arr = std::make_shared<ArrayData>();
    arr->low = v.Array()->low;
    arr->isStatic = true;
    arr->items.reserve(v.Array()->items.size());
    for (const Value &item : v.Array()->items)
        arr->items.push_back(CopyValue(item));
    Value r;
    r.kind = ValueKind::Array;
    r.p = std::move(arr);
    return r;
}

// Gives the kind names used in conversion messages; any kind not listed, such as Ref, is reported
// as "Reference".
static const char *KindName(ValueKind k)
{
    switch (k) {
    case ValueKind::Unassigned:
        return "Empty";
    case ValueKind::Null:
        return "Null";
    case ValueKind::Int:
        return "Integer";
    case ValueKind::Float:
        return "Double";
    case ValueKind::Bool:
        return "Boolean";
    case ValueKind::Char:
        return "Char";
    case ValueKind::String:
        return "String";
    case ValueKind::Array:
        return "Array";
    case ValueKind::Record:
        return "Record";
    case ValueKind::Set:
        return "Set";
    case ValueKind::Object:
        return "Object";
    default:
        return "Reference";
    }
}

[[noreturn]] static void CannotConvert(const Value &v, const char *to)
{
    // Converting a record to Integer, for example, throws "Could not convert variant of type
    // (Record) into type (Integer)" with class EVariantTypeCastError.
    throw RuntimeFailure(std::string("Could not convert variant of type (") + KindName(v.kind) +
                             ") into type (" + to + ")",
                         "EVariantTypeCastError");
}

// Accepts surrounding spaces and tabs, one sign, and hex written as "$1F" or "0x1F". An empty
// text, a lone sign, a bare "$" or any other character gives false.
static bool ParseInt(const std::string &text, std::int64_t &out)
{
    std::size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t'))
        ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t'))
        --e;
    if (b == e)
        return false;
    std::string t = text.substr(b, e - b);
    bool neg = false;
    std::size_t i = 0;
    if (t[0] == '-' || t[0] == '+') {
        neg = t[0] == '-';
        i = 1;
    }
    int base = 10;
    if (i < t.size() && t[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= t.size())
        return false;
    unsigned long long acc = 0;
    for (; i < t.size(); ++i) {
        int d;
        char c = t[i];
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        // Rejects before multiplying whenever acc * base + d would pass the unsigned 64-bit
        // maximum.
        if (acc > (std::numeric_limits<unsigned long long>::max() - d) / base)
            return false;
        acc = acc * base + d;
    }
    // Only decimal text is held to the signed range, which allows -9223372036854775808. Hex may
    // use all 64 bits, so "$FFFFFFFFFFFFFFFF" becomes -1 through the cast below.
    if (base == 10 && acc > (neg ? 9223372036854775808ULL : 9223372036854775807ULL))
        return false;
    // Negating in unsigned arithmetic before the cast turns acc = 2^63 with a minus sign into
    // INT64_MIN without signed overflow.
    out = neg ? static_cast<std::int64_t>(0 - acc) : static_cast<std::int64_t>(acc);
    return true;
}

// Unlike ParseInt this trims only spaces, so a tab fails.
static bool ParseFloat(const std::string &text, double &out)
{
    std::size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ')
        ++b;
    while (e > b && text[e - 1] == ' ')
        --e;
    if (b == e)
        return false;
    std::string t = text.substr(b, e - b);
    // The character filter rejects "inf", "nan" and hex floats before strtod sees them.
    for (char c : t)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    char *end = nullptr;
    errno = 0;
    out = std::strtod(t.c_str(), &end);
    // The whole text must be consumed, and out-of-range input such as "1e400" fails through errno
    // or the finiteness check.
    return end == t.c_str() + t.size() && errno == 0 && std::isfinite(out);
}

std::int64_t ToInt(const Value &src)
{
    const Value &v = src.Deref();
    switch (v.kind) {
    case ValueKind::Int:
    case ValueKind::Bool:
    case ValueKind::Char:
        return v.i;
    case ValueKind::Float: {
        // The bound 9.2e18 sits just below the int64 maximum, so the rounding below cannot
        // overflow.
        if (!std::isfinite(v.d) || std::fabs(v.d) > 9.2e18)
            throw RuntimeFailure("Invalid floating point operation", "EInvalidOp");
        // Under the default rounding mode, nearbyint rounds halves to even: 2.5 gives 2 and 3.5
        // gives 4.
        return static_cast<std::int64_t>(std::nearbyint(v.d));
    }
    case ValueKind::String: {
        std::int64_t r;
        if (!ParseInt(v.s, r))
            throw RuntimeFailure("'" + v.s + "' is not a valid integer value", "EConvertError");
        return r;
    }
    // Unassigned reads as 0. Null, compounds and objects fall to the default and throw.
    case ValueKind::Unassigned:
        return 0;
    default:
        CannotConvert(v, "Integer");
    }
}

double ToFloat(const Value &src)
{
    const Value &v = src.Deref();
    switch (v.kind) {
    // Char is not listed here, unlike in ToInt, so converting a Char to a float throws.
    case ValueKind::Int:
    case ValueKind::Bool:
        return static_cast<double>(v.i);
    case ValueKind::Float:
        return v.d;
    case ValueKind::String: {
        double r;
        if (!ParseFloat(v.s, r))
            throw RuntimeFailure("'" + v.s + "' is not a valid floating point value",
                                 "EConvertError");
        return r;
    }
    case ValueKind::Unassigned:
        return 0;
    default:
        CannotConvert(v, "Double");
    }
}

bool ToBool(const Value &src)
{
    const Value &v = src.Deref();
    switch (v.kind) {
    case ValueKind::Bool:
    case ValueKind::Int:
        return v.i != 0;
    case ValueKind::Float:
        return v.d != 0;
    case ValueKind::String: {
        std::string u;
        // Upper-cases ASCII letters only and does not trim, so "true" and "FALSE" match but "
        // true" is passed to ParseInt and throws.
        for (char c : v.s)
            u += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        if (u == "TRUE")
            return true;
        if (u == "FALSE")
            return false;
        std::int64_t n;
        // Any integer text counts: "0" is false, and "0x10" or " 5 " is true; text such as "yes"
        // throws.
        if (ParseInt(v.s, n))
            return n != 0;
        throw RuntimeFailure("'" + v.s + "' is not a valid boolean value", "EConvertError");
    }
    case ValueKind::Unassigned:
        return false;
    default:
        CannotConvert(v, "Boolean");
    }
}

std::string FloatToText(double v)
{
    if (std::isnan(v))
        return "NAN";
    if (std::isinf(v))
        return v > 0 ? "INF" : "-INF";
    char buf[64];
    // %.15G keeps 15 significant digits, drops trailing zeros and writes an upper-case E, so 0.1 +
    // 0.2 prints as "0.3".
    std::snprintf(buf, sizeof buf, "%.15G", v);
    std::string s = buf;
    const std::size_t e = s.find('E');
    if (e == std::string::npos)
        return s;
    // "1E+20" -> "1E20", "1.5E-07" -> "1.5E-7"
    std::string mant = s.substr(0, e), exp = s.substr(e + 1);
    bool neg = !exp.empty() && exp[0] == '-';
    if (!exp.empty() && (exp[0] == '+' || exp[0] == '-'))
        exp.erase(0, 1);
    // Stops at one digit so that an exponent of zero still keeps its "0".
    while (exp.size() > 1 && exp[0] == '0')
        exp.erase(0, 1);
    return mant + "E" + (neg ? "-" : "") + exp;
}

std::string ToStr(const Value &src)
{
    const Value &v = src.Deref();
    switch (v.kind) {
    case ValueKind::String:
        return v.s;
    case ValueKind::Int:
        return std::to_string(v.i);
    case ValueKind::Float:
        return FloatToText(v.d);
    case ValueKind::Bool:
        return v.i ? "True" : "False";
    case ValueKind::Char:
        // A Char becomes a one-byte string holding its low 8 bits.
        return std::string(1, static_cast<char>(v.i));
    case ValueKind::Unassigned:
    case ValueKind::Null:
        return {};
    default:
        CannotConvert(v, "String");
    }
}

// Folds a value outside the type's range back in modulo the range size, counting from low. For
// 0..255, 256 gives 0; for -128..127, 128 gives -128.
static std::int64_t Wrap(std::int64_t v, const TypeInfo *type)
{
    if (type->low == std::numeric_limits<std::int64_t>::min() &&
        type->high == std::numeric_limits<std::int64_t>::max())
        return v;
    if (v >= type->low && v <= type->high)
        return v;
    // The range and offset are computed in unsigned arithmetic so that subtracting a negative low
    // bound cannot overflow.
    const std::uint64_t range =
        static_cast<std::uint64_t>(type->high) - static_cast<std::uint64_t>(type->low) + 1;
    // A range spanning all 2^64 values counts as zero here; such a value is kept unchanged.
    if (range == 0)
        return v;
    const std::uint64_t off =
        (static_cast<std::uint64_t>(v) - static_cast<std::uint64_t>(type->low)) % range;
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(type->low) + off);
}

Value ConvertTo(const Value &src, const TypeInfo *type)
{
    const Value &v = src.Deref();
    switch (type->kind) {
    case TypeKind::Integer:
        if (v.kind == ValueKind::Int)
            return Value::Int(Wrap(v.i, type));
        if (v.kind == ValueKind::Null)
            CannotConvert(v, "Integer");
        return Value::Int(Wrap(ToInt(v), type));
    case TypeKind::Enum:
        // Enum values are stored as given, with no wrap or range check.
        return Value::Int(ToInt(v));
    case TypeKind::Float: {
        double d = ToFloat(v);
        if (type->isCurrency) {
            if (std::fabs(d) > 922337203685477.0)
                throw RuntimeFailure("Currency value out of range", "EOverflow");
            // Rounds currency to four decimals: 1.23456 is stored as 1.2346.
            d = std::nearbyint(d * 10000.0) / 10000.0;
        }
        return Value::Float(d);
    }
    case TypeKind::Boolean:
        return Value::Bool(ToBool(v));
    case TypeKind::Char:
        if (v.kind == ValueKind::Char)
            return v;
        if (v.kind == ValueKind::String && v.s.size() == 1)
            return Value::Char(static_cast<unsigned char>(v.s[0]));
        // An integer keeps only its low byte: 321 becomes Char 65.
        if (v.kind == ValueKind::Int)
            return Value::Char(static_cast<unsigned char>(v.i));
        throw RuntimeFailure("Invalid conversion of '" + ToStr(v) + "' to Char", "EConvertError");
    case TypeKind::String:
        if (v.kind == ValueKind::String)
            return v;
        return Value::Str(ToStr(v));
    case TypeKind::Variant:
        // A Variant holds a char as a one-character string and gets its own copy of records, sets
        // and static arrays. Dynamic arrays and objects stay shared.
        if (v.kind == ValueKind::Char)
            return Value::Str(ToStr(v));
        if (v.kind == ValueKind::Record || v.kind == ValueKind::Set || v.kind == ValueKind::Array)
            return CopyValue(v);
        return v;
    case TypeKind::StaticArray:
        if (v.kind != ValueKind::Array)
            CannotConvert(v, "Array");
        // The copy keeps the source's low bound and length, not the target type's index range.
        return CopyStaticArray(v);
    case TypeKind::DynArray:
    case TypeKind::OpenArray:
        if (v.kind != ValueKind::Array)
            CannotConvert(v, "Array");
        return v;
    case TypeKind::Record:
        if (v.kind != ValueKind::Record)
            CannotConvert(v, "Record");
        return CopyValue(v);
    case TypeKind::Set:
        if (v.kind != ValueKind::Set)
            CannotConvert(v, "Set");
        return CopyValue(v);
    case TypeKind::Class:
    case TypeKind::Nil:
        // A nil object passes, since its kind is Object with no data.
        if (v.kind != ValueKind::Object)
            CannotConvert(v, "Object");
        return v;
    default:
        return v;
    }
}

std::string TypeName(const TypeInfo *type)
{
    if (!type)
        return "untyped";
    if (!type->name.empty())
        return type->name;
    // Unnamed types are described from their structure, recursing through element types: a static
    // array over 1..3 of a dynamic array of a type named Integer reads "array[1..3] of array of
    // Integer".
    switch (type->kind) {
    case TypeKind::StaticArray:
        return "array[" + std::to_string(type->low) + ".." + std::to_string(type->high) + "] of " +
               TypeName(type->element);
    case TypeKind::DynArray:
    case TypeKind::OpenArray:
        return "array of " + TypeName(type->element);
    case TypeKind::Set:
        return "set of " + TypeName(type->element);
    case TypeKind::Record:
        return "record";
    case TypeKind::Enum:
        return "enumeration";
    case TypeKind::Nil:
        return "nil";
    case TypeKind::ClassRef:
        return "class of " + (type->cls ? type->cls->name : std::string("?"));
    default:
        return "type";
    }
}

} // namespace vellum::core::script

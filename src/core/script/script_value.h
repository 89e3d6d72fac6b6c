// Run-time values of the script language and the static types the compiler gives them.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vellum::core::script {

struct ClassInfo;

enum class TypeKind : std::uint8_t {
    Void,
    Integer,
    Float,
    Boolean,
    Char,
    String,
    Variant,
    Enum,
    Record,
    StaticArray,
    DynArray,
    Set,
    Class,
    Nil,
    ClassRef, // the name of a class used as a value (TStringList.Create)
    OpenArray // "array of const" / "array of T" parameters
};

// A static type. Types live in the compiled script's type table and are shared by pointer.
struct TypeInfo {
    TypeKind kind = TypeKind::Void;
    std::string name;
    // Integer: the range that stores wrap into; Enum: 0..count-1; StaticArray: index range.
    std::int64_t low = 0;
    std::int64_t high = 0;
    bool isCurrency = false;               // Float stored rounded to four decimals
    std::vector<std::string> names;        // Enum: value names; Record: field names
    std::vector<const TypeInfo *> members; // Record: field types
    const TypeInfo *element = nullptr;     // arrays and sets
    const TypeInfo *indexType = nullptr;   // StaticArray: enum or char index type, if any
    const ClassInfo *cls = nullptr;        // Class and ClassRef

    bool IsOrdinal() const
    {
        return kind == TypeKind::Integer || kind == TypeKind::Boolean || kind == TypeKind::Char ||
               kind == TypeKind::Enum;
    }
    bool IsNumeric() const { return kind == TypeKind::Integer || kind == TypeKind::Float; }
    bool IsStringLike() const { return kind == TypeKind::String || kind == TypeKind::Char; }
    int FieldIndex(const std::string &upperName) const;
};

enum class ValueKind : std::uint8_t {
    Unassigned,
    Null,
    Int,
    Float,
    Bool,
    Char,
    String,
    Array,
    Record,
    Set,
    Object,
    Ref // a var parameter or with-binding: points at another value
};

struct Compound {
    virtual ~Compound() = default;
};
struct Value;

// A record: its fields in declaration order.
struct RecordData : Compound {
    ~RecordData() override; // defined where Value is complete
    std::vector<Value> fields;
};
// A static or dynamic array. Static arrays keep their low bound here.
struct ArrayData : Compound {
    std::int64_t low = 0;
    bool isStatic = false; // value semantics: copied on assignment
    ~ArrayData() override;
    std::vector<Value> items;
};
struct SetData : Compound {
    std::bitset<256> bits;
};

// Instances of the classes the host offers (string lists, datasets, exceptions...).
class Object : public Compound {
public:
    explicit Object(const ClassInfo *cls) : m_class(cls) {}
    const ClassInfo *Class() const { return m_class; }

private:
    const ClassInfo *m_class;
};

struct Value {
    ValueKind kind = ValueKind::Unassigned;
    union {
        std::int64_t i = 0;
        double d;
        Value *ref;
    };
    std::string s;
    std::shared_ptr<Compound> p; // arrays, records, sets, objects; the keep-alive of a Ref

    Value() = default;
    static Value Int(std::int64_t v)
    {
        Value r;
        r.kind = ValueKind::Int;
        r.i = v;
        return r;
    }
    static Value Float(double v)
    {
        Value r;
        r.kind = ValueKind::Float;
        r.d = v;
        return r;
    }
    static Value Bool(bool v)
    {
        Value r;
        r.kind = ValueKind::Bool;
        r.i = v ? 1 : 0;
        return r;
    }
    static Value Char(unsigned char c)
    {
        Value r;
        r.kind = ValueKind::Char;
        r.i = c;
        return r;
    }
    static Value Str(std::string v)
    {
        Value r;
        r.kind = ValueKind::String;
        r.s = std::move(v);
        return r;
    }
    static Value Null()
    {
        Value r;
        r.kind = ValueKind::Null;
        return r;
    }
    static Value Obj(std::shared_ptr<Object> o)
    {
        Value r;
        r.kind = ValueKind::Object;
        r.p = std::move(o);
        return r;
    }
    static Value MakeRef(Value *target, std::shared_ptr<Compound> keep)
    {
        Value r;
        r.kind = ValueKind::Ref;
        r.ref = target;
        r.p = std::move(keep);
        return r;
    }

    Value &Deref() { return kind == ValueKind::Ref ? *ref : *this; }
    const Value &Deref() const { return kind == ValueKind::Ref ? *ref : *this; }
    ArrayData *Array() const { return static_cast<ArrayData *>(p.get()); }
    RecordData *Record() const { return static_cast<RecordData *>(p.get()); }
    SetData *Set() const { return static_cast<SetData *>(p.get()); }
    Object *AsObject() const { return static_cast<Object *>(p.get()); }
    bool IsNilObject() const { return kind == ValueKind::Object && !p; }
};

// The value a fresh variable of the type holds (0, '', empty record with its fields...).
Value DefaultValue(const TypeInfo *type);
// A copy that shares nothing mutable with the source where the type has value semantics
// (records, static arrays, sets); dynamic arrays and objects stay shared.
Value CopyValue(const Value &v);

// Conversions used by operators, assignments and standard routines. They throw
// ConversionError (an exception the runtime reports with the position) when impossible.
std::int64_t ToInt(const Value &v);
double ToFloat(const Value &v);
bool ToBool(const Value &v);
std::string ToStr(const Value &v);
// Converts to the stored form of a variable of the type (wraps integer sub-ranges, rounds
// currency, turns a char into a string...).
Value ConvertTo(const Value &v, const TypeInfo *type);

// Text of a float as the language prints it: up to 15 significant digits, "1E20" style.
std::string FloatToText(double v);

std::string TypeName(const TypeInfo *type);

} // namespace vellum::core::script

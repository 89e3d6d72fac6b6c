// The predefined types, constants and standard routines of the script language.
#include "core/script/script_library.h"

#include "core/script/script_error.h"
#include "core/script/script_format.h"
#include "core/script/script_library_builder.h"
#include "core/script/script_runtime.h"
#include "engine/unicode.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vellum::core::script {

namespace {

// ASCII upper-casing. It builds the key for every name map in the library, so lookups expect
// upper-cased names.
std::string Upper(const std::string &s)
{
    std::string r = s;
    for (char &c : r)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return r;
}

// Short names for the runtime conversions that the routine bodies below call on each argument.
std::string Str(const Value &v)
{
    return ToStr(v);
}
std::int64_t Int(const Value &v)
{
    return ToInt(v);
}
double Flt(const Value &v)
{
    return ToFloat(v);
}

// Counts every byte up to 32 as blank, control characters included. The unsigned cast keeps bytes
// of 128 and above, which are negative as signed char, from counting as blanks.
bool IsSpace(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

// std::nearbyint follows the current rounding mode, round-to-nearest-even by default, so 2.5 gives
// 2 and 3.5 gives 4. The 9.2e18 bound keeps the cast inside Int64, whose maximum is about 9.22e18.
// NaN and infinities raise EInvalidOp.
std::int64_t RoundHalfEven(double x)
{
    if (!std::isfinite(x) || std::fabs(x) > 9.2e18)
        throw RuntimeFailure("Invalid floating point operation", "EInvalidOp");
    return static_cast<std::int64_t>(std::nearbyint(x));
}

// Searches an optionally upper-cased copy but copies text out of the original s, so offsets in
// both strings must match.
std::string ReplaceText(const std::string &s, const std::string &from, const std::string &to,
                        bool all, bool ignoreCase)
{
    // An empty pattern would be found again at the same position forever, so the input comes back
    // unchanged.
    if (from.empty())
        return s;
    const std::string hay = ignoreCase ? engine::Utf8Upper(s) : s;
    const std::string needle = ignoreCase ? engine::Utf8Upper(from) : from;
    // Recurses with ignoreCase false, which cannot recurse again.
    if (hay.size() != s.size()) // case folding changed lengths: fall back to exact matching
        return ReplaceText(s, from, to, all, false);
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t at = hay.find(needle, pos);
        if (at == std::string::npos)
            break;
        out += s.substr(pos, at - pos) + to;
        // Resumes after the match, so replacement text is never searched again. Replacing "a" with
        // "aa" in "aa" gives "aaaa" and ends.
        pos = at + from.size();
        if (!all)
            break;
    }
    return out + s.substr(pos);
}

} // namespace

// ---- builder helpers ---------------------------------------------------------------------

TypeInfo *LibraryBuilder::NewType(TypeKind kind, const std::string &name)
{
    // Types start with the full Int64 range, which integer, boolean, char and enum types narrow
    // afterwards. A named type is registered under its upper-cased name, and a later type of the
    // same name replaces the entry.
    lib.m_types.push_back(std::make_unique<TypeInfo>());
    TypeInfo *t = lib.m_types.back().get();
    t->kind = kind;
    t->name = name;
    t->low = std::numeric_limits<std::int64_t>::min();
    t->high = std::numeric_limits<std::int64_t>::max();
    if (!name.empty())
        lib.m_typeNames[Upper(name)] = t;
    return t;
}

void LibraryBuilder::Alias(const std::string &name, const TypeInfo *type)
{
    lib.m_typeNames[Upper(name)] = type;
}

// Makes a Class type and a ClassRef type for the class. The Class type is created unnamed and
// named afterwards, and any type-name entry of the same name is erased, so the name resolves
// through the class map.
ClassInfo *LibraryBuilder::NewClass(const std::string &name, const ClassInfo *parent)
{
    lib.m_classes.push_back(std::make_unique<ClassInfo>());
    ClassInfo *c = lib.m_classes.back().get();
    c->name = name;
    c->parent = parent;
    TypeInfo *t = NewType(TypeKind::Class, "");
    t->name = name;
    t->cls = c;
    lib.m_typeNames.erase(Upper(name));
    TypeInfo *r = NewType(TypeKind::ClassRef, "");
    r->cls = c;
    c->type = t;
    c->refType = r;
    lib.m_classNames[Upper(name)] = c;
    return c;
}

// Enum members, True, False and the rest share this one map, so a later constant of the same name
// replaces an earlier one.
void LibraryBuilder::Constant(const std::string &name, Value value, const TypeInfo *type)
{
    lib.m_constants[Upper(name)] = {std::move(value), type};
}

// Maps the first letter of a type code to a library type. An empty code gives nullptr (no result),
// and any unlisted letter gives Variant. This reads the lib type pointers, so AddTypes must
// already have run.
const TypeInfo *LibraryBuilder::ResultType(const std::string &letter) const
{
    if (letter.empty())
        return nullptr;
    switch (letter[0]) {
    case 's':
        return lib.stringType;
    case 'i':
        return lib.int64Type;
    case 'f':
        return lib.doubleType;
    case 'b':
        return lib.booleanType;
    case 'c':
        return lib.charType;
    case 'd':
        return lib.dateTimeType;
    case 'a':
        return lib.openArrayType;
    default:
        return lib.variantType;
    }
}

// One letter per parameter; an upper-case letter means the parameter is passed by reference. '?'
// marks where optional parameters begin. For "si?i" there are three parameters and minArgs is 2.
// 'v' gives a null type, an untyped parameter, unlike ResultType. If several '?' appear, the last
// one sets minArgs.
std::vector<ParamSpec> LibraryBuilder::Params(const std::string &signature, int &minArgs) const
{
    std::vector<ParamSpec> out;
    minArgs = -1;
    for (char c : signature) {
        if (c == '?') {
            minArgs = static_cast<int>(out.size());
            continue;
        }
        const bool byRef = c >= 'A' && c <= 'Z';
        const char lower = static_cast<char>(byRef ? c + 32 : c);
        ParamSpec p;
        p.byRef = byRef;
        p.type = lower == 'v' ? nullptr : ResultType(std::string(1, lower));
        out.push_back(p);
    }
    if (minArgs < 0)
        minArgs = static_cast<int>(out.size());
    return out;
}

void LibraryBuilder::Routine(const std::string &name, const std::string &params,
                             const std::string &result, NativeFn fn)
{
    NativeRoutine r;
    r.name = name;
    r.params = Params(params, r.minArgs);
    r.result = ResultType(result);
    r.fn = std::move(fn);
    // Registering a second routine under the same upper-cased name replaces the first.
    lib.m_routines[Upper(name)] = std::move(r);
}

void LibraryBuilder::Method(ClassInfo *cls, const std::string &name, const std::string &params,
                            const std::string &result, NativeFn fn)
{
    MethodInfo m;
    m.name = name;
    m.params = Params(params, m.minArgs);
    m.result = ResultType(result);
    m.fn = std::move(fn);
    // FindMethod returns the first match, so an earlier method of the same name in one class hides
    // later ones.
    cls->methods.push_back(std::move(m));
}

void LibraryBuilder::Property(ClassInfo *cls, const std::string &name, const TypeInfo *type,
                              NativeFn getter, NativeSetter setter,
                              std::vector<const TypeInfo *> indexes, bool isDefault)
{
    PropertyInfo p;
    p.name = name;
    p.type = type;
    p.getter = std::move(getter);
    p.setter = std::move(setter);
    p.indexTypes = std::move(indexes);
    p.isDefault = isDefault;
    cls->properties.push_back(std::move(p));
}

// ---- class lookups -----------------------------------------------------------------------

static bool NameIs(const std::string &name, const std::string &upper)
{
    // The length check skips the upper-casing when sizes differ; upper must already be upper-case.
    return name.size() == upper.size() && Upper(name) == upper;
}

const MethodInfo *ClassInfo::FindMethod(const std::string &upper) const
{
    // Searches the class first and then each parent, so a derived class hides inherited members of
    // the same name.
    for (const ClassInfo *c = this; c; c = c->parent)
        for (const MethodInfo &m : c->methods)
            if (NameIs(m.name, upper))
                return &m;
    return nullptr;
}

const PropertyInfo *ClassInfo::FindProperty(const std::string &upper) const
{
    for (const ClassInfo *c = this; c; c = c->parent)
        for (const PropertyInfo &p : c->properties)
            if (NameIs(p.name, upper))
                return &p;
    return nullptr;
}

const PropertyInfo *ClassInfo::DefaultProperty() const
{
    // Returns the default property declared nearest to this class.
    for (const ClassInfo *c = this; c; c = c->parent)
        for (const PropertyInfo &p : c->properties)
            if (p.isDefault)
                return &p;
    return nullptr;
}

bool ClassInfo::InheritsFrom(const ClassInfo *other) const
{
    // A class counts as inheriting from itself.
    for (const ClassInfo *c = this; c; c = c->parent)
        if (c == other)
            return true;
    return false;
}

// ---- the library -----------------------------------------------------------------------

const ScriptLibrary &ScriptLibrary::Instance()
{
    // Built once on the first call; the language makes that initialization thread-safe.
    static const ScriptLibrary library;
    return library;
}

// Aliases such as POSEX hold a copy of the routine record, name included, so a routine's name
// appears once for each key it is stored under.
std::vector<std::string> ScriptLibrary::CompletionNames() const
{
    std::vector<std::string> names;
    for (const auto &[upper, routine] : m_routines)
        names.push_back(routine.name);
    for (const auto &[upper, cls] : m_classNames)
        names.push_back(cls->name);
    return names;
}

ScriptLibrary::ScriptLibrary()
{
    LibraryBuilder b{*this};
    // Types come first because ResultType and Params read the lib type pointers that AddTypes
    // sets.
    b.AddTypes();
    b.AddClasses();
    b.AddDatasetClasses();
    b.AddRoutines();
}

const TypeInfo *ScriptLibrary::FindType(const std::string &upper) const
{
    auto it = m_typeNames.find(upper);
    return it == m_typeNames.end() ? nullptr : it->second;
}

const ClassInfo *ScriptLibrary::FindClass(const std::string &upper) const
{
    auto it = m_classNames.find(upper);
    return it == m_classNames.end() ? nullptr : it->second;
}

const NativeRoutine *ScriptLibrary::FindRoutine(const std::string &upper) const
{
    auto it = m_routines.find(upper);
    return it == m_routines.end() ? nullptr : &it->second;
}

// The type is written only when the constant is found.
const Value *ScriptLibrary::FindConstant(const std::string &upper, const TypeInfo **type) const
{
    auto it = m_constants.find(upper);
    if (it == m_constants.end())
        return nullptr;
    *type = it->second.second;
    return &it->second.first;
}

// Matches an upper-cased name against names scripts cannot use and fills why only when returning
// true.
bool ScriptLibrary::IsUnavailable(const std::string &upper, std::string &why)
{
    static const char *const kControls[] = {
        "TBUTTON",       "TEDIT",       "TLABEL",       "TMEMO",        "TPANEL",     "TCHECKBOX",
        "TCOMBOBOX",     "TLISTBOX",    "TFORM",        "TMAINMENU",    "TMENUITEM",  "TPOPUPMENU",
        "TIMAGE",        "TBITMAP",     "TCANVAS",      "TFONT",        "TBRUSH",     "TPEN",
        "TTIMER",        "TGROUPBOX",   "TRADIOBUTTON", "TSPEEDBUTTON", "TBITBTN",    "TSCROLLBOX",
        "TSHAPE",        "TSTRINGGRID", "TDBGRID",      "TPAGECONTROL", "TTABSHEET",  "TTREEVIEW",
        "TLISTVIEW",     "TRICHEDIT",   "TPROGRESSBAR", "TTRACKBAR",    "TSTATUSBAR", "TTOOLBAR",
        "TOPENDIALOG",   "TSAVEDIALOG", "TCONTROL",     "TWINCONTROL",  "TCOMPONENT", "TGRAPHIC",
        "TPICTURE",      "TSCREEN",     "MESSAGEDLG",   "INPUTBOX",     "INPUTQUERY", "TFILESTREAM",
        "TMEMORYSTREAM", "TSTREAM",     "TTABLE",       "TQUERY"};
    static const char *const kCom[] = {"CREATEOLEOBJECT", "GETACTIVEOLEOBJECT", "TOLEVARIANT",
                                       "IDISPATCH",       "IUNKNOWN",           "COINITIALIZE"};
    static const char *const kDll[] = {"LOADLIBRARY", "GETPROCADDRESS", "FREELIBRARY"};
    for (const char *n : kControls)
        if (upper == n) {
            if (upper == "TFORM")
                return false; // Self is a TForm; only creating forms is out of reach
            why = "Forms, controls and streams are not available to scripts ('" + upper + "')";
            return true;
        }
    for (const char *n : kCom)
        if (upper == n) {
            why = "COM automation is not available to scripts ('" + upper + "')";
            return true;
        }
    for (const char *n : kDll)
        if (upper == n) {
            why = "Calls of functions in DLLs are not available to scripts ('" + upper + "')";
            return true;
        }
    return false;
}

void LibraryBuilder::AddTypes()
{
    auto intType = [&](const char *name, std::int64_t lo, std::int64_t hi) {
        TypeInfo *t = NewType(TypeKind::Integer, name);
        t->low = lo;
        t->high = hi;
        return t;
    };
    // The void, nil and open-array types are unnamed, so scripts cannot name them.
    lib.voidType = NewType(TypeKind::Void, "");
    // Integer keeps the 32-bit range; Int64 and NativeInt get the full 64-bit range.
    lib.integerType = intType("Integer", std::numeric_limits<std::int32_t>::min(),
                              std::numeric_limits<std::int32_t>::max());
    Alias("LongInt", lib.integerType);
    lib.int64Type = intType("Int64", std::numeric_limits<std::int64_t>::min(),
                            std::numeric_limits<std::int64_t>::max());
    Alias("NativeInt", lib.int64Type);
    lib.cardinalType = intType("Cardinal", 0, 4294967295LL);
    Alias("LongWord", lib.cardinalType);
    Alias("DWord", lib.cardinalType);
    lib.byteType = intType("Byte", 0, 255);
    lib.wordType = intType("Word", 0, 65535);
    // ShortInt and SmallInt are reachable only through type lookup by name.
    intType("ShortInt", -128, 127);
    intType("SmallInt", -32768, 32767);
    lib.doubleType = NewType(TypeKind::Float, "Double");
    // Extended, Single and Real all share the Double type.
    for (const char *n : {"Extended", "Single", "Real"})
        Alias(n, lib.doubleType);
    // Currency is a separate Float type, marked only by isCurrency.
    TypeInfo *currency = NewType(TypeKind::Float, "Currency");
    currency->isCurrency = true;
    lib.currencyType = currency;
    lib.dateTimeType = NewType(TypeKind::Float, "TDateTime");
    Alias("TDate", lib.dateTimeType);
    Alias("TTime", lib.dateTimeType);
    TypeInfo *boolean = NewType(TypeKind::Boolean, "Boolean");
    boolean->low = 0;
    boolean->high = 1;
    lib.booleanType = boolean;
    // Char covers single bytes 0 to 255; AnsiChar and WideChar are the same type.
    TypeInfo *ch = NewType(TypeKind::Char, "Char");
    ch->low = 0;
    ch->high = 255;
    lib.charType = ch;
    Alias("AnsiChar", ch);
    Alias("WideChar", ch);
    lib.stringType = NewType(TypeKind::String, "string");
    for (const char *n : {"AnsiString", "WideString", "UnicodeString", "ShortString", "UTF8String"})
        Alias(n, lib.stringType);
    lib.variantType = NewType(TypeKind::Variant, "Variant");
    Alias("OleVariant", lib.variantType);
    lib.nilType = NewType(TypeKind::Nil, "");
    // Serves 'a' parameters such as Format's argument list; its elements are Variants.
    TypeInfo *open = NewType(TypeKind::OpenArray, "");
    open->element = lib.variantType;
    lib.openArrayType = open;
    TypeInfo *strArr = NewType(TypeKind::DynArray, "TStringDynArray");
    strArr->element = lib.stringType;
    lib.stringArrayType = strArr;

    Constant("True", Value::Bool(true), lib.booleanType);
    Constant("False", Value::Bool(false), lib.booleanType);
    Constant("MaxInt", Value::Int(2147483647), lib.integerType);
    Constant("MaxLongInt", Value::Int(2147483647), lib.integerType);
    Constant("Null", Value::Null(), lib.variantType);
    Constant("Unassigned", Value(), lib.variantType);
    Constant("sLineBreak", Value::Str("\n"), lib.stringType);

    // Each name becomes a constant holding its ordinal. For TDataSetState, dsInactive is 0 and
    // dsInsert is 3, so high is 3.
    auto enumType = [&](const char *name, std::vector<std::string> names) {
        TypeInfo *t = NewType(TypeKind::Enum, name);
        t->low = 0;
        t->high = static_cast<std::int64_t>(names.size()) - 1;
        for (std::size_t i = 0; i < names.size(); ++i)
            Constant(names[i], Value::Int(static_cast<std::int64_t>(i)), t);
        t->names = std::move(names);
        return t;
    };
    auto setType = [&](const char *name, const TypeInfo *element) {
        TypeInfo *t = NewType(TypeKind::Set, name);
        t->element = element;
        return t;
    };
    const TypeInfo *lo = enumType("TLocateOption", {"loCaseInsensitive", "loPartialKey"});
    lib.locateOptionsType = setType("TLocateOptions", lo);
    // rfReplaceAll has ordinal 0 and rfIgnoreCase ordinal 1, which are the bits StringReplace
    // tests.
    const TypeInfo *rf = enumType("TReplaceFlag", {"rfReplaceAll", "rfIgnoreCase"});
    setType("TReplaceFlags", rf);
    lib.datasetStateType =
        enumType("TDataSetState", {"dsInactive", "dsBrowse", "dsEdit", "dsInsert"});
}

void LibraryBuilder::AddRoutines()
{
    using Args = std::vector<Value>;
    // Host.
    Routine("ShowMessage", "s", "", [](Runtime &rt, Object *, Args &a) {
        // With no host hook set, the call does nothing.
        if (rt.hooks.showMessage)
            rt.hooks.showMessage(Str(a[0]));
        return Value();
    });

    // Strings.
    Routine("Copy", "si?i", "s", [](Runtime &, Object *, Args &a) {
        const std::string s = Str(a[0]);
        std::int64_t from = Int(a[1]);
        std::int64_t count = a.size() > 2 ? Int(a[2]) : std::numeric_limits<std::int64_t>::max();
        if (from < 1)
            from = 1;
        const auto size = static_cast<std::int64_t>(s.size());
        if (from > size || count <= 0)
            return Value::Str({});
        count = std::min(count, size - from + 1);
        return Value::Str(
            s.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(count)));
    });
    // Returns the position starting at 1, or 0 when the pattern is empty, missing or the offset is
    // outside the string. Pos('l','Hello') finds index 2 and returns 3.
    Routine("Pos", "ss?i", "i", [](Runtime &, Object *, Args &a) {
        const std::string sub = Str(a[0]), s = Str(a[1]);
        const std::int64_t offset = a.size() > 2 ? Int(a[2]) : 1;
        if (sub.empty() || offset < 1 || offset > static_cast<std::int64_t>(s.size()))
            return Value::Int(0);
        const std::size_t at = s.find(sub, static_cast<std::size_t>(offset - 1));
        return Value::Int(at == std::string::npos ? 0 : static_cast<std::int64_t>(at) + 1);
    });
    // The copies share the function and the parameter rules with Pos.
    lib.m_routines["POSEX"] = lib.m_routines["POS"];
    lib.m_routines["ANSIPOS"] = lib.m_routines["POS"];
    // Edits the caller's string in place through the reference. An out-of-range start changes
    // nothing, and Delete on 'Hello' from 2 with count 10 leaves "H".
    Routine("Delete", "Sii", "", [](Runtime &, Object *, Args &a) {
        std::string &s = a[0].Deref().s;
        const std::int64_t from = Int(a[1]), count = Int(a[2]);
        const auto size = static_cast<std::int64_t>(s.size());
        if (from >= 1 && from <= size && count > 0)
            s.erase(static_cast<std::size_t>(from - 1),
                    static_cast<std::size_t>(std::min(count, size - from + 1)));
        return Value();
    });
    Routine("Insert", "sSi", "", [](Runtime &, Object *, Args &a) {
        const std::string sub = Str(a[0]);
        std::string &s = a[1].Deref().s;
        std::int64_t at = Int(a[2]);
        // Position 0 or less prepends and anything past the end appends.
        at = std::clamp<std::int64_t>(at, 1, static_cast<std::int64_t>(s.size()) + 1);
        s.insert(static_cast<std::size_t>(at - 1), sub);
        return Value();
    });
    // UpperCase and LowerCase change ASCII letters only; the Ansi versions use the UTF-8 case
    // mapping.
    Routine("UpperCase", "s", "s",
            [](Runtime &, Object *, Args &a) { return Value::Str(Upper(Str(a[0]))); });
    Routine("LowerCase", "s", "s", [](Runtime &, Object *, Args &a) {
        std::string s = Str(a[0]);
        for (char &c : s)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c + 32);
        return Value::Str(s);
    });
    Routine("AnsiUpperCase", "s", "s",
            [](Runtime &, Object *, Args &a) { return Value::Str(engine::Utf8Upper(Str(a[0]))); });
    Routine("AnsiLowerCase", "s", "s",
            [](Runtime &, Object *, Args &a) { return Value::Str(engine::Utf8Lower(Str(a[0]))); });
    Routine("Trim", "s", "s", [](Runtime &, Object *, Args &a) {
        const std::string s = Str(a[0]);
        std::size_t b = 0, e = s.size();
        while (b < e && IsSpace(s[b]))
            ++b;
        while (e > b && IsSpace(s[e - 1]))
            --e;
        return Value::Str(s.substr(b, e - b));
    });
    Routine("TrimLeft", "s", "s", [](Runtime &, Object *, Args &a) {
        const std::string s = Str(a[0]);
        std::size_t b = 0;
        while (b < s.size() && IsSpace(s[b]))
            ++b;
        return Value::Str(s.substr(b));
    });
    Routine("TrimRight", "s", "s", [](Runtime &, Object *, Args &a) {
        std::string s = Str(a[0]);
        while (!s.empty() && IsSpace(s.back()))
            s.pop_back();
        return Value::Str(s);
    });
    Routine("IntToStr", "i", "s",
            [](Runtime &, Object *, Args &a) { return Value::Str(std::to_string(Int(a[0]))); });
    Routine("StrToInt", "s", "i",
            [](Runtime &, Object *, Args &a) { return Value::Int(Int(Value::Str(Str(a[0])))); });
    lib.m_routines["STRTOINT64"] = lib.m_routines["STRTOINT"];
    Routine("StrToIntDef", "si", "i", [](Runtime &, Object *, Args &a) {
        try {
            return Value::Int(Int(Value::Str(Str(a[0]))));
        } catch (const RuntimeFailure &) {
            return Value::Int(Int(a[1]));
        }
    });
    // The width is clamped to 0..32 and the value printed as unsigned 64 bits. IntToHex(255,4)
    // gives "00FF"; IntToHex(-1,2) gives sixteen F digits.
    Routine("IntToHex", "ii", "s", [](Runtime &, Object *, Args &a) {
        char buf[40];
        const int digits = static_cast<int>(std::clamp<std::int64_t>(Int(a[1]), 0, 32));
        std::snprintf(buf, sizeof buf, "%0*llX", digits,
                      static_cast<unsigned long long>(Int(a[0])));
        return Value::Str(buf);
    });
    Routine("FloatToStr", "f", "s",
            [](Runtime &, Object *, Args &a) { return Value::Str(FloatToText(Flt(a[0]))); });
    Routine("CurrToStr", "f", "s",
            [](Runtime &, Object *, Args &a) { return Value::Str(FloatToText(Flt(a[0]))); });
    Routine("StrToFloat", "s", "f",
            [](Runtime &, Object *, Args &a) { return Value::Float(Flt(Value::Str(Str(a[0])))); });
    Routine("StrToFloatDef", "sf", "f", [](Runtime &, Object *, Args &a) {
        try {
            return Value::Float(Flt(Value::Str(Str(a[0]))));
        } catch (const RuntimeFailure &) {
            return Value::Float(Flt(a[1]));
        }
    });
    Routine("FormatFloat", "sf", "s", [](Runtime &, Object *, Args &a) {
        return Value::Str(FormatFloatText(Str(a[0]), Flt(a[1])));
    });
    Routine("Format", "sa", "s", [](Runtime &, Object *, Args &a) {
        const Value &arr = a[1].Deref();
        static const std::vector<Value> none;
        // An array value with no storage becomes an empty argument list.
        return Value::Str(FormatText(Str(a[0]), arr.p ? arr.Array()->items : none));
    });
    Routine("StringReplace", "sssv", "s", [](Runtime &, Object *, Args &a) {
        const Value &flags = a[3].Deref();
        // The flags parameter is untyped; a value that is not a set turns both flags off.
        const bool all = flags.kind == ValueKind::Set && flags.Set()->bits.test(0);
        const bool ignoreCase = flags.kind == ValueKind::Set && flags.Set()->bits.test(1);
        return Value::Str(ReplaceText(Str(a[0]), Str(a[1]), Str(a[2]), all, ignoreCase));
    });
    Routine("QuotedStr", "s", "s", [](Runtime &, Object *, Args &a) {
        // Doubles each quote and wraps the result, so it's becomes 'it''s'.
        return Value::Str("'" + ReplaceText(Str(a[0]), "'", "''", true, false) + "'");
    });
    Routine("StringOfChar", "ci", "s", [](Runtime &, Object *, Args &a) {
        // Counts above 100000000 throw and negative counts give an empty string. The character
        // comes straight from the argument's integer field.
        const std::int64_t n = Int(a[1]);
        if (n > 100000000)
            throw RuntimeFailure("String too long", "ERangeError");
        return Value::Str(std::string(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)),
                                      static_cast<char>(a[0].i)));
    });
    Routine("DupeString", "si", "s", [](Runtime &, Object *, Args &a) {
        const std::string s = Str(a[0]);
        const std::int64_t n = Int(a[1]);
        // The size product is computed in double so a huge count cannot overflow before the limit
        // check.
        if (n > 0 && static_cast<double>(s.size()) * static_cast<double>(n) > 1e8)
            throw RuntimeFailure("String too long", "ERangeError");
        std::string out;
        for (std::int64_t i = 0; i < n; ++i)
            out += s;
        return Value::Str(out);
    });
    Routine("CompareStr", "ss", "i",
            [](Runtime &, Object *, Args &a) { return Value::Int(Str(a[0]).compare(Str(a[1]))); });
    Routine("CompareText", "ss", "i", [](Runtime &, Object *, Args &a) {
        return Value::Int(Upper(Str(a[0])).compare(Upper(Str(a[1]))));
    });
    Routine("AnsiCompareText", "ss", "i", [](Runtime &, Object *, Args &a) {
        return Value::Int(engine::CompareTextNoCase(Str(a[0]), Str(a[1])));
    });
    Routine("SameText", "ss", "b", [](Runtime &, Object *, Args &a) {
        return Value::Bool(engine::EqualsNoCase(Str(a[0]), Str(a[1])));
    });
    lib.m_routines["ANSISAMETEXT"] = lib.m_routines["SAMETEXT"];
    Routine("LeftStr", "si", "s", [](Runtime &, Object *, Args &a) {
        const std::string s = Str(a[0]);
        return Value::Str(s.substr(0, static_cast<std::size_t>(std::clamp<std::int64_t>(
                                          Int(a[1]), 0, static_cast<std::int64_t>(s.size())))));
    });
    Routine("RightStr", "si", "s", [](Runtime &, Object *, Args &a) {
        const std::string s = Str(a[0]);
        const auto n = static_cast<std::size_t>(
            std::clamp<std::int64_t>(Int(a[1]), 0, static_cast<std::int64_t>(s.size())));
        return Value::Str(s.substr(s.size() - n));
    });
    Routine("ReverseString", "s", "s", [](Runtime &, Object *, Args &a) {
        std::string s = Str(a[0]);
        std::reverse(s.begin(), s.end());
        return Value::Str(s);
    });
    Routine("ContainsText", "ss", "b", [](Runtime &, Object *, Args &a) {
        // The text comes first and the sought part second, unlike StartsText and EndsText below.
        return Value::Bool(engine::Utf8Upper(Str(a[0])).find(engine::Utf8Upper(Str(a[1]))) !=
                           std::string::npos);
    });
    Routine("StartsText", "ss", "b", [](Runtime &, Object *, Args &a) {
        const std::string sub = engine::Utf8Upper(Str(a[0])), s = engine::Utf8Upper(Str(a[1]));
        return Value::Bool(s.compare(0, sub.size(), sub) == 0);
    });
    Routine("EndsText", "ss", "b", [](Runtime &, Object *, Args &a) {
        const std::string sub = engine::Utf8Upper(Str(a[0])), s = engine::Utf8Upper(Str(a[1]));
        return Value::Bool(s.size() >= sub.size() &&
                           s.compare(s.size() - sub.size(), sub.size(), sub) == 0);
    });
    // Without a true second argument the numeric forms "-1" and "0" are returned.
    Routine("BoolToStr", "b?b", "s", [](Runtime &, Object *, Args &a) {
        const bool b = ToBool(a[0]);
        if (a.size() > 1 && ToBool(a[1]))
            return Value::Str(b ? "True" : "False");
        return Value::Str(b ? "-1" : "0");
    });
    Routine("StrToBool", "s", "b", [](Runtime &, Object *, Args &a) {
        return Value::Bool(ToBool(Value::Str(Str(a[0]))));
    });

    // Math.
    Routine("Round", "f", "i",
            [](Runtime &, Object *, Args &a) { return Value::Int(RoundHalfEven(Flt(a[0]))); });
    Routine("Trunc", "f", "i", [](Runtime &, Object *, Args &a) {
        // The value is already whole here; RoundHalfEven adds the range and NaN check before the
        // cast.
        return Value::Int(RoundHalfEven(std::trunc(Flt(a[0]))));
    });
    Routine("Ceil", "f", "i", [](Runtime &, Object *, Args &a) {
        return Value::Int(RoundHalfEven(std::ceil(Flt(a[0]))));
    });
    Routine("Floor", "f", "i", [](Runtime &, Object *, Args &a) {
        return Value::Int(RoundHalfEven(std::floor(Flt(a[0]))));
    });
    Routine("Frac", "f", "f", [](Runtime &, Object *, Args &a) {
        const double x = Flt(a[0]);
        // Keeps the sign, so Frac(-1.25) is -0.25.
        return Value::Float(x - std::trunc(x));
    });
    Routine("Int", "f", "f",
            [](Runtime &, Object *, Args &a) { return Value::Float(std::trunc(Flt(a[0]))); });
    Routine("Sqrt", "f", "f", [](Runtime &, Object *, Args &a) {
        const double x = Flt(a[0]);
        if (x < 0)
            throw RuntimeFailure("Invalid floating point operation", "EInvalidOp");
        return Value::Float(std::sqrt(x));
    });
    Routine("Power", "ff", "f", [](Runtime &, Object *, Args &a) {
        const double r = std::pow(Flt(a[0]), Flt(a[1]));
        // Only NaN results raise, for example Power(-8, 1/3); overflow to infinity passes through.
        if (std::isnan(r))
            throw RuntimeFailure("Invalid floating point operation", "EInvalidOp");
        return Value::Float(r);
    });
    Routine("Exp", "f", "f",
            [](Runtime &, Object *, Args &a) { return Value::Float(std::exp(Flt(a[0]))); });
    Routine("Ln", "f", "f", [](Runtime &, Object *, Args &a) {
        const double x = Flt(a[0]);
        if (x <= 0)
            throw RuntimeFailure("Invalid floating point operation", "EInvalidOp");
        return Value::Float(std::log(x));
    });
    Routine("Sin", "f", "f",
            [](Runtime &, Object *, Args &a) { return Value::Float(std::sin(Flt(a[0]))); });
    Routine("Cos", "f", "f",
            [](Runtime &, Object *, Args &a) { return Value::Float(std::cos(Flt(a[0]))); });
    Routine("ArcTan", "f", "f",
            [](Runtime &, Object *, Args &a) { return Value::Float(std::atan(Flt(a[0]))); });
    Routine("Pi", "", "f",
            [](Runtime &, Object *, Args &) { return Value::Float(3.14159265358979323846); });
    Routine("Odd", "i", "b",
            [](Runtime &, Object *, Args &a) { return Value::Bool((Int(a[0]) & 1) != 0); });
    // With no argument it returns a Double in [0,1); with n it returns an integer from 0 to n-1,
    // or 0 when n is 0 or less. The result is a Variant because its kind varies.
    Routine("Random", "?i", "v", [](Runtime &rt, Object *, Args &a) {
        if (a.empty())
            return Value::Float(std::uniform_real_distribution<double>(0.0, 1.0)(rt.random));
        const std::int64_t n = Int(a[0]);
        if (n <= 0)
            return Value::Int(0);
        return Value::Int(std::uniform_int_distribution<std::int64_t>(0, n - 1)(rt.random));
    });
    Routine("Randomize", "", "", [](Runtime &rt, Object *, Args &) {
        // Randomize reseeds from std::random_device; RandSeed below gives a repeatable sequence.
        rt.random.seed(std::random_device{}());
        return Value();
    });
    Routine("RandSeed", "i", "", [](Runtime &rt, Object *, Args &a) {
        rt.random.seed(static_cast<std::uint64_t>(Int(a[0])));
        return Value();
    });

    // Dates and times.
    Routine("Now", "", "d", [](Runtime &, Object *, Args &) { return Value::Float(NowValue()); });
    // The whole part of the date value is the day and the fraction the time. From Now = 45000.75,
    // Date gives 45000 and Time gives 0.75, which is 18:00.
    Routine("Date", "", "d",
            [](Runtime &, Object *, Args &) { return Value::Float(std::floor(NowValue())); });
    Routine("Time", "", "d", [](Runtime &, Object *, Args &) {
        const double n = NowValue();
        return Value::Float(n - std::floor(n));
    });
    Routine("EncodeDate", "iii", "d", [](Runtime &, Object *, Args &a) {
        return Value::Float(EncodeDate(Int(a[0]), Int(a[1]), Int(a[2])));
    });
    Routine("EncodeTime", "iiii", "d", [](Runtime &, Object *, Args &a) {
        return Value::Float(EncodeTime(Int(a[0]), Int(a[1]), Int(a[2]), Int(a[3])));
    });
    Routine("DecodeDate", "dIII", "", [](Runtime &, Object *, Args &a) {
        int y, m, d;
        DecodeDate(Flt(a[0]), y, m, d);
        // The outputs are by-reference parameters, written through Deref into the caller's
        // variables.
        a[1].Deref() = Value::Int(y);
        a[2].Deref() = Value::Int(m);
        a[3].Deref() = Value::Int(d);
        return Value();
    });
    Routine("DecodeTime", "dIIII", "", [](Runtime &, Object *, Args &a) {
        int h, m, s, ms;
        DecodeTime(Flt(a[0]), h, m, s, ms);
        a[1].Deref() = Value::Int(h);
        a[2].Deref() = Value::Int(m);
        a[3].Deref() = Value::Int(s);
        a[4].Deref() = Value::Int(ms);
        return Value();
    });
    Routine("FormatDateTime", "sd", "s", [](Runtime &, Object *, Args &a) {
        return Value::Str(FormatDateTimeText(Str(a[0]), Flt(a[1])));
    });
    Routine("DateToStr", "d", "s", [](Runtime &, Object *, Args &a) {
        // Always uses the fixed yyyy-mm-dd form.
        return Value::Str(FormatDateTimeText("yyyy-mm-dd", Flt(a[0])));
    });
    Routine("TimeToStr", "d", "s", [](Runtime &, Object *, Args &a) {
        return Value::Str(FormatDateTimeText("hh:nn:ss", Flt(a[0])));
    });
    Routine("DateTimeToStr", "d", "s", [](Runtime &, Object *, Args &a) {
        return Value::Str(FormatDateTimeText("c", Flt(a[0])));
    });
    Routine("StrToDate", "s", "d", [](Runtime &, Object *, Args &a) {
        return Value::Float(ParseDateTime(Str(a[0]), true, false));
    });
    Routine("StrToTime", "s", "d", [](Runtime &, Object *, Args &a) {
        return Value::Float(ParseDateTime(Str(a[0]), false, true));
    });
    Routine("StrToDateTime", "s", "d", [](Runtime &, Object *, Args &a) {
        return Value::Float(ParseDateTime(Str(a[0]), true, false));
    });
    Routine("IncDay", "d?i", "d", [](Runtime &, Object *, Args &a) {
        return Value::Float(Flt(a[0]) + (a.size() > 1 ? Int(a[1]) : 1));
    });
    Routine("IncWeek", "d?i", "d", [](Runtime &, Object *, Args &a) {
        return Value::Float(Flt(a[0]) + 7.0 * (a.size() > 1 ? Int(a[1]) : 1));
    });
    Routine("IncHour", "d?i", "d", [](Runtime &, Object *, Args &a) {
        // Hours, minutes and seconds add fractions of a day; three hours add 3/24 = 0.125.
        return Value::Float(Flt(a[0]) + (a.size() > 1 ? Int(a[1]) : 1) / 24.0);
    });
    Routine("IncMinute", "d?i", "d", [](Runtime &, Object *, Args &a) {
        return Value::Float(Flt(a[0]) + (a.size() > 1 ? Int(a[1]) : 1) / 1440.0);
    });
    Routine("IncSecond", "d?i", "d", [](Runtime &, Object *, Args &a) {
        return Value::Float(Flt(a[0]) + (a.size() > 1 ? Int(a[1]) : 1) / 86400.0);
    });
    Routine("IncMonth", "d?i", "d", [](Runtime &, Object *, Args &a) {
        return Value::Float(IncMonth(Flt(a[0]), a.size() > 1 ? Int(a[1]) : 1));
    });
    Routine("IncYear", "d?i", "d", [](Runtime &, Object *, Args &a) {
        // A year step is twelve month steps, so IncMonth decides what happens at month ends.
        return Value::Float(IncMonth(Flt(a[0]), 12 * (a.size() > 1 ? Int(a[1]) : 1)));
    });
    Routine("DayOfWeek", "d", "i",
            [](Runtime &, Object *, Args &a) { return Value::Int(DayOfWeek(Flt(a[0]))); });
    Routine("DaysBetween", "dd", "i", [](Runtime &, Object *, Args &a) {
        // The absolute difference is truncated to whole days. The 1e-9 absorbs rounding error, so
        // a difference stored as 2.9999999999 counts as 3.
        return Value::Int(
            static_cast<std::int64_t>(std::trunc(std::fabs(Flt(a[0]) - Flt(a[1])) + 1e-9)));
    });
    Routine("YearOf", "d", "i", [](Runtime &, Object *, Args &a) {
        int y, m, d;
        DecodeDate(Flt(a[0]), y, m, d);
        return Value::Int(y);
    });
    Routine("MonthOf", "d", "i", [](Runtime &, Object *, Args &a) {
        int y, m, d;
        DecodeDate(Flt(a[0]), y, m, d);
        return Value::Int(m);
    });
    Routine("DayOf", "d", "i", [](Runtime &, Object *, Args &a) {
        int y, m, d;
        DecodeDate(Flt(a[0]), y, m, d);
        return Value::Int(d);
    });
    Routine("IsLeapYear", "i", "b",
            [](Runtime &, Object *, Args &a) { return Value::Bool(IsLeapYear(Int(a[0]))); });
    Routine("DaysInAMonth", "ii", "i", [](Runtime &, Object *, Args &a) {
        return Value::Int(DaysInMonth(Int(a[0]), Int(a[1])));
    });

    // Variants.
    Routine("VarIsNull", "v", "b", [](Runtime &, Object *, Args &a) {
        // VarIsNull tests for Null only; VarIsEmpty tests for Unassigned only.
        return Value::Bool(a[0].Deref().kind == ValueKind::Null);
    });
    Routine("VarIsEmpty", "v", "b", [](Runtime &, Object *, Args &a) {
        return Value::Bool(a[0].Deref().kind == ValueKind::Unassigned);
    });
    Routine("VarToStr", "v", "s",
            [](Runtime &, Object *, Args &a) { return Value::Str(ToStr(a[0])); });

    // Flow.
    Routine("Abort", "", "", [](Runtime &, Object *, Args &) -> Value {
        throw RuntimeFailure("Operation aborted", "EAbort");
    });
}

} // namespace vellum::core::script

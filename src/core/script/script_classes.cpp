// The classes scripts can use: TObject, the exception classes, TStrings/TStringList, TForm,
// TApplication, TDataSet and TField.
#include "core/script/script_error.h"
#include "core/script/script_library_builder.h"
#include "core/script/script_objects.h"
#include "core/script/script_runtime.h"
#include "engine/file_io.h"
#include "engine/unicode.h"

#include <algorithm>

namespace vellum::core::script {

namespace {

using Args = std::vector<Value>;

// Reinterprets any object as a string list without checking its class; every TStrings method
// relies on the runtime passing only StringListObject instances as self.
StringListObject &List(Object *o)
{
    return *static_cast<StringListObject *>(o);
}

// Accepts only indexes of existing items, 0 to Count-1, and throws an EStringListError that names
// the rejected index. For example, 3 on a three-item list fails and 2 passes.
std::size_t CheckIndex(const StringListObject &l, const Value &v)
{
    const std::int64_t i = ToInt(v);
    if (i < 0 || i >= static_cast<std::int64_t>(l.items.size()))
        throw RuntimeFailure("List index out of bounds (" + std::to_string(i) + ")",
                             "EStringListError");
    return static_cast<std::size_t>(i);
}

// Returns a negative, zero or positive result like std::string::compare. The CaseSensitive flag is
// read on each call, so changing it affects later lookups and sorts without reordering the items.
int CompareItems(const StringListObject &l, const std::string &a, const std::string &b)
{
    return l.caseSensitive ? a.compare(b) : engine::CompareTextNoCase(a, b);
}

// A stable sort keeps equal items, such as "a" and "A" when case is ignored, in their existing
// relative order.
void SortList(StringListObject &l)
{
    std::stable_sort(
        l.items.begin(), l.items.end(),
        [&](const std::string &a, const std::string &b) { return CompareItems(l, a, b) < 0; });
}

// Linear scan that returns the first match under the list's current comparison, or -1 when nothing
// matches; the Sorted flag is not used to speed up the search.
std::int64_t IndexOf(const StringListObject &l, const std::string &s)
{
    for (std::size_t i = 0; i < l.items.size(); ++i)
        if (CompareItems(l, l.items[i], s) == 0)
            return static_cast<std::int64_t>(i);
    return -1;
}

// On a sorted list, upper_bound places the new item after any equal items and returns the
// insertion index. For example, adding "b" to ["a","c"] gives ["a","b","c"] and returns 1.
// Otherwise the item is appended and its index, Count-1, is returned.
std::int64_t AddItem(StringListObject &l, const std::string &s)
{
    if (l.sorted) {
        auto it = std::upper_bound(
            l.items.begin(), l.items.end(), s,
            [&](const std::string &a, const std::string &b) { return CompareItems(l, a, b) < 0; });
        const auto at = it - l.items.begin();
        l.items.insert(it, s);
        return at;
    }
    l.items.push_back(s);
    return static_cast<std::int64_t>(l.items.size()) - 1;
}

// Every item, the last included, is followed by a single LF, so ["a","b"] gives "a\nb\n" and an
// empty list gives an empty string.
std::string JoinText(const StringListObject &l)
{
    std::string out;
    for (const std::string &s : l.items)
        out += s + "\n";
    return out;
}

// CR, LF and CRLF each end a line. A final unterminated line is kept only when it is non-empty, so
// "a\n\nb" gives ["a","","b"] and "a\n" gives just ["a"], which round-trips with JoinText.
void SetText(StringListObject &l, const std::string &text)
{
    l.items.clear();
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            l.items.push_back(line);
            line.clear();
            // Consumes the LF of a CRLF pair so that it does not produce an extra empty line.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty())
        l.items.push_back(line);
    // Loading text into a sorted list re-sorts it, because the lines were appended in file order.
    if (l.sorted)
        SortList(l);
}

// Items are joined with the delimiter. Only items containing the delimiter, a double quote, a
// space or a tab are wrapped in quotes, with inner quotes doubled; an empty item is written as
// nothing. For example, [a, b c, x"y] becomes a,"b c","x""y".
std::string DelimitedText(const StringListObject &l, char delimiter)
{
    std::string out;
    for (std::size_t i = 0; i < l.items.size(); ++i) {
        const std::string &s = l.items[i];
        if (i)
            out += delimiter;
        const bool quote =
            s.empty() ? false
                      : s.find_first_of(std::string(1, delimiter) + "\" \t") != std::string::npos;
        if (quote) {
            out += '"';
            for (char c : s) {
                if (c == '"')
                    out += '"';
                out += c;
            }
            out += '"';
        } else {
            out += s;
        }
    }
    return out;
}

// Parses text in the form DelimitedText writes. Unless StrictDelimiter is set, any control or
// space character also separates items and is skipped around them. An empty input gives an empty
// list.
void SetDelimitedText(StringListObject &l, const std::string &text, char delimiter)
{
    l.items.clear();
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto isSep = [&](char c) {
        return c == delimiter || (!l.strictDelimiter && static_cast<unsigned char>(c) <= 32);
    };
    while (i < n) {
        // Leading blanks are skipped only in non-strict mode; the delimiter itself is excluded
        // even when it is a blank character.
        if (!l.strictDelimiter)
            while (i < n && static_cast<unsigned char>(text[i]) <= 32 && text[i] != delimiter)
                ++i;
        if (i >= n)
            break;
        std::string item;
        // Inside quotes, a doubled quote stands for one quote and a single quote ends the item.
        // Any characters between the closing quote and the next separator are appended unquoted,
        // so "ab"c gives abc.
        if (text[i] == '"') {
            ++i;
            while (i < n) {
                if (text[i] == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
            while (i < n && !isSep(text[i]))
                item += text[i++];
        } else {
            while (i < n && !isSep(text[i]))
                item += text[i++];
        }
        l.items.push_back(item);
        if (!l.strictDelimiter)
            while (i < n && static_cast<unsigned char>(text[i]) <= 32 && text[i] != delimiter)
                ++i;
        // A delimiter at the very end of the text adds one trailing empty item, so "a," gives
        // ["a",""].
        if (i < n && text[i] == delimiter) {
            ++i;
            if (i == n)
                l.items.emplace_back();
        }
    }
    if (l.sorted)
        SortList(l);
}

// Finds the first item whose text before its first '=' matches the name under the list's
// comparison. Items without '=' never match, and "x=1=2" has the name "x".
std::int64_t IndexOfName(const StringListObject &l, const std::string &name)
{
    for (std::size_t i = 0; i < l.items.size(); ++i) {
        const std::size_t eq = l.items[i].find('=');
        if (eq != std::string::npos && CompareItems(l, l.items[i].substr(0, eq), name) == 0)
            return static_cast<std::int64_t>(i);
    }
    return -1;
}

// Unchecked downcast; the dataset pointer is borrowed from the host and is not owned by the script
// object.
ScriptDataset &Data(Object *o)
{
    return *static_cast<DatasetObject *>(o)->dataset;
}

// Goes through Resolve, so every field access re-finds the field after the dataset has rebuilt its
// fields.
ScriptField &FieldOf(Object *o)
{
    return static_cast<FieldObject *>(o)->Resolve();
}

} // namespace

// The cached field pointer is trusted only while the dataset's field generation is unchanged.
// Otherwise the field is looked up again by name, and the generation is recorded even when the
// lookup fails. A field missing after a reopen throws EDatabaseError.
ScriptField &FieldObject::Resolve()
{
    if (!field || dataset->FieldGeneration() != generation) {
        field = dataset->FindField(name);
        generation = dataset->FieldGeneration();
        if (!field)
            throw RuntimeFailure(dataset->Name() + ": Field '" + name + "' not found",
                                 "EDatabaseError");
    }
    return *field;
}

// Set by AddDatasetClasses; MakeDatasetValue must not run before the library has been built.
static const ClassInfo *g_datasetClass = nullptr;

Value MakeDatasetValue(ScriptDataset *dataset)
{
    // A missing host dataset becomes nil, so scripts can test SourceDB or TargetDB against nil.
    if (!dataset)
        return Value::Obj(nullptr);
    return Value::Obj(std::make_shared<DatasetObject>(g_datasetClass, dataset));
}

Value MakeNamedObject(const ClassInfo *cls, const std::string &text)
{
    auto o = std::make_shared<NamedObject>(cls);
    o->text = text;
    return Value::Obj(std::move(o));
}

void LibraryBuilder::AddClasses()
{
    // TObject is the root class; AddDatasetClasses parents TField and TDataSet on the class stored
    // here, so this must run first.
    ClassInfo *object = NewClass("TObject", nullptr);
    lib.objectClass = object;
    // Free does nothing and returns an empty value; object lifetime is handled by the shared
    // pointers inside Value.
    Method(object, "Free", "", "", [](Runtime &, Object *, Args &) { return Value(); });
    Method(object, "ClassName", "", "s",
           [](Runtime &, Object *o, Args &) { return Value::Str(o->Class()->name); });

    ClassInfo *exception = NewClass("Exception", object);
    lib.exceptionClass = exception;
    Property(
        exception, "Message", lib.stringType,
        [](Runtime &, Object *o, Args &) {
            return Value::Str(static_cast<ExceptionObject *>(o)->message);
        },
        [](Runtime &, Object *o, Args &, const Value &v) {
            static_cast<ExceptionObject *>(o)->message = ToStr(v);
        });
    // Gives a class a CREATE constructor with one required string parameter, the message. Each
    // lambda captures its own class so that a descendant creates an object of that class rather
    // than a plain Exception.
    auto makeCtor = [&](ClassInfo *cls) {
        cls->constructor.name = "CREATE";
        cls->constructor.params = {ParamSpec{lib.stringType, false}};
        cls->constructor.minArgs = 1;
        cls->constructor.result = cls->type;
        cls->constructor.fn = [cls](Runtime &, Object *, Args &a) {
            return Value::Obj(std::make_shared<ExceptionObject>(cls, ToStr(a[0])));
        };
    };
    makeCtor(exception);
    for (const char *name :
         {"EConvertError", "EDivByZero", "EZeroDivide", "ERangeError", "EInvalidOp", "EOverflow",
          "EStackOverflow", "EAccessViolation", "EAbort", "EDatabaseError", "EStringListError",
          "EVariantTypeCastError", "EInOutError", "EIntOverflow"})
        makeCtor(NewClass(name, exception));

    // TStrings holds everything; TStringList is the class scripts create.
    ClassInfo *strings = NewClass("TStrings", object);
    // Only TStringList has a constructor, taking no arguments, while all methods and properties
    // are registered on TStrings and reached through inheritance.
    ClassInfo *list = NewClass("TStringList", strings);
    lib.stringListClass = list;
    list->constructor.name = "CREATE";
    list->constructor.result = list->type;
    list->constructor.fn = [list](Runtime &, Object *, Args &) {
        return Value::Obj(std::make_shared<StringListObject>(list));
    };
    Method(strings, "Add", "s", "i",
           [](Runtime &, Object *o, Args &a) { return Value::Int(AddItem(List(o), ToStr(a[0]))); });
    Method(strings, "Append", "s", "", [](Runtime &, Object *o, Args &a) {
        AddItem(List(o), ToStr(a[0]));
        return Value();
    });
    // Index Count is allowed, appending at the end, unlike CheckIndex. The item is inserted at the
    // given position even when the list is sorted.
    Method(strings, "Insert", "is", "", [](Runtime &, Object *o, Args &a) {
        StringListObject &l = List(o);
        const std::int64_t i = ToInt(a[0]);
        if (i < 0 || i > static_cast<std::int64_t>(l.items.size()))
            throw RuntimeFailure("List index out of bounds (" + std::to_string(i) + ")",
                                 "EStringListError");
        l.items.insert(l.items.begin() + i, ToStr(a[1]));
        return Value();
    });
    Method(strings, "Delete", "i", "", [](Runtime &, Object *o, Args &a) {
        StringListObject &l = List(o);
        // CheckIndex runs before erase, so an out-of-range index throws and leaves the list
        // unchanged.
        l.items.erase(l.items.begin() + static_cast<std::ptrdiff_t>(CheckIndex(l, a[0])));
        return Value();
    });
    Method(strings, "Clear", "", "", [](Runtime &, Object *o, Args &) {
        List(o).items.clear();
        return Value();
    });
    Method(strings, "Exchange", "ii", "", [](Runtime &, Object *o, Args &a) {
        StringListObject &l = List(o);
        // Both indexes are validated before the swap takes place.
        std::swap(l.items[CheckIndex(l, a[0])], l.items[CheckIndex(l, a[1])]);
        return Value();
    });
    Method(strings, "IndexOf", "s", "i",
           [](Runtime &, Object *o, Args &a) { return Value::Int(IndexOf(List(o), ToStr(a[0]))); });
    Method(strings, "IndexOfName", "s", "i", [](Runtime &, Object *o, Args &a) {
        return Value::Int(IndexOfName(List(o), ToStr(a[0])));
    });
    Method(strings, "Sort", "", "", [](Runtime &, Object *o, Args &) {
        SortList(List(o));
        return Value();
    });
    Method(strings, "LoadFromFile", "s", "", [](Runtime &, Object *o, Args &a) {
        // The whole file is split into lines by SetText, and any previous items are discarded.
        SetText(List(o), engine::ReadWholeFile(ToStr(a[0])));
        return Value();
    });
    Method(strings, "SaveToFile", "s", "", [](Runtime &, Object *o, Args &a) {
        // Writes JoinText's output, so the saved file ends every line, the last included, with a
        // single LF.
        engine::WriteFileAtomically(ToStr(a[0]), JoinText(List(o)));
        return Value();
    });
    Property(strings, "Count", lib.int64Type, [](Runtime &, Object *o, Args &) {
        return Value::Int(static_cast<std::int64_t>(List(o).items.size()));
    });
    // An indexed property over one integer, marked as default, so List[i] reads and writes
    // List.Strings[i]. Assigning through it replaces the item in place without re-sorting.
    Property(
        strings, "Strings", lib.stringType,
        [](Runtime &, Object *o, Args &a) {
            return Value::Str(List(o).items[CheckIndex(List(o), a[0])]);
        },
        [](Runtime &, Object *o, Args &a, const Value &v) {
            List(o).items[CheckIndex(List(o), a[0])] = ToStr(v);
        },
        {lib.int64Type}, true);
    Property(
        strings, "Text", lib.stringType,
        [](Runtime &, Object *o, Args &) { return Value::Str(JoinText(List(o))); },
        [](Runtime &, Object *o, Args &, const Value &v) { SetText(List(o), ToStr(v)); });
    Property(
        strings, "CommaText", lib.stringType,
        [](Runtime &, Object *o, Args &) { return Value::Str(DelimitedText(List(o), ',')); },
        [](Runtime &, Object *o, Args &, const Value &v) {
            SetDelimitedText(List(o), ToStr(v), ',');
        });
    Property(
        strings, "DelimitedText", lib.stringType,
        [](Runtime &, Object *o, Args &) {
            return Value::Str(DelimitedText(List(o), List(o).delimiter));
        },
        [](Runtime &, Object *o, Args &, const Value &v) {
            SetDelimitedText(List(o), ToStr(v), List(o).delimiter);
        });
    // The setter stores the low byte of the value's integer payload as the delimiter character.
    Property(
        strings, "Delimiter", lib.charType,
        [](Runtime &, Object *o, Args &) {
            return Value::Char(static_cast<unsigned char>(List(o).delimiter));
        },
        [](Runtime &, Object *o, Args &, const Value &v) {
            List(o).delimiter = static_cast<char>(v.i);
        });
    Property(
        strings, "StrictDelimiter", lib.booleanType,
        [](Runtime &, Object *o, Args &) { return Value::Bool(List(o).strictDelimiter); },
        [](Runtime &, Object *o, Args &, const Value &v) { List(o).strictDelimiter = ToBool(v); });
    // Switching Sorted on sorts at once; switching it off keeps the current order.
    Property(
        strings, "Sorted", lib.booleanType,
        [](Runtime &, Object *o, Args &) { return Value::Bool(List(o).sorted); },
        [](Runtime &, Object *o, Args &, const Value &v) {
            List(o).sorted = ToBool(v);
            if (List(o).sorted)
                SortList(List(o));
        });
    Property(
        strings, "CaseSensitive", lib.booleanType,
        [](Runtime &, Object *o, Args &) { return Value::Bool(List(o).caseSensitive); },
        [](Runtime &, Object *o, Args &, const Value &v) { List(o).caseSensitive = ToBool(v); });
    // Read-only and integer-indexed: returns the text before the first '=' of item i, or an empty
    // string when the item has no '='.
    Property(strings, "Names", lib.stringType,
             [](Runtime &, Object *o, Args &a) {
                 const std::string &s = List(o).items[CheckIndex(List(o), a[0])];
                 const std::size_t eq = s.find('=');
                 return Value::Str(eq == std::string::npos ? std::string() : s.substr(0, eq));
             },
             {}, {lib.int64Type});
    Property(strings, "ValueFromIndex", lib.stringType,
             [](Runtime &, Object *o, Args &a) {
                 const std::string &s = List(o).items[CheckIndex(List(o), a[0])];
                 const std::size_t eq = s.find('=');
                 return Value::Str(eq == std::string::npos ? std::string() : s.substr(eq + 1));
             },
             {}, {lib.int64Type});
    // Indexed by a name string. A name that is not present reads as an empty string, and otherwise
    // the text after the first '=' is returned.
    Property(
        strings, "Values", lib.stringType,
        [](Runtime &, Object *o, Args &a) {
            const std::int64_t i = IndexOfName(List(o), ToStr(a[0]));
            if (i < 0)
                return Value::Str({});
            const std::string &s = List(o).items[static_cast<std::size_t>(i)];
            return Value::Str(s.substr(s.find('=') + 1));
        },
        [](Runtime &, Object *o, Args &a, const Value &v) {
            StringListObject &l = List(o);
            const std::string name = ToStr(a[0]), value = ToStr(v);
            const std::int64_t i = IndexOfName(l, name);
            // Assigning an empty value deletes the entry. Assigning to an existing name rewrites
            // the item as name=value using the name as passed, and a new name is added through
            // AddItem, so it lands in sorted position on a sorted list.
            if (value.empty()) {
                if (i >= 0)
                    l.items.erase(l.items.begin() + i);
            } else if (i >= 0) {
                l.items[static_cast<std::size_t>(i)] = name + "=" + value;
            } else {
                AddItem(l, name + "=" + value);
            }
        },
        {lib.stringType});

    // TForm and TApplication both store their single string, Caption or Title, in
    // NamedObject::text.
    ClassInfo *form = NewClass("TForm", object);
    lib.formClass = form;
    Property(
        form, "Caption", lib.stringType,
        [](Runtime &, Object *o, Args &) {
            return Value::Str(static_cast<NamedObject *>(o)->text);
        },
        [](Runtime &, Object *o, Args &, const Value &v) {
            static_cast<NamedObject *>(o)->text = ToStr(v);
        });
    ClassInfo *app = NewClass("TApplication", object);
    lib.applicationClass = app;
    Property(
        app, "Title", lib.stringType,
        [](Runtime &, Object *o, Args &) {
            return Value::Str(static_cast<NamedObject *>(o)->text);
        },
        [](Runtime &, Object *o, Args &, const Value &v) {
            static_cast<NamedObject *>(o)->text = ToStr(v);
        });
}

void LibraryBuilder::AddDatasetClasses()
{
    ClassInfo *field = NewClass("TField", lib.objectClass);
    lib.fieldClass = field;
    ClassInfo *dataset = NewClass("TDataSet", lib.objectClass);
    lib.datasetClass = dataset;
    g_datasetClass = dataset;

    // Builds a TField wrapper that already holds the field pointer and the current generation, so
    // Resolve skips the lookup until the dataset rebuilds its fields.
    auto fieldValue = [field](Object *dsObject, ScriptField *f) {
        auto fo = std::make_shared<FieldObject>(field);
        auto *ds = static_cast<DatasetObject *>(dsObject);
        fo->dataset = ds->dataset;
        fo->field = f;
        fo->generation = ds->dataset->FieldGeneration();
        fo->name = f->Name();
        return Value::Obj(std::move(fo));
    };
    // Registers a dataset method with no arguments and no result that forwards to the given
    // ScriptDataset member through a member-function pointer.
    auto proc = [&](const char *name, void (ScriptDataset::*fn)()) {
        Method(dataset, name, "", "", [fn](Runtime &, Object *o, Args &) {
            (Data(o).*fn)();
            return Value();
        });
    };
    proc("Open", &ScriptDataset::Open);
    proc("Close", &ScriptDataset::Close);
    proc("First", &ScriptDataset::First);
    proc("Next", &ScriptDataset::Next);
    proc("Prior", &ScriptDataset::Prior);
    proc("Last", &ScriptDataset::Last);
    proc("Append", &ScriptDataset::Append);
    proc("Insert", &ScriptDataset::Insert);
    proc("Edit", &ScriptDataset::Edit);
    proc("Post", &ScriptDataset::Post);
    proc("Cancel", &ScriptDataset::Cancel);
    proc("Delete", &ScriptDataset::Delete);
    Property(
        dataset, "Active", lib.booleanType,
        [](Runtime &, Object *o, Args &) { return Value::Bool(Data(o).Active()); },
        [](Runtime &, Object *o, Args &, const Value &v) {
            // Open or Close is called only when the requested state differs from the current one,
            // so assigning the current value has no effect.
            if (ToBool(v) != Data(o).Active()) {
                if (ToBool(v))
                    Data(o).Open();
                else
                    Data(o).Close();
            }
        });
    Property(dataset, "Eof", lib.booleanType,
             [](Runtime &, Object *o, Args &) { return Value::Bool(Data(o).Eof()); });
    Property(dataset, "Bof", lib.booleanType,
             [](Runtime &, Object *o, Args &) { return Value::Bool(Data(o).Bof()); });
    Property(dataset, "RecordCount", lib.int64Type,
             [](Runtime &, Object *o, Args &) { return Value::Int(Data(o).RecordCount()); });
    Property(dataset, "RecNo", lib.int64Type,
             [](Runtime &, Object *o, Args &) { return Value::Int(Data(o).RecNo()); });
    Property(dataset, "FieldCount", lib.int64Type,
             [](Runtime &, Object *o, Args &) { return Value::Int(Data(o).FieldCount()); });
    Property(dataset, "Name", lib.stringType,
             [](Runtime &, Object *o, Args &) { return Value::Str(Data(o).Name()); });
    Property(dataset, "State", lib.datasetStateType,
             [](Runtime &, Object *o, Args &) { return Value::Int(Data(o).State()); });
    // FieldByName throws EDatabaseError for an unknown name, while FindField returns nil instead.
    Method(dataset, "FieldByName", "s", "v", [fieldValue](Runtime &, Object *o, Args &a) {
        const std::string name = ToStr(a[0]);
        ScriptField *f = Data(o).FindField(name);
        if (!f)
            throw RuntimeFailure(Data(o).Name() + ": Field '" + name + "' not found",
                                 "EDatabaseError");
        return fieldValue(o, f);
    });
    Method(dataset, "FindField", "s", "v", [fieldValue](Runtime &, Object *o, Args &a) {
        ScriptField *f = Data(o).FindField(ToStr(a[0]));
        return f ? fieldValue(o, f) : Value::Obj(nullptr);
    });
    // FieldByName and FindField give TField objects.
    for (MethodInfo &m : dataset->methods)
        if (m.name == "FieldByName" || m.name == "FindField")
            m.result = field->type;
    // Read-only indexed property that accepts field indexes 0 to FieldCount-1 and throws
    // EDatabaseError otherwise.
    Property(dataset, "Fields", field->type,
             [fieldValue](Runtime &, Object *o, Args &a) {
                 const std::int64_t i = ToInt(a[0]);
                 if (i < 0 || i >= Data(o).FieldCount())
                     throw RuntimeFailure("Field index out of range (" + std::to_string(i) + ")",
                                          "EDatabaseError");
                 return fieldValue(o, Data(o).FieldAt(static_cast<int>(i)));
             },
             {}, {lib.int64Type});
    // The second argument is either an array of key values or a single value. Bit 0 of the options
    // set asks for a case-insensitive match and bit 1 for a partial key; any non-set options value
    // turns both off.
    Method(dataset, "Locate", "svv", "b", [](Runtime &, Object *o, Args &a) {
        std::vector<Value> values;
        const Value &v = a[1].Deref();
        if (v.kind == ValueKind::Array)
            values = v.Array()->items;
        else
            values.push_back(v);
        const Value &opts = a[2].Deref();
        const bool ci = opts.kind == ValueKind::Set && opts.Set()->bits.test(0);
        const bool partial = opts.kind == ValueKind::Set && opts.Set()->bits.test(1);
        return Value::Bool(Data(o).Locate(ToStr(a[0]), values, ci, partial));
    });
    // Returns its array argument unchanged after dereferencing, so Locate receives an array value.
    Routine("VarArrayOf", "a", "v", [](Runtime &, Object *, Args &a) { return a[0].Deref(); });

    Property(field, "FieldName", lib.stringType,
             [](Runtime &, Object *o, Args &) { return Value::Str(FieldOf(o).Name()); });
    Property(field, "IsNull", lib.booleanType,
             [](Runtime &, Object *o, Args &) { return Value::Bool(FieldOf(o).IsNull()); });
    Property(field, "DisplayText", lib.stringType,
             [](Runtime &, Object *o, Args &) { return Value::Str(FieldOf(o).DisplayText()); });
    auto text = [](Runtime &, Object *o, Args &) { return Value::Str(FieldOf(o).AsString()); };
    auto setText = [](Runtime &, Object *o, Args &, const Value &v) {
        FieldOf(o).SetString(ToStr(v));
    };
    // Text and AsString share one getter and one setter; DisplayText stays separate because a
    // dataset may override ScriptField::DisplayText.
    Property(field, "Text", lib.stringType, text, setText);
    Property(field, "AsString", lib.stringType, text, setText);
    Property(
        field, "AsInteger", lib.int64Type,
        [](Runtime &, Object *o, Args &) { return Value::Int(FieldOf(o).AsInteger()); },
        [](Runtime &, Object *o, Args &, const Value &v) { FieldOf(o).SetInteger(ToInt(v)); });
    auto getFloat = [](Runtime &, Object *o, Args &) { return Value::Float(FieldOf(o).AsFloat()); };
    auto setFloat = [](Runtime &, Object *o, Args &, const Value &v) {
        FieldOf(o).SetFloat(ToFloat(v));
    };
    Property(field, "AsFloat", lib.doubleType, getFloat, setFloat);
    // AsCurrency reads and writes through the same double accessors as AsFloat.
    Property(field, "AsCurrency", lib.currencyType, getFloat, setFloat);
    Property(
        field, "AsDateTime", lib.dateTimeType,
        [](Runtime &, Object *o, Args &) { return Value::Float(FieldOf(o).AsDateTime()); },
        [](Runtime &, Object *o, Args &, const Value &v) { FieldOf(o).SetDateTime(ToFloat(v)); });
    Property(
        field, "AsBoolean", lib.booleanType,
        [](Runtime &, Object *o, Args &) { return Value::Bool(FieldOf(o).AsBoolean()); },
        [](Runtime &, Object *o, Args &, const Value &v) { FieldOf(o).SetBoolean(ToBool(v)); });
    Property(
        field, "Value", lib.variantType,
        [](Runtime &, Object *o, Args &) { return FieldOf(o).AsVariant(); },
        [](Runtime &, Object *o, Args &, const Value &src) {
            const Value &v = src.Deref();
            ScriptField &f = FieldOf(o);
            // The value is stored according to the kind of the dereferenced source. Null and
            // Unassigned clear the field, Int, Float and Bool use the typed setters, and every
            // other kind is converted to text with ToStr.
            switch (v.kind) {
            case ValueKind::Null:
            case ValueKind::Unassigned:
                f.SetNull();
                break;
            case ValueKind::Int:
                f.SetInteger(v.i);
                break;
            case ValueKind::Float:
                f.SetFloat(v.d);
                break;
            case ValueKind::Bool:
                f.SetBoolean(v.i != 0);
                break;
            default:
                f.SetString(ToStr(v));
            }
        });
    Method(field, "Clear", "", "", [](Runtime &, Object *o, Args &) {
        FieldOf(o).SetNull();
        return Value();
    });
}

} // namespace vellum::core::script

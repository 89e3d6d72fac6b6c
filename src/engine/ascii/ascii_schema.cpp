// Reading and writing ASCII table schema files, and the field types they name.
#include "engine/ascii/ascii_schema.h"

#include "engine/ascii/ascii_charset.h"
#include "engine/codepage.h"
#include "engine/error.h"
#include "engine/file_io.h"
#include "engine/text/delimited_text_dataset.h"
#include "engine/text/text_fields.h"
#include "engine/text/text_table_file.h"
#include "engine/unicode.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>

namespace vellum::engine {

namespace fs = std::filesystem;

namespace {

// Maps the type names of field lines to field types. Both lookups below scan it in order, so a
// type is written as the first name listed for it, and a name is found ignoring case.
constexpr std::pair<std::string_view, AsciiFieldType> kTypeNames[] = {
    {"CHAR", AsciiFieldType::Char},           {"FLOAT", AsciiFieldType::Float},
    {"NUMBER", AsciiFieldType::Number},       {"BOOL", AsciiFieldType::Bool},
    {"DATE", AsciiFieldType::Date},           {"TIME", AsciiFieldType::Time},
    {"TIMESTAMP", AsciiFieldType::TimeStamp}, {"SHORT", AsciiFieldType::Short},
    {"LONG", AsciiFieldType::Long},
};

// One "KEY = value" line of a section. The key is upper-cased with every blank removed, so "Field
// 1" and "FIELD1" match alike. line is the 1-based file line that error messages name.
struct KeyLine {
    std::string key; // upper case
    std::string value;
    std::size_t line = 0;
};

struct Section {
    std::string name;
    std::vector<KeyLine> keys;
    bool HasFields() const
    {
        // A section describes a table only when some key starts with FIELD; rfind with position 0
        // tests the prefix only.
        return std::any_of(keys.begin(), keys.end(),
                           [](const KeyLine &k) { return k.key.rfind("FIELD", 0) == 0; });
    }
};

// Keeps the schema file's name so that every error thrown while parsing names the file.
class SchemaReader {
public:
    explicit SchemaReader(const std::string &file) : m_file(file) {}

    [[noreturn]] void Fail(std::size_t line, const std::string &what) const
    {
        throw Error(kErrBadFile, "Schema file \"" + m_file + "\"" +
                                     (line ? ", line " + std::to_string(line) : std::string()) +
                                     ": " + what);
    }

    int Number(std::string_view text, std::size_t line, const char *what, int max) const
    {
        const std::string_view t = TrimControls(text);
        int v = 0;
        // from_chars must use up the whole trimmed text, so "12x", "" and "-3" fail, and so does
        // "4097" when max is 4096; what names the setting in the message.
        const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
        if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || v < 0 || v > max)
            Fail(line, std::string(what) + " '" + std::string(t) + "' is not a number from 0 to " +
                           std::to_string(max));
        return v;
    }

    // A one-character setting: a character, a quoted character, or tab/space/esc.
    char Character(std::string_view text) const
    {
        const std::string_view t = TrimControls(text);
        // The quoted form is tested first, so "','" gives a comma and "'t'" gives t rather than
        // being read as a word.
        if (t.size() == 3 && (t[0] == '\'' || t[0] == '"') && t[2] == t[0])
            return t[1];
        if (EqualsAsciiNoCase(t, "tab"))
            return '\t';
        if (EqualsAsciiNoCase(t, "space"))
            return ' ';
        if (EqualsAsciiNoCase(t, "esc"))
            return 27;
        if (EqualsAsciiNoCase(t, "none"))
            return '\0';
        // Any other text gives its first character, so "semicolon" gives ';'? No: it gives 's';
        // empty text, like "none", gives '\0'.
        return t.empty() ? '\0' : t.front();
    }

private:
    std::string m_file;
};

std::vector<Section> SplitSections(std::string_view text)
{
    // Section 0 collects the key lines that come before the first "[name]" header.
    std::vector<Section> sections(1); // the unnamed part before the first section
    std::size_t pos = 0, lineNo = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = TrimControls(text.substr(pos, end - pos));
        pos = end + 1;
        ++lineNo;
        // Blank and comment lines are skipped only after lineNo is counted, so later line numbers
        // still match the file.
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            Section s;
            // A header without ']' takes the rest of the line as its name, so "[Orders" gives
            // "Orders".
            s.name = std::string(TrimControls(line.substr(
                1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
            sections.push_back(std::move(s));
            continue;
        }
        const std::size_t eq = line.find('=');
        KeyLine k;
        k.key = Utf8Upper(TrimControls(line.substr(0, eq)));
        std::erase(k.key, ' ');
        // A line without '=' becomes a key with an empty value, since substr(0, npos) takes the
        // whole line as the key.
        k.value = eq == std::string_view::npos ? std::string() : std::string(line.substr(eq + 1));
        k.line = lineNo;
        sections.back().keys.push_back(std::move(k));
    }
    return sections;
}

std::string BaseName(const std::string &path)
{
    // stem drops the folder and the last extension: "data/Orders.txt" gives "Orders".
    return fs::path(path).stem().string();
}

} // namespace

int AsciiSchema::RecordWidth() const
{
    // The largest end of any field, not the sum of widths, since fixed fields may come in any
    // order: a field at 0 of width 5 and one at 10 of width 3 give 13; no fields give 0.
    int width = 0;
    for (const AsciiFieldSpec &f : fields)
        width = std::max(width, f.offset + f.width);
    return width;
}

std::string_view AsciiFieldTypeName(AsciiFieldType type)
{
    for (const auto &[name, t] : kTypeNames)
        if (t == type)
            return name;
    // A value not in the table falls back to "CHAR".
    return "CHAR";
}

std::optional<AsciiFieldType> AsciiFieldTypeFromName(std::string_view name)
{
    const std::string_view t = TrimControls(name);
    for (const auto &[n, type] : kTypeNames)
        if (EqualsAsciiNoCase(n, t))
            return type;
    return std::nullopt;
}

AsciiSchema ParseAsciiSchema(std::string_view text, const std::string &file,
                             std::string_view tableName)
{
    const SchemaReader reader(file);
    // A UTF-8 byte order mark is dropped first; otherwise the first line would begin with those
    // bytes instead of '[' or a key.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::vector<Section> sections = SplitSections(text);
    const Section *chosen = nullptr;
    // The first pass wants a named section matching tableName that has field lines; the unnamed
    // leading section is never chosen here.
    for (const Section &s : sections)
        if (!tableName.empty() && &s != &sections.front() && EqualsNoCase(s.name, tableName) &&
            s.HasFields()) {
            chosen = &s;
            break;
        }
    // When no name matched, the first section with field lines is taken, the unnamed leading one
    // included.
    for (const Section &s : sections)
        if (!chosen && s.HasFields())
            chosen = &s;
    if (!chosen)
        reader.Fail(0, "no field lines (FIELD1 = name,type,width,decimals,offset)");

    AsciiSchema schema;
    schema.tableName = chosen->name;
    // Field lines are gathered by number so they may appear in any order; the map then yields them
    // in ascending order, which the gap check below depends on.
    std::map<int, std::pair<std::string, std::size_t>> fieldLines; // number -> value, line
    for (const KeyLine &k : chosen->keys) {
        const std::string_view value = TrimControls(k.value);
        if (k.key == "FILETYPE") {
            if (EqualsAsciiNoCase(value, "FIXED"))
                schema.fixed = true;
            else if (EqualsAsciiNoCase(value, "VARYING"))
                schema.fixed = false;
            else
                reader.Fail(k.line,
                            "unknown FILETYPE '" + std::string(value) + "' (FIXED or VARYING)");
        } else if (k.key == "DELIMITER") {
            // An empty value or "none" gives '\0', which means no delimiter.
            schema.delimiter = reader.Character(k.value);
        } else if (k.key == "SEPARATOR") {
            schema.separator = reader.Character(k.value);
            // An empty SEPARATOR falls back to ',', so varying records always have one.
            if (schema.separator == '\0')
                schema.separator = ',';
        } else if (k.key == "CHARSET") {
            schema.charset = std::string(value);
            // An empty CHARSET leaves codePage at 0.
            if (!value.empty()) {
                const std::optional<int> cp = AsciiCodePageFromCharset(value);
                if (!cp)
                    reader.Fail(k.line, "unknown CHARSET '" + schema.charset + "'");
                schema.codePage = *cp;
            }
        } else if (k.key.rfind("FIELD", 0) == 0) {
            // The key text after "FIELD" must be the number: "FIELD12" gives 12, while "FIELDX"
            // fails as a bad number.
            const std::string_view digits = std::string_view(k.key).substr(5);
            const int n = reader.Number(digits, k.line, "field number", kAsciiMaxFields);
            if (n == 0)
                reader.Fail(k.line, "field numbers start at 1");
            // emplace does not replace an existing key and returns false for it, so a repeated
            // number is an error.
            if (!fieldLines.emplace(n, std::make_pair(k.value, k.line)).second)
                reader.Fail(k.line, "FIELD" + std::to_string(n) + " is given twice");
        }
    }
    // Testing bit 7 rejects every byte from 0x80 up, whether char is signed or not.
    if ((schema.delimiter & 0x80) || (schema.separator & 0x80))
        reader.Fail(0, "the DELIMITER and the SEPARATOR must be ASCII characters");
    // A varying file needs two different characters to tell fields apart; both '\0' is let
    // through.
    if (schema.fixed == false && schema.delimiter == schema.separator && schema.delimiter)
        reader.Fail(0, "the DELIMITER and the SEPARATOR are the same character");

    // Names in the schema are in the table's character set unless the file is UTF-8.
    const bool utf8 = IsValidUtf8(text);
    // A code page of 0 or UTF-8 gives nothing to decode with, so names in a file that is not valid
    // UTF-8 are read in the default ANSI code page.
    const int nameCodePage = schema.codePage > 0 && schema.codePage != kCodePageUtf8
                                 ? schema.codePage
                                 : kDefaultAnsiCodePage;

    // expected counts 1, 2, 3, … beside the ascending numbers: FIELD1, FIELD2 and FIELD4 fail at
    // the fourth line with "FIELD3 is missing".
    int expected = 1;
    // A field without an offset starts where the field before it ended: widths 5 and 3 give
    // offsets 0 and 5.
    int nextOffset = 0;
    for (const auto &[n, entry] : fieldLines) {
        const auto &[value, line] = entry;
        if (n != expected)
            reader.Fail(line, "FIELD" + std::to_string(expected) + " is missing");
        ++expected;
        std::vector<std::string_view> parts;
        std::string_view rest = value;
        // The value is cut at every comma, so a name cannot hold one: "Name,CHAR,20" gives three
        // parts, and six parts fail.
        for (;;) {
            const std::size_t comma = rest.find(',');
            parts.push_back(TrimControls(rest.substr(0, comma)));
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
        if (parts.size() < 3 || parts.size() > 5 || parts[0].empty())
            reader.Fail(line,
                        "FIELD" + std::to_string(n) + " is not 'name,type,width,decimals,offset'");
        AsciiFieldSpec f;
        f.name = utf8 ? std::string(parts[0]) : CodePage::Get(nameCodePage).ToUtf8(parts[0]);
        const std::optional<AsciiFieldType> type = AsciiFieldTypeFromName(parts[1]);
        if (!type)
            reader.Fail(line, "field " + f.name + ": unknown type '" + std::string(parts[1]) + "'");
        f.type = *type;
        f.width = reader.Number(parts[2], line, "width", kAsciiMaxFieldWidth);
        if (f.width == 0)
            reader.Fail(line, "field " + f.name + " has the width 0");
        // An empty or absent decimals part leaves 0.
        if (parts.size() > 3 && !parts[3].empty())
            f.decimals = reader.Number(parts[3], line, "decimals", kAsciiMaxFieldWidth);
        // A FLOAT needs a character besides its decimals: width 5 with 5 decimals fails, and width
        // 6 with 5 passes.
        if (f.type == AsciiFieldType::Float && f.decimals > 0 && f.decimals >= f.width)
            reader.Fail(line, "field " + f.name + ": " + std::to_string(f.decimals) +
                                  " decimals do not fit the width " + std::to_string(f.width));
        f.offset = parts.size() > 4 && !parts[4].empty()
                       ? reader.Number(parts[4], line, "offset", kAsciiMaxRecordWidth)
                       : nextOffset;
        // Only fixed files are checked against the largest record width.
        if (schema.fixed && f.offset + f.width > kAsciiMaxRecordWidth)
            reader.Fail(line, "field " + f.name + " runs past the largest record width (" +
                                  std::to_string(kAsciiMaxRecordWidth) + ")");
        nextOffset = f.offset + f.width;
        // Names are compared ignoring case against every field kept so far.
        for (const AsciiFieldSpec &other : schema.fields)
            if (EqualsNoCase(other.name, f.name))
                reader.Fail(line, "the field name " + f.name + " is given twice");
        schema.fields.push_back(std::move(f));
    }
    if (schema.fixed) {
        // Fixed fields may come in any order but must not share characters.
        std::vector<const AsciiFieldSpec *> byOffset;
        for (const AsciiFieldSpec &f : schema.fields)
            byOffset.push_back(&f);
        // Sorted by offset, each field need only be checked against the one before it: a field at
        // 0 of width 5 and one at 4 of width 2 fail, since 4 < 5.
        std::sort(byOffset.begin(), byOffset.end(),
                  [](const auto *a, const auto *b) { return a->offset < b->offset; });
        for (std::size_t i = 1; i < byOffset.size(); ++i) {
            const AsciiFieldSpec &prev = *byOffset[i - 1];
            const AsciiFieldSpec &cur = *byOffset[i];
            if (cur.offset < prev.offset + prev.width)
                reader.Fail(0, "field " + cur.name + " at offset " + std::to_string(cur.offset) +
                                   " overlaps field " + prev.name + ", which ends at " +
                                   std::to_string(prev.offset + prev.width));
        }
    }
    return schema;
}

AsciiSchema LoadAsciiSchema(const std::string &schemaPath)
{
    return ParseAsciiSchema(ReadWholeFile(schemaPath), schemaPath, BaseName(schemaPath));
}

std::string FormatAsciiSchema(const AsciiSchema &schema)
{
    // The section name is written first and lines end with CRLF, so reading the text back with the
    // table name chooses this section.
    std::string out = "[" + schema.tableName + "]\r\n";
    out += std::string("FILETYPE = ") + (schema.fixed ? "FIXED" : "VARYING") + "\r\n";
    // The DELIMITER line is left out when the delimiter is '\0'.
    if (schema.delimiter)
        out += "DELIMITER = " + SdfSeparatorText(schema.delimiter) + "\r\n";
    if (!schema.fixed)
        out += "SEPARATOR = " + SdfSeparatorText(schema.separator) + "\r\n";
    // A charset as written is kept; otherwise its name is derived from the code page.
    out += "CHARSET = " +
           (schema.charset.empty() ? AsciiCharsetName(schema.codePage) : schema.charset) + "\r\n";
    // Names are converted to the code page unless it is 0 or UTF-8, in which case they stay UTF-8.
    const bool single = schema.codePage > 0 && schema.codePage != kCodePageUtf8;
    for (std::size_t i = 0; i < schema.fields.size(); ++i) {
        const AsciiFieldSpec &f = schema.fields[i];
        char numbers[64];
        // %02d pads decimals and offset to two digits: width 20, no decimals and offset 5 give
        // ",20,00,05", which Number reads back. Fields are numbered from 1 in vector order.
        std::snprintf(numbers, sizeof numbers, ",%d,%02d,%02d", f.width, f.decimals, f.offset);
        out += "FIELD" + std::to_string(i + 1) + " = " +
               (single ? CodePage::Get(schema.codePage).FromUtf8(f.name) : f.name) + "," +
               std::string(AsciiFieldTypeName(f.type)) + numbers + "\r\n";
    }
    return out;
}

std::string AsciiSchemaPathFor(const std::string &dataPath)
{
    const fs::path data(dataPath);
    // The exact ".sch" and ".SCH" names are tried first, before the folder is scanned for any case
    // of the name, such as "orders.Sch".
    for (const char *ext : {".sch", ".SCH"}) {
        fs::path p = data;
        p.replace_extension(ext);
        if (FileExists(p.string()))
            return p.string();
    }
    const std::string wanted = data.stem().string() + ".sch";
    std::error_code ec;
    const fs::path folder = data.has_parent_path() ? data.parent_path() : fs::path(".");
    // Errors of the folder scan go into ec, so a folder that cannot be read gives "".
    for (const auto &entry : fs::directory_iterator(folder, ec))
        if (EqualsAsciiNoCase(entry.path().filename().string(), wanted) &&
            entry.is_regular_file(ec))
            return data.has_parent_path() ? entry.path().string()
                                          : entry.path().filename().string();
    return {};
}

std::string NewAsciiSchemaPath(const std::string &dataPath)
{
    fs::path p(dataPath);
    const std::string ext = p.extension().string();
    // The case follows the last character of the data file's extension: "ORDERS.TXT" gives
    // "ORDERS.SCH", and "orders.txt" or no extension gives ".sch".
    p.replace_extension(
        !ext.empty() && std::isupper(static_cast<unsigned char>(ext.back())) ? ".SCH" : ".sch");
    return p.string();
}

FieldDef AsciiFieldDef(const AsciiFieldSpec &fieldSpec)
{
    FieldDef d;
    d.name = fieldSpec.name;
    d.size = fieldSpec.width;
    switch (fieldSpec.type) {
    case AsciiFieldType::Char:
        d.type = FieldType::ftString;
        break;
    case AsciiFieldType::Float:
        d.type = FieldType::ftFloat;
        d.precision = fieldSpec.decimals;
        break;
    case AsciiFieldType::Number:
    // NUMBER and SHORT both become small integers.
    case AsciiFieldType::Short:
        d.type = FieldType::ftSmallint;
        break;
    case AsciiFieldType::Long:
        d.type = FieldType::ftInteger;
        break;
    case AsciiFieldType::Bool:
        d.type = FieldType::ftBoolean;
        break;
    case AsciiFieldType::Date:
        d.type = FieldType::ftDate;
        break;
    case AsciiFieldType::Time:
        d.type = FieldType::ftTime;
        break;
    case AsciiFieldType::TimeStamp:
        d.type = FieldType::ftDateTime;
        break;
    }
    if (d.type == FieldType::ftBoolean || IsDateTimeType(d.type))
        d.size = 0; // the width of numbers and texts stays (digits and characters)
    return d;
}

AsciiFieldSpec AsciiFieldSpecOf(const FieldDef &def)
{
    AsciiFieldSpec s;
    s.name = def.name;
    const FieldType t = def.type;
    if (IsBlobType(t))
        throw Error(kErrNotSupported,
                    "Field " + def.name + ": an ASCII table cannot hold memo or blob fields");
    const auto width = [&def](int usual) {
        // Takes def.size when it is positive, else the usual width, and clamps the result to
        // 1..65535: a string of size 0 gets 255, one of size 70000 gets 65535.
        return std::clamp(def.size > 0 ? def.size : usual, 1, kAsciiMaxFieldWidth);
    };
    // Tested before IsIntegerType, so these two types become NUMBER with width 6.
    if (t == FieldType::ftSmallint || t == FieldType::ftWord) {
        s.type = AsciiFieldType::Number;
        s.width = width(6);
    } else if (IsIntegerType(t)) {
        s.type = AsciiFieldType::Long;
        s.width = width(t == FieldType::ftLargeint ? 20 : 11);
    } else if (IsFloatType(t)) {
        s.type = AsciiFieldType::Float;
        // Currency always has 4 decimals; other floats keep their precision, clamped to 0..15.
        s.decimals = t == FieldType::ftCurrency ? 4 : std::clamp(def.precision, 0, 15);
        // The width leaves room for at least a digit and the point, keeping decimals below width
        // as ParseAsciiSchema requires: size 5 with 4 decimals gives max(5, 6) = 6.
        s.width = std::max(width(20), s.decimals + 2);
    } else if (t == FieldType::ftBoolean) {
        s.type = AsciiFieldType::Bool;
        s.width = 1;
    } else if (t == FieldType::ftDate) {
        s.type = AsciiFieldType::Date;
        // The widths fit the written forms MM/DD/YYYY (10), HH:MM:SS (8) and the two joined by a
        // blank (19).
        s.width = 10;
    } else if (t == FieldType::ftTime) {
        s.type = AsciiFieldType::Time;
        s.width = 8;
    } else if (IsDateTimeType(t)) {
        s.type = AsciiFieldType::TimeStamp;
        s.width = 19;
    } else {
        s.type = AsciiFieldType::Char;
        s.width = width(255);
    }
    return s;
}

} // namespace vellum::engine

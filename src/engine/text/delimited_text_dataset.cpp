// The delimited text table: CSV splitting and quoting, schema handling, write-back.
#include "engine/text/delimited_text_dataset.h"

#include "engine/error.h"
#include "engine/file_io.h"
#include "engine/text/text_fields.h"
#include "engine/unicode.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace vellum::engine {

namespace {

struct SchemaEntry {
    std::string name;
    int size = 0; // 0: not given
};

std::vector<SchemaEntry> ParseSchema(const std::vector<std::string> &lines)
{
    std::vector<SchemaEntry> out;
    // A width is kept only when it is valid and positive. Otherwise 0 makes OpenTable fall back to
    // a position match or the default size.
    for (WidthLayoutLine &l : ParseWidthLayout(lines))
        out.push_back({std::move(l.name), l.widthValid && l.width > 0 ? l.width : 0});
    return out;
}

// Field names must be usable: empty names get "FieldN", repeated names a suffix ("_2", "_3",
// ...) that no other name has. Names compare ignoring case; sets keep the work linear in the
// number of names (a header of thousands of equal names is read at once).
void MakeNamesUsable(std::vector<std::string> &names)
{
    // used counts the folded names that fields currently have. It is updated on every rename, so a
    // generated name never takes one still in use further on.
    std::unordered_map<std::string, int> used; // folded name -> how many fields have it now
    for (const std::string &name : names)
        ++used[Utf8Lower(name)];
    std::unordered_set<std::string> earlier;         // folded names of the fields before
    std::unordered_map<std::string, int> nextSuffix; // folded base name -> suffix to try
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string folded = Utf8Lower(names[i]);
        // Example: the third name empty becomes "Field3". The counts move from the empty name to
        // the new one, and a clash with an earlier "Field3" then gets a suffix below.
        if (names[i].empty()) {
            --used[folded];
            names[i] = "Field" + std::to_string(i + 1);
            folded = Utf8Lower(names[i]);
            ++used[folded];
        }
        if (earlier.count(folded)) {
            // The suffix to try is kept per base name, so each repeat continues where the last one
            // stopped. Example: "A", "a", "A_2" give "A", "a_3", "A_2", because "a_2" is taken.
            int &suffix = nextSuffix.try_emplace(folded, 2).first->second;
            std::string candidate, candidateFolded;
            do {
                candidate = names[i] + "_" + std::to_string(suffix++);
                candidateFolded = Utf8Lower(candidate);
            } while (used[candidateFolded] > 0);
            --used[folded];
            names[i] = std::move(candidate);
            folded = std::move(candidateFolded);
            ++used[folded];
        }
        earlier.insert(folded);
    }
}

} // namespace

char SdfSeparatorFromText(std::string_view text)
{
    // The words are tested before the first-character rule, so "tab" gives a tab, not 't'.
    if (EqualsAsciiNoCase(text, "tab"))
        return '\t';
    if (EqualsAsciiNoCase(text, "space"))
        return ' ';
    if (EqualsAsciiNoCase(text, "esc"))
        return 27;
    // Any other text gives only its first character, so "ab" gives 'a'.
    return text.empty() ? '\0' : text.front();
}

std::string SdfSeparatorText(char c)
{
    // These texts are the ones SdfSeparatorFromText reads back, so each separator survives being
    // stored and read.
    switch (c) {
    case '\t':
        return "tab";
    case ' ':
        return "space";
    case 27:
        return "esc";
    case '\0':
        return {};
    default:
        return std::string(1, c);
    }
}

TSdfDataSet::TSdfDataSet() = default;

TSdfDataSet::~TSdfDataSet()
{
    try {
        Close();
    } catch (...) {
        // A destructor cannot report a failed write; Close before destroying to see it.
    }
}

void TSdfDataSet::CheckClosed() const
{
    // Every setter calls this, so the file, names and edit layer set up by OpenTable never change
    // under an open table.
    if (Active())
        Fail(kErrState, "Cannot change this property of an open dataset");
}

void TSdfDataSet::SetFileName(std::string fileName)
{
    CheckClosed();
    m_fileName = std::move(fileName);
}

void TSdfDataSet::SetDelimiter(char delimiter)
{
    CheckClosed();
    m_delimiter = delimiter;
}

void TSdfDataSet::SetSchema(std::vector<std::string> lines)
{
    CheckClosed();
    m_schema = std::move(lines);
}

void TSdfDataSet::SetFirstLineAsSchema(bool on)
{
    CheckClosed();
    m_firstLineAsSchema = on;
}

void TSdfDataSet::SetFileMustExist(bool on)
{
    CheckClosed();
    m_fileMustExist = on;
}

void TSdfDataSet::SetCodePage(int codePage)
{
    CheckClosed();
    m_codePage = codePage;
}

void TSdfDataSet::SetDefaultFieldSize(int size)
{
    CheckClosed();
    // Sizes below 1 are raised to 1.
    m_defaultFieldSize = std::max(1, size);
}

void TSdfDataSet::OpenTable(std::vector<FieldDef> &defs)
{
    if (m_fileName.empty())
        throw Error(kErrGeneral, "No file name given for the delimited text table");
    // Only a missing file with FileMustExist off opens as an empty table in the chosen code page.
    if (FileExists(m_fileName) || m_fileMustExist)
        m_file.Load(m_fileName, m_codePage, true, m_delimiter);
    else
        m_file.Reset(m_codePage);

    const std::vector<SchemaEntry> schema = ParseSchema(m_schema);
    m_names.clear();
    std::string scratch;
    // The header's fields are trimmed of control characters, and record 0 is skipped as data. A
    // file with no records uses the schema's names even when FirstLineAsSchema is on.
    if (m_firstLineAsSchema && m_file.RecordCount() > 0) {
        SplitDelimitedRecord(
            m_file.Record(0, m_decodeScratch), m_delimiter, '"', scratch,
            [&](std::size_t, std::string_view t, bool) { m_names.emplace_back(TrimControls(t)); });
        m_firstRecord = 1;
    } else {
        for (const SchemaEntry &e : schema)
            m_names.push_back(e.name);
        m_firstRecord = 0;
    }
    if (m_names.empty())
        throw Error(kErrBadFile, "\"" + m_fileName +
                                     "\": no field names (the first line is empty and no "
                                     "schema is given)");
    // Renaming happens before sizes are looked up. So a renamed "NAME_2" doesn't take the schema
    // size of "NAME".
    MakeNamesUsable(m_names);

    defs.clear();
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        FieldDef d;
        d.name = m_names[i];
        d.type = FieldType::ftString;
        d.size = 0;
        // The size comes from the schema line of the same name, then from an unnamed schema line
        // at the same position, then from DefaultFieldSize.
        for (const SchemaEntry &e : schema)
            if (EqualsNoCase(e.name, d.name)) {
                d.size = e.size;
                break;
            }
        if (d.size == 0 && i < schema.size() && schema[i].name.empty())
            d.size = schema[i].size;
        if (d.size == 0)
            d.size = m_defaultFieldSize;
        defs.push_back(std::move(d));
    }

    // The edit layer covers only the data records, so record id + m_firstRecord is the file
    // record.
    m_edits.Reset(m_file.RecordCount() - m_firstRecord);
    m_dirty = false;
}

void TSdfDataSet::CloseTable()
{
    m_file.Reset(m_codePage);
    m_edits.Reset(0);
    m_dirty = false;
}

RecordId TSdfDataSet::PhysicalRecordCount() const
{
    return m_edits.RecordCount();
}

void TSdfDataSet::NaturalOrder(std::vector<RecordId> &ids) const
{
    m_edits.NaturalOrder(ids);
}

void TSdfDataSet::ReadRecord(RecordId id, RecordBuffer &buf) const
{
    const std::size_t count = buf.values.size();
    // Text changed or added in the edit layer is read before the file's line. buf.raw serves as
    // the splitter's scratch.
    const std::string *changed = m_edits.Text(id);
    const std::string_view line =
        changed ? std::string_view(*changed) : m_file.Record(id + m_firstRecord, m_decodeScratch);
    std::size_t filled = 0;
    SplitDelimitedRecord(line, m_delimiter, '"', buf.raw,
                         [&](std::size_t i, std::string_view t, bool) {
                             // Fields past the table's count are ignored. Empty ones read as null,
                             // and fields the line lacks are nulled after the split.
                             if (i >= count)
                                 return;
                             if (t.empty())
                                 buf.values[i].SetNull();
                             else
                                 buf.values[i].SetText(t);
                             filled = i + 1;
                         });
    for (std::size_t i = filled; i < count; ++i)
        buf.values[i].SetNull();
    buf.MarkAllDecoded();
}

template <typename Texts> std::string TSdfDataSet::LineOf(const Texts &texts) const
{
    std::string line;
    bool first = true;
    for (const auto &text : texts) {
        if (!first)
            line += m_delimiter;
        first = false;
        // AppendDelimitedField adds each field's text. The delimiter goes only between fields,
        // with none after the last.
        AppendDelimitedField(line, text, m_delimiter);
    }
    return line;
}

std::string TSdfDataSet::LineOf(const RecordBuffer &buf) const
{
    std::vector<std::string> texts;
    texts.reserve(buf.values.size());
    for (const Value &v : buf.values)
        texts.push_back(v.ToText());
    return LineOf(texts);
}

void TSdfDataSet::WriteRecord(RecordId id, const RecordBuffer &buf)
{
    // Edits go to the edit layer only. The file on disk changes only at Flush.
    m_edits.Change(id, LineOf(buf));
    m_dirty = true;
}

RecordId TSdfDataSet::AppendRecord(const RecordBuffer &buf)
{
    const RecordId id = m_edits.Append(LineOf(buf));
    m_dirty = true;
    return id;
}

RecordId TSdfDataSet::InsertRecord(const RecordBuffer &buf, RecordId before)
{
    const RecordId id = m_edits.Insert(LineOf(buf), before);
    m_dirty = true;
    return id;
}

void TSdfDataSet::DeleteRecord(RecordId id)
{
    m_edits.Delete(id);
    m_dirty = true;
}

// The whole file is written in its encoding: records left as they were byte for byte, the
// changed and new ones as CSV lines. The mapping keeps the old file readable after the
// rename, so the records read on from it as before.
void TSdfDataSet::Flush()
{
    if (!m_dirty)
        return;
    std::string out = m_file.Encode({}, true);
    out.reserve(m_file.TextBytes() + 1024);
    const std::string lineEnd = m_file.Encode(m_file.LineEnd(), false);
    // A header read from the file is copied byte for byte. When FirstLineAsSchema is on but the
    // file had no records, a header is written from m_names.
    if (m_firstRecord == 1) {
        m_file.AppendFileRecord(out, 0); // the header as it stands, even with odd names
        out += lineEnd;
    } else if (m_firstLineAsSchema) {
        out += m_file.Encode(LineOf(m_names), false);
        out += lineEnd;
    }
    // Records are written in the edit layer's order. Unchanged ones are copied raw from their file
    // record.
    m_edits.ForEachInOrder([&](RecordId id) {
        if (const std::string *changed = m_edits.Text(id))
            out += m_file.Encode(*changed, false);
        else
            m_file.AppendFileRecord(out, id + m_firstRecord);
        out += lineEnd;
    });
    WriteFileAtomically(m_fileName, out);
    // m_dirty is cleared only after the write returns. If the write throws, the changes stay
    // pending for the next Flush.
    m_dirty = false;
}

} // namespace vellum::engine

// The SDF creator project's layout rules, schema files, sections and copy.
#include "core/sdf/sdf_project.h"

#include "core/abort.h"
#include "core/datasources/dataset_helpers.h"
#include "core/datasources/table_maintenance.h"
#include "core/error.h"
#include "core/impexp/rec_copy_data_set.h"
#include "core/string_helpers.h"
#include "engine/codepage.h"
#include "engine/file_io.h"
#include "engine/text/text_fields.h"
#include "engine/unicode.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace vellum::core {

namespace {

// These are the keys under SDFValues. LoadSections and SaveSections use the same constants, so
// renaming a key would lose stored settings.
constexpr const char *kFileKey = "EditFileN";
constexpr const char *kTrimKey = "ChBoxTrimSpace";
constexpr const char *kMaxColumnsKey = "SEditMaxCharCol";
constexpr const char *kDigitsKey = "SEditDigitCountG";
constexpr const char *kLeadZeroKey = "ChBoxLeadZeroG";

// A whole decimal number, or nothing.
std::optional<int> ParseNumber(std::string_view text)
{
    // The text is trimmed first, so " 12 " reads as 12. The end check rejects trailing text such
    // as "12px", and a number beyond int fails in from_chars.
    text = Trim(text);
    int value = 0;
    const char *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

int ReadNumber(const TStringHolder &holder, const char *key, int defaultValue)
{
    // Both a missing key, which reads as empty, and a stored non-number fall back to defaultValue
    // rather than raising.
    return ParseNumber(holder.ReadString(kSdfValuesSection, key, "")).value_or(defaultValue);
}

// Undoes a dataset's display suspension however the copy ends.
class DisplaySuspended {
public:
    // Controls are disabled here and enabled again in the destructor, so a throw during the copy
    // still restores the display. Copying is deleted so they are enabled only once.
    explicit DisplaySuspended(engine::Dataset &dataset) : m_dataset(dataset)
    {
        m_dataset.DisableControls();
    }
    ~DisplaySuspended() { m_dataset.EnableControls(); }
    DisplaySuspended(const DisplaySuspended &) = delete;
    DisplaySuspended &operator=(const DisplaySuspended &) = delete;

private:
    engine::Dataset &m_dataset;
};

} // namespace

int LayoutWidth(const std::string &line)
{
    const std::size_t eq = line.find('=');
    // Only the first '=' splits the line: "Name" or "Name=  " give 0, while "A=b=3" reads "b=3"
    // and raises.
    if (eq == std::string::npos || IsBlank(std::string_view(line).substr(eq + 1)))
        return 0;
    const std::optional<int> width = ParseNumber(std::string_view(line).substr(eq + 1));
    if (!width)
        throw Error("'" + std::string(Trim(std::string_view(line).substr(eq + 1))) +
                    "' is not a valid width (" + line + ")");
    return *width;
}

std::string LayoutName(const std::string &line)
{
    // Without an '=', find gives npos and the whole line is the name.
    return line.substr(0, line.find('='));
}

std::string ReadSdfPreview(const std::string &path, int maxLines, int maxColumns)
{
    const std::string bytes = engine::ReadWholeFile(path);
    std::string out;
    std::size_t pos = 0;
    // A file ending in a newline adds no empty last line, because pos then equals the size and the
    // loop stops.
    for (int line = 0; line < maxLines && pos < bytes.size(); ++line) {
        std::size_t end = bytes.find('\n', pos);
        if (end == std::string::npos)
            end = bytes.size();
        std::string_view text(bytes.data() + pos, end - pos);
        // The CR of a CRLF ending is dropped so files with CRLF endings show no stray character.
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        // The choice is made per line, so a file mixing UTF-8 and ANSI lines decodes each line on
        // its own.
        std::string decoded =
            engine::IsValidUtf8(text) ? std::string(text) : engine::AnsiToUtf8(text);
        // The cut is the byte offset after maxColumns code points, so a multibyte character is
        // never split: with maxColumns 3, "äbcd" keeps "äbc".
        const std::size_t cut = engine::AdvanceCodePoints(decoded, 0, maxColumns);
        decoded.resize(cut);
        if (line > 0)
            out += '\n';
        out += decoded;
        // This skips the '\n'. After a last line without one, pos passes the size and the loop
        // ends.
        pos = end + 1;
    }
    return out;
}

SdfProject::SdfProject(TStringHolder &holder) : m_holder(holder) {}

// ---- layout and positions -----------------------------------------------------------------

void SdfProject::SetLayout(std::vector<std::string> layout)
{
    m_layout = std::move(layout);
    RecomputePositions();
}

void SdfProject::RecomputePositions()
{
    // Positions are running sums of the widths and the vector only grows, so entries past a
    // shortened layout stay 0: "A=3", "B", "C=2" give 3, 3, 5. If a width raises, the entries from
    // that line on stay 0.
    std::fill(m_positions.begin(), m_positions.end(), 0);
    if (m_positions.size() < m_layout.size())
        m_positions.resize(m_layout.size(), 0);
    int sum = 0;
    for (std::size_t i = 0; i < m_layout.size(); ++i) {
        sum += LayoutWidth(m_layout[i]);
        m_positions[i] = sum;
    }
}

std::vector<int> SdfProject::Boundaries() const
{
    std::vector<int> result;
    // Zeros are dropped and duplicates from zero-width fields are collapsed (3, 3, 5, 0 gives 3,
    // 5). The sort matters because ParseNumber accepts negative widths, which make the sums fall.
    for (int p : m_positions)
        if (p > 0)
            result.push_back(p);
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

bool SdfProject::AddLayoutItem(const std::string &text)
{
    if (IsBlank(text))
        return false;
    LayoutWidth(text); // a width that is no number is refused before it enters the layout
    const std::string name = LayoutName(text);
    // Names are compared ignoring case and a match is replaced in place, so "name=4" updates
    // "Name=2" without moving the field.
    const auto same = std::find_if(m_layout.begin(), m_layout.end(), [&](const std::string &l) {
        return engine::EqualsNoCase(LayoutName(l), name);
    });
    if (same != m_layout.end())
        *same = text;
    else
        m_layout.push_back(text);
    RecomputePositions();
    return true;
}

void SdfProject::DeleteLayoutItem(std::size_t index)
{
    if (index >= m_layout.size())
        return;
    m_layout.erase(m_layout.begin() + static_cast<std::ptrdiff_t>(index));
    RecomputePositions();
}

void SdfProject::ClearLayout()
{
    m_layout.clear();
    RecomputePositions();
}

void SdfProject::LayoutFromBoundaries(std::vector<int> boundaries)
{
    // Sorting and skipping any boundary not above the previous one drops duplicates and values
    // below 1. Widths are the gaps: 5, 3, 10 gives Field1=3, Field2=2, Field3=5.
    std::sort(boundaries.begin(), boundaries.end());
    std::vector<std::string> layout;
    int previous = 0;
    for (int b : boundaries) {
        if (b <= previous)
            continue;
        // Fields are numbered from the size of the layout built so far, so skipped boundaries
        // leave no gaps in the names.
        layout.push_back("Field" + std::to_string(layout.size() + 1) + "=" +
                         std::to_string(b - previous));
        previous = b;
    }
    SetLayout(std::move(layout));
}

void SdfProject::ClickRuler(int column)
{
    if (column < 1)
        return;
    std::vector<int> boundaries = Boundaries();
    // A click toggles: with boundaries 3, 8, a click at 5 gives 3, 5, 8 and the layout Field1=3,
    // Field2=2, Field3=3. The old field names are lost.
    const auto at = std::find(boundaries.begin(), boundaries.end(), column);
    if (at != boundaries.end())
        boundaries.erase(at);
    else
        boundaries.push_back(column);
    LayoutFromBoundaries(std::move(boundaries));
}

void SdfProject::MoveBoundary(int fromColumn, int toColumn)
{
    std::vector<int> boundaries = Boundaries();
    const auto at = std::find(boundaries.begin(), boundaries.end(), fromColumn);
    // Nothing changes when fromColumn is no boundary, or the target is below 1 or the same column.
    if (at == boundaries.end() || toColumn < 1 || toColumn == fromColumn)
        return;
    boundaries.erase(at);
    // Dropped on another boundary, the two become one.
    if (std::find(boundaries.begin(), boundaries.end(), toColumn) == boundaries.end())
        boundaries.push_back(toColumn);
    LayoutFromBoundaries(std::move(boundaries));
}

// ---- schema files -------------------------------------------------------------------------

void ReadSchemaLines(const std::string &path, std::vector<std::string> &lines)
{
    const std::string text = engine::ReadWholeFile(path);
    int lineNo = 0;
    // Line numbers count from 1 over every line, blank ones included, so an error points at the
    // file's own line.
    for (const std::string &raw : SplitText(text, '\n')) {
        ++lineNo;
        std::string line = raw;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        int width = 0;
        try {
            width = LayoutWidth(line);
        } catch (const Error &e) {
            throw Error("\"" + path + "\" line " + std::to_string(lineNo) + ": " + e.what());
        }
        // Blank lines, lines without '=' and widths of 0 or below are skipped.
        if (width > 0)
            lines.push_back(line);
    }
}

void SdfProject::LoadSchemaFile(const std::string &path)
{
    // The schema source is recorded before the file is read, so a failed read still leaves this
    // path in SchFileSource.
    m_holder.ClearSection(kSchemaFileSection);
    m_holder.WriteString(kSchemaFileSection, kSchemaFileKey, path);
    m_layout.clear();
    // The destructor recomputes positions both on success and on a throw, so they match whatever
    // lines were read. Those lines all passed LayoutWidth, so it cannot raise there.
    struct Recompute {
        SdfProject &project;
        ~Recompute() { project.RecomputePositions(); }
    } recompute{*this};
    ReadSchemaLines(path, m_layout);
}

std::string SdfProject::SchemaFile() const
{
    return m_holder.ReadString(kSchemaFileSection, kSchemaFileKey, "");
}

void SdfProject::ForgetSchemaFile()
{
    m_holder.EraseSection(kSchemaFileSection);
}

void SdfProject::SaveSchemaFile(const std::string &path) const
{
    std::string text;
    // Lines are written with CRLF endings. ReadSchemaLines drops the CR again, so a saved file
    // reads back to the same lines.
    for (const std::string &line : m_layout)
        text += line + "\r\n";
    engine::WriteFileAtomically(path, text);
}

void SdfProject::LayoutFromDataset(const engine::Dataset &dataset, bool isTable)
{
    std::vector<std::string> layout;
    if (isTable) {
        // Rows: number, name, type letter, size, decimals.
        const auto rows = GetTableFieldList(dataset, false, true);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::vector<std::string> &row = rows[i];
            // Row i is taken to describe field i, so a blank size falls back to that field's data
            // size. Date fields always get 8.
            std::string size = row[3];
            if (row[2] == "D")
                size = "8";
            else if (IsBlank(size))
                size = std::to_string(dataset.FieldAt(static_cast<int>(i)).DataSize());
            layout.push_back(row[1] + "=" + size);
        }
    } else {
        for (int i = 0; i < dataset.FieldCount(); ++i) {
            const engine::Field &field = dataset.FieldAt(i);
            const int size = field.Size() != 0 ? field.Size() : field.DataSize();
            layout.push_back(field.FieldName() + "=" + std::to_string(size));
        }
    }
    SetLayout(std::move(layout));
}

// ---- sections -----------------------------------------------------------------------------

void SdfProject::LoadSections()
{
    Options.fileName = m_holder.ReadString(kSdfValuesSection, kFileKey, "");
    // Booleans are stored as text through StrToBool and BoolToStr. Numbers that fail to parse take
    // the defaults of SdfOptions.
    Options.trimSpace = StrToBool(m_holder.ReadString(kSdfValuesSection, kTrimKey, "0"));
    Options.maxCharColumns = ReadNumber(m_holder, kMaxColumnsKey, 1024);
    Options.gutterDigits = ReadNumber(m_holder, kDigitsKey, 3);
    Options.gutterLeadingZeros =
        StrToBool(m_holder.ReadString(kSdfValuesSection, kLeadZeroKey, "0"));
    TStringHolder::Lines lines;
    m_holder.ReadSection(kSdfLayoutSection, lines);
    std::vector<std::string> layout;
    for (const std::string &line : lines)
        if (!IsBlank(line))
            layout.push_back(line);
    m_layout = std::move(layout);
    // A stored line with a broken width is kept for the user to correct; it counts as 0.
    std::fill(m_positions.begin(), m_positions.end(), 0);
    if (m_positions.size() < m_layout.size())
        m_positions.resize(m_layout.size(), 0);
    int sum = 0;
    for (std::size_t i = 0; i < m_layout.size(); ++i) {
        try {
            // This is the same running sum as RecomputePositions, but a broken width adds 0:
            // "A=3", "B=x", "C=2" give 3, 3, 5.
            sum += LayoutWidth(m_layout[i]);
        } catch (const Error &) {
        }
        m_positions[i] = sum;
    }
}

void SdfProject::SaveSections()
{
    // Clearing first drops any other keys the section held.
    m_holder.ClearSection(kSdfValuesSection);
    m_holder.WriteString(kSdfValuesSection, kFileKey, Options.fileName);
    m_holder.WriteString(kSdfValuesSection, kTrimKey, BoolToStr(Options.trimSpace));
    m_holder.WriteString(kSdfValuesSection, kMaxColumnsKey, std::to_string(Options.maxCharColumns));
    m_holder.WriteString(kSdfValuesSection, kDigitsKey, std::to_string(Options.gutterDigits));
    m_holder.WriteString(kSdfValuesSection, kLeadZeroKey, BoolToStr(Options.gutterLeadingZeros));
    m_holder.ClearSection(kSdfLayoutSection);
    for (const std::string &line : m_layout)
        m_holder.Strings().push_back(line);
    // The holder's write callback, when set, runs once after both sections are written.
    if (m_holder.OnStringsWrite)
        m_holder.OnStringsWrite(m_holder);
}

// ---- the dataset and the copy -------------------------------------------------------------

bool SdfProject::OpenDataSet()
{
    // The dataset is closed and given the new schema, trimming and file even when it is then left
    // closed.
    m_dataset.Close();
    m_dataset.SetSchema(m_layout);
    m_dataset.SetTrimSpace(Options.trimSpace);
    m_dataset.SetFileName(Options.fileName);
    if (IsBlank(Options.fileName) || m_layout.empty())
        return false;
    m_dataset.Open();
    return true;
}

void SdfProject::CloseDataSet()
{
    m_dataset.Close();
}

bool SdfProject::OfferEmpty(DataSource &target, Interaction &interaction)
{
    // A target of kind None is not offered and gives false.
    switch (target.Kind()) {
    case SourceKind::Text:
        return EmptyDataSet(*target.Text(), interaction);
    case SourceKind::Table:
        return EmptyDataSet(*target.Table(), interaction);
    case SourceKind::Query:
        return EmptyDataSet(*target.Query(), interaction);
    case SourceKind::None:
        break;
    }
    return false;
}

std::int64_t SdfProject::CopyToDataset(engine::Dataset &target, Interaction &interaction)
{
    if (!m_dataset.Active())
        throw Error("The SDF file is not open: choose the file and its layout first");
    // The source must already be open; a closed target is opened here.
    if (!target.Active())
        target.Open();
    // A stop asked for before the walk started still ends it; none outlives the walk.
    struct StopReset {
        bool &stop;
        ~StopReset() { stop = false; }
    } stopReset{m_stop};

    TRecCopyDataSet copy;
    copy.SourceDataSet = &m_dataset;
    copy.DestinationDataSet = &target;
    // Fields are matched by position, not by name (a layout may repeat a name): the engine
    // appends and posts each record and the record's fields are set here, field i into field i.
    const int fields = std::min(m_dataset.FieldCount(), target.FieldCount());
    bool yesToAll = false;
    copy.OnStartAssignRecord = [&] {
        for (int i = 0; i < fields; ++i) {
            try {
                target.FieldAt(i).SetEditText(m_dataset.FieldAt(i).EditText());
            } catch (const Abort &) {
                throw;
            } catch (const std::exception &e) {
                // After Yes to all, a failing field is skipped without asking.
                if (yesToAll)
                    continue;
                const Answer answer =
                    interaction.Ask(MessageKind::Confirmation, e.what(), Buttons::YesAbortAll);
                // Yes goes on to the next field, All also silences later failures, and any other
                // answer ends the copy with Abort.
                if (answer == Answer::All)
                    yesToAll = true;
                else if (answer != Answer::Yes)
                    throw Abort();
            }
        }
    };
    // A user's abort ends the walk; any other failure ends it too, and is reported.
    copy.OnException = [](const std::exception &, bool &handled) { handled = false; };
    std::int64_t copied = 0;
    copy.OnProgress = [&](std::uint32_t, std::uint32_t position, bool &stop) {
        // The count returned is the last position the engine reported, so it stays 0 when no
        // progress arrives.
        copied = position;
        if (OnProgress)
            OnProgress(position, m_dataset.RecordCount());
        // A stop the engine already set is kept. m_stop is read on every progress notice, so
        // Stop() takes effect after the current record.
        stop = stop || m_stop;
    };

    // Declared first, the suspension is undone last, after the transaction object is gone.
    const DisplaySuspended suspended(m_dataset);
    DatasetTransaction transaction(target);
    target.BeginBatch();
    try {
        copy.CopyRecords();
    } catch (...) {
        // The batch ends on both paths, before the commit.
        target.EndBatch();
        // The records posted before an abort or a failure stay, as they do without a
        // transaction.
        try {
            // Committing on failure keeps the posted records. A commit error is swallowed so the
            // rethrow carries the copy's own error.
            transaction.Commit();
        } catch (const std::exception &) {
            // The original error is the one that matters.
        }
        throw;
    }
    target.EndBatch();
    transaction.Commit();
    return copied;
}

} // namespace vellum::core

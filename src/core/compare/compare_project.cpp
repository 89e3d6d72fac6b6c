// The compare project's pair lists, engine configuration, stepping and result file writer.
#include "core/compare/compare_project.h"

#include "engine/text/text_fields.h"

#include "core/error.h"
#include "core/file_names.h"
#include "core/program_dir.h"
#include "core/string_helpers.h"
#include "engine/file_io.h"
#include "engine/unicode.h"

#include <initializer_list>

namespace vellum::core {

namespace {

// Values longer than this are cut in the result file.
constexpr int kResultFieldSize = 65535;

// A title of the result file: TAB-separated, quoted where needed.
void AppendTitle(std::string &line, std::string_view name)
{
    // Only names after the first get a TAB before them, so the title has no leading or trailing
    // separator.
    if (!line.empty())
        line += '\t';
    engine::AppendDelimitedField(line, name, '\t');
}

// Undoes a dataset's display suspension however the operation ends.
class ControlsSuspended {
public:
    // Null entries are skipped and not kept, so the destructor re-enables exactly the datasets
    // disabled here, once each.
    explicit ControlsSuspended(std::initializer_list<engine::Dataset *> datasets)
    {
        for (engine::Dataset *d : datasets)
            if (d != nullptr) {
                d->DisableControls();
                m_datasets.push_back(d);
            }
    }
    ~ControlsSuspended()
    {
        for (engine::Dataset *d : m_datasets)
            d->EnableControls();
    }
    ControlsSuspended(const ControlsSuspended &) = delete;
    ControlsSuspended &operator=(const ControlsSuspended &) = delete;

private:
    std::vector<engine::Dataset *> m_datasets;
};

} // namespace

// frValueNotEquals, and any value the switch does not list, falls through to the mismatch text.
const char *FindResultText(TFindResult result)
{
    switch (result) {
    case TFindResult::frSourceEmpty:
        return "Forrás táblából hiányzik";
    case TFindResult::frDestinationEmpty:
        return "Cél táblából hiányzik";
    case TFindResult::frValueNotEquals:
        break;
    }
    return "Érték nem egyezik";
}

const char *FindResultState(TFindResult result)
{
    switch (result) {
    case TFindResult::frSourceEmpty:
        return "1";
    case TFindResult::frDestinationEmpty:
        return "2";
    case TFindResult::frValueNotEquals:
        break;
    }
    return "3";
}

// ---- pair lists ---------------------------------------------------------------------------

void FieldPairList::Load(const TStringHolder &holder, const std::string &section)
{
    TStringHolder::Lines lines;
    holder.ReadSection(section, lines);
    m_rows.clear();
    for (const std::string &line : lines)
        m_rows.push_back(FieldPairRow{GetToken(line, '|', 0), GetToken(line, '|', 1),
                                      GetToken(line, '|', 2), GetToken(line, '|', 3)});
    // Parts beyond the fourth "|" are no cell of the row.
    for (FieldPairRow &row : m_rows)
        row.destType = GetToken(row.destType, '|', 0);
    // An empty section still leaves one blank row, keeping the at-least-one-row rule.
    if (m_rows.empty())
        m_rows.emplace_back();
}

void FieldPairList::Save(TStringHolder &holder, const std::string &section) const
{
    holder.ClearSection(section);
    // Every row is written, blank ones included, each line ending in "|"; the holder's write hook
    // runs once, after all lines are in.
    for (const FieldPairRow &row : m_rows)
        holder.Strings().push_back(row.sourceName + "|" + row.sourceType + "|" + row.destName +
                                   "|" + row.destType + "|");
    if (holder.OnStringsWrite)
        holder.OnStringsWrite(holder);
}

void FieldPairList::Add(FieldPairRow row)
{
    // The first row is replaced only while it is the only row and its source name is blank: a
    // fresh list [blank] becomes [A] after Add(A), and [A] becomes [A, B] after Add(B).
    if (m_rows.size() > 1 || !IsBlank(m_rows.front().sourceName))
        m_rows.push_back(std::move(row));
    else
        m_rows.front() = std::move(row);
}

void FieldPairList::Delete(std::size_t row)
{
    if (row >= m_rows.size())
        return;
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(row));
    // Trailing rows with an empty source name are trimmed: deleting row 2 of [A, empty, B] leaves
    // [A, empty], then [A].
    while (m_rows.size() > 1 && m_rows.back().sourceName.empty())
        m_rows.pop_back();
    if (m_rows.empty())
        m_rows.emplace_back();
}

std::vector<std::string> FieldPairList::Entries(bool skipBlank) const
{
    std::vector<std::string> entries;
    // A row {A, int, B, int} gives "A;B"; a blank row kept for the keys gives ";".
    for (const FieldPairRow &row : m_rows)
        if (!skipBlank || !IsBlank(row.sourceName))
            entries.push_back(row.sourceName + ";" + row.destName);
    return entries;
}

// ---- project ------------------------------------------------------------------------------

CompareProject::CompareProject(TStringHolder &holder) : m_holder(holder)
{
    // The engine calls OnFind while both datasets stand on the difference, moves past it, then
    // calls AfterFind; so m_found is the difference and m_continue the records the walk would go
    // on from, and the datasets are then put back on the difference.
    m_engine.OnFind = [this](TDBCompare &, TFindResult result) {
        m_statusText = FindResultText(result);
        m_lastFound = result;
        m_found = TakePosition();
    };
    m_engine.AfterFind = [this](TDBCompare &, TFindResult) {
        m_continue = TakePosition();
        MoveTo(m_found);
    };
    // The result file is TAB-separated UTF-8 whose first line holds the field names; it need not
    // exist yet, and fields without a declared size get 65535 characters.
    m_result.SetDelimiter('\t');
    m_result.SetFirstLineAsSchema(true);
    m_result.SetFileMustExist(false);
    m_result.SetCodePage(engine::kCodePageUtf8);
    m_result.SetDefaultFieldSize(kResultFieldSize);
}

CompareProject::~CompareProject() = default;

void CompareProject::LoadPairs()
{
    m_keys.Load(m_holder, kKeyFieldsSection);
    m_comps.Load(m_holder, kCompFieldsSection);
    m_engine.SetOrderByKeys(m_holder.ReadString(kCompareOptionsSection, "OrderByKeys", "1") != "0");
}

void CompareProject::SavePairs()
{
    m_keys.Save(m_holder, kKeyFieldsSection);
    m_comps.Save(m_holder, kCompFieldsSection);
    m_holder.ClearSection(kCompareOptionsSection);
    m_holder.WriteString(kCompareOptionsSection, "OrderByKeys", m_engine.OrderByKeys() ? "1" : "0");
}

void CompareProject::SetDataSets(engine::Dataset *source, engine::Dataset *dest)
{
    m_source = source;
    m_dest = dest;
    m_found.reset();
    m_continue.reset();
}

void CompareProject::ConfigureEngine()
{
    // Runs before every step and result run, so edits to the pair lists take effect on the next
    // one; keys pass every row, compared fields only the rows with a source name.
    m_engine.SetSourceDS(m_source);
    m_engine.SetDestDS(m_dest);
    m_engine.SetKeyNames(m_keys.Entries(false));
    m_engine.SetCompareFieldNames(m_comps.Entries(true));
}

// ---- stepping -----------------------------------------------------------------------------

std::optional<CompareProject::Position> CompareProject::TakePosition() const
{
    if (m_source == nullptr || m_dest == nullptr || !m_source->Active() || !m_dest->Active())
        return std::nullopt;
    Position p;
    p.source = m_source->GetBookmark();
    p.dest = m_dest->GetBookmark();
    p.sourceEof = m_source->Eof();
    p.sourceBof = m_source->Bof();
    p.destEof = m_dest->Eof();
    p.destBof = m_dest->Bof();
    return p;
}

// Returns to a position. A side that stood past its end (or before its start) is put there
// again, so that a following walk treats it as exhausted as the walk that took it did.
void CompareProject::MoveTo(const std::optional<Position> &position)
{
    if (!position)
        return;
    auto place = [](engine::Dataset *d, engine::Bookmark b, bool eof, bool bof) {
        // A bookmark that is unset, or that the dataset no longer holds, leaves that side where it
        // stands.
        if (d == nullptr || !d->Active() || !b.IsValid() || !d->BookmarkValid(b))
            return;
        d->GotoBookmark(b);
        if (eof)
            d->Next();
        else if (bof)
            d->Prior();
    };
    place(m_source, position->source, position->sourceEof, position->sourceBof);
    place(m_dest, position->dest, position->destEof, position->destBof);
}

std::optional<TFindResult> CompareProject::Step(void (TDBCompare::*find)(), bool continues)
{
    // Next and Prior resume from m_continue, the records after the last difference, so the walk
    // does not report that same difference again.
    if (continues)
        MoveTo(m_continue);
    // Cleared so that a step finding nothing returns no kind and an empty text.
    m_statusText.clear();
    m_lastFound.reset();
    {
        // The block ends the suspension before the final MoveTo, and re-enables the controls even
        // when the walk throws.
        ControlsSuspended suspended{m_source, m_dest};
        ConfigureEngine();
        (m_engine.*find)();
    }
    // When Next or Prior finds nothing, m_found still holds the earlier difference, so the
    // datasets go back onto it instead of staying where the walk ended; First and Last leave them
    // where the walk stopped.
    if (continues)
        MoveTo(m_found);
    return m_lastFound;
}

std::optional<TFindResult> CompareProject::StepFirst()
{
    return Step(&TDBCompare::FindFirst, false);
}

std::optional<TFindResult> CompareProject::StepPrior()
{
    return Step(&TDBCompare::FindPrior, true);
}

std::optional<TFindResult> CompareProject::StepNext()
{
    return Step(&TDBCompare::FindNext, true);
}

std::optional<TFindResult> CompareProject::StepLast()
{
    return Step(&TDBCompare::FindLast, false);
}

// ---- result file --------------------------------------------------------------------------

std::vector<std::string> CompareProject::ResultFieldNames() const
{
    std::vector<std::string> names;
    const std::vector<FieldPairRow> &keys = m_keys.Rows();
    bool anyKey = false;
    // A key row with either name set counts; with no such row and no fields on either side the
    // list stays empty.
    for (const FieldPairRow &k : keys)
        anyKey = anyKey || !k.sourceName.empty() || !k.destName.empty();
    const bool anyField = (m_source != nullptr && m_source->FieldCount() > 0) ||
                          (m_dest != nullptr && m_dest->FieldCount() > 0);
    if (!anyKey && !anyField)
        return names;
    names.push_back(kCompareStateField);
    // One "s_" and one "d_" column per key row, in row order, blank rows included.
    for (const FieldPairRow &k : keys)
        names.push_back("s_" + k.sourceName);
    for (const FieldPairRow &k : keys)
        names.push_back("d_" + k.destName);
    // Fields matching a key name of their own side, ignoring case, are left out, as they already
    // have key columns: keys {ID, id} with fields ID, Name and id, Name give db_compstate, s_ID,
    // d_id, s_Name, d_Name.
    auto others = [&](const engine::Dataset *d, bool sourceSide, const char *prefix) {
        if (d == nullptr)
            return;
        for (int i = 0; i < d->FieldCount(); ++i) {
            const std::string &name = d->FieldAt(i).FieldName();
            bool isKey = false;
            for (const FieldPairRow &k : keys)
                if (engine::EqualsNoCase(name, sourceSide ? k.sourceName : k.destName))
                    isKey = true;
            if (!isKey)
                names.push_back(prefix + name);
        }
    };
    others(m_source, true, "s_");
    others(m_dest, false, "d_");
    return names;
}

void CompareProject::OpenResultView(const std::string &fileName)
{
    m_result.Close();
    m_sourceColumns.clear();
    m_destColumns.clear();
    if (fileName.empty())
        return;
    m_result.SetFileName(fileName);
    m_result.Open();
    // Each field of an active dataset maps, by its field index, to the result column with the
    // side's prefix, or -1 when the file has no such column; a closed dataset maps nothing.
    auto map = [this](const engine::Dataset *d, const char *prefix, std::vector<int> &columns) {
        if (d == nullptr || !d->Active())
            return;
        for (int i = 0; i < d->FieldCount(); ++i) {
            const engine::Field *f = m_result.FindField(prefix + d->FieldAt(i).FieldName());
            columns.push_back(f != nullptr ? f->Index() : -1);
        }
    };
    map(m_source, "s_", m_sourceColumns);
    map(m_dest, "d_", m_destColumns);
}

void CompareProject::WriteResultRow(TFindResult result)
{
    auto fill = [this](const engine::Dataset &d, const std::vector<int> &columns) {
        // Stops at the shorter of the field count and the map, and skips unmapped fields.
        for (int i = 0; i < d.FieldCount() && i < static_cast<int>(columns.size()); ++i)
            if (columns[i] >= 0)
                m_result.FieldAt(columns[i]).SetAsString(d.FieldAt(i).EditText());
    };
    m_result.Append();
    try {
        m_result.FieldByName(kCompareStateField).SetAsString(FindResultState(result));
        // The side with no record is left empty: frDestinationEmpty fills only the source columns,
        // frSourceEmpty only the destination ones, a value mismatch both.
        if (result != TFindResult::frDestinationEmpty)
            fill(*m_dest, m_destColumns);
        if (result != TFindResult::frSourceEmpty)
            fill(*m_source, m_sourceColumns);
    } catch (...) {
        // A partly filled row is still posted and counted before the error goes on, so the count
        // keeps step with the rows appended.
        m_result.Post();
        ++m_resultRows;
        throw;
    }
    m_result.Post();
    ++m_resultRows;
}

std::string CompareProject::StartCompareToDataset(const std::string &fileName)
{
    m_resultRows = 0; // also when the run fails before its file is written
    std::string path;
    {
        ControlsSuspended suspended{m_source, m_dest};
        ConfigureEngine();
        if (m_source != nullptr && !m_source->Active())
            m_source->Open();
        if (m_dest != nullptr && !m_dest->Active())
            m_dest->Open();

        std::string title;
        for (const std::string &name : ResultFieldNames())
            AppendTitle(title, name);
        if (!title.empty())
            title += "\r\n";
        path =
            fileName.empty() ? RandomFileName(TempSubDir(kCompareResultFolder), ".csv") : fileName;
        // The result file with its title only, not open in the view.
        auto newFile = [&] {
            OpenResultView({});
            engine::WriteFileAtomically(path, title);
            m_resultRows = 0;
        };
        newFile();
        if (title.empty()) // nothing to compare by and nothing to write
            return path;
        OpenResultView(path);

        // Continue-locate makes FindFirst walk both tables whole and report every difference; the
        // stepping handlers are moved aside, OnFind writes one row per difference, and without
        // AfterFind no positions are taken during the run.
        m_engine.SetContinueLocate(true);
        TOnFindEvent locateFind = std::move(m_engine.OnFind);
        TOnFindEvent locateAfterFind = std::move(m_engine.AfterFind);
        m_engine.OnFind = [this](TDBCompare &, TFindResult r) { WriteResultRow(r); };
        m_engine.AfterFind = nullptr;
        // The walk starts over after ordering a dataset: the file starts over with it.
        m_engine.OnRestart = [&](TDBCompare &) {
            // A restart discards what was written: the batch is closed, the file rewritten with
            // its title only and reopened, and a new batch begun.
            m_result.EndBatch();
            newFile();
            OpenResultView(path);
            m_result.BeginBatch();
        };
        // Restores the engine's locate mode however the run ends.
        struct Restore {
            TDBCompare &engine;
            TOnFindEvent &find, &afterFind;
            // Runs at block end, normally or through an exception: it turns continue-locate off,
            // drops the restart handler, which refers to this block's locals, and puts the
            // stepping handlers back so later steps work as before.
            ~Restore()
            {
                engine.SetContinueLocate(false);
                engine.OnRestart = nullptr;
                engine.OnFind = std::move(find);
                engine.AfterFind = std::move(afterFind);
            }
        } restore{m_engine, locateFind, locateAfterFind};

        m_result.BeginBatch();
        try {
            m_engine.FindFirst();
        } catch (...) {
            // A failing EndBatch is swallowed so that the walk's own error is the one rethrown.
            try {
                m_result.EndBatch(); // keep the rows written so far
            } catch (...) {
            }
            throw;
        }
        m_result.EndBatch();
    }
    // Reopen so that the view shows the written rows.
    OpenResultView(path);
    return path;
}

} // namespace vellum::core

// The compare project without its window: key and compared field pairs and their sections,
// stepping through the differences with found and continue positions, and the result file.
#pragma once

#include "core/compare/db_compare.h"
#include "core/string_holder.h"
#include "engine/text/delimited_text_dataset.h"

#include <optional>
#include <string>
#include <vector>

namespace vellum::core {

inline constexpr const char *kKeyFieldsSection = "GrKeyFields";
inline constexpr const char *kCompFieldsSection = "GrCompFields";
// The engine's ordering option: key "OrderByKeys", "1" (the default) or "0".
inline constexpr const char *kCompareOptionsSection = "CompareOptions";
inline constexpr const char *kCompareResultFolder = "CompareDBs";
inline constexpr const char *kCompareStateField = "db_compstate";

// The status texts of the three kinds of difference.
const char *FindResultText(TFindResult result);
// The db_compstate value of a kind: "1", "2" or "3".
const char *FindResultState(TFindResult result);

// One row of a pair grid: the source field and its type name, the destination field and its
// type name.
struct FieldPairRow {
    std::string sourceName, sourceType, destName, destType;
    friend bool operator==(const FieldPairRow &, const FieldPairRow &) = default;
};

// The rows of a pair grid. Like the grid it always has at least one data row (an untouched
// grid has one empty row).
class FieldPairList {
public:
    FieldPairList() : m_rows(1) {}
    const std::vector<FieldPairRow> &Rows() const { return m_rows; }
    // Lines "source|type|destination|type|" of a section; no lines give one empty row.
    void Load(const TStringHolder &holder, const std::string &section);
    // ClearSection, then one line per data row.
    void Save(TStringHolder &holder, const std::string &section) const;
    // Fills the empty first row, or adds a row.
    void Add(FieldPairRow row);
    // Removes a row; trailing rows without a source name go, keeping at least one row.
    void Delete(std::size_t row);
    // "source;destination" per row: every row (keys), or the rows with a source name.
    std::vector<std::string> Entries(bool skipBlank) const;

private:
    std::vector<FieldPairRow> m_rows;
};

class CompareProject {
public:
    // The project's holder (not owned) keeps the stored sections.
    explicit CompareProject(TStringHolder &holder);
    ~CompareProject();
    CompareProject(const CompareProject &) = delete;
    CompareProject &operator=(const CompareProject &) = delete;

    TStringHolder &Holder() { return m_holder; }
    FieldPairList &KeyFields() { return m_keys; }
    FieldPairList &CompFields() { return m_comps; }
    // Reads the two pair lists from GrKeyFields and GrCompFields and the engine's ordering
    // option, and writes them back.
    void LoadPairs();
    void SavePairs();

    // The opened source and destination (not owned). Changing them forgets the positions.
    void SetDataSets(engine::Dataset *source, engine::Dataset *dest);
    engine::Dataset *Source() const { return m_source; }
    engine::Dataset *Dest() const { return m_dest; }
    TDBCompare &Engine() { return m_engine; }

    // Sets the engine's datasets and pairs from the two lists.
    void ConfigureEngine();

    // Steps to the first, previous, next or last difference. Returns the kind found, nothing
    // when there was none. After a found difference both datasets stand on its records.
    std::optional<TFindResult> StepFirst();
    std::optional<TFindResult> StepPrior();
    std::optional<TFindResult> StepNext();
    std::optional<TFindResult> StepLast();
    // The kind's text after a step that found one; empty otherwise.
    const std::string &StatusText() const { return m_statusText; }
    void Stop() { m_engine.Stop(); }

    // The result file's field names: db_compstate, "s_" key source names, "d_" key
    // destination names, "s_" other source fields, "d_" other destination fields.
    std::vector<std::string> ResultFieldNames() const;
    // Writes every difference into a new result file: fileName, or a new file with a random
    // name under Temp/CompareDBs. Returns the file's path; the result dataset stays open on it.
    std::string StartCompareToDataset(const std::string &fileName = {});
    // Rows written by the last StartCompareToDataset.
    std::int64_t ResultRows() const { return m_resultRows; }
    engine::TSdfDataSet &ResultDataSet() { return m_result; }
    // Closes the result dataset (an empty name), or opens it on a file.
    void OpenResultView(const std::string &fileName);

private:
    // Both datasets' records, and whether each stood past its end or before its start.
    struct Position {
        engine::Bookmark source, dest;
        bool sourceEof = false, sourceBof = false, destEof = false, destBof = false;
    };
    std::optional<TFindResult> Step(void (TDBCompare::*find)(), bool continues);
    std::optional<Position> TakePosition() const;
    void MoveTo(const std::optional<Position> &position);
    void WriteResultRow(TFindResult result);

    TStringHolder &m_holder;
    FieldPairList m_keys, m_comps;
    engine::Dataset *m_source = nullptr;
    engine::Dataset *m_dest = nullptr;
    TDBCompare m_engine;
    std::optional<Position> m_found, m_continue;
    std::optional<TFindResult> m_lastFound;
    std::string m_statusText;

    engine::TSdfDataSet m_result;
    std::vector<int> m_sourceColumns, m_destColumns; // field index -> result column
    std::int64_t m_resultRows = 0;
};

} // namespace vellum::core

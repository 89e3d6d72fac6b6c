// The script dataset adapter over an engine dataset: what SourceDB and TargetDB are when the
// import/export run or the editor gives the script real tables.
#pragma once

#include "core/script/script_dataset.h"

#include <memory>
#include <vector>

namespace vellum::engine {
class Dataset;
}

namespace vellum::core::script {

class EngineScriptDataset : public ScriptDataset {
public:
    explicit EngineScriptDataset(engine::Dataset &dataset);
    ~EngineScriptDataset() override;
    engine::Dataset &Dataset() const { return m_dataset; }

    std::string Name() const override;
    bool Active() const override;
    void Open() override;
    void Close() override;
    void First() override;
    void Next() override;
    void Prior() override;
    void Last() override;
    bool Eof() const override;
    bool Bof() const override;
    std::int64_t RecordCount() const override;
    std::int64_t RecNo() const override;
    void Append() override;
    void Insert() override;
    void Edit() override;
    void Post() override;
    void Cancel() override;
    void Delete() override;
    bool Locate(const std::string &fields, const std::vector<Value> &values, bool caseInsensitive,
                bool partialKey) override;
    int State() const override;
    int FieldCount() const override;
    ScriptField *FieldAt(int index) override;
    ScriptField *FindField(const std::string &name) override;
    std::uint64_t FieldGeneration() const override { return m_generation; }

private:
    class Field;
    engine::Dataset &m_dataset;
    std::vector<std::unique_ptr<Field>> m_fields; // by field index; they read the index anew
    std::uint64_t m_generation = 1;
};

} // namespace vellum::core::script

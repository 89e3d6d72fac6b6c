// A dataset held in memory behind the script dataset interface: the engine's tests, the
// benchmark and hosts without a table at hand use it.
#pragma once

#include "core/script/script_dataset.h"

#include <memory>
#include <string>
#include <vector>

namespace vellum::core::script {

class MemoryDataset : public ScriptDataset {
public:
    enum class FieldKind { String, Integer, Float, Boolean, DateTime };

    explicit MemoryDataset(std::string name);
    ~MemoryDataset() override;
    void AddField(const std::string &name, FieldKind kind);
    // Appends a record directly (values converted to the fields' kinds); for setting up data.
    void AddRecord(const std::vector<Value> &values);
    const Value &Cell(std::size_t record, int field) const
    {
        return m_rows[record][static_cast<std::size_t>(field)];
    }
    std::size_t Size() const { return m_rows.size(); }

    std::string Name() const override { return m_name; }
    bool Active() const override { return m_active; }
    void Open() override;
    void Close() override;
    void First() override;
    void Next() override;
    void Prior() override;
    void Last() override;
    bool Eof() const override { return m_eof; }
    bool Bof() const override { return m_bof; }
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
    int State() const override { return m_state; }
    int FieldCount() const override { return static_cast<int>(m_fields.size()); }
    ScriptField *FieldAt(int index) override;
    ScriptField *FindField(const std::string &name) override;
    std::uint64_t FieldGeneration() const override { return m_generation; }

private:
    class Field;
    friend class Field;
    void CheckActive() const;
    void CheckCurrent() const;
    Value &Buffer(int field);
    void Modify();

    std::string m_name;
    std::vector<std::unique_ptr<Field>> m_fields;
    std::vector<std::vector<Value>> m_rows;
    std::vector<Value> m_buffer; // the record being edited or inserted
    std::int64_t m_pos = -1;     // current record index
    std::int64_t m_insertAt = -1;
    bool m_active = false, m_eof = true, m_bof = true;
    int m_state = 0;
    std::uint64_t m_generation = 1;
};

} // namespace vellum::core::script

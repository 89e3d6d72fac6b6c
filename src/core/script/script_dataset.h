// The dataset adapter scripts work through (SourceDB, TargetDB): a small interface that the
// host implements over its own datasets.
#pragma once

#include "core/script/script_value.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vellum::core::script {

class ScriptField {
public:
    virtual ~ScriptField() = default;
    virtual std::string Name() const = 0;
    virtual bool IsNull() const = 0;
    virtual std::string AsString() const = 0;
    virtual std::string DisplayText() const { return AsString(); }
    virtual std::int64_t AsInteger() const = 0;
    virtual double AsFloat() const = 0;
    virtual bool AsBoolean() const = 0;
    virtual double AsDateTime() const = 0; // days since 1899-12-30
    // The value in its natural script form (Int, Float, Bool, String or Null).
    virtual Value AsVariant() const = 0;
    virtual void SetString(const std::string &v) = 0;
    virtual void SetInteger(std::int64_t v) = 0;
    virtual void SetFloat(double v) = 0;
    virtual void SetBoolean(bool v) = 0;
    virtual void SetDateTime(double v) = 0;
    virtual void SetNull() = 0;
};

class ScriptDataset {
public:
    virtual ~ScriptDataset() = default;
    virtual std::string Name() const = 0;
    virtual bool Active() const = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual void Prior() = 0;
    virtual void Last() = 0;
    virtual bool Eof() const = 0;
    virtual bool Bof() const = 0;
    virtual std::int64_t RecordCount() const = 0;
    virtual std::int64_t RecNo() const = 0;
    virtual void Append() = 0;
    virtual void Insert() = 0;
    virtual void Edit() = 0;
    virtual void Post() = 0;
    virtual void Cancel() = 0;
    virtual void Delete() = 0;
    // Fields named in "A;B" equal the values; options as the dataset's own locate has them.
    virtual bool Locate(const std::string &fields, const std::vector<Value> &values,
                        bool caseInsensitive, bool partialKey) = 0;
    // 0 inactive, 1 browse, 2 edit, 3 insert.
    virtual int State() const = 0;
    virtual int FieldCount() const = 0;
    virtual ScriptField *FieldAt(int index) = 0;
    virtual ScriptField *FindField(const std::string &name) = 0; // ignoring case; nullptr
    // Changes whenever the field objects are made anew (open, close), so that scripts holding a
    // field find it again.
    virtual std::uint64_t FieldGeneration() const = 0;
};

} // namespace vellum::core::script

// The native objects behind the host classes: string lists, the editor window and the
// application, datasets and their fields.
#pragma once

#include "core/script/script_class.h"
#include "core/script/script_dataset.h"

#include <memory>
#include <string>
#include <vector>

namespace vellum::core::script {

class StringListObject : public Object {
public:
    using Object::Object;
    std::vector<std::string> items;
    bool sorted = false;
    bool caseSensitive = false;
    bool strictDelimiter = false;
    char delimiter = ',';
};

class NamedObject : public Object { // TForm (Caption) and TApplication (Title)
public:
    using Object::Object;
    std::string text;
};

class DatasetObject : public Object {
public:
    DatasetObject(const ClassInfo *cls, ScriptDataset *dataset) : Object(cls), dataset(dataset) {}
    ScriptDataset *dataset; // not owned; the host keeps it alive for the run
};

class FieldObject : public Object {
public:
    using Object::Object;
    std::shared_ptr<Compound> datasetKeep;
    ScriptDataset *dataset = nullptr;
    ScriptField *field = nullptr;
    std::uint64_t generation = 0;
    std::string name;
    ScriptField &Resolve();
};

// The script object for a host dataset (nil when dataset is null).
Value MakeDatasetValue(ScriptDataset *dataset);
Value MakeNamedObject(const ClassInfo *cls, const std::string &text);

} // namespace vellum::core::script

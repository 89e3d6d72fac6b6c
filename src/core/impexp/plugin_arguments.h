// The argument array of a plug-in row function for the current source and destination records,
// and the call itself: used by the conversion run and by the function tester.
#pragma once

#include "vellum/plugin.h"

#include <string>
#include <vector>

namespace vellum::engine {
class Dataset;
}

namespace vellum::core {

class PluginArguments {
public:
    // Without a source field: three values (the source's location, the "[Fields]" text of the
    // current source record, the destination's location) and the empty default result. With
    // one: that source field typed by its data type, and its edit text as default result.
    // Throws the engine's field-not-found error for a missing field.
    PluginArguments(const engine::Dataset &source, const engine::Dataset &destination,
                    const std::string *sourceField);
    PluginArguments(const PluginArguments &) = delete;
    PluginArguments &operator=(const PluginArguments &) = delete;

    // The "[Fields]" block; empty when the arguments hold one field.
    const std::string &FieldsText() const { return m_fieldsText; }
    const std::string &DefaultResult() const { return m_defaultResult; }

    // Calls the function: its text when it returns non-zero, otherwise the default result.
    std::string Call(vellum_row_function function) const;

private:
    std::vector<std::string> m_texts; // storage the text items point into
    std::vector<vellum_value> m_items;
    std::string m_fieldsText;
    std::string m_defaultResult;
};

} // namespace vellum::core

// Conversion plug-ins: listing the functions a shared library exports and calling them.
#pragma once

#include "vellum/plugin.h"

#include <string>
#include <vector>

namespace vellum::core {

// The defined function symbols of an ELF shared library's dynamic symbol table, in table
// order; empty for a file that cannot be read as one.
std::vector<std::string> ListDllFunctions(const std::string &path);

// A loaded library; unloaded when destroyed.
class PluginLibrary {
public:
    // Throws core::Error "Nem töltődött be a DLL!" when the library cannot be loaded.
    explicit PluginLibrary(const std::string &path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary &) = delete;
    PluginLibrary &operator=(const PluginLibrary &) = delete;

    // Throws core::Error "Nem futott le a NAME !" when the library has no such function.
    vellum_row_function Function(const std::string &name) const;

private:
    void *m_handle = nullptr;
};

} // namespace vellum::core

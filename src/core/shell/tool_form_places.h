// Remembered places of tool windows: "ToolForms.sf", one section per window class with the
// keys Left, Top, Width and Height.
#pragma once

#include <optional>
#include <string>

namespace vellum::core {

inline constexpr const char *kToolFormsFile = "ToolForms.sf";

struct ToolFormPlace {
    int left = 1;
    int top = 1;
    int width = 100;
    int height = 100;
};

// The place of the class; nothing when the file does not exist (the window keeps its
// designed place). Missing keys, and values that are not numbers, take the defaults.
std::optional<ToolFormPlace> LoadToolFormPlace(const std::string &file,
                                               const std::string &className, bool encrypted);

// Loads the file afresh (so that places written by other windows meanwhile survive),
// replaces the class's section and saves the file.
void SaveToolFormPlace(const std::string &file, const std::string &className,
                       const ToolFormPlace &place, bool encrypted);

} // namespace vellum::core

// The four project types, and the section ProjectType with the key PT that every project
// file holds.
#pragma once

#include "core/string_holder.h"

#include <array>
#include <optional>

namespace vellum::core {

inline constexpr const char *kProjectTypeSection = "ProjectType";
inline constexpr const char *kProjectTypeKey = "PT";
inline constexpr const char *kProjectExtension = ".vpj";
inline constexpr const char *kProjectFilter = "Vellum file(*.vpj)|*.vpj|All files (*.*)|*.*";

struct ProjectTypeInfo {
    int pt;
    const char *windowClass;
    const char *newActionCaption;
    const char *windowCaption;
};

inline constexpr std::array<ProjectTypeInfo, 4> kProjectTypes = {{
    {0, "TFTorzsDBImpExp", "New DB Imp-Exp project", "DataBase Import - Export"},
    {1, "TFTorzsDBCompare", "New DB Compare Project", "Database compare"},
    {2, "TFTorzsDBList", "New DB Listing Project", "Database viewer"},
    {3, "TFTorzsSDFCreator", "New SDF Creator Project", "SDF Creator"},
}};

// PT of the holder: nothing when it is empty or absent; a value that is not a whole number
// throws core::Error.
std::optional<int> ReadProjectType(const TStringHolder &holder);

// ClearSection of ProjectType, then PT = the type.
void WriteProjectType(TStringHolder &holder, int pt);

} // namespace vellum::core

// What a project window does with the data source descriptors of its project: copying a
// descriptor with its subsections between holders, the rows of the property grid that shows
// it, and the stored selection of the key field lists.
#pragma once

#include "core/string_holder.h"

#include <string>
#include <vector>

namespace vellum::core {

// Every section of `from` whose name begins with the descriptor's name (ignoring case over
// that length, so "DbSourceDBS_BDEQSQL" goes with "DbSource") is cleared in `to` and gets the
// lines it has in `from`. A change of `to` fires its write event.
void CopyDescriptorSections(const TStringHolder &from, TStringHolder &to,
                            const std::string &descriptor);

// The cells of the two-column property grid of a descriptor: row 0 and any further fixed rows
// from the UI text table INHTORZS_STRGRIDDB (blank cells left empty), then one row per line of
// the descriptor with its caption and shown value (a value only up to a further "="). At least
// two rows.
std::vector<std::vector<std::string>> PropertyGridCells(const TStringHolder &project,
                                                        const std::string &descriptor,
                                                        const TStringHolder &uiTexts);

// True when a grid cell names a subsection of the descriptor (a filter or SQL text), which the
// grid shows as "<< Memo >>".
bool NamesSubsection(const std::string &cellText, const std::string &descriptor);

// The section of a key field list: cleared, then one line per selected item, its index.
void StoreKeyFields(TStringHolder &project, const std::string &listName,
                    const std::vector<bool> &selected);
// The stored selection over a list: unchanged when the section has no lines; otherwise only
// the items whose indexes it names (indexes past the list ignored).
void RestoreKeyFields(const TStringHolder &project, const std::string &listName,
                      std::vector<bool> &selected);

} // namespace vellum::core

// The rules of the database alias replacement tool window: which sections make up a side's
// descriptor, how one project's side replaces another's, and the texts of the pending pairs
// that name a project window by its row and file.
#pragma once

#include "core/string_holder.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace vellum::core {

enum class DescriptorSide { Source, Destination };

// The six sections of a side, in the order of reading, erasing and renaming: the descriptor,
// the login, the table filter, the query filter, the query SQL and the key field selection.
const std::array<std::string, 6> &DescriptorSections(DescriptorSide side);

// The lines to copy from a project's side: for each section that has lines (up to its first
// empty line), its header and its non-blank lines.
TStringHolder::Lines CollectDescriptorLines(const TStringHolder &from, DescriptorSide side);

// Replaces the toSide sections of `to` with the fromSide sections of `from` (which may be the
// same holder): the old sections are erased (marking `to` modified), section names of the
// other side are turned into those of toSide (ignoring case) when the sides differ, and the
// lines are appended at the end of `to`.
void ReplaceDescriptorSections(const TStringHolder &from, DescriptorSide fromSide,
                               TStringHolder &to, DescriptorSide toSide);

// The texts of the grids in the language shown: the side cells and the name of a window without
// a file. Entries are read back with the same texts.
struct AliasDropTexts {
    std::string source = "Source";
    std::string destination = "Destination";
    std::string untitled = "(Untitled)";
};

// A project's file name without its folder; texts.untitled when it has none.
std::string ProjectFileText(const std::string &fileName, const AliasDropTexts &texts = {});

// One project window as the grids list it.
struct AliasDropWindow {
    bool isChildForm = false;    // a window with a project file (otherwise its name is blank)
    bool hasDataSources = false; // a project window with source and destination descriptors
    std::string fileName;        // the project file; empty when untitled
    bool hasDestination = true;  // the listing and SDF creator windows have one side only
};

// Columns 1 to 3 of the project grid row of a window: file text, "Source", "Destination" (the
// last empty for one-sided windows; all empty for a window without a project file, so that
// nothing of it can be dragged while the rows keep the windows' order).
std::array<std::string, 3> ProjectGridCells(const AliasDropWindow &window,
                                            const AliasDropTexts &texts = {});

// "(row.) file cell": the result grid's text for a cell of a project grid (row from 1).
std::string ResultEntry(int row, const std::string &fileText, const std::string &cellText);

// The window index (row - 1) that an entry names, when that window is still at that index
// with the same file text (compared ignoring case); none for a blank or malformed entry. The
// file text is the text after "(row.) ", cut before the side texts.
std::optional<int> ResolveResultEntry(const std::string &entry,
                                      const std::vector<AliasDropWindow> &windows,
                                      const AliasDropTexts &texts = {});

// Source when the entry, lower-cased, contains the source text lower-cased; otherwise
// Destination.
DescriptorSide EntrySide(const std::string &entry, const AliasDropTexts &texts = {});

// The pending pairs of the result grid: column 1 the dragged entry, column 2 the drop entry.
struct AliasDropPair {
    std::string dragged;
    std::string dropped;
};

// One pair that "Done" carries out: the window indexes and sides it resolved to.
struct AliasReplacementStep {
    int fromWindow = 0;
    DescriptorSide fromSide = DescriptorSide::Source;
    int toWindow = 0;
    DescriptorSide toSide = DescriptorSide::Source;
};

// The step of a pair over the windows now open; none when either entry no longer names a
// project window.
std::optional<AliasReplacementStep> ResolvePair(const AliasDropPair &pair,
                                                const std::vector<AliasDropWindow> &windows,
                                                const AliasDropTexts &texts = {});

} // namespace vellum::core

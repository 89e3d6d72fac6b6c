// The primary index (.px) of a keyed Paradox table: one entry per data block (the key of its
// first record, its number and record count), in levels of index blocks under one root.
#pragma once

#include <string>

namespace vellum::engine {

class ParadoxTable;

// The bytes of a .px file that matches the table's block chain.
std::string BuildParadoxPrimaryIndex(const ParadoxTable &table);

// Reads the .px file and checks it against the table: every data block of the chain in order
// with its record count and first key. Throws engine::Error naming the .px file when it is
// damaged or does not match.
void CheckParadoxPrimaryIndex(const ParadoxTable &table, const std::string &pxPath);

} // namespace vellum::engine

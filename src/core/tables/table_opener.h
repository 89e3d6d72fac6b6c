// core::OpenTable: the one way the workbench opens a table that a reference names, a table
// file through the engine's driver registry or a table of a database through the session.
#pragma once

#include "core/tables/table_reference.h"
#include "engine/dataset.h"
#include "engine/session.h"

#include <memory>

namespace vellum::core {

struct TableAccess {
    bool readOnly = true;
    bool exclusive = false;     // dBASE/FoxPro: no other program may open the file meanwhile
    bool createMissing = false; // delimited text: a missing file opens empty, made by a write
};

// The dataset of the table, not yet opened (a caller sets filter or order first): a file by
// its driver with the reference's options applied, a database table as a live table of the
// session's connection (connected with the login already set). The session must outlive it.
// Throws core::Error naming the file when it does not exist or its kind is not known.
std::unique_ptr<engine::Dataset> MakeTable(engine::Session &session, const TableReference &ref,
                                           const TableAccess &access = {});
// MakeTable, then opened read-only or for writing as access says.
std::unique_ptr<engine::Dataset> OpenTable(engine::Session &session, const TableReference &ref,
                                           const TableAccess &access = {});

} // namespace vellum::core

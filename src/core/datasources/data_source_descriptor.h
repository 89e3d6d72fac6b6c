// Data source descriptors: turning the sections of a holder into configured datasets,
// connecting aliases with the stored or asked login, and writing a dataset's settings back.
#pragma once

#include "core/datasources/data_source_keys.h"
#include "core/datasources/secret_store.h"
#include "core/datasources/table_source.h"
#include "core/interaction.h"
#include "core/string_holder.h"
#include "engine/session.h"
#include "engine/text/delimited_text_dataset.h"

#include <string>
#include <vector>

namespace vellum::core {

// DBS_DBTYPE of the descriptor; None when missing. A value that is not a number throws
// core::Error.
SourceKind ReadSourceKind(const TStringHolder &holder, const std::string &descriptor);

// Configure a closed dataset from the descriptor (the dataset is closed first and left
// closed). The text dataset is also set to need an existing file whose first line names the
// fields.
void ApplyTextDescriptor(const TStringHolder &holder, const std::string &descriptor,
                         engine::TSdfDataSet &dataset);
void ApplyTableDescriptor(const TStringHolder &holder, const std::string &descriptor,
                          TableSource &table);
void ApplyQueryDescriptor(const TStringHolder &holder, const std::string &descriptor,
                          QuerySource &query);

// Writes the dataset's settings as descriptor N (the key order that the grids rely on).
void DescribeDataSet(TStringHolder &holder, const std::string &descriptor,
                     const engine::TSdfDataSet &dataset);
void DescribeDataSet(TStringHolder &holder, const std::string &descriptor,
                     const TableSource &table);
void DescribeDataSet(TStringHolder &holder, const std::string &descriptor,
                     const QuerySource &query);

// The shared connection of an alias (ignoring case), or nullptr.
engine::SqlConnection *FindConnection(const engine::Session &session, const std::string &alias);

// Connects the alias of a table (kind Table) or query (kind Query) descriptor. A new
// connection gets the stored login: USER_NAME of the login section and its password from
// the legacy PASSWORD key or the secret store. Every failed connect shows the engine's
// message in an error box and then the login dialog; Cancel throws core::Abort. With "Save
// variables" the login section is rewritten with USER_NAME (which marks the project
// modified) and the password goes to the secret store.
engine::SqlConnection &ConnectAlias(TStringHolder &holder, const std::string &descriptor,
                                    SourceKind kind, engine::Session &session, SecretStore &secrets,
                                    Interaction &interaction);

// Appends lines to a section after ClearSection (the section is the holder's last); a text
// with line breaks becomes one line per line.
void AppendSectionText(TStringHolder &holder, const std::string &text);
// The lines of a section joined, each followed by CR LF.
std::string ReadSectionText(const TStringHolder &holder, const std::string &section);

} // namespace vellum::core

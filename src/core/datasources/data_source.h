// DataSource: one descriptor opened the way a project opens it: read DBS_DBTYPE, connect the
// alias of a table or query with its login, apply the descriptor, open the dataset.
#pragma once

#include "core/datasources/data_source_descriptor.h"

#include <memory>
#include <string>

namespace vellum::core {

class DataSource {
public:
    explicit DataSource(engine::Session &session) : m_session(&session) {}

    // Configures the source from descriptor N of the holder (closing what was open); a
    // descriptor without a type leaves Kind() None. Table and query aliases are connected
    // first (the login dialog may run; Cancel throws core::Abort).
    void Load(TStringHolder &holder, const std::string &descriptor, SecretStore &secrets,
              Interaction &interaction);
    void Open(); // nothing for None
    void Close();
    bool Active() const;
    // Writes the source's current settings back as descriptor N (nothing for None).
    void Describe(TStringHolder &holder, const std::string &descriptor) const;

    SourceKind Kind() const { return m_kind; }
    // The dataset while configured (open or not for text; while open for tables and queries);
    // nullptr for None.
    engine::Dataset *Dataset() const;
    engine::TSdfDataSet *Text() const { return m_text.get(); }
    TableSource *Table() const { return m_table.get(); }
    QuerySource *Query() const { return m_query.get(); }

private:
    engine::Session *m_session;
    SourceKind m_kind = SourceKind::None;
    std::unique_ptr<engine::TSdfDataSet> m_text;
    std::unique_ptr<TableSource> m_table;
    std::unique_ptr<QuerySource> m_query;
};

} // namespace vellum::core

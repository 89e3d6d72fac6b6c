// Opening one descriptor as a text dataset, a table or a query.
#include "core/datasources/data_source.h"

namespace vellum::core {

void DataSource::Load(TStringHolder &holder, const std::string &n, SecretStore &secrets,
                      Interaction &interaction)
{
    // The old dataset is closed before its object is released. All three pointers are reset, so
    // after Load at most the one matching the new kind is set.
    Close();
    m_text.reset();
    m_table.reset();
    m_query.reset();
    m_kind = ReadSourceKind(holder, n);
    switch (m_kind) {
    case SourceKind::Text:
        // A text dataset needs no connection; it is only configured here, not opened.
        m_text = std::make_unique<engine::TSdfDataSet>();
        ApplyTextDescriptor(holder, n, *m_text);
        break;
    case SourceKind::Table:
        // The alias is connected before the source object is created. If the login is cancelled
        // and throws, m_kind already holds Table while m_table stays empty.
        ConnectAlias(holder, n, m_kind, *m_session, secrets, interaction);
        m_table = std::make_unique<TableSource>(*m_session);
        ApplyTableDescriptor(holder, n, *m_table);
        break;
    case SourceKind::Query:
        ConnectAlias(holder, n, m_kind, *m_session, secrets, interaction);
        m_query = std::make_unique<QuerySource>(*m_session);
        ApplyQueryDescriptor(holder, n, *m_query);
        break;
    case SourceKind::None:
        break;
    }
}

void DataSource::Open()
{
    // After Load at most one pointer is set, so the else-if chain opens exactly that one. With
    // none set, nothing happens.
    if (m_text)
        m_text->Open();
    else if (m_table)
        m_table->Open();
    else if (m_query)
        m_query->Open();
}

void DataSource::Close()
{
    if (m_text)
        m_text->Close();
    // Close checks every pointer instead of using else-if; this costs nothing, because unset ones
    // are skipped.
    if (m_table)
        m_table->Close();
    if (m_query)
        m_query->Close();
}

bool DataSource::Active() const
{
    const engine::Dataset *d = Dataset();
    // Dataset() is null for None, and per the header also for a table or query that is not open,
    // so both read as inactive.
    return d && d->Active();
}

void DataSource::Describe(TStringHolder &holder, const std::string &n) const
{
    if (m_text)
        DescribeDataSet(holder, n, *m_text);
    else if (m_table)
        DescribeDataSet(holder, n, *m_table);
    else if (m_query)
        DescribeDataSet(holder, n, *m_query);
}

engine::Dataset *DataSource::Dataset() const
{
    if (m_text)
        return m_text.get();
    if (m_table)
        return m_table->Get();
    if (m_query)
        return m_query->Get();
    return nullptr;
}

} // namespace vellum::core

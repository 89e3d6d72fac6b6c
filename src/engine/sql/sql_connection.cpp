// The parts of SQL connections that every driver shares, and the driver choice by alias.
#include "engine/sql/sql_connection.h"

#include "engine/error.h"
#include "engine/sql/local_sql_connection.h"
#include "engine/sql/postgres_connection.h"
#include "engine/sql/query_dataset.h"
#include "engine/sql/sql_text.h"
#include "engine/sql/sqlite_connection.h"
#include "engine/unicode.h"

namespace vellum::engine {

SqlConnection::SqlConnection(Alias alias) : m_alias(std::move(alias)) {}

SqlConnection::~SqlConnection() = default;

// Names are matched ignoring ASCII case, so setting "user name" replaces an earlier "USER NAME"
// instead of adding a second entry. A name not yet set is appended at the end.
void SqlConnection::SetParam(std::string_view name, std::string value)
{
    for (auto &[k, v] : m_params)
        if (EqualsAsciiNoCase(k, name)) {
            v = std::move(value);
            return;
        }
    m_params.emplace_back(std::string(name), std::move(value));
}

// A value set on the connection wins over the alias's own parameter of the same name. Only when
// none was set does the lookup fall through to the alias.
std::string SqlConnection::Param(std::string_view name) const
{
    for (const auto &[k, v] : m_params)
        if (EqualsAsciiNoCase(k, name))
            return v;
    return m_alias.Param(name);
}

// The parameter number is ignored because "?" is positional. A driver that numbers its parameters
// overrides this.
std::string SqlConnection::Placeholder(int) const
{
    return "?";
}

std::string SqlConnection::QuoteTableName(const std::string &table) const
{
    return QuoteIdentifier(table);
}

std::unique_ptr<QueryDataset> SqlConnection::OpenTable(const std::string &table)
{
    // OpenTable opens the dataset at once. NewQuery below leaves it closed, so the caller can
    // still change it before opening.
    auto dataset = std::make_unique<QueryDataset>(*this);
    dataset->SetTable(table);
    dataset->Open();
    return dataset;
}

std::unique_ptr<QueryDataset> SqlConnection::NewQuery(const std::string &sql)
{
    auto dataset = std::make_unique<QueryDataset>(*this);
    dataset->SetSQLText(sql);
    return dataset;
}

// The driver name is compared ignoring ASCII case. The connection comes back unconnected, so the
// caller still has to call Connect.
std::unique_ptr<SqlConnection> MakeConnection(const Alias &alias)
{
    const std::string driver = alias.Driver();
    if (EqualsAsciiNoCase(driver, kDriverSqlite))
        return std::make_unique<SqliteConnection>(alias);
    if (EqualsAsciiNoCase(driver, kDriverPostgres))
        return std::make_unique<PostgresConnection>(alias);
    if (EqualsAsciiNoCase(driver, kDriverStandard))
        return std::make_unique<LocalSqlConnection>(alias);
    throw Error(kErrNotSupported, alias.name + ": the driver '" + driver + "' is not supported");
}

Value QueryScalar(SqlConnection &connection, const std::string &sql,
                  const std::vector<Value> &params)
{
    std::vector<Value> row;
    // TryReadRow asks for row 0 without counting the whole result. A result with no rows, or a row
    // with no columns, both give the null Value. The cursor is a temporary and is destroyed at the
    // end of this condition, after row has been filled.
    if (!connection.OpenCursor(sql, params)->TryReadRow(0, row) || row.empty())
        return Value();
    return row[0];
}

} // namespace vellum::engine

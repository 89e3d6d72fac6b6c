// engine::LocalSqlConnection: SQL over a folder of table files (a STANDARD alias). Statements
// run in an in-memory SQLite database in which every table file named by a statement appears
// as a virtual table over its file driver; CREATE TABLE and DROP TABLE make and delete files.
#pragma once

#include "engine/file_table_drivers.h"
#include "engine/sql/sqlite_connection.h"

#include <memory>
#include <string>
#include <vector>

namespace vellum::engine {

class LocalSqlConnection : public SqliteConnection {
public:
    // The alias's PATH names the folder; DEFAULT DRIVER the driver of tables made by CREATE
    // TABLE (blank: delimited text).
    explicit LocalSqlConnection(Alias alias,
                                FileTableDrivers drivers = FileTableDrivers::Standard());
    ~LocalSqlConnection() override;

    std::string DriverName() const override { return "STANDARD"; }
    // The files of the folder that a driver reads, with their extensions, sorted.
    std::vector<std::string> TableNames(bool systemTables = false) override;
    TableInfo DescribeTable(const std::string &table) override;
    // Rows go into table files through their drivers one statement at a time.
    bool BulkInsertChecksEachRow() const override { return false; }

    const std::string &Folder() const { return m_folder; }
    const FileTableDrivers &Drivers() const { return m_drivers; }
    // The path of the table file that a name means (with or without extension, file names
    // compared ignoring case); "" when there is none.
    std::string FindTableFile(const std::string &table) const;
    // Opens a table file directly through its driver (not activated).
    std::unique_ptr<RecordDataset> OpenFileTable(const std::string &table) const;

    // Runs the statements; a DROP TABLE also drops the other names of the same file.
    std::int64_t Execute(const std::string &sql, const std::vector<Value> &params = {}) override;

    // The virtual tables (one table file may be open under several names, "orders" and
    // "orders.dbf"), registered while they exist. Dropping one closes the datasets of the
    // others and marks them orphans; Execute then drops those without deleting files.
    void RegisterFileTable(const std::string &path, const std::string &name,
                           RecordDataset *dataset);
    void UnregisterFileTable(RecordDataset *dataset);
    void OrphanOtherFileTables(const std::string &path, RecordDataset *dropped);
    bool IsOrphanFileTable(RecordDataset *dataset) const;

protected:
    std::string DatabasePath() const override { return ":memory:"; }
    void AfterConnect() override;
    bool ResolveMissingTable(const std::string &name) override;
    bool InterceptStatement(sqlite3_stmt *stmt, std::int64_t &changed) override;

private:
    void CreateTableFile(const std::string &createSql);

    FileTableDrivers m_drivers;
    std::string m_folder; // with a trailing "/"
    struct FileTable {
        std::string path, name;
        RecordDataset *dataset = nullptr;
        bool orphan = false;
    };
    std::vector<FileTable> m_fileTables;
};

} // namespace vellum::engine

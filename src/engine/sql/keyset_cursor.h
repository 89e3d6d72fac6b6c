// engine::KeysetCursor: a table's rows (those passing a condition) in the order of a unique,
// never-null key column, read in windows that start by a seek on the key, so that any row is
// reached without stepping through the rows before it. Row N's window starts at key
// min + N when the keys are dense integers (min and max agree with the count), otherwise at
// a key of a sparse sample (every window's first key, read once in one pass of keys only).
// A window read right after the one before it starts after that one's last key. Windows stay
// small, so that a walk over the table reads rows that are still in the processor's cache
// (an SQLite connection keeps the one statement they all run, so small windows cost little).
// While streaming, windows read one after another come from one statement stepped on.
#pragma once

#include "engine/sql/sql_connection.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vellum::engine {

class KeysetCursor final : public SqlCursor {
public:
    // table and key are SQL text (quoted); condition (may be empty) uses params as 1..n.
    KeysetCursor(SqlConnection &connection, std::string table, std::string key,
                 std::string condition, std::vector<Value> params);

    const std::vector<FieldDef> &Fields() const override { return m_fields; }
    std::int64_t RowCount() override;
    void ReadRow(std::int64_t row, std::vector<Value> &out) override;
    void SetStreaming(bool on) override;

    static constexpr std::int64_t kWindowRows = 256;

private:
    struct Window {
        std::int64_t index = -1;
        std::vector<std::vector<Value>> rows;
        Value lastKey; // set when the window is full
    };
    const Window &WindowAt(std::int64_t index);
    // The key the window starts at (nullopt: the first window) and whether it is the first
    // key after it rather than the key itself.
    std::optional<Value> StartKey(std::int64_t index, bool &after);
    void ReadSample();

    SqlConnection &m_connection;
    std::string m_table, m_key, m_condition;
    std::vector<Value> m_params;
    std::vector<FieldDef> m_fields;
    std::int64_t m_count = -1;
    std::optional<std::int64_t> m_denseMin; // set when row N has the key min + N
    bool m_denseChecked = false;
    std::vector<Value> m_sample; // the first key of every window, once read
    static constexpr std::size_t kCachedWindows = 16;
    std::vector<Window> m_windows; // round robin
    std::size_t m_nextWindow = 0;
    std::size_t m_lastUsed = 0; // the window read last: looked at first

    // Streaming: the statement without a row limit that read the windows before
    // m_streamWindow, from its row m_streamRow on. After kStreamWindows windows it is closed
    // and the next window starts another, so that other connections get a turn to write.
    static constexpr std::int64_t kStreamWindows = 256;
    bool m_streaming = false;
    std::unique_ptr<SqlCursor> m_stream;
    std::int64_t m_streamFirstWindow = 0;
    std::int64_t m_streamWindow = -1;
    std::int64_t m_streamRow = 0;
};

} // namespace vellum::engine

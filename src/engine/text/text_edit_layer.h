// TextEditLayer: the edits of a text table held on top of its file's records until the file
// is written again (the delimited text and ASCII drivers share it).
#pragma once

#include "engine/record_dataset.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vellum::engine {

// Ids below FileRecords() are the file's records, the rest are new records. A changed or new
// record is kept as its text (the line the driver writes); a deleted record keeps its id. The
// natural order is the ids in turn, with records inserted before others placed between; while
// nothing is inserted between and nothing deleted it is the identity and no list is kept.
// Nothing is allocated per file record until a file record is changed or deleted.
class TextEditLayer {
public:
    // Starts over on a file of fileRecords records, none changed.
    void Reset(std::size_t fileRecords);

    std::size_t FileRecords() const { return m_fileRecords; }
    // Every id given out: the file's records and the new ones, deleted ones included.
    RecordId RecordCount() const
    {
        return static_cast<RecordId>(m_fileRecords + m_newTexts.size());
    }
    // The text of a changed or new record; nullptr when the record reads as the file holds it.
    const std::string *Text(RecordId id) const
    {
        if (id >= m_fileRecords)
            return &m_newTexts[id - m_fileRecords];
        if (id < m_changedIndex.size() && m_changedIndex[id] != 0)
            return &m_changedTexts[m_changedIndex[id] - 1];
        return nullptr;
    }
    bool IsDeleted(RecordId id) const { return id < m_deleted.size() && m_deleted[id] != 0; }
    bool AnyDeleted() const { return m_deletedCount > 0; }

    void Change(RecordId id, std::string text);
    RecordId Append(std::string text);
    // A new record placed before record `before` in the natural order (at the end when
    // `before` is not in it).
    RecordId Insert(std::string text, RecordId before);
    void Delete(RecordId id);

    // Whether the natural order is every id in turn with none deleted.
    bool OrderIsIdentity() const { return m_order.empty() && m_deletedCount == 0; }
    // The records not deleted, in the natural order.
    void NaturalOrder(std::vector<RecordId> &ids) const;
    template <typename Visit> void ForEachInOrder(Visit &&visit) const
    {
        if (m_order.empty()) {
            for (RecordId id = 0, n = RecordCount(); id < n; ++id)
                if (!IsDeleted(id))
                    visit(id);
            return;
        }
        for (const RecordId id : m_order)
            if (!IsDeleted(id))
                visit(id);
    }

private:
    std::size_t m_fileRecords = 0;
    std::vector<std::string> m_newTexts;       // id - m_fileRecords -> text
    std::vector<std::string> m_changedTexts;   // texts of changed file records
    std::vector<std::uint32_t> m_changedIndex; // file id -> m_changedTexts index + 1 (0: none)
    std::vector<std::uint8_t> m_deleted;       // id -> 1 when deleted; short while none are
    std::size_t m_deletedCount = 0;
    std::vector<RecordId> m_order; // the natural order once an insert broke it
};

} // namespace vellum::engine

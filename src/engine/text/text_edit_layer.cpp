// The edit layer of text tables: changed, new and deleted records over the file's records.
#include "engine/text/text_edit_layer.h"

#include <algorithm>
#include <numeric>

namespace vellum::engine {

// The per-file-record arrays are shrunk as well as cleared, so nothing stays allocated per file
// record after a reset.
void TextEditLayer::Reset(std::size_t fileRecords)
{
    m_fileRecords = fileRecords;
    m_newTexts.clear();
    m_changedTexts.clear();
    m_changedIndex.clear();
    m_changedIndex.shrink_to_fit();
    m_deleted.clear();
    m_deleted.shrink_to_fit();
    m_deletedCount = 0;
    m_order.clear();
    m_order.shrink_to_fit();
}

void TextEditLayer::Change(RecordId id, std::string text)
{
    if (id >= m_fileRecords) {
        // New ids index m_newTexts directly, so the record must already have been added by Append
        // or Insert.
        m_newTexts[id - m_fileRecords] = std::move(text);
        return;
    }
    // The changed index is allocated at the first change only, one entry per file record.
    if (m_changedIndex.empty())
        m_changedIndex.resize(m_fileRecords, 0);
    // Entries hold index + 1 so 0 means unchanged; a second change reuses the first slot.
    if (m_changedIndex[id] != 0) {
        m_changedTexts[m_changedIndex[id] - 1] = std::move(text);
        return;
    }
    m_changedTexts.push_back(std::move(text));
    m_changedIndex[id] = static_cast<std::uint32_t>(m_changedTexts.size());
}

RecordId TextEditLayer::Append(std::string text)
{
    const RecordId id = RecordCount();
    m_newTexts.push_back(std::move(text));
    // While no order list exists the order is the identity and the new id is already last; once a
    // list exists it must grow too.
    if (!m_order.empty())
        m_order.push_back(id);
    return id;
}

RecordId TextEditLayer::Insert(std::string text, RecordId before)
{
    if (m_order.empty() && before >= RecordCount())
        return Append(std::move(text)); // at the end: the order stays the identity
    if (m_order.empty()) {
        // The first insert between records builds the identity list: with 3 records, inserting
        // before 1 gives 0, 3, 1, 2.
        m_order.resize(RecordCount());
        std::iota(m_order.begin(), m_order.end(), RecordId{0});
    }
    const RecordId id = RecordCount();
    m_newTexts.push_back(std::move(text));
    // When before is not in the list, find returns the end and the record goes last.
    m_order.insert(std::find(m_order.begin(), m_order.end(), before), id);
    return id;
}

void TextEditLayer::Delete(RecordId id)
{
    if (IsDeleted(id))
        return;
    // The flags are allocated at the first delete, sized to the ids given out so far; later ids
    // lie past the end and read as not deleted.
    if (m_deleted.size() <= id)
        m_deleted.resize(RecordCount(), 0);
    m_deleted[id] = 1;
    ++m_deletedCount;
    // Free the text; the id stays unused.
    if (id >= m_fileRecords)
        std::string().swap(m_newTexts[id - m_fileRecords]);
    else if (id < m_changedIndex.size() && m_changedIndex[id] != 0)
        std::string().swap(m_changedTexts[m_changedIndex[id] - 1]);
}

void TextEditLayer::NaturalOrder(std::vector<RecordId> &ids) const
{
    ids.clear();
    // The early return in Delete counts each id once, so this is exactly the number of ids
    // visited.
    ids.reserve(RecordCount() - m_deletedCount);
    ForEachInOrder([&ids](RecordId id) { ids.push_back(id); });
}

} // namespace vellum::engine

// The pictures that a grid's blob cells hold, decoded once and kept in a small cache of the
// most recently drawn ones (a screenful or so, never one per row of the table).
#pragma once

#include <QImage>

#include <cstddef>
#include <list>
#include <string_view>

namespace vellum::gui {

class GridPictureCache {
public:
    explicit GridPictureCache(std::size_t capacity = 64) : m_capacity(capacity) {}

    // The picture of a blob's bytes: any format Qt reads, or the same after the 8-byte header
    // that graphic blobs of Paradox tables carry. A null image when neither decodes.
    QImage Picture(std::string_view bytes);
    std::size_t Size() const { return m_entries.size(); }

private:
    struct Entry {
        std::size_t hash;
        std::size_t length;
        QImage image;
    };
    std::size_t m_capacity;
    std::list<Entry> m_entries; // most recently used first
};

} // namespace vellum::gui

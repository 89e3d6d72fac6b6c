/*
 * Decodes pictures for the cells, caching images from the most recently used first. Picture moves
 * an entry it finds to the front. A new entry is decoded, added at the front, and the oldest is
 * dropped once the list grows past m_capacity.
 */
#include "gui/grids/grid_picture_cache.h"

#include <functional>
#include <string_view>

namespace vellum::gui {

namespace {

constexpr std::size_t kParadoxGraphicHeader = 8;

QImage Decode(std::string_view bytes)
{
    QImage image;
    if (image.loadFromData(reinterpret_cast<const uchar *>(bytes.data()),
                           static_cast<int>(bytes.size())))
        return image;
    // If the bytes do not load as they are, a second try skips a fixed 8-byte prefix.
    if (bytes.size() > kParadoxGraphicHeader &&
        image.loadFromData(reinterpret_cast<const uchar *>(bytes.data()) + kParadoxGraphicHeader,
                           static_cast<int>(bytes.size() - kParadoxGraphicHeader)))
        return image;
    return {};
}

} // namespace

QImage GridPictureCache::Picture(std::string_view bytes)
{
    if (bytes.empty())
        return {};
    // An entry matches on hash and length; a failed decode is cached too, as a null image.
    const std::size_t hash = std::hash<std::string_view>{}(bytes);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (it->hash == hash && it->length == bytes.size()) {
            m_entries.splice(m_entries.begin(), m_entries, it);
            return it->image;
        }
    m_entries.push_front({hash, bytes.size(), Decode(bytes)});
    if (m_entries.size() > m_capacity)
        m_entries.pop_back();
    return m_entries.front().image;
}

} // namespace vellum::gui

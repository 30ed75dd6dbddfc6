/*
 * Keeps one entry per pass name, holding the last image in two pixel buffers with its region. The
 * lock covers each copy and each whole delivery, so a store from another thread waits until the
 * sending ends. The pending count only tells whether to deliver: delivering sends the passes and
 * keeps them for the next time.
 */
#include "core/sdk_engine/image_buffers.h"

#include <algorithm>
#include <cstring>

#include "corelib/log.h"

namespace qm::vessa_sdk::impl {

bool ImageBuffers::store(const String& pass, const Image& image) {
    if (!image.isValid()) return false;
    const math::Vec2u size(uint32(image.width()), uint32(image.height()));
    std::lock_guard lock(m_lock);
    auto found = std::find_if(m_entries.begin(), m_entries.end(),
                              [&](const auto& entry) { return entry->pass == pass; });
    Entry& entry =
        found != m_entries.end() ? **found : *m_entries.emplace_back(new Entry{pass, {}, {}, {}});
    entry.region = image.region();
    // Both buffers change size together, so one comparison serves for both, and an image of the
    // same size reuses the memory.
    if (entry.rgb.width != size.x || entry.rgb.height != size.y) {
        if (!entry.rgba.resize(size) || !entry.rgb.resize(size)) {
            logError("Cannot hold an image of %u by %u pixels for the pass \"%s\".", size.x, size.y,
                     pass.buf());
            // The entry itself stays in the list; deliver passes over it while its buffer is
            // empty.
            entry.rgba.free();
            entry.rgb.free();
            return false;
        }
    }
    const uint64 pixels = uint64(size.x) * size.y;
    std::memcpy(entry.rgba.data, image.rgba8(), pixels * sizeof(*entry.rgba.data));
    std::memcpy(entry.rgb.data, image.rgbf(), pixels * sizeof(*entry.rgb.data));
    ++m_pending;
    return true;
}

bool ImageBuffers::deliver(const Send& send) {
    // Read before locking, so that a call with nothing to send does not wait for a copy in
    // progress.
    if (m_pending.load() == 0) return false;
    std::lock_guard lock(m_lock);
    for (const auto& entry : m_entries)
        if (!entry->rgb.isEmpty())
            send(entry->pass, Image(entry->rgb.width, entry->rgb.height, entry->region,
                                    entry->rgba.data, entry->rgb.data));
    // Reset before the lock is let go, or an image stored in between would lose its count.
    m_pending = 0;
    return true;
}

void ImageBuffers::clear() {
    std::lock_guard lock(m_lock);
    m_pending = 0;
    m_entries.clear();
}

void ImageBuffers::prune(const StringVector& keep) {
    std::lock_guard lock(m_lock);
    m_pending = 0;
    std::erase_if(m_entries, [&](const auto& entry) {
        return std::find(keep.begin(), keep.end(), entry->pass) == keep.end();
    });
}

}  // namespace qm::vessa_sdk::impl

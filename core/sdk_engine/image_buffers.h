#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/vector2d.h"
#include "corelib/math_boxes.h"
#include "corelib/math_colors.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "sdk/api/image.h"

namespace qm::vessa_sdk::impl {

// The latest image of each render pass, copied off the solver's thread and handed to the host
// later, so that a slow host never holds up a solver for longer than one copy.
class ImageBuffers {
public:
    using Send = std::function<void(const String& pass, const Image& image)>;

    // Copies the image into the pass's buffers (resized when its size changed) with its region.
    // An invalid image is dropped: false.
    bool store(const String& pass, const Image& image);
    // When an image arrived since the last delivery, sends every buffered pass in the order the
    // passes first arrived; the images refer to the buffers, which hold still until `send`
    // returns. False when nothing was pending.
    bool deliver(const Send& send);
    void clear();
    // Drops every pass not named in `keep`.
    void prune(const StringVector& keep);
    // Images stored since the last delivery, clear or prune.
    int64 pending() const { return m_pending.load(); }

private:
    struct Entry {
        String pass;
        vessa::Vector2d<math::RgbaT<unsigned char>> rgba;
        vessa::Vector2d<math::RgbT<float>> rgb;
        math::RegionT<int> region;
    };

    std::recursive_mutex m_lock;
    std::vector<std::unique_ptr<Entry>> m_entries;
    std::atomic<int64> m_pending{0};
};

}  // namespace qm::vessa_sdk::impl

#pragma once

#include "core/vector2d.h"
#include "corelib/math_vectors.h"
#include "corelib/types.h"
#include "corelib/vessa_vector.h"

namespace qm::vessa::korvel::cpu {

// For one preview level: which pixels, still unrendered when the level is done, copy which
// rendered pixel. Entries 0 to pixels - 1 are per representative pixel {head, tail} of its list;
// the entries from `pixels` on are the list nodes {pixel, next}.
struct PixelLevelList {
    static constexpr uint32 kNone = 0xFFFFFFFFu;
    struct Entry {
        uint32 first;
        uint32 second;
    };

    // 2 x `pixels` entries with every list empty; false, emptied, when they cannot be had.
    bool create(uint32 pixels);
    // No array: the list takes no pixel (next-free index kNone, count 0).
    void empty();
    void append(uint32 representative, uint32 pixel);

    Vector<Entry> entries;
    uint32 nextFree = kNone;
    uint32 count = 0;  // nodes appended
};

// The order in which a preview sharpens: every pixel's level 0 to 4 (level 0 the centres of the
// 5 x 5 blocks, level 1 the block corners and as many pixels away from the centres, levels 2
// and 3 in a Halton order, level 4 the rest), and for each level the representatives of the
// pixels not yet rendered.
struct PreviewLevels {
    static constexpr uint32 kLevels = 5;

    // Rebuilds the levels for the resolution and the region [regionBegin, regionEnd), which
    // bounds the neighbourhoods looked at. Images narrower or lower than 3 pixels have no block
    // centre: every pixel keeps -1, the lists stay empty and `levelled` false, so such images
    // render without preview. False, with everything released, when the tables cannot be had
    // (also for more than 2^31 - 1 pixels, which the lists cannot index).
    bool build(math::Vec2u resolution, math::Vec2u regionBegin, math::Vec2u regionEnd);
    void release();

    Vector2d<int32> map;  // the level of every pixel, row-major; -1 for none
    PixelLevelList lists[kLevels];
    bool levelled = false;
};

// The pixels of the preview draws: index i gives (floor(r2(i) W / 2^32), floor(r3(i) H / 2^32))
// with r2 and r3 the base-2 and base-3 radical inverses as 32-bit fractions. The base-3 digits
// are kept and counted up, so a draw costs no division.
class PreviewDraws {
public:
    explicit PreviewDraws(math::Vec2u resolution) : m_size(resolution) {}
    // The pixel index y W + x of the next draw.
    uint32 next();

private:
    static constexpr int kDigits3 = 20;  // base-3 digits with a non-zero weight in 32 bits
    math::Vec2u m_size;
    uint32 m_index = 0;
    uint64 m_r3 = 0;
    uint8 m_digits3[kDigits3] = {};
};

}  // namespace qm::vessa::korvel::cpu

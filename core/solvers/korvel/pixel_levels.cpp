#include "core/solvers/korvel/pixel_levels.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "core/sampling/bit_reversal.h"
#include "core/sampling/pcg_streams.h"
#include "core/solvers/korvel/refused_tables.h"

namespace qm::vessa::korvel::cpu {

namespace {

// floor((2^32 - 1) / 3^(j + 1)), the weight of base-3 digit j.
constexpr std::array<uint32, 20> kWeights3 = [] {
    std::array<uint32, 20> w{};
    uint64 power = 3;
    for (uint32& weight : w) {
        weight = uint32(0xFFFFFFFFull / power);
        power *= 3;
    }
    return w;
}();

// The offsets of the 11 x 11 window around a pixel, nearest first and, at one distance, row by
// row: the order in which representatives are chosen among equally near pixels.
struct WindowOffset {
    int32 dx, dy, squared;
};
constexpr int kWindowRadius = 5;
constexpr int kWindowOffsets = (2 * kWindowRadius + 1) * (2 * kWindowRadius + 1) - 1;
constexpr std::array<WindowOffset, kWindowOffsets> kWindow = [] {
    std::array<WindowOffset, kWindowOffsets> w{};
    int n = 0;
    for (int dy = -kWindowRadius; dy <= kWindowRadius; ++dy)
        for (int dx = -kWindowRadius; dx <= kWindowRadius; ++dx)
            if (dx != 0 || dy != 0) w[n++] = {dx, dy, dx * dx + dy * dy};
    // Insertion sort: stable, and usable in a constant expression.
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && w[j - 1].squared > w[j].squared; --j) {
            const WindowOffset t = w[j];
            w[j] = w[j - 1];
            w[j - 1] = t;
        }
    return w;
}();

// Builds on a byte per pixel (kNoLevel for none), which keeps the scattered reads of the draws
// and the window scans in the caches; the level map is written from it at the end.
class LevelBuilder {
public:
    static constexpr uint8 kNoLevel = 0xFF;

    LevelBuilder(PreviewLevels& levels, uint8* work, math::Vec2u size, math::Vec2u begin,
                 math::Vec2u end)
        : m_levels(levels),
          m_map(work),
          m_width(size.x),
          m_height(size.y),
          m_pixels(size.x * size.y),
          m_x0(std::min(begin.x, size.x)),
          m_y0(std::min(begin.y, size.y)),
          m_x1(std::min(end.x, size.x)),
          m_y1(std::min(end.y, size.y)),
          m_draws(size),
          // A level that cannot find its pixels stops after two Halton grids of draws.
          m_drawLimit(2 * drawGrid(size) + 1024) {
        for (int i = 0; i < kWindowOffsets; ++i)
            m_linear[i] = kWindow[i].dy * int64(m_width) + kWindow[i].dx;
    }

    void build() {
        std::fill_n(m_map, m_pixels, kNoLevel);
        blockCentres();
        listToBlockCentres();
        blockCornersAndAsManyApart();
        listToNearest(1);
        const uint32 twentyFifth = m_pixels / 25;
        drawLevel(2, twentyFifth * 4);
        listToNearest(2);
        drawLevel(3, twentyFifth * 7);
        listToNearest(3);
        // The last level takes every pixel left: drawing them in any order gives the same levels,
        // and no pixel is left without one to the list.
        int32* levels = m_levels.map.data;
        for (uint32 p = 0; p < m_pixels; ++p)
            levels[p] = m_map[p] == kNoLevel ? 4 : int32(m_map[p]);
    }

private:
    static uint64 drawGrid(math::Vec2u size) {
        uint64 power2 = 1, power3 = 1;
        while (power2 < size.x) power2 *= 2;
        while (power3 < size.y) power3 *= 3;
        return power2 * power3;
    }

    void assign(uint32 pixel, uint8 level) {
        m_map[pixel] = level;
        ++m_assigned;
    }

    void blockCentres() {
        for (uint32 y = 2; y < m_height; y += 5)
            for (uint32 x = 2; x < m_width; x += 5) assign(y * m_width + x, 0);
    }

    uint32 blockCentre(uint32 v, uint32 size) const {
        const uint32 centre = 5 * (v / 5) + 2;
        return centre < size ? centre : centre - 5;
    }

    void listToBlockCentres() {
        for (uint32 y = 0; y < m_height; ++y) {
            const uint32 cy = blockCentre(y, m_height);
            for (uint32 x = 0; x < m_width; ++x)
                if (m_map[y * m_width + x] == kNoLevel)
                    m_levels.lists[0].append(cy * m_width + blockCentre(x, m_width),
                                             y * m_width + x);
        }
    }

    // Whether [v - 1, v + 1] within [low, high) holds a block centre's coordinate (2 modulo 5),
    // below `size`: the level-0 pixels are exactly those.
    static bool nearCentreLine(uint32 v, uint32 low, uint32 high, uint32 size) {
        const uint32 first = std::max(v, low + 1) - 1, last = std::min({v + 1, high - 1, size - 1});
        for (uint32 c = first; c <= last && high > low; ++c)
            if (c % 5 == 2) return true;
        return false;
    }

    bool nearBlockCentre(uint32 pixel) const {
        const uint32 x = pixel % m_width, y = pixel / m_width;
        return nearCentreLine(x, m_x0, m_x1, m_width) && nearCentreLine(y, m_y0, m_y1, m_height);
    }

    void blockCornersAndAsManyApart() {
        uint32 corners = 0;
        for (uint32 y = 0; y < m_height; y += 5)
            for (uint32 x = 0; x < m_width; x += 5, ++corners) assign(y * m_width + x, 1);
        uint32 accepted = 0;
        for (uint64 draws = 0; accepted < corners && m_assigned < m_pixels && draws < m_drawLimit;
             ++draws) {
            const uint32 p = m_draws.next();
            if (m_map[p] != kNoLevel || nearBlockCentre(p)) continue;
            assign(p, 1);
            ++accepted;
        }
    }

    void drawLevel(uint8 level, uint32 wanted) {
        uint32 accepted = 0;
        for (uint64 draws = 0; accepted < wanted && m_assigned < m_pixels && draws < m_drawLimit;
             ++draws) {
            const uint32 p = m_draws.next();
            if (m_map[p] != kNoLevel) continue;
            assign(p, level);
            ++accepted;
        }
    }

    // Each pixel without a level joins the list of one of the nearest levelled pixels of its
    // window inside the region, chosen by a generator restarted for every level.
    void listToNearest(uint32 level) {
        PixelLevelList& list = m_levels.lists[level];
        PcgRng rng = kRandomManagerStream.start();
        uint32 tied[kWindowOffsets];
        for (uint32 y = 0; y < m_height; ++y) {
            // Rows whose window lies inside the region in height, and the columns likewise, need
            // no bounds checks.
            const bool rowInside = y >= m_y0 + kWindowRadius && y + kWindowRadius < m_y1;
            for (uint32 x = 0; x < m_width; ++x) {
                const uint32 p = y * m_width + x;
                if (m_map[p] != kNoLevel) continue;
                const bool inside =
                    rowInside && x >= m_x0 + kWindowRadius && x + kWindowRadius < m_x1;
                const uint32 count = inside ? nearestInside(p, tied) : nearestAtBorder(x, y, tied);
                if (count == 0) continue;
                const uint32 pick = uint32((uint64(rng.uniformUInt()) * count) >> 32);
                list.append(tied[std::min(pick, count - 1)], p);
            }
        }
    }

    uint32 nearestInside(uint32 p, uint32* tied) const {
        uint32 count = 0;
        for (int i = 0; i < kWindowOffsets && count == 0;) {
            const int32 squared = kWindow[i].squared;
            for (; i < kWindowOffsets && kWindow[i].squared == squared; ++i) {
                const uint32 n = uint32(int64(p) + m_linear[i]);
                if (m_map[n] != kNoLevel) tied[count++] = n;
            }
        }
        return count;
    }

    uint32 nearestAtBorder(uint32 x, uint32 y, uint32* tied) const {
        uint32 count = 0;
        for (int i = 0; i < kWindowOffsets && count == 0;) {
            const int32 squared = kWindow[i].squared;
            for (; i < kWindowOffsets && kWindow[i].squared == squared; ++i) {
                const int64 nx = int64(x) + kWindow[i].dx, ny = int64(y) + kWindow[i].dy;
                if (nx < m_x0 || nx >= m_x1 || ny < m_y0 || ny >= m_y1) continue;
                const uint32 n = uint32(ny) * m_width + uint32(nx);
                if (m_map[n] != kNoLevel) tied[count++] = n;
            }
        }
        return count;
    }

    PreviewLevels& m_levels;
    uint8* m_map;
    const uint32 m_width, m_height, m_pixels;
    const uint32 m_x0, m_y0, m_x1, m_y1;
    PreviewDraws m_draws;
    const uint64 m_drawLimit;
    int64 m_linear[kWindowOffsets];
    uint32 m_assigned = 0;
};

}  // namespace

bool PixelLevelList::create(uint32 pixels) {
    if (impl::tableRefused(impl::Table::LevelLists) || !entries.create(uint64(pixels) * 2)) {
        empty();
        return false;
    }
    std::memset(entries.data(), 0xFF, sizeof(Entry) * pixels);
    nextFree = pixels;
    count = 0;
    return true;
}

void PixelLevelList::empty() {
    entries.release();
    nextFree = kNone;
    count = 0;
}

void PixelLevelList::append(uint32 representative, uint32 pixel) {
    const uint32 node = nextFree++;
    entries[node] = {pixel, kNone};
    Entry& list = entries[representative];
    if (list.first == kNone)
        list.first = node;
    else
        entries[list.second].second = node;
    list.second = node;
    ++count;
}

uint32 PreviewDraws::next() {
    const uint32 r2 = reverseBits32(m_index) - uint32(std::popcount(m_index));
    const uint32 x = uint32((uint64(r2) * m_size.x) >> 32);
    const uint32 y = uint32((m_r3 * m_size.y) >> 32);
    ++m_index;
    for (int j = 0; j < kDigits3; ++j) {
        if (m_digits3[j] < 2) {
            ++m_digits3[j];
            m_r3 += kWeights3[j];
            break;
        }
        m_digits3[j] = 0;
        m_r3 -= 2 * uint64(kWeights3[j]);
    }
    return y * m_size.x + x;
}

bool PreviewLevels::build(math::Vec2u resolution, math::Vec2u regionBegin, math::Vec2u regionEnd) {
    levelled = false;
    const uint64 pixels = uint64(resolution.x) * resolution.y;
    // The node indices of a list run to twice the pixel count.
    if (pixels > 0x7FFFFFFFu || !map.resize(resolution)) {
        release();
        return false;
    }
    for (PixelLevelList& list : lists) list.empty();
    if (resolution.x < 3 || resolution.y < 3) {
        std::fill_n(map.data, pixels, -1);
        return true;
    }
    Vector<uint8> work;
    bool made = work.create(pixels);
    for (PixelLevelList& list : lists) made = made && list.create(uint32(pixels));
    if (!made) {
        release();
        return false;
    }
    LevelBuilder(*this, work.data(), resolution, regionBegin, regionEnd).build();
    levelled = true;
    return true;
}

void PreviewLevels::release() {
    map.free();
    for (PixelLevelList& list : lists) list.empty();
    levelled = false;
}

}  // namespace qm::vessa::korvel::cpu

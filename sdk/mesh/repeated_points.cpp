#include "sdk/mesh/repeated_points.h"

#include <tbb/parallel_sort.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "corelib/log_dev.h"
#include "sdk/mesh/parallel_blocks.h"

namespace qm::vessa::Geometry {

namespace {

// Below this many points the parallel sort costs more than it saves.
constexpr uint64 kParallelSortPoints = 500;
// Points or sorted records per task of the loops over them.
constexpr uint64 kPointBlock = 16384;

// A point's position as three unsigned keys whose order is the float order with every NaN after
// +infinity, -0.0 the same key as 0.0 and every NaN the same key, then its index: the sort's order
// is total, so its result is one whatever the threads do, and each group of equal positions
// starts with its first point.
struct PointRecord {
    uint64 xy;
    uint64 zIndex;

    uint32 index() const { return uint32(zIndex); }
};

uint32 keyOf(float value) {
    if (std::isnan(value)) return ~uint32(0);
    const uint32 bits = std::bit_cast<uint32>(value == 0 ? 0.0f : value);
    return bits & 0x80000000u ? ~bits : bits | 0x80000000u;
}

bool precedes(const PointRecord& a, const PointRecord& b) {
    return a.xy < b.xy || (a.xy == b.xy && a.zIndex < b.zIndex);
}

bool samePosition(const PointRecord& a, const PointRecord& b) {
    return a.xy == b.xy && a.zIndex >> 32 == b.zIndex >> 32;
}

unsigned long long wide(uint64 value) {
    return static_cast<unsigned long long>(value);
}

}  // namespace

bool SearchRepeatedPoints(Vector<uint32>& indices, Vector<math::Vec3f>& unique,
                          const Vector<math::Vec3f>& points) {
    const uint64 n = points.size();
    if (n == 0) {
        indices.release();
        unique.release();
        return true;
    }
    Vector<PointRecord> records;
    if (!records.create(n)) {
        logDevError("vRemoveRepeatedPoints.create(%llu) failed", wide(n));
        return false;
    }
    if (!indices.create(n)) {
        logDevError("vIndices.create(%llu) failed", wide(n));
        return false;
    }
    forEachInBlocks(n, kPointBlock, [&](uint64 j) {
        const math::Vec3f& p = points[j];
        records[j] =
            PointRecord{uint64(keyOf(p.x)) << 32 | keyOf(p.y), uint64(keyOf(p.z)) << 32 | j};
    });
    if (n >= kParallelSortPoints)
        tbb::parallel_sort(records.begin(), records.end(), precedes);
    else
        std::sort(records.begin(), records.end(), precedes);

    // Each block of the sorted records counts the groups that start in it; the blocks' sums
    // number the groups in sorted order, and every block then names its own.
    const uint64 blocks = (n + kPointBlock - 1) / kPointBlock;
    Vector<uint64> firstGroup;
    if (!firstGroup.create(blocks + 1)) {
        logDevError("vGroupStarts.create(%llu) failed", wide(blocks + 1));
        return false;
    }
    const auto startsGroup = [&](uint64 k) {
        return k == 0 || !samePosition(records[k], records[k - 1]);
    };
    forEachInBlocks(blocks, 1, [&](uint64 b) {
        uint64 starts = 0;
        for (uint64 k = b * kPointBlock; k < std::min(n, (b + 1) * kPointBlock); ++k)
            starts += startsGroup(k);
        firstGroup[b + 1] = starts;
    });
    firstGroup[0] = 0;
    for (uint64 b = 0; b < blocks; ++b) firstGroup[b + 1] += firstGroup[b];
    const uint64 distinct = firstGroup[blocks];
    if (!unique.create(distinct)) {
        logDevError("vPointsUnique.create(%llu) failed", wide(distinct));
        return false;
    }
    forEachInBlocks(blocks, 1, [&](uint64 b) {
        uint64 next = firstGroup[b];  // the number the next group to start takes
        for (uint64 k = b * kPointBlock; k < std::min(n, (b + 1) * kPointBlock); ++k) {
            if (startsGroup(k)) unique[next++] = points[records[k].index()];
            indices[records[k].index()] = static_cast<uint32>(next - 1);
        }
    });
    return true;
}

}  // namespace qm::vessa::Geometry

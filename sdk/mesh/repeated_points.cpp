#include "sdk/mesh/repeated_points.h"

#include <tbb/parallel_sort.h>

#include <algorithm>
#include <cmath>

#include "corelib/log_dev.h"

namespace qm::vessa::Geometry {

namespace {

// Below this many points the parallel sort costs more than it saves.
constexpr uint64 kParallelSortPoints = 500;

struct PointRecord {
    float x, y, z;
    uint32 index;
};

// A strict weak order on floats: the usual one, with every NaN after +infinity.
bool precedes(float a, float b) {
    if (std::isnan(a)) return false;
    return std::isnan(b) || a < b;
}

bool precedes(const PointRecord& a, const PointRecord& b) {
    if (precedes(a.x, b.x)) return true;
    if (precedes(b.x, a.x)) return false;
    if (precedes(a.y, b.y)) return true;
    if (precedes(b.y, a.y)) return false;
    return precedes(a.z, b.z);
}

// Neither precedes the other: the same position under the sort's order.
bool samePosition(const PointRecord& a, const PointRecord& b) {
    return !precedes(a, b) && !precedes(b, a);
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
    for (uint64 j = 0; j < n; ++j)
        records[j] = PointRecord{points[j].x, points[j].y, points[j].z, static_cast<uint32>(j)};
    const auto order = [](const PointRecord& a, const PointRecord& b) { return precedes(a, b); };
    if (n >= kParallelSortPoints)
        tbb::parallel_sort(records.begin(), records.end(), order);
    else
        std::sort(records.begin(), records.end(), order);

    // The distinct positions are compacted to the front of the sorted records.
    uint64 distinct = 1;
    indices[records[0].index] = 0;
    for (uint64 k = 1; k < n; ++k) {
        if (!samePosition(records[k], records[distinct - 1])) records[distinct++] = records[k];
        indices[records[k].index] = static_cast<uint32>(distinct - 1);
    }
    if (!unique.create(distinct)) {
        logDevError("vPointsUnique.create(%llu) failed", wide(distinct));
        return false;
    }
    for (uint64 k = 0; k < distinct; ++k)
        unique[k] = math::Vec3f(records[k].x, records[k].y, records[k].z);
    return true;
}

}  // namespace qm::vessa::Geometry

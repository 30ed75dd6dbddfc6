#pragma once

#include "corelib/buf_ref.h"
#include "corelib/ds_vector.h"
#include "corelib/math_types.h"
#include "corelib/types.h"

namespace qm::vessa_sdk::impl {

// The last point cloud a node computed, in memory of its own, with the key of the meshes and
// transforms it was sampled from and the density and limit asked for. Copies copy the points.
class PointCloudCache {
public:
    PointCloudCache() = default;
    PointCloudCache(const PointCloudCache& other);
    PointCloudCache& operator=(const PointCloudCache& other);
    ~PointCloudCache();

    bool matches(uint64 key, double density, int64 maxCount) const {
        return m_filled && key == m_key && density == m_density && maxCount == m_maxCount;
    }
    // Replaces the cloud by a copy of `points`.
    void store(const ds::Vector<math::Pos3f>& points, uint64 key, double density, int64 maxCount);
    // Pos3f points, valid until the next store or the cache's end; a null pointer when empty.
    const BufRef& buffer() const { return m_buffer; }
    uint64 count() const { return m_buffer.count; }

private:
    void assign(const math::Pos3f* points, uint64 count);

    BufRef m_buffer{nullptr, DataType::Pos3f, 0, sizeof(math::Pos3f), 0, false};
    uint64 m_key = 0;
    double m_density = 0.0;
    int64 m_maxCount = 0;
    bool m_filled = false;
};

}  // namespace qm::vessa_sdk::impl

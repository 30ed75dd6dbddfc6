/*
 * Reads a mesh's stored index and vertex buffers through typed views. Both the polygon and the
 * older triangle path go through storedAs, whose empty view stands for a missing input, so callers
 * test the pointer and count instead of handling errors.
 */
#include "nodes/geometry/mesh_faces.h"

#include <cstring>

#include "sdk/model/buffer_views.h"

namespace qm::vessa_sdk::nodes {

namespace {

// The stored buffer of `input` viewed as `type`; empty for a missing input or another kind.
BufRef storedAs(const impl::Input* input, DataType type) {
    BufRef buffer;
    if (!input || !input->isBuffer(DataType::Null) || !input->asBuffer(buffer, false, nullptr))
        return BufRef{nullptr, type, 0, typeSize(type), 0, false};
    return viewAs(buffer, type);
}

// Copies the bytes, so an element need not be aligned for T; k must be below the view's count.
template <class T>
T readElement(const BufRef& view, uint64 k) {
    T value;
    std::memcpy(&value, view.element(k), sizeof value);
    return value;
}

bool isTriangle(const math::Vec4u& polygon) {
    return polygon.w == polygon.z;
}

}  // namespace

BufRef bufferAsVec3f(const BufRef& buffer) {
    return viewAs(buffer, DataType::Vec3f);
}

BufRef inputAsVec3f(const impl::Input* input) {
    return storedAs(input, DataType::Vec3f);
}

std::span<math::Vec3f> packedVec3f(const BufRef& view) {
    // Interleaved data has a larger stride and gives an empty span; a span that is returned
    // aliases the buffer's memory.
    if (!view.ptr || view.count == 0 || view.effectiveStride() != sizeof(math::Vec3f)) return {};
    return {static_cast<math::Vec3f*>(view.element(0)), view.count};
}

bool meshTriangles(const impl::Input* polygons, const impl::Input* triangles,
                   std::vector<math::Vec3u>& out) {
    out.clear();
    const BufRef quads = storedAs(polygons, DataType::Vec4u);
    if (quads.ptr && quads.count > 0) {
        // Counted first, so that the limit holds before anything is allocated.
        uint64 count = 0;
        for (uint64 k = 0; k < quads.count; ++k)
            count += isTriangle(readElement<math::Vec4u>(quads, k)) ? 1 : 2;
        // Too many polygons end in false, without falling back to the triangle buffer.
        if (count >= kMaxMeshTriangles) return false;
        out.reserve(count);
        for (uint64 k = 0; k < quads.count; ++k) {
            // Indices (4, 7, 9, 9) give one triangle; (4, 7, 9, 2) give (4, 7, 9) and (4, 9, 2),
            // matching the count above.
            const math::Vec4u p = readElement<math::Vec4u>(quads, k);
            out.emplace_back(p.x, p.y, p.z);
            if (!isTriangle(p)) out.emplace_back(p.x, p.z, p.w);
        }
        return true;
    }
    const BufRef legacy = storedAs(triangles, DataType::Vec3u);
    if (!legacy.ptr || legacy.count == 0 || legacy.count >= kMaxMeshTriangles) return false;
    out.resize(legacy.count);
    for (uint64 k = 0; k < legacy.count; ++k) out[k] = readElement<math::Vec3u>(legacy, k);
    return true;
}

}  // namespace qm::vessa_sdk::nodes

// Builds a "mesh" node from arbitrary bytes (buffer sizes, indices, coordinates, renderAs, motion
// steps, a triangle list in place of the polygons) and runs the mesh optimizer on it, then the
// oriented box of its points. Any crash or sanitizer report is a bug; so is a node, an input or
// a buffer left alive after the node is released.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/mesh_fuzz_support.h"
#include "sdk/api/mesh_tools.h"
#include "sdk/mesh/mesh_optimizer.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"

namespace mesh_optimize_fuzz {

namespace impl = qm::vessa_sdk::impl;
using namespace qm::vessa_sdk;  // AttrType_* enumerators
using vessa_fuzz::check;
using vessa_fuzz::MeshBytes;
using vessa_fuzz::setFloats;

int initialize(int*, char***) {
    vessa_fuzz::quietLog();
    return 0;
}

int run(const uint8_t* data, size_t size) {
    const qm::int64 nodes = impl_nodeInstanceCount();
    const qm::int64 inputs = impl_inputInstanceCount();
    {
        MeshBytes bytes{data, size};
        const uint8_t flags = bytes.next();
        const uint8_t threshold = bytes.next();
        auto* mesh = new impl::Node(nullptr, "mesh", "m");
        if (flags & 1) mesh->createInput("renderAs", AttrType_String)->setString("proxy");
        // Polygons, or a triangle list, of byte-sized indices.
        const size_t polygons = bytes.next() % 48;
        const size_t corners = flags & 2 ? 3 : 4;
        std::vector<uint32_t> indices(polygons * corners);
        for (uint32_t& index : indices) index = bytes.next();
        if (flags & 4) indices.push_back(0xFFFFFFFFu);
        mesh->createInput(flags & 2 ? "triangles" : "polygons", AttrType_Buffer)
            ->setBuffer(qm::BufRef{indices.data(),
                                   flags & 2 ? qm::DataType::Vec3u : qm::DataType::Vec4u,
                                   indices.size() / corners, 0, 0, false});
        auto* steps = static_cast<impl::Input*>(mesh->createArray("steps", AttrType_Object));
        const int stepCount = 1 + (flags >> 3 & 1);
        const size_t points = bytes.next(), normals = bytes.next(), uvs = bytes.next(),
                     tangents = bytes.next();
        for (int s = 0; s < stepCount; ++s) {
            auto* step = static_cast<impl::Input*>(steps->appendElement());
            setFloats(step, "points", qm::DataType::Pos3f, points * 3, bytes);
            if (flags & 16) setFloats(step, "normals", qm::DataType::Vec3f, normals * 3, bytes);
            if (flags & 32) setFloats(step, "uvs", qm::DataType::Vec2f, uvs * 2, bytes);
            if (flags & 64) setFloats(step, "tangents", qm::DataType::Vec4f, tangents * 4, bytes);
        }
        NodeVector list{Node(mesh)};
        impl::optimizeMeshes(list);
        impl::optimizeMeshes(list);

        qm::BufRef buffer;
        auto* step = static_cast<impl::Input*>(steps->input(qm::uint64{0}));
        auto* pointInput = static_cast<impl::Input*>(step->input("points"));
        if (pointInput->asBuffer(buffer, false, nullptr)) computeObb(buffer, threshold);
        list.clear();
        mesh->decRef();
    }
    check(impl_nodeInstanceCount() == nodes);
    check(impl_inputInstanceCount() == inputs);
    return 0;
}

}  // namespace mesh_optimize_fuzz

VESSA_FUZZ_TARGET(mesh_optimize_fuzz, mesh_optimize_fuzz::initialize, mesh_optimize_fuzz::run);

// Builds a "mesh" node from arbitrary bytes (polygons and triangles of arbitrary indices, motion
// steps whose points, normals, UVs and tangents have unrelated counts, renderAs) and preprocesses
// it twice, the second time forced: tangents for every UV channel. Any crash or sanitizer report
// is a bug; so is a node or an input left alive after the node is released.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/mesh_fuzz_support.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/prepare/mesh_preprocess.h"

namespace mesh_preprocess_fuzz {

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
        auto* mesh = new impl::Node(nullptr, "mesh", "m");
        if (flags & 1) mesh->createInput("renderAs", AttrType_String)->setString("proxy");
        // Polygons of byte-sized indices; a repeated third index makes a triangle.
        std::vector<uint32_t> indices(4 * (bytes.next() % 40));
        for (size_t k = 0; k < indices.size(); ++k)
            indices[k] = k % 4 == 3 && (flags & 2) ? indices[k - 1] : bytes.next() % 64;
        mesh->createInput("polygons", AttrType_Buffer)
            ->setBuffer(
                qm::BufRef{indices.data(), qm::DataType::Vec4u, indices.size() / 4, 0, 0, false});
        auto* steps = static_cast<impl::Input*>(mesh->createArray("steps", AttrType_Object));
        const int stepCount = 1 + (flags >> 2) % 3;
        for (int s = 0; s < stepCount; ++s) {
            auto* step = static_cast<impl::Input*>(steps->appendElement());
            const size_t points = bytes.next() % 80, normals = bytes.next() % 80,
                         uvs = bytes.next(), tangents = bytes.next() % 80;
            setFloats(step, "points", qm::DataType::Pos3f, points * 3, bytes);
            if (flags & 16) setFloats(step, "normals", qm::DataType::Vec3f, normals * 3, bytes);
            if (flags & 32) setFloats(step, "uvs", qm::DataType::Vec2f, uvs * 2, bytes);
            if (flags & 64) setFloats(step, "tangents", qm::DataType::Vec4f, tangents * 4, bytes);
        }
        preprocessMesh(Node(mesh), false);
        preprocessMesh(Node(mesh), true);
        mesh->decRef();
    }
    check(impl_nodeInstanceCount() == nodes);
    check(impl_inputInstanceCount() == inputs);
    return 0;
}

}  // namespace mesh_preprocess_fuzz

VESSA_FUZZ_TARGET(mesh_preprocess_fuzz, mesh_preprocess_fuzz::initialize,
                  mesh_preprocess_fuzz::run);

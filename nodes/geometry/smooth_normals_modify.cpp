#include "nodes/geometry/smooth_normals_modify.h"

#include <cstdlib>
#include <new>
#include <vector>

#include "corelib/log.h"
#include "nodes/geometry/mesh_faces.h"
#include "nodes/geometry/position_hash.h"
#include "nodes/geometry/smooth_normals.h"
#include "sdk/model/hierarchy_reads.h"

namespace qm::vessa_sdk::nodes {

namespace {

using impl::Input;
using impl::hierarchy::elementOf;
using impl::hierarchy::inputOf;
using impl::hierarchy::memberOf;

// The entry points receive const nodes; the mesh's normals are theirs to change all the same.
interfaces::INode* writable(const interfaces::INode* node) {
    return const_cast<interfaces::INode*>(node);
}

BufRef emptyNormals() {
    return BufRef{nullptr, DataType::Vec3f, 0, sizeof(math::Vec3f), 0, false};
}

void emptyEveryStep(Input* steps) {
    for (uint64 s = 0; Input* step = elementOf(steps, s); ++s) {
        if (Input* normals = memberOf(step, "normals", AttrType_Buffer))
            normals->setBuffer(emptyNormals());
    }
}

// The step's normals as `count` float triples to write into: its own buffer when it holds that
// many, else a new one of zero vectors. Empty when the step has a `normals` member that is no
// buffer.
std::span<math::Vec3f> normalsToWrite(Input* step, uint64 count) {
    Input* normals = memberOf(step, "normals", AttrType_Null);
    if (!normals) normals = step->createChild("normals", AttrType_Buffer, AttrType_Null);
    if (!normals || normals->type() != AttrType_Buffer) return {};
    if (inputAsVec3f(normals).count != count) {
        // The block is handed over to the input, which frees it even when it refuses it.
        void* zeros = std::calloc(count, sizeof(math::Vec3f));
        if (!zeros) throw std::bad_alloc();
        normals->setBuffer(BufRef{zeros, DataType::Vec3f, count, sizeof(math::Vec3f), 0, true});
    }
    const BufRef view = inputAsVec3f(normals);
    return view.count == count ? packedVec3f(view) : std::span<math::Vec3f>();
}

bool smoothSteps(Input* steps, std::span<const math::Vec3u> triangles, NormalWeights weights) {
    const uint64 pointCount =
        inputAsVec3f(memberOf(elementOf(steps, 0), "points", AttrType_Null)).count;
    // Without points every face lies outside them, and no normal would be written.
    const uint64 tableSize = positionTableSize(pointCount);
    if (pointCount == 0 || tableSize == 0) return false;
    SmoothNormalsWork work;
    for (uint64 s = 0; Input* step = elementOf(steps, s); ++s) {
        // Motion steps of another point count are not this mesh's shape; they are left as they are.
        const std::span<const math::Vec3f> points =
            packedVec3f(inputAsVec3f(memberOf(step, "points", AttrType_Null)));
        if (!step->isObject() || points.size() != pointCount) continue;
        const std::span<math::Vec3f> normals = normalsToWrite(step, pointCount);
        if (normals.size() != pointCount) continue;
        smoothVertexNormals(triangles, points, weights, tableSize, normals, work);
    }
    return true;
}

bool modify(const interfaces::INode* modifier, interfaces::ModifyFlags* flags,
            const interfaces::INode* target) {
    if (!modifier || !target || !target->isTypeOf(String("mesh"))) return false;
    String mode;
    const Input* modeInput = inputOf(writable(modifier), "mode", AttrType_String);
    if (!modeInput || !modeInput->asString(mode, true, nullptr)) return false;
    Input* steps = inputOf(writable(target), "steps", AttrType_Array);
    if (mode == "flat") {
        emptyEveryStep(steps);
        return true;
    }
    const std::optional<NormalWeights> weights = normalWeightsOf(mode);
    if (!weights) return false;
    std::vector<math::Vec3u> triangles;
    if (!meshTriangles(inputOf(writable(target), "polygons", AttrType_Null),
                       inputOf(writable(target), "triangles", AttrType_Null), triangles))
        return false;
    if (!smoothSteps(steps, triangles, *weights)) return false;
    if (flags) flags->bits |= kNormalsModified;
    return true;
}

}  // namespace

}  // namespace qm::vessa_sdk::nodes

QM_C_API bool smoothNormalsModify(const qm::vessa_sdk::interfaces::INode* modifier,
                                  qm::vessa_sdk::interfaces::ModifyFlags* flags,
                                  const qm::vessa_sdk::interfaces::INode* target) {
    try {
        return qm::vessa_sdk::nodes::modify(modifier, flags, target);
    } catch (const std::bad_alloc&) {
        qm::logError("Not enough memory to smooth the normals of mesh '%s'.", target->name().buf());
        return false;
    }
}

/*
 * Keeps one placed surface's materials and transform ready for per-ray use, and its Embree
 * instance geometry in step with them. Assigning resolves the part materials and ends in
 * setTransform, which derives each matrix form and scale from one double matrix and marks the
 * geometry's transform as stale. Embree sees a change only when attachEmbree next runs: it keeps
 * the geometry, hands it the new transform or replaces it. The stored transform has its
 * translation in the last column, the transpose of the path's layout.
 */
#include "core/world/instance.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/world/emitter.h"
#include "core/world/intersector.h"
#include "core/world/material.h"
#include "corelib/log.h"

namespace qm::vessa {

namespace {

double rowLength(const math::Mat4d& matrix, int row) {
    const double* m = matrix.m + 4 * row;
    return std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
}

double columnLength(const math::Mat4d& matrix, int column) {
    const double* m = matrix.m + column;
    return std::sqrt(m[0] * m[0] + m[4] * m[4] + m[8] * m[8]);
}

math::Mat4f toFloat(const math::Mat4d& matrix) {
    math::Mat4f result;
    std::copy(matrix.m, matrix.m + 16, result.m);
    return result;
}

}  // namespace

Instance::Instance(uint32 instanceIndex, vessa_sdk::Path instancePath, uint64 instanceKey,
                   Intersector* placed, const math::Mat4d& matrix, Material* defaultMaterial,
                   const PartMaterialMap& parts, uint32 renderFlags)
    : key(instanceKey), index(instanceIndex), displayColor(0, 0, 0, 1) {
    // The path comes first because assign names it in its log message.
    setPath(std::move(instancePath));
    assign(placed, matrix, defaultMaterial, parts, renderFlags);
}

Instance::~Instance() {
    releaseGeometry();
}

void Instance::setPath(vessa_sdk::Path newPath) {
    // The parent is read from the member, since newPath has been moved from.
    path = std::move(newPath);
    m_parentXform = path.parent(0).impl();
}

bool Instance::assign(Intersector* placed, const math::Mat4d& matrix, Material* defaultMaterial,
                      const PartMaterialMap& parts, uint32 renderFlags) {
    surface = placed;
    lightRecord = nullptr;
    assigned = true;
    material = defaultMaterial;
    flags = renderFlags;
    partMaterials.release();

    // Parts the surface does not have are ignored: an index from the scene must not size the
    // table past the surface.
    const uint64 partCount = surface ? surface->primitiveCount() : 0;
    // Signed, so that -1 can mean no usable part while 0 still counts as one.
    int64 last = -1;
    parts.forEach([&](const PartMaterialMap::Entry& entry) {
        for (uint32 part : entry.value)
            if (part < partCount) last = std::max<int64>(last, part);
    });
    if (last >= 0) {
        // The table ends at the highest part listed, not at the part count. With 10 parts and a
        // list of 2, 5 and 40, part 40 is dropped, last is 5 and the table gets 6 entries; parts 6
        // to 9 lie past its end and use the default material.
        if (partMaterials.create(uint64(last) + 1)) {
            std::fill(partMaterials.begin(), partMaterials.end(), nullptr);
            // A part listed under two materials keeps the one met last.
            parts.forEach([&](const PartMaterialMap::Entry& entry) {
                for (uint32 part : entry.value)
                    if (part < partCount) partMaterials[part] = entry.key;
            });
            // Fills the gaps between listed parts, which are still null from the fill above.
            for (Material*& part : partMaterials)
                if (!part) part = defaultMaterial;
            if (surface) surface->expandPartMaterials(partMaterials, defaultMaterial);
        } else {
            // Without the table every part uses the default material.
            logError("Instance %s: no memory for %lld part materials", path.path().buf(),
                     static_cast<long long>(last) + 1);
        }
    }
    return setTransform(matrix, true);
}

bool Instance::setTransform(const math::Mat4d& matrix, bool alsoBase) {
    if (alsoBase) baseTransform = matrix;
    transform = matrix;
    // Cleared even when the matrix is unchanged, so the next attachEmbree commits the geometry
    // again.
    m_transformHanded = false;
    // Tested on the incoming matrix; attachEmbree and bounds rely on this flag to keep NaN and
    // infinity out of the top-level scene.
    m_finite = std::all_of(matrix.m, matrix.m + 16, [](double v) { return std::isfinite(v); });
    // A flattened axis would make the inverse blow up; keep it a sliver instead.
    for (int axis = 0; axis < 3; ++axis) {
        double& diagonal = transform.m[axis * 5];
        if (std::fabs(diagonal) < 1e-9) diagonal = 1e-9;
    }
    // The mean length of the three rows times the homogeneous entry: a scale of 1, 2 and 3 along
    // the axes gives 2.
    meanScale =
        float(std::fabs(transform.m[15]) *
              (rowLength(transform, 0) + rowLength(transform, 1) + rowLength(transform, 2)) / 3);
    axisScale = math::Vec3f(float(columnLength(transform, 0)), float(columnLength(transform, 1)),
                            float(columnLength(transform, 2)));
    pathTransform = math::Mat4d::transpose(transform);
    // Inverted in double from the adjusted transform and only then narrowed, so the float inverse
    // does not pick up the error of a float inversion.
    inverse = math::Mat4d::inverse(transform);
    transformF = toFloat(transform);
    inverseF = toFloat(inverse);
    // Normals transform by the inverse transpose, so the image of the local (0, 0, 1) is the third
    // row of the inverse.
    planeNormal =
        math::Vec3f::normalized(math::Vec3f(inverseF.m[8], inverseF.m[9], inverseF.m[10]));
    return true;
}

bool Instance::updateTransform(double time) {
    // The flag test spares every non-emitting material the dynamic_cast.
    if (surface && material && (material->kindFlags & Material::kEmitter)) {
        const auto* emitter = dynamic_cast<const Emitter*>(material);
        if (emitter && emitter->isSun()) return false;
        if (surface->node && surface->node.isTypeOf("directionalLight")) return false;
    }
    // The node model keeps the translation in the last row.
    return setTransform(math::Mat4d::transpose(path.transform(time, uint64(elementIndex))), true);
}

math::Aabbf Instance::bounds() const {
    // The inverted box adds nothing when it is merged into another by minimum and maximum.
    if (!m_finite) return math::Aabbf({FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX});
    const math::Aabbf local = surface ? surface->bounds : math::Aabbf();
    if (local.max.x < local.min.x || local.max.y < local.min.y || local.max.z < local.min.z)
        return local;
    const float* m = transformF.m;
    math::Aabbf world({FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX});
    // Rotation can make any corner the extreme one, so all eight are transformed. The bits of the
    // counter pick the sides: corner 5 is maximum x, minimum y, maximum z.
    for (int corner = 0; corner < 8; ++corner) {
        const float x = corner & 1 ? local.max.x : local.min.x;
        const float y = corner & 2 ? local.max.y : local.min.y;
        const float z = corner & 4 ? local.max.z : local.min.z;
        const float p[3] = {m[0] * x + m[1] * y + m[2] * z + m[3],
                            m[4] * x + m[5] * y + m[6] * z + m[7],
                            m[8] * x + m[9] * y + m[10] * z + m[11]};
        world.min = math::Vec3f(std::min(world.min.x, p[0]), std::min(world.min.y, p[1]),
                                std::min(world.min.z, p[2]));
        world.max = math::Vec3f(std::max(world.max.x, p[0]), std::max(world.max.y, p[1]),
                                std::max(world.max.z, p[2]));
    }
    return world;
}

void Instance::attachEmbree(RTCDevice device, RTCScene topLevel) {
    // Geometry that is still valid is reused, and at most its transform is sent. The top-level
    // scene is not committed here; Embree needs that commit before rays see the change.
    if (placedIn(topLevel)) {
        if (!m_transformHanded) handTransform();
        return;
    }
    // The old geometry goes before the checks below, so an instance that lost its scene or its
    // finite transform does not stay in the world at its former place.
    detachEmbree(topLevel);
    if (!surface || !surface->embreeScene) return;
    if (!m_finite) {
        logWarning("Instance %s: its transform is not finite, so it is left out of the world",
                   path.path().buf());
        return;
    }
    m_geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_INSTANCE);
    rtcSetGeometryInstancedScene(m_geometry, surface->embreeScene);
    rtcSetGeometryTimeStepCount(m_geometry, 1);
    handTransform();
    // The geometry ID equals the instance index, so a hit's instance ID leads straight back to the
    // instance list.
    rtcAttachGeometryByID(topLevel, m_geometry, index);
    embreeGeometryId = int32(index);
    m_topLevel = topLevel;
    m_instancedScene = surface->embreeScene;
    rtcRetainScene(m_instancedScene);
}

void Instance::detachEmbree(RTCScene topLevel) {
    // Gives up only this object's reference; the top-level scene holds its own to an attached
    // geometry until the detach below.
    releaseGeometry();
    if (embreeGeometryId == -1) return;
    rtcDetachGeometry(topLevel, uint32(embreeGeometryId));
    embreeGeometryId = -1;
}

bool Instance::placedIn(RTCScene topLevel) const {
    // A changed index, top-level scene or surface scene each makes the geometry unusable.
    // Comparing scene addresses is sound because the instanced scene is retained, so its address
    // cannot be reused.
    return embreeGeometryId == int32(index) && topLevel == m_topLevel && m_finite && surface &&
           surface->embreeScene == m_instancedScene;
}

// Embree reads this format column by column, so the row-ordered matrix is transposed on the way:
// the translation in m[3], m[7] and m[11] lands in columns[12] to columns[14].
void Instance::handTransform() {
    float columns[16];
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            columns[4 * column + row] = float(transform.m[4 * row + column]);
    rtcSetGeometryTransform(m_geometry, 0, RTC_FORMAT_FLOAT4X4_COLUMN_MAJOR, columns);
    rtcCommitGeometry(m_geometry);
    m_transformHanded = true;
}

// Safe to repeat, since the pointers are nulled. It leaves embreeGeometryId alone, which
// detachEmbree still needs afterwards to find the attached slot.
void Instance::releaseGeometry() {
    if (m_geometry) rtcReleaseGeometry(m_geometry);
    if (m_instancedScene) rtcReleaseScene(m_instancedScene);
    m_geometry = nullptr;
    m_instancedScene = nullptr;
    m_topLevel = nullptr;
}

}  // namespace qm::vessa

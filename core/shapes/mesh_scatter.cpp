// Points placed over a mesh by area: the roots of grass blades and the places of scattered
// instances.
#include <cmath>

#include "core/sampling/distribution1d.h"
#include "core/sampling/pcg_streams.h"
#include "core/shapes/mesh.h"
#include "core/shapes/mesh_scatter.h"
#include "core/shapes/mesh_transforms.h"
#include "corelib/log.h"
#include "corelib/log_dev.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa {

// The warning text spells out the cap, so a change to the number needs the same change in the
// words.
const ScatterLimits kElementScatterLimits{
    "Mesh::scatterElements", 20000000,
    "Restricting grass to 20 million blades, if you need more, you may duplicate your geometry.",
    true};
const ScatterLimits kInstanceScatterLimits{
    "Mesh::scatterInstances", 1000000,
    "Restricting scatter to 1000000 instances, if you need more, you may duplicate your "
    "geometry.",
    false};

uint32 scatterCount(double wanted, uint64 maximum, const ScatterLimits& limits) {
    // An infinite count would otherwise go on to be capped, and NaN would fail every comparison
    // below and reach the cast to uint32, which is undefined for it.
    if (!std::isfinite(wanted)) return 0;
    double n = std::trunc(wanted);
    if (n < 1) return 0;
    // The maximum comes before the cap: a wanted 1e10 with a maximum of 5 gives 5 and no cap
    // warning, while a maximum of 3e7 still falls to the element cap of 20000000.
    if (double(maximum) < n) {
        if (limits.reportsMaximum)
            logInfo("Restricting grass to max blades: %llu", (unsigned long long)maximum);
        n = double(maximum);
    }
    if (n > limits.cap) {
        logWarning("%s", limits.capWarning);
        n = limits.cap;
    }
    // The value is whole and no larger than the cap, itself a uint32, so the cast loses nothing.
    return uint32(n);
}

namespace {

// Returns the mesh's UV channel count, not the number of points, which callers read from
// positions.size(). Each early exit empties all three outputs and returns 0, but a mesh without
// UVs also returns 0 after placing points.
uint32 scatter(const Mesh& mesh, Vector<float3>& positions, Vector<Frame>& frames,
               Vector<float2>& uvs, const vessa_sdk::Input& density,
               const vessa_sdk::Input& maximum, const ScatterLimits& limits) {
    logDevInfo("---> %s", limits.operation);
    const uint64 perArea = density.asUInt();
    const uint64 most = maximum.asUInt();
    const math::Vec3d scale = density.node().scene().scale();
    // Area grows with the square of the scale. Uneven axes are averaged first, so a scale of (1,
    // 2, 3) counts as 2 and multiplies the number of points by 4.
    const double meanScale = (scale.x + scale.y + scale.z) / 3;
    const double scaleSquared = meanScale * meanScale;
    // Written as a negated >= so that a NaN scale stops here too. A mean scale of 1e-7 squares to
    // 1e-14 and places nothing.
    if (perArea == 0 || most == 0 || !(scaleSquared >= 1e-12))
        return Mesh::clearScatterOutputs(positions, frames, uvs);
    // Polygon indices below address `quads`; a grid mesh answers from its triangles instead and
    // has no polygons to place points on.
    if (!mesh.triangles.empty()) {
        logError("Mesh %s: points cannot be scattered over a triangle grid", mesh.name.buf());
        return Mesh::clearScatterOutputs(positions, frames, uvs);
    }

    Vector<float> areas;
    const float total = mesh.computePolygonAreas(areas);
    // Tiny surfaces stop here whatever the density: a square of side 0.003 has an area of 9e-6.
    // The negated test also catches a NaN total.
    if (!(std::fabs(total) >= 1e-5f)) return Mesh::clearScatterOutputs(positions, frames, uvs);
    const uint32 n = scatterCount(double(perArea) * double(total) * scaleSquared, most, limits);
    if (n == 0) return Mesh::clearScatterOutputs(positions, frames, uvs);

    Distribution1d byArea;
    if (!(byArea.build(areas) > 0)) return Mesh::clearScatterOutputs(positions, frames, uvs);
    logDevInfo("       nQuads: %llu, nAreas: %llu, nElements: %u, nNorms: %llu",
               (unsigned long long)mesh.quads.size(), (unsigned long long)areas.size(), n,
               (unsigned long long)mesh.normals.size());
    // Every point owns 16 UV entries, however many channels the mesh has. If a later array fails,
    // the earlier ones are already sized, so all three are released together.
    if (!positions.create(n) || !frames.create(n) || !uvs.create(uint64(n) * 16)) {
        logError("Mesh %s: no memory for %u scattered points", mesh.name.buf(), n);
        return Mesh::clearScatterOutputs(positions, frames, uvs);
    }

    const bool geometricNormals = mesh.settings.flat || mesh.normals.empty();
    // The stream is started afresh in every call, so equal inputs give the same points again.
    PcgRng rng = kPlacementStream.start();
    for (uint32 i = 0; i < n; ++i) {
        // Three draws per point: the polygon, then t, then s.
        const float pick = rng.uniformFloat();
        const float t = rng.uniformFloat();
        const float s = rng.uniformFloat();
        uint32 polygon = 0;
        byArea.sample(polygon, pick);
        float2 coordinates;
        float3 position, normal;
        mesh.samplePolygon(coordinates, position, normal, float2(s, t), polygon);
        // Needs the coordinates that samplePolygon has just written, so that normal and UVs belong
        // to the same spot as the position.
        const MeshCorners corners = mesh.cornersAt(polygon, coordinates.x, coordinates.y);
        if (!geometricNormals) normal = mesh.interpolateNormal(corners);
        // Comes after the choice of normal, so the flip applies to vertex normals and geometric
        // ones alike.
        if (mesh.settings.flipNormals) normal = float3::negate(normal);
        mesh.interpolateUvs(&uvs[uint64(i) * 16], corners);
        positions[i] = position;
        Frame::fromNormal(frames[i], mesh_transforms::normalizeOrAxis(normal));
    }
    return uint32(mesh.uvChannelCount());
}

}  // namespace

uint32 Mesh::scatterElements(Vector<float3>& positions, Vector<Frame>& frames, Vector<float2>& uvs,
                             const vessa_sdk::Input& density,
                             const vessa_sdk::Input& maximum) const {
    return scatter(*this, positions, frames, uvs, density, maximum, kElementScatterLimits);
}

uint32 Mesh::scatterInstances(Vector<float3>& positions, Vector<Frame>& frames, Vector<float2>& uvs,
                              const vessa_sdk::Input& density,
                              const vessa_sdk::Input& maximum) const {
    return scatter(*this, positions, frames, uvs, density, maximum, kInstanceScatterLimits);
}

// Returns 0 so that an early exit can hand the result straight on. Releasing also drops whatever
// an earlier call left in the caller's arrays.
uint32 Mesh::clearScatterOutputs(Vector<float3>& positions, Vector<Frame>& frames,
                                 Vector<float2>& uvs) {
    positions.release();
    frames.release();
    uvs.release();
    return 0;
}

}  // namespace qm::vessa

// The mesh of a grid surface: a height-field grid over the image its path names, or over
// spectral noise when it names no file.
#include "core/image/height_map.h"
#include "core/shapes/height_field.h"
#include "core/shapes/mesh.h"
#include "corelib/log.h"
#include "corelib/path.h"
#include "sdk/api/node_handle.h"
#include "sdk/handles/optional_input.h"

namespace qm::vessa {
namespace {

using vessa_sdk::impl::optionalInput;

// The noise of a grid surface without an image: a gently rolling sheet of 1024 x 1024 samples.
constexpr uint32 kNoiseSide = 1024;
constexpr uint32 kNoiseSeed = 120087;
constexpr float kNoiseMinHeight = 0;
constexpr float kNoiseMaxHeight = 0.01f;
constexpr float kNoiseSize = 64;
constexpr float kNoiseAspect = 1.5f;

float realOf(const vessa_sdk::Node& node, const char* name, float fallback) {
    const vessa_sdk::Input input = optionalInput(node, name);
    return input ? float(input.asReal()) : fallback;
}

// The map the node describes; false, logged, when its image can't be read.
bool fillHeightMap(HeightMap& map, const vessa_sdk::Node& node) {
    const String path = node.isPath() ? node.asPath() : String();
    const qm::Path file(path, true);
    if (path.isEmpty() || !file.isFile())
        return map.generateSpectralNoise(kNoiseSide, kNoiseSide, kNoiseSeed, kNoiseMinHeight,
                                         kNoiseMaxHeight, kNoiseSize, kNoiseAspect);
    const vessa_sdk::Input mode = optionalInput(node, "mode");
    // The mode's keyword is compared exactly, as the stored scenes write it.
    const bool remap = mode && mode.asString() == "minmax";
    String error;
    if (map.load(file.canonical(), realOf(node, "minHeight", 0), realOf(node, "maxHeight", 1),
                 remap, error))
        return true;
    logError("Grid surface '%s': the height map '%s' can't be loaded: %s", node.name().buf(),
             path.buf(), error.buf());
    return false;
}

}  // namespace

bool Mesh::updateGridSurface() {
    HeightMap map;
    return fillHeightMap(map, node) && buildGrid(map);
}

bool Mesh::buildGrid(const HeightMap& map) {
    // Built beside the mesh, which keeps what it had when the grid can't be made.
    Vector<float3> gridPoints, gridNormals;
    Vector<float4> gridTangents;
    Vector<float2> gridUvs;
    Vector<math::Vec3u> gridTriangles;
    if (!Geometry::buildHeightFieldMesh(gridPoints, gridNormals, gridTangents, gridUvs,
                                        gridTriangles, map, false)) {
        logError("Grid surface '%s': a height map of %u x %u samples gives no grid.", name.buf(),
                 map.heights.width, map.heights.height);
        return false;
    }
    proxy.reset();
    quads.release();
    points = std::move(gridPoints);
    normals = std::move(gridNormals);
    tangents = std::move(gridTangents);
    uvs = std::move(gridUvs);
    triangles = std::move(gridTriangles);
    settings.appliedLevel = 0;
    computeBounds();
    return true;
}

}  // namespace qm::vessa

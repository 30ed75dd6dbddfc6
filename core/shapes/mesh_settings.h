#pragma once

#include "core/geometry/ray_records.h"
#include "corelib/buf_ref.h"
#include "corelib/math_matrices.h"
#include "corelib/string.h"
#include "sdk/api/input_handle.h"

namespace qm::vessa {

// Whether a node's text is `word`, ignoring case, as the mesh's inputs are compared.
inline bool isWord(const String& text, const char* word) {
    return text.compareNoCase(String(word)) == 0;
}

// What changed since the update before, so an update redoes only what depends on it.
struct MeshChanges {
    bool buffersMoved = false;  // a buffer view points at other memory
    bool geometry = false;
    bool renderAs = false;
    bool subdivision = false;
    bool displacement = false;
    bool normals = false;
};

// What the last mesh update read from the node: the inputs the hit and light queries depend on
// and those that decide which steps of the next update must run again.
struct MeshSettings {
    vessa_sdk::Input subdivision;  // the node's "subdivision", or an input holding its override
    vessa_sdk::Input displacement;
    uint64 bufferHash = 0;
    uint64 subdivisionHash = 0;
    uint64 displacementHash = 0;
    bool subdivide = false;  // the effective level is above 0
    bool displace = false;   // displacement is connected and allowed
    uint64 subdivisionLevel = 0;
    uint64 maxMemory = 128;   // megabytes subdivision may use
    uint64 appliedLevel = 0;  // the level subdivision actually applied; 0 for the input arrays
    bool flat = false;        // shade with the geometric normals
    bool smoothTerminator = false;
    bool flipU = false;
    bool flipV = false;
    bool flipNormals = false;
    String renderAs = "mesh";
    String rounding = "relative";
    double radius = 0;
    math::Mat4d boxFrame = math::Mat4d::scale(1, 1, 1);  // placement of the render-as proxy
    double3 boxSize = double3(0, 0, 0);                  // its half extents
    bool recompute = false;  // normals are recomputed at the node's own angle
    float smoothAngle = 0;   // radians
    // The node's buffers, read as the mesh's element types without copying.
    BufRef polygonsView, pointsView, normalsView, uvsView, tangentsView;
    MeshChanges changed;

    // Sets `changed` from the settings of the update before.
    void compare(const MeshSettings& previous);
    bool redoSubdivision() const;
    bool redoDisplacement() const;

    bool rendersAsMesh() const;
    bool rendersAsBox() const;  // "box" or "infinityCove"
    bool rendersAsDisk() const;
    bool rendersAsPlane() const;
};

}  // namespace qm::vessa

#pragma once

#include <memory>

#include "corelib/math_types.h"
#include "corelib/types.h"

// The tangent-space generator: per-corner tangent frames of a polygon mesh for normal maps,
// read and written through callbacks so that any mesh layout can use it.
namespace qm::vessa_sdk {

struct TangentSpaceContext;

// How the generator reads a mesh of triangles and quads and hands back one frame per corner.
struct TangentSpaceInterface {
    uint64 (*faceCount)(const TangentSpaceContext* context);
    // 3 or 4; a face of any other count is left out.
    uint32 (*verticesOfFace)(const TangentSpaceContext* context, uint64 face);
    void (*position)(const TangentSpaceContext* context, float out[3], uint64 face, uint32 corner);
    void (*normal)(const TangentSpaceContext* context, float out[3], uint64 face, uint32 corner);
    void (*texCoord)(const TangentSpaceContext* context, float out[2], uint64 face, uint32 corner);
    // The unit tangent and the handedness of the corner's frame: the bitangent is
    // sign × (normal × tangent).
    void (*setTSpaceBasic)(const TangentSpaceContext* context, const float tangent[3], float sign,
                           uint64 face, uint32 corner);
    // Optional: an index shared by corners known to have the same position, normal and UV (a
    // mesh's vertex index), so that each is read and compared once rather than per corner.
    uint32 (*vertexIndex)(const TangentSpaceContext* context, uint64 face, uint32 corner) = nullptr;
};

struct TangentSpaceContext {
    const TangentSpaceInterface* interface = nullptr;
    void* userData = nullptr;
};

// Writes a frame for every corner: each triangle (a quad as the triangles 0-1-2 and 0-2-3)
// contributes its dP/du and dP/dv to the corners that share its corner's position, normal and
// UV; each sum is made orthogonal to the corner's normal. False, with nothing written, when no
// face has a UV area of at least 1e-20, or when the corners cannot be numbered in 32 bits (a
// billion faces or more).
bool generateTangentSpace(const TangentSpaceContext& context);

// The generator's working memory. A caller that generates many channels or meshes keeps one per
// thread, so that the temporaries of a large mesh are paged in once rather than on every call.
class TangentSpaceScratch {
public:
    TangentSpaceScratch();
    ~TangentSpaceScratch();
    TangentSpaceScratch(const TangentSpaceScratch&) = delete;
    TangentSpaceScratch& operator=(const TangentSpaceScratch&) = delete;

    struct Buffers;

private:
    friend bool generateTangentSpace(const TangentSpaceContext&, TangentSpaceScratch&);
    std::unique_ptr<Buffers> buffers_;
};

// The same, with working memory kept in `scratch`; one scratch serves one call at a time.
bool generateTangentSpace(const TangentSpaceContext& context, TangentSpaceScratch& scratch);

// ---- The per-triangle method, shared with the per-vertex fallback of mesh preprocessing ----

// The sums of the dP/du and dP/dv of the triangles around one corner or vertex.
struct TangentSums {
    math::Vec3f tangent;
    math::Vec3f bitangent;
};

struct TangentCorner {
    math::Vec3f position;
    math::Vec2f uv;
};

// Adds the triangle's dP/du and dP/dv to the three sums: T = (e1·Δv2 − e2·Δv1) / det and
// B = (e2·Δu1 − e1·Δu2) / det, det = Δu1·Δv2 − Δu2·Δv1. False, adding nothing, when the triangle's
// UV area is below 1e-20 (or not a number).
bool addTriangleTangents(const TangentCorner& c0, const TangentCorner& c1, const TangentCorner& c2,
                         TangentSums& s0, TangentSums& s1, TangentSums& s2);

// The tangent of `sums` made orthogonal to `normal` (when it is not zero) and of unit length,
// with the handedness sign of the bitangent in w; (1, 0, 0, 1) when nothing usable was summed.
math::Vec4f finishTangent(const math::Vec3f& normal, const TangentSums& sums);

}  // namespace qm::vessa_sdk

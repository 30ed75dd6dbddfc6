#pragma once

#include <functional>
#include <memory>

#include "core/geometry/frame.h"
#include "core/shapes/mesh_settings.h"
#include "core/world/intersector.h"
#include "core/world/light_record.h"
#include "corelib/string.h"
#include "sdk/api/path_handle.h"

namespace qm::vessa {

class HeightMap;

// The vertices of one hit triangle (a quad's half, in the order the kernel splits it) and their
// interpolation weights.
struct MeshCorners {
    uint32 index[3];
    float weight[3];
};

// The displacement of a mesh's surface, evaluated at its distinct positions.
class DisplacementField {
public:
    virtual ~DisplacementField() = default;
    // The offset at a local position with its 16 UV channels and its frame.
    virtual float3 at(const float2* uvs, const float3& position, const Frame& frame) = 0;
};

// Makes the field of a path's displacement input over a mesh with these local bounds; null when
// it can't be made.
using DisplacementFieldMaker = std::function<std::unique_ptr<DisplacementField>(
    const vessa_sdk::Path& path, const vessa_sdk::Input& input, const math::Aabbf& bounds)>;

// A polygon mesh in its own local space, traced as one kernel geometry over its own arrays and
// answering every surface query from its per-vertex data. A polygon is four indices; a triangle
// repeats its third index. A filled `triangles` array (a height-field grid) replaces `quads`.
//
// The index and vertex arrays either borrow the node's buffers or own copies; both are shared
// with the kernel without copying, which the arrays' spare room past the end allows.
class Mesh : public Surface {
public:
    Mesh();
    ~Mesh() override;

    uint32 primitiveCount() const override;
    void normalsAt(float3& shading, float3& geometric, const RayHit& hit,
                   const math::Mat4d& inverse) const override;
    bool facingAt(float3& normal, UvChannels uvs, const RTCRayHit& query, const Instance& instance,
                  bool wantUvs) const override;
    bool interactionAt(float3& localPosition, SurfaceHit& hit, Frame& frame, UvChannels uvs,
                       const RTCRayHit& query, const Instance& instance) const override;
    void positionAt(double3& position, const RayHit& hit, const Ray& ray,
                    const Instance& instance) const override;
    float3& facingNormal(float3& normal, const RTCRayHit& query,
                         const Instance& instance) const override;
    void buildEmbreeScene(RTCDevice device) override;
    bool isPoint() const override { return false; }
    void prepareRender() override;
    void sampleUvs(UvChannels uvs, const float3& localPoint, const float2& parameter,
                   uint32 primitive) const override;
    float4& tangentAt(float4& tangent, const RayHit& hit, const math::Mat4d& transform,
                      uint32 channel) const override;
    bool overlapsHemisphere(const float3& point, const float3& normal, const Instance& instance,
                            bool upper, bool anySide) const override;
    bool isInFront(const float3& point, const Instance& instance) const override;
    bool overlapsHemisphereFront(const float3& point, const float3& normal,
                                 const Instance& instance, bool upper) const override;
    bool spreadFootprint(Footprint& footprint, const float3& point, float spreadCosine,
                         const Instance& instance) const override;
    void expandPartMaterials(Vector<Material*>& table, Material* fallback) override;

    // Light sampling of the placed mesh (the light data lives in the instance's light record).
    double pdfArea(uint32 primitive, const Instance& instance) const override;
    bool samplePoint(SurfaceSample& sample, const Instance& instance, float u1,
                     const float2& u2) const override;
    void computeAreas(Instance& instance) const override;
    bool sampleLight(LightSample& sample, const SurfaceHit& shadingPoint, float u1,
                     const float2& u2) const override;
    bool lightPdf(LightSample& sample) const override;
    void updateLightGeometry(Instance& instance) const override;

    // Completes an area sample: local point and normal to the world of `sample.light`, then the
    // connection from the shading point, with an area density.
    bool finishLightSample(LightSample& sample, const SurfaceHit& shadingPoint,
                           const float3& localPosition, const float3& localNormal,
                           const float2& coordinates, float pdf, uint32 primitive) const;
    // A local point of primitive `primitive` (a triangle of `triangles`, else a polygon).
    void samplePrimitive(float2& coordinates, float3& position, float3& normal,
                         const float2& sample, uint32 primitive) const;

    // The hit triangle of primitive `primitive` at the kernel's (u, v) and its weights.
    MeshCorners cornersAt(uint32 primitive, float u, float v) const;
    // The interpolated vertex normal (not normalised); (0, 0, 1) without vertex normals.
    float3 interpolateNormal(const MeshCorners& corners) const;
    // Every UV channel interpolated and flipped; channels past the count (and past 15) (0, 0).
    void interpolateUvs(UvChannels uvs, const MeshCorners& corners) const;
    // UV values per point, 0 without points.
    uint64 uvChannelCount() const;

    // A point on polygon `polygon` of `quads`: a triangle uniformly by area, a quad by its own
    // parametrisation. `coordinates` receives the barycentric or quad coordinates.
    void samplePolygon(float2& coordinates, float3& position, float3& normal, const float2& sample,
                       uint32 polygon) const;
    void samplePointOnPolygon(float2& coordinates, float3& position, const float2& sample,
                              uint32 polygon) const;
    // The local area of every polygon of `quads` and their sum; 0, nothing stored, when the
    // table can't be had or there are no polygons.
    float computePolygonAreas(Vector<float>& areas) const;
    // One unit normal per polygon of `quads`; false, logged, when the array can't be had.
    bool computePerFaceNormals(Vector<float3>& faceNormals) const;
    // The unnormalised normal of a quad over both of its diagonal halves.
    float3 quadNormal(const math::Vec4u& polygon) const;
    // The box of every polygon's vertices; empty (max below min) without polygons.
    void computeBounds();

    // Points placed over the polygons by area from the fixed placement stream, in local space:
    // a position, a frame about the surface normal and 16 UV channels each. The count is
    // density x area x the mean scene scale squared, at most the maximum input. The result is the
    // UV channel count, or 0 with the outputs cleared when nothing is placed. Elements (grass
    // roots) are capped at 20 million, instances at one million.
    uint32 scatterElements(Vector<float3>& positions, Vector<Frame>& frames, Vector<float2>& uvs,
                           const vessa_sdk::Input& density, const vessa_sdk::Input& maximum) const;
    uint32 scatterInstances(Vector<float3>& positions, Vector<Frame>& frames, Vector<float2>& uvs,
                            const vessa_sdk::Input& density, const vessa_sdk::Input& maximum) const;
    static uint32 clearScatterOutputs(Vector<float3>& positions, Vector<Frame>& frames,
                                      Vector<float2>& uvs);

    // Brings the mesh up to date with the "mesh" or "gridSurface" node at the leaf of `path`,
    // redoing only what the node's changes call for; `makeField` evaluates displacement. False,
    // the mesh invalid and empty, for another leaf or buffers that can't be read safely; false,
    // invalid and as it was, for a grid surface whose height map can't be had. When
    // nothing it is made of changed since the last update, it is left as it is; otherwise it is
    // marked dirty, for its own scene to be built again.
    bool createOrUpdate(vessa_sdk::Path path, bool interactive,
                        const DisplacementFieldMaker& makeField);
    // The level to subdivide to (at least 0): the node's own, else the scene settings', capped
    // by the settings' "maxSubdivLevel".
    static uint64 subdivisionLevel(const vessa_sdk::Input& subdivision, bool interactive);
    // Whether displacement is connected and the scene settings allow it.
    static bool displacementEnabled(const vessa_sdk::Input& displacement);
    // The arrays view the node's buffers again (which the update checked).
    void resetFromInputs();
    // Creates, replaces or removes the render-as proxy.
    void updateProxy();
    // The height-field grid of a "gridSurface" node, over the image its path names or, when it
    // names no file, over spectral noise. False, logged with the node and the path, and the
    // arrays as they were, when the image can't be read or gives no grid.
    bool updateGridSurface();
    // The arrays become the height-field grid of `map` (one UV channel, no polygons, no proxy);
    // false, logged, and the arrays as they were, when the map gives no grid.
    bool buildGrid(const HeightMap& map);
    // The mesh's triangles: a triangle polygon once, a quad as (a, b, c) and (a, c, d).
    bool triangulate(Vector<math::Vec3u>& out) const;
    // The oriented box of the points: its frame (rows, centre last) and half sizes.
    void fitObb(math::Mat4d& frame, double3& halfSizes) const;

    // Moves every distinct position by the field's value there, coincident vertices together.
    bool displace(DisplacementField& field, bool& normalsUpdated);
    // Angle-weighted vertex normals; vertices are split where faces meet at more than `angle`
    // (radians). On false the arrays may not fit together: reset the mesh from its inputs.
    bool updateSmoothNormals(float angle);
    // The interior angle of a polygon at its corner 0 to 3.
    float cornerAngle(const math::Vec4u& polygon, int corner) const;
    // Refines the mesh uniformly to its subdivision level within its memory budget; false when
    // it refined nothing or could not rebuild the normals, and the caller falls back to the
    // node's buffers.
    bool subdivide(bool recomputeNormals, bool& normalsResult);

    vessa_sdk::Input steps;  // the node's motion steps; the buffers are read from the first
    Vector<math::Vec4u> quads;
    Vector<math::Vec3u> triangles;
    Vector<float3> points;
    Vector<float3> normals;
    Vector<float2> uvs;
    Vector<float4> tangents;
    std::unique_ptr<Intersector> proxy;  // the analytic shape the mesh renders as, if any
    bool interactive = false;
    MeshSettings settings;
    MeshSettings previousSettings;

private:
    // Whether the node's buffers can be shared safely: every index names a point, and normals,
    // UVs and tangents cover every point. Logs the first problem.
    bool checkBuffers() const;
    // Reads the node's inputs into the settings (the buffer views, subdivision, displacement,
    // flags, render-as placement and smoothing angle).
    void readSettings(vessa_sdk::Node leaf);
    // Fits `boxFrame` and `boxSize` of the settings to the points for the render-as shape.
    void fitProxyPlacement();
    // Redoes subdivision, displacement and smoothing as the change flags ask.
    void refine(const vessa_sdk::Path& path, const DisplacementFieldMaker& makeField);
    // Logs a warning and falls back to the node's own arrays after a failed refinement.
    void fallBack(const char* format);
    // Whether near triangles are sampled by solid angle: a triangle mesh small enough for the
    // light record's triangle table.
    bool samplesSolidAngle() const;
    // Whether triangle j may be seen from x with normal m in the mode of `flags`.
    static bool isCandidate(const LightTriangle& triangle, const float3& x, const float3& m,
                            uint32 flags);
    // Primitive `primitive` sampled by area, one of `count` equally likely primitives.
    bool sampleByArea(LightSample& sample, const SurfaceHit& shadingPoint, uint32 primitive,
                      uint32 count, const float2& u2) const;
    // The corners' tangents of a UV channel (the first when the mesh has none for it),
    // interpolated, and the product of their handedness signs.
    void blendTangent(float3& direction, float& sign, const MeshCorners& corners,
                      uint32 channel) const;
};

}  // namespace qm::vessa

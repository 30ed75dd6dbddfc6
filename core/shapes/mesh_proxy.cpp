// The analytic shape a mesh renders as, and its placement fitted to the mesh's points.
#include <algorithm>
#include <cmath>

#include "core/shapes/bevel_box_surface.h"
#include "core/shapes/cylinder_surface.h"
#include "core/shapes/disk_surface.h"
#include "core/shapes/mesh.h"
#include "core/shapes/mesh_transforms.h"
#include "core/shapes/quad_surface.h"
#include "core/shapes/sphere_surface.h"
#include "corelib/log.h"
#include "sdk/api/mesh_tools.h"

namespace qm::vessa {

using namespace mesh_transforms;

namespace {

// The proxy as a `Shape`, made anew when it is missing or of another shape.
template <class Shape>
Shape& proxyAs(std::unique_ptr<Intersector>& proxy, const Mesh& mesh) {
    // A dynamic_cast of a null pointer gives null, so one test covers both a missing proxy and one
    // of another shape. A matching proxy is kept, along with the node and name it was given when
    // made.
    if (!dynamic_cast<Shape*>(proxy.get())) {
        proxy = std::make_unique<Shape>();
        proxy->node = mesh.node;
        proxy->name = mesh.name;
    }
    return static_cast<Shape&>(*proxy);
}

// A placement with the frame's axes in its rows and the centre last.
math::Mat4d placement(const Frame& frame, const double3& centre) {
    const float3 &t = frame.tangent, &b = frame.bitangent, &n = frame.normal;
    return math::Mat4d(t.x, t.y, t.z, 0, b.x, b.y, b.z, 0, n.x, n.y, n.z, 0, centre.x, centre.y,
                       centre.z, 1);
}

}  // namespace

// A mesh with triangles lends its own array through out, with const cast away, so callers may only
// read it and must not outlive the mesh's storage. Quads are split into a new array instead.
bool Mesh::triangulate(Vector<math::Vec3u>& out) const {
    if (!triangles.empty()) {
        out.wrap(const_cast<math::Vec3u*>(triangles.data()), triangles.size());
        return true;
    }
    uint64 count = 0;
    // This test has to match the one in the loop below, or out would be written past its end. Quad
    // (0, 1, 2, 3) gives (0, 1, 2) and (0, 2, 3), both with the quad's winding.
    for (const math::Vec4u& q : quads) count += q.w == q.z ? 1 : 2;
    if (!out.create(count)) return false;
    uint64 next = 0;
    for (const math::Vec4u& q : quads) {
        out[next++] = math::Vec3u(q.x, q.y, q.z);
        if (q.w != q.z) out[next++] = math::Vec3u(q.x, q.z, q.w);
    }
    return true;
}

void Mesh::fitObb(math::Mat4d& frame, double3& halfSizes) const {
    const BufRef view{
        const_cast<float3*>(points.data()), DataType::Pos3f, points.size(), 0, 0, false};
    const math::Obbd box = vessa_sdk::computeObb(view, 128);
    frame = box.frame;
    halfSizes = box.extent;
}

void Mesh::fitProxyPlacement() {
    MeshSettings& s = settings;
    Vector<math::Vec3u> faces;
    const bool flat = s.rendersAsDisk() || s.rendersAsPlane();
    // Shapes that aren't flat, and flat ones without faces, take the oriented box. Past this line
    // there is at least one face, which faces[0] and the division by the point count rely on.
    if (!flat || !triangulate(faces) || faces.empty()) return fitObb(s.boxFrame, s.boxSize);

    float3 normalSum(0, 0, 0);
    for (const math::Vec3u& f : faces)
        normalSum = normalSum + triangleNormal(points[f.x], points[f.y], points[f.z]);
    const float3 n = normalizeOrAxis(normalSum);
    double3 centre(0, 0, 0);
    for (const float3& p : points) centre = centre + wide(p);
    centre = centre * (1.0 / double(points.size()));

    Frame frame;
    if (s.rendersAsDisk()) {
        double radius = 0;
        // The farthest point sets the radius, so the circle reaches every point.
        for (const float3& p : points) radius = std::max(radius, double3::length(wide(p) - centre));
        Frame::fromNormal(frame, n);
        s.boxFrame = placement(frame, centre);
        // The disk's radius is (x + y) / 2 of these: the fitted circle itself.
        s.boxSize = double3(radius, radius, 0);
        return;
    }
    // The plane's axes are the two edges of the first triangle that meet closest to square.
    const math::Vec3u& first = faces[0];
    const float3 &a = points[first.x], &b = points[first.y], &c = points[first.z];
    const float3 e1 = normalizeOrAxis(b - a), e2 = normalizeOrAxis(c - a),
                 e3 = normalizeOrAxis(c - b);
    const float cosA = std::fabs(float3::dot(e1, e2)), cosB = std::fabs(float3::dot(e1, e3)),
                cosC = std::fabs(float3::dot(e2, e3));
    // Starts with the corner at c and both axes pointing away from it. A cosine of 0 is a right
    // angle: for a = (0, 0, 0), b = (2, 0, 0), c = (0, 1, 0) the values are 0, 0.89 and 0.45, so
    // the corner at a wins.
    float3 origin = c, x = float3::negate(e2), y = float3::negate(e3);
    if (cosA <= cosB && cosA <= cosC) {
        origin = a, x = e1, y = e2;
    } else if (cosB < cosA && cosB <= cosC) {
        origin = b, x = e3, y = float3::negate(e1);
    }
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool firstPoint = true;
    for (const float3& p : points) {
        // Moving the origin shifts the least and greatest values alike, so the sizes don't depend
        // on which corner was chosen.
        const double u = float3::dot(p - origin, x), v = float3::dot(p - origin, y);
        minX = firstPoint ? u : std::min(minX, u);
        maxX = firstPoint ? u : std::max(maxX, u);
        minY = firstPoint ? v : std::min(minY, v);
        maxY = firstPoint ? v : std::max(maxY, v);
        firstPoint = false;
    }
    Frame::fromNormalTangent(frame, n, x);
    s.boxFrame = placement(frame, centre);
    // These are half sizes, like the box's; updateProxy doubles them.
    s.boxSize = double3((maxX - minX) / 2, (maxY - minY) / 2, 0);
}

void Mesh::updateProxy() {
    // Cleared first, since an earlier shape may have set them and only the flat branches set
    // isPlanar again.
    refusesEmitter = false;
    isPlanar = false;
    const MeshSettings& s = settings;
    const float bx = float(s.boxSize.x), by = float(s.boxSize.y), bz = float(s.boxSize.z);
    // Round shapes have one radius, so the two half sizes are averaged: 2 and 3 give 2.5.
    const float roundRadius = (bx + by) / 2;
    if (s.rendersAsBox()) {
        proxyAs<BevelBoxSurface>(proxy, *this)
            .setBox(2 * bx, 2 * by, 2 * bz, float(s.radius), isWord(s.rounding, "relative"),
                    isWord(s.renderAs, "infinityCove") ? 1 : 0);
    } else if (isWord(s.renderAs, "sphere")) {
        proxyAs<SphereSurface>(proxy, *this).setRadius(roundRadius);
    } else if (isWord(s.renderAs, "cylinder")) {
        proxyAs<CylinderSurface>(proxy, *this).setSize(roundRadius, 2 * bz);
    } else if (s.rendersAsDisk()) {
        proxyAs<DiskSurface>(proxy, *this).setRadius(roundRadius);
        proxy->isPlanar = isPlanar = true;
    } else if (s.rendersAsPlane()) {
        proxyAs<QuadSurface>(proxy, *this).setSize(2 * bx, 2 * by);
        proxy->isPlanar = isPlanar = true;
        proxy->allowsScaledEmitter = true;
    } else {
        // Returning here keeps the mesh's own bounds and avoids reading them from the proxy just
        // dropped.
        proxy.reset();
        return;
    }
    // Copied last, once the branch above has given the proxy its size.
    bounds = proxy->bounds;
}

}  // namespace qm::vessa

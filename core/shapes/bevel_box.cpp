/*
 * Models a rounded box as 26 pieces, six faces, eight corner spheres and twelve edge cylinders,
 * and finds the closest one a ray hits. set() derives the pieces from the sizes and radius, and
 * the queries work on the table it leaves. intersect() tries the pieces in turn against one shared
 * limit that each accepted hit lowers, so the last piece accepted is the closest. Its number,
 * normal and (u, v) are the result, and edgePoint() can later rebuild an exact edge position from
 * them.
 */
#include "core/shapes/bevel_box.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/sampling/quadratic.h"

namespace qm::vessa {

namespace {

// The cosine of 45 degrees. It is both the component of a unit bisector between two axes and the
// limit of how far an edge normal may turn from that bisector.
constexpr float kHalfRoot = 0.70710677f;
constexpr double kTinyDeterminant = 1.0000000195414814e-24;

// Corner signs in table order: the top four counter-clockwise from (-, -), then the bottom four.
constexpr int kCornerSigns[8][3] = {{-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1},
                                    {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}};
// Per edge: the axis it runs along and the signs on the two axes across it (in axis order).
struct EdgeLayout {
    int along;
    int sign[2];
};
// Entry 5, {1, {1, -1}}, runs along y at positive x and negative z. kBottomEdge and the edge
// region numbers use the same order, so entries cannot be moved in one place alone.
constexpr EdgeLayout kEdges[12] = {{0, {-1, 1}},  {0, {-1, -1}}, {0, {1, 1}},  {0, {1, -1}},
                                   {1, {1, 1}},   {1, {1, -1}},  {1, {-1, 1}}, {1, {-1, -1}},
                                   {2, {-1, -1}}, {2, {1, -1}},  {2, {1, 1}},  {2, {-1, 1}}};
// Without a top: the bottom horizontal edges and the vertical ones.
constexpr bool kBottomEdge[12] = {false, true, false, true, false, true,
                                  false, true, true,  true, true,  true};

// Gives the two other axes in ascending order, as EdgeLayout::sign expects: along y (1) yields a =
// 0 and b = 2.
void acrossAxes(int along, int& a, int& b) {
    a = along == 0 ? 1 : 0;
    b = along == 2 ? 1 : 2;
}

double3 toDouble(const float p[3]) {
    return {p[0], p[1], p[2]};
}

}  // namespace

bool BevelBox::set(float sx, float sy, float sz, float radius, bool isRelative, uint32 mode) {
    // Stored before the finiteness test, because setBox compares both with the next update even
    // after a failure.
    topMode = mode;
    relative = isRelative;
    singleFace = -1;
    empty =
        !std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(sz) || !std::isfinite(radius);
    if (empty) {
        // Keep the table harmless: nothing is hit and the bounds stay empty.
        size[0] = size[1] = size[2] = r = 0;
        return false;
    }
    size[0] = std::fabs(sx);
    size[1] = std::fabs(sy);
    size[2] = std::fabs(sz);
    // The radius never exceeds half the shortest side. For sides 4, 2 and 6, m is 1: a relative
    // 0.25 gives r = 0.25, while an absolute 3 is cut to 1. Negative radii count as 0.
    const float m = std::min({size[0], size[1], size[2]}) / 2, rounding = std::max(radius, 0.0f);
    r = relative ? m * std::min(rounding, 1.0f) : std::min(m, rounding);
    // A side this thin would put two opposite faces at practically the same distance, so a single
    // rectangle stands for the whole box. The y side is tested first and wins when several are
    // thin.
    if (double(size[1]) < 1e-9)
        singleFace = 0;
    else if (double(size[0]) < 1e-9)
        singleFace = 1;
    else if (double(size[2]) < 1e-9)
        singleFace = 4;

    float h[3], in[3];
    for (int k = 0; k < 3; ++k) {
        h[k] = size[k] / 2;
        in[k] = h[k] - r;
        // A flat side has no rounding to make room for: all of it is the face.
        flat[k] = h[k] > 0 ? (h[k] - r) / h[k] : 1;
    }
    for (int c = 0; c < 8; ++c) {
        for (int k = 0; k < 3; ++k) {
            corners[c][k] = kCornerSigns[c][k] * in[k];
            // The cell is the cube of side r in which the corner sphere forms the surface. With h
            // = 2 and r = 0.5 the sphere centre is at 1.5 and the cell centre at 1.75, so the cell
            // spans 1.5 to 2.
            cells[c][k] = kCornerSigns[c][k] * (h[k] - r / 2);
        }
        corners[c][3] = r;
    }
    const float hx = h[0], hy = h[1], hz = h[2], ix = in[0], iy = in[1], iz = in[2];
    // Each face lists its start corner, the end of its u side and the end of its v side. It is
    // shrunk by r within its plane but keeps the full half size along its normal. On the four
    // upright faces v runs downwards.
    const float table[6][3][3] = {
        {{-ix, -hy, iz}, {ix, -hy, iz}, {-ix, -hy, -iz}},
        {{hx, -iy, iz}, {hx, iy, iz}, {hx, -iy, -iz}},
        {{ix, hy, iz}, {-ix, hy, iz}, {ix, hy, -iz}},
        {{-hx, iy, iz}, {-hx, -iy, iz}, {-hx, iy, -iz}},
        {{ix, iy, -hz}, {-ix, iy, -hz}, {ix, -iy, -hz}},
        {{-ix, iy, hz}, {ix, iy, hz}, {-ix, -iy, hz}},
    };
    std::copy(&table[0][0][0], &table[0][0][0] + 54, &faces[0][0][0]);
    for (int e = 0; e < 12; ++e) {
        int a, b;
        acrossAxes(kEdges[e].along, a, b);
        float* edge = edges[e];
        edge[kEdges[e].along] = 0;
        edge[a] = kEdges[e].sign[0] * in[a];
        edge[b] = kEdges[e].sign[1] * in[b];
        edge[3] = r;
        // What remains between the two corner cells; it is 0 when r is half of this side.
        edge[4] = size[kEdges[e].along] - 2 * r;
        bisectors[e][kEdges[e].along] = 0;
        bisectors[e][a] = kEdges[e].sign[0] * kHalfRoot;
        bisectors[e][b] = kEdges[e].sign[1] * kHalfRoot;
    }
    return true;
}

math::Aabbf BevelBox::box() const {
    if (empty) return math::Aabbf({1, 1, 1}, {-1, -1, -1});
    return math::Aabbf({-size[0] / 2, -size[1] / 2, -size[2] / 2},
                       {size[0] / 2, size[1] / 2, size[2] / 2});
}

void BevelBox::bounds(float out[6]) const {
    const math::Aabbf b = box();
    const float values[6] = {b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z};
    std::copy(values, values + 6, out);
}

float3 BevelBox::faceNormal(int region) {
    static const float3 normals[6] = {{0, -1, 0}, {1, 0, 0},  {0, 1, 0},
                                      {-1, 0, 0}, {0, 0, -1}, {0, 0, 1}};
    return normals[region];
}

bool BevelBox::hitFace(int face, double& limit, double tnear, float2& uv,
                       const LaneRay& ray) const {
    const double3 p0 = toDouble(faces[face][0]);
    const double3 e1 = toDouble(faces[face][1]) - p0, e2 = toDouble(faces[face][2]) - p0;
    const double3 d = wide(ray.direction);
    const double3 pv = double3::cross(d, e2);
    const double det = double3::dot(e1, pv);
    // The comparisons here are negated so that a NaN is rejected as well as a ray parallel to the
    // face.
    if (!(std::fabs(det) >= kTinyDeterminant)) return false;
    const double inverse = 1 / det;
    const double3 s = wide(ray.origin) - p0;
    const double a = double3::dot(s, pv) * inverse;
    if (!(a >= 0 && a <= 1)) return false;
    const double3 qv = double3::cross(s, e1);
    const double b = double3::dot(d, qv) * inverse;
    // Both coordinates may reach 1 independently, which covers the whole rectangle; a triangle
    // would also need a + b <= 1.
    if (!(b >= 0 && b <= 1)) return false;
    const double t = double3::dot(e2, qv) * inverse;
    if (!(tnear < t && t < limit)) return false;
    limit = t;
    uv = {float(a), float(b)};
    return true;
}

bool BevelBox::hitCorner(int corner, double& limit, double tnear, float3& normal, float2& uv,
                         const LaneRay& ray) const {
    const double3 centre = toDouble(corners[corner]), cell = toDouble(cells[corner]);
    const double3 o = wide(ray.origin), d = wide(ray.direction), oc = o - centre;
    double roots[2] = {DBL_MAX, DBL_MAX};
    if (math::solveQuadraticD(roots, double3::dot(oc, oc) - double(r) * r, 2 * double3::dot(oc, d),
                              double3::dot(d, d)) == 0)
        return false;
    const double reach = r / 2.0;
    const auto inCell = [&](double t, double3& p) {
        if (!(tnear < t && t < limit)) return false;
        p = o + d * t;
        return std::fabs(p.x - cell.x) <= reach && std::fabs(p.y - cell.y) <= reach &&
               std::fabs(p.z - cell.z) <= reach;
    };
    const double nearer = std::min(roots[0], roots[1]), farther = std::max(roots[0], roots[1]);
    double3 p;
    double t = nearer;
    // The nearer root can lie on a part of the sphere outside the cell, or before tnear when the
    // ray starts inside, so the farther one gets its own test.
    if (!inCell(t, p)) {
        t = farther;
        if (!inCell(t, p)) return false;
    }
    limit = t;
    normal = narrow(double3::normalized(p - centre));
    uv = cornerUv(corner, normal, p.x - centre.x, p.y - centre.y);
    return true;
}

bool BevelBox::hitEdge(int edge, double& limit, double tnear, float3& normal, float2& uv,
                       const LaneRay& ray) const {
    const int along = kEdges[edge].along;
    int a, b;
    acrossAxes(along, a, b);
    const float* e = edges[edge];
    const double o[3] = {ray.origin.x - double(e[0]), ray.origin.y - double(e[1]),
                         ray.origin.z - double(e[2])};
    const double d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    const double qa = d[a] * d[a] + d[b] * d[b];
    const double qb = 2 * (o[a] * d[a] + o[b] * d[b]);
    const double qc = o[a] * o[a] + o[b] * o[b] - double(e[3]) * e[3];
    const double disc = qb * qb - 4 * qa * qc;
    // A ray along the cylinder's axis has qa = 0 and would divide by zero below; such a ray can
    // only meet the corners or faces.
    if (!(disc >= 1e-24) || !(qa > 0)) return false;
    const double root = std::sqrt(disc), half = e[4] / 2.0;
    const auto accept = [&](double t) {
        if (!(tnear < t && t < limit)) return false;
        // The edge centre is 0 on its own axis, so this is the signed distance from the middle of
        // the edge.
        const double offset = o[along] + t * d[along];
        if (!(std::fabs(offset) <= half)) return false;
        double n[3] = {0, 0, 0};
        n[a] = o[a] + t * d[a];
        n[b] = o[b] + t * d[b];
        const double3 unit = double3::normalized({n[0], n[1], n[2]});
        const float3 candidate = narrow(unit);
        // Keeps the outer quarter of the full cylinder; the rest of it lies inside the box.
        if (!(float3::dot(candidate, {bisectors[edge][0], bisectors[edge][1],
                                      bisectors[edge][2]}) >= kHalfRoot))
            return false;
        limit = t;
        normal = candidate;
        // With length 3 and offset 0.75 the fraction is (0.75 + 1.5) / 3 = 0.75. An edge without
        // length takes the middle, avoiding 0 / 0.
        const float fraction = half > 0 ? float((offset + half) / (2 * half)) : 0.5f;
        constexpr float kTurn = float(0.5 / M_PI);
        // The other coordinate is the normal's angle in turns: on a y edge, a normal halfway
        // between +x and +z gives -0.125. edgePoint inverts the length coordinate, so the two must
        // change together.
        if (along == 0)
            uv = {fraction, std::atan2(-normal.z, normal.y) * kTurn};
        else if (along == 1)
            uv = {fraction, std::atan2(-normal.z, normal.x) * kTurn};
        else
            uv = {std::atan2(normal.y, normal.x) * kTurn, 1 - fraction};
        return true;
    };
    // The smaller root is tried first, and accept() writes its outputs only on success.
    return accept((-qb - root) / (2 * qa)) || accept((root - qb) / (2 * qa));
}

int BevelBox::intersect(double& limit, double tnear, float3& normal, float2& uv,
                        const LaneRay& ray) const {
    if (empty) return -1;
    // The normal is not written on this path; face normals come from faceNormal by region.
    if (singleFace != -1) return hitFace(singleFace, limit, tnear, uv, ray) ? singleFace : -1;
    int region = -1;
    const int faceCount = topMode == 0 ? 6 : 5;
    for (int f = 0; f < faceCount; ++f)
        if (hitFace(f, limit, tnear, uv, ray)) {
            region = f;
            // Clears what an earlier piece may have left; a zero normal goes with every face hit
            // found here.
            normal = {0, 0, 0};
        }
    // Without rounding the faces already close the box, and the spheres and cylinders would have
    // no extent.
    if (r <= FLT_MIN) return region;
    // Corners 4 to 7 are the bottom ones. Mode 2 drops the upper rounding along with the top face,
    // while other nonzero modes drop only the face.
    for (int c = topMode == 2 ? 4 : 0; c < 8; ++c)
        if (hitCorner(c, limit, tnear, normal, uv, ray)) region = kFirstCorner + c;
    for (int e = 0; e < 12; ++e)
        if ((topMode != 2 || kBottomEdge[e]) && hitEdge(e, limit, tnear, normal, uv, ray))
            region = kFirstEdge + e;
    return region;
}

// Valid for regions 14 to 25 only. It steps one radius from the axis along the normal, then sets
// the axis coordinate from the (u, v): length 3 with u = 0.75 gives (1.5 - 1) * 1.5 = 0.75.
// Vertical edges store 1 - fraction in v, hence the reversed sign.
double3 BevelBox::edgePoint(int region, const float3& normal, const float2& uv) const {
    const int edge = region - kFirstEdge, along = kEdges[edge].along;
    const float* e = edges[edge];
    const double3 n = double3::normalized(wide(normal));
    const double radius = e[3], length = e[4];
    double3 p = toDouble(e) + n * radius;
    const double offset =
        along == 2 ? (1 - 2.0 * uv.y) * length / 2 : (2.0 * uv.x - 1) * length / 2;
    (along == 0   ? p.x
     : along == 1 ? p.y
                  : p.z) = (along == 0   ? e[0]
                            : along == 1 ? e[1]
                                         : e[2]) +
                           offset;
    return p;
}

}  // namespace qm::vessa

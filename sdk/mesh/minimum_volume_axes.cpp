#include <cmath>

#include "sdk/mesh/box_candidate.h"
#include "sdk/mesh/box_search.h"
#include "sdk/mesh/convex_hull.h"
#include "sdk/mesh/edge_pair_search.h"

namespace qm::vessa_sdk::impl::obb {

namespace {

// The rectangle of least area around a convex polygon (counter-clockwise) has a side on one
// of its edges; rotating calipers keep the three other extreme corners as the edge turns.
struct Rectangle {
    double area = kInfinity;
    Vec2 direction{1, 0};
};

Rectangle minimumAreaRectangle(const std::vector<Vec2>& hull) {
    const size_t m = hull.size();
    if (m < 3) {
        Rectangle flat;
        flat.area = 0;
        if (m == 2) {
            const double dx = hull[1].x - hull[0].x, dy = hull[1].y - hull[0].y;
            const double l = std::hypot(dx, dy);
            flat.direction = Vec2{dx / l, dy / l};
        }
        return flat;
    }
    const auto along = [&](const Vec2& d, size_t i) { return d.x * hull[i].x + d.y * hull[i].y; };
    // Moves `i` forward while the next corner lies further along `d` (`sign` +1) or less far.
    const auto advance = [&](size_t& i, const Vec2& d, double sign) {
        for (size_t steps = 0; steps < m && sign * (along(d, (i + 1) % m) - along(d, i)) > 0;
             ++steps)
            i = (i + 1) % m;
    };
    Rectangle best;
    size_t right = 0, top = 0, left = 0;
    for (size_t i = 0; i < m; ++i) {
        const Vec2& a = hull[i];
        const Vec2& b = hull[(i + 1) % m];
        const double l = std::hypot(b.x - a.x, b.y - a.y);
        const Vec2 u{(b.x - a.x) / l, (b.y - a.y) / l};
        const Vec2 inward{-u.y, u.x};
        if (i == 0) right = i;
        advance(right, u, 1);
        if (i == 0) top = right;
        advance(top, inward, 1);
        if (i == 0) left = top;
        advance(left, u, -1);
        const double area =
            (along(u, right) - along(u, left)) * (along(inward, top) - along(inward, i));
        if (area < best.area) {
            best.area = area;
            best.direction = u;
        }
    }
    return best;
}

// The least box with one axis along the unit vector `n`: the least rectangle of the points
// seen along n, times their depth along n.
void searchAround(const Vec3& n, const std::vector<Vec3>& vertices, uint64 order, Candidate& best) {
    Vec3 u, v;
    perpendiculars(n, u, v);
    std::vector<Vec2> seen;
    seen.reserve(vertices.size());
    for (const Vec3& p : vertices) seen.push_back(Vec2{dot(u, p), dot(v, p)});
    const Rectangle rectangle = minimumAreaRectangle(convexHull2d(std::move(seen)));
    const Vec3 side = normalized(u * rectangle.direction.x + v * rectangle.direction.y);
    // Measured again, so that rounding in the flat hull cannot make a box look smaller.
    const Axes axes = axesFrom(n, side);
    best.offer(volumeAlong(axes, vertices), order, axes);
}

}  // namespace

Axes minimumVolumeAxes(const std::vector<Vec3>& points, const std::vector<Axes>& alsoTried) {
    const Hull3 hull = convexHull(points);
    if (hull.dimension == 0) return Axes();
    if (hull.dimension == 1) {
        Vec3 u, v;
        perpendiculars(hull.normals[0], u, v);
        return axesFrom(hull.normals[0], u);
    }
    Candidate best;
    if (hull.dimension == 2) {
        // Every box of a flat set has no volume, up to rounding: the least is the one whose
        // rectangle in the plane has the least area.
        searchAround(hull.normals[0], hull.vertices, 0, best);
        return best.axes;
    }
    uint64 order = 0;
    for (const Axes& axes : alsoTried) best.offer(volumeAlong(axes, hull.vertices), order++, axes);
    for (const Vec3& normal : hull.normals) searchAround(normal, hull.vertices, order++, best);
    for (const HullEdge& edge : hull.edges)
        searchAround(edge.direction, hull.vertices, order++, best);
    best.offer(searchEdgePairs(hull, order));
    return best.axes;
}

}  // namespace qm::vessa_sdk::impl::obb

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "corelib/types.h"
#include "sdk/mesh/box_search.h"
#include "sdk/mesh/convex_hull.h"

namespace qm::vessa_sdk::impl::obb {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Edge pairs closer to parallel than this (cosine) leave a box axis along the edge, which the
// search around edge directions covers.
constexpr double kParallel = 1 - 1e-9;
// The turn of a box about the first edge is sampled this often over the edge's arc, then the best
// sample refined by golden-section search.
constexpr int kTurnSamples = 8;
constexpr int kRefinements = 20;

// The best orientation found so far; ties go to the lower search order, so the parallel search
// gives the same box whatever its split.
struct Candidate {
    double volume = kInfinity;
    uint64 order = ~uint64(0);
    Axes axes;

    void offer(double v, uint64 o, const Axes& a) {
        if (v < volume || (v == volume && o < order)) {
            volume = v;
            order = o;
            axes = a;
        }
    }
    void offer(const Candidate& other) { offer(other.volume, other.order, other.axes); }
};

double volumeAlong(const Axes& axes, const std::vector<Vec3>& vertices) {
    double volume = 1;
    for (const Vec3& axis : axes.axis) {
        double lower = kInfinity, upper = -kInfinity;
        for (const Vec3& p : vertices) {
            const double d = dot(axis, p);
            lower = std::fmin(lower, d);
            upper = std::fmax(upper, d);
        }
        volume *= upper - lower;
    }
    return volume;
}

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

// Boxes with two adjacent faces flush with the edges e1 and e2 turn about e1: the first face's
// normal n1 sweeps the arc between the normals of e1's faces, and the second's is n1 x d2.
void searchEdgePair(const HullEdge& e1, const HullEdge& e2, const std::vector<Vec3>& vertices,
                    uint64 order, Candidate& best) {
    const Vec3& d1 = e1.direction;
    const Vec3& d2 = e2.direction;
    if (std::fabs(dot(d1, d2)) > kParallel) return;
    Vec3 p, q;
    perpendiculars(d1, p, q);
    const auto turnOf = [&](const Vec3& n) { return std::atan2(dot(n, q), dot(n, p)); };
    const double arcStart = turnOf(e1.faceNormals[0]);
    double arc = turnOf(e1.faceNormals[1]) - arcStart;
    if (arc > std::numbers::pi) arc -= 2 * std::numbers::pi;
    if (arc < -std::numbers::pi) arc += 2 * std::numbers::pi;
    Axes axes;
    const auto volumeAt = [&](double turn) {
        const Vec3 n1 = p * std::cos(turn) + q * std::sin(turn);
        const Vec3 c = cross(n1, d2);
        const double l = length(c);
        if (l < 1e-9) return kInfinity;
        axes = axesFrom(n1, c * (1 / l));
        return volumeAlong(axes, vertices);
    };
    const double step = arc / kTurnSamples;
    double bestTurn = arcStart, bestVolume = kInfinity;
    for (int s = 0; s <= kTurnSamples; ++s) {
        const double volume = volumeAt(arcStart + s * step);
        if (volume < bestVolume) {
            bestVolume = volume;
            bestTurn = arcStart + s * step;
        }
        best.offer(volume, order, axes);
    }
    // Golden-section search within one step either side of the best sample.
    constexpr double kGolden = 0.6180339887498949;
    double a = bestTurn - step, b = bestTurn + step;
    double c = b - kGolden * (b - a), d = a + kGolden * (b - a);
    double fc = volumeAt(c), fd = volumeAt(d);
    for (int k = 0; k < kRefinements; ++k) {
        if (fc < fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - kGolden * (b - a);
            fc = volumeAt(c);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + kGolden * (b - a);
            fd = volumeAt(d);
        }
    }
    const double volume = volumeAt(fc < fd ? c : d);
    best.offer(volume, order, axes);
}

Candidate searchEdgePairs(const std::vector<HullEdge>& edges, const std::vector<Vec3>& vertices,
                          uint64 firstOrder) {
    const size_t n = edges.size();
    return tbb::parallel_reduce(
        tbb::blocked_range<size_t>(0, n), Candidate(),
        [&](const tbb::blocked_range<size_t>& range, Candidate best) {
            for (size_t i = range.begin(); i != range.end(); ++i)
                for (size_t j = i + 1; j < n; ++j)
                    searchEdgePair(edges[i], edges[j], vertices, firstOrder + i * n + j, best);
            return best;
        },
        [](Candidate a, const Candidate& b) {
            a.offer(b);
            return a;
        });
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
    uint64 order = 0;
    for (const Axes& axes : alsoTried) best.offer(volumeAlong(axes, hull.vertices), order++, axes);
    for (const Vec3& normal : hull.normals) searchAround(normal, hull.vertices, order++, best);
    for (const HullEdge& edge : hull.edges)
        searchAround(edge.direction, hull.vertices, order++, best);
    best.offer(searchEdgePairs(hull.edges, hull.vertices, order));
    return best.axes;
}

}  // namespace qm::vessa_sdk::impl::obb

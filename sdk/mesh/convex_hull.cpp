#include "sdk/mesh/convex_hull.h"

#include <algorithm>
#include <unordered_map>

#include "corelib/types.h"

namespace qm::vessa_sdk::impl::obb {

namespace {

// A set thinner than this, relative to its size, is taken as flat (float coordinates carry
// about seven digits); a point closer than the second to a face's plane is not outside it.
constexpr double kFlatTolerance = 1e-6;
constexpr double kFaceTolerance = 1e-10;
// Directions closer than this (cosine) are one direction: only rounding apart, so that the
// slightest fold of the hull still gives the box searches its faces and its edge.
constexpr double kSameDirection = 1 - 1e-15;

struct Face {
    uint32 v[3];
    Vec3 normal;
    double offset = 0;
    bool alive = true;
};

uint64 edgeKey(uint32 a, uint32 b) {
    return uint64(a) << 32 | b;
}

// Adds `d` unless the list holds it or its opposite already.
void addDirection(std::vector<Vec3>& list, const Vec3& d) {
    if (dot(d, d) == 0) return;
    for (const Vec3& known : list)
        if (std::fabs(dot(known, d)) > kSameDirection) return;
    list.push_back(d);
}

size_t farthest(const std::vector<Vec3>& points, double (*distance)(const Vec3&, const void*),
                const void* context) {
    size_t best = 0;
    double bestDistance = -1;
    for (size_t i = 0; i < points.size(); ++i) {
        const double d = distance(points[i], context);
        if (d > bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// The incremental hull: each point outside the current hull replaces the faces it sees by a
// fan of faces from their horizon to itself.
class Builder {
public:
    Builder(const std::vector<Vec3>& points, double tolerance)
        : m_points(points), m_tolerance(tolerance), m_vertexOf(points.size(), kNone) {}

    void start(uint32 a, uint32 b, uint32 c, uint32 d) {
        const Vec3 inside = (m_points[a] + m_points[b] + m_points[c] + m_points[d]) * 0.25;
        const uint32 corners[4][3] = {{a, b, c}, {a, b, d}, {a, c, d}, {b, c, d}};
        for (const auto& corner : corners) {
            const Vec3 n = cross(m_points[corner[1]] - m_points[corner[0]],
                                 m_points[corner[2]] - m_points[corner[0]]);
            if (dot(n, inside - m_points[corner[0]]) > 0)
                addFace(corner[0], corner[2], corner[1]);
            else
                addFace(corner[0], corner[1], corner[2]);
        }
    }

    void add(uint32 point) {
        const Vec3& p = m_points[point];
        m_visible.clear();
        for (uint32 f = 0; f < m_faces.size(); ++f)
            if (m_faces[f].alive && dot(m_faces[f].normal, p) - m_faces[f].offset > m_tolerance)
                m_visible.push_back(f);
        if (m_visible.empty()) return;
        const uint32 stamp = point + 1;
        for (const uint32 f : m_visible) m_faceStamp[f] = stamp;
        m_horizon.clear();
        for (const uint32 f : m_visible) {
            for (int e = 0; e < 3; ++e) {
                const uint32 a = m_faces[f].v[e];
                const uint32 b = m_faces[f].v[(e + 1) % 3];
                const auto twin = m_edges.find(edgeKey(b, a));
                if (twin != m_edges.end() && m_faceStamp[twin->second] != stamp)
                    m_horizon.push_back(edgeKey(a, b));
            }
        }
        for (const uint32 f : m_visible) removeFace(f);
        for (const uint64 edge : m_horizon)
            addFace(static_cast<uint32>(edge >> 32), static_cast<uint32>(edge), point);
    }

    void finish(Hull3& hull) const {
        for (const Face& face : m_faces) {
            if (!face.alive) continue;
            addDirection(hull.normals, face.normal);
            for (int e = 0; e < 3; ++e) {
                const uint32 a = face.v[e];
                const uint32 b = face.v[(e + 1) % 3];
                // Each directed edge appears once, so each vertex gets each neighbour once.
                const uint32 from = vertexOf(a, hull), to = vertexOf(b, hull);
                hull.neighbours[from].push_back(to);
                const auto twin = m_edges.find(edgeKey(b, a));
                if (a > b || twin == m_edges.end()) continue;
                const Vec3& other = m_faces[twin->second].normal;
                // The diagonals of a flat face bound no box.
                if (dot(other, face.normal) > kSameDirection) continue;
                hull.edges.push_back(
                    HullEdge{normalized(m_points[b] - m_points[a]), {face.normal, other}});
            }
        }
    }

private:
    // The index in the hull's vertices of point `point`, which is added when new.
    uint32 vertexOf(uint32 point, Hull3& hull) const {
        if (m_vertexOf[point] == kNone) {
            m_vertexOf[point] = static_cast<uint32>(hull.vertices.size());
            hull.vertices.push_back(m_points[point]);
            hull.neighbours.emplace_back();
        }
        return m_vertexOf[point];
    }

    void addFace(uint32 a, uint32 b, uint32 c) {
        Face face{{a, b, c},
                  normalized(cross(m_points[b] - m_points[a], m_points[c] - m_points[a]))};
        face.offset = dot(face.normal, m_points[a]);
        const auto index = static_cast<uint32>(m_faces.size());
        m_faces.push_back(face);
        m_faceStamp.push_back(0);
        for (int e = 0; e < 3; ++e) m_edges[edgeKey(face.v[e], face.v[(e + 1) % 3])] = index;
    }

    void removeFace(uint32 f) {
        m_faces[f].alive = false;
        for (int e = 0; e < 3; ++e) {
            const auto edge = m_edges.find(edgeKey(m_faces[f].v[e], m_faces[f].v[(e + 1) % 3]));
            if (edge != m_edges.end() && edge->second == f) m_edges.erase(edge);
        }
    }

    const std::vector<Vec3>& m_points;
    double m_tolerance;
    std::vector<Face> m_faces;
    std::vector<uint32> m_faceStamp;
    std::unordered_map<uint64, uint32> m_edges;  // directed edge -> its face
    std::vector<uint32> m_visible;
    std::vector<uint64> m_horizon;
    static constexpr uint32 kNone = ~uint32(0);
    mutable std::vector<uint32> m_vertexOf;
};

}  // namespace

Hull3 convexHull(const std::vector<Vec3>& points) {
    Hull3 hull;
    if (points.empty()) return hull;
    Vec3 lower = points[0], upper = points[0];
    for (const Vec3& p : points) {
        lower = Vec3(std::fmin(lower.x, p.x), std::fmin(lower.y, p.y), std::fmin(lower.z, p.z));
        upper = Vec3(std::fmax(upper.x, p.x), std::fmax(upper.y, p.y), std::fmax(upper.z, p.z));
    }
    const double size = length(upper - lower);
    const double flat = kFlatTolerance * size;

    // The corners of a first tetrahedron, each as far as can be from those before.
    const Vec3 origin =
        points[std::min_element(points.begin(), points.end(),
                                [](const Vec3& a, const Vec3& b) { return a.x < b.x; }) -
               points.begin()];
    const auto fromOrigin = [](const Vec3& p, const void* o) {
        return length(p - *static_cast<const Vec3*>(o));
    };
    const size_t a = farthest(points, fromOrigin, &origin);
    const Vec3 start = points[a];
    const size_t b = farthest(points, fromOrigin, &start);
    const Vec3 direction = normalized(points[b] - start);
    if (length(points[b] - start) <= flat) {
        hull.vertices.push_back(start);
        return hull;
    }
    const Vec3 line[2] = {start, direction};
    const auto fromLine = [](const Vec3& p, const void* l) {
        const auto* line = static_cast<const Vec3*>(l);
        return length(cross(p - line[0], line[1]));
    };
    const size_t c = farthest(points, fromLine, line);
    if (fromLine(points[c], line) <= flat) {
        hull.dimension = 1;
        hull.normals.push_back(direction);
        return hull;
    }
    const Vec3 plane[2] = {start, normalized(cross(direction, points[c] - start))};
    const auto fromPlane = [](const Vec3& p, const void* s) {
        const auto* plane = static_cast<const Vec3*>(s);
        return std::fabs(dot(p - plane[0], plane[1]));
    };
    const size_t d = farthest(points, fromPlane, plane);
    if (fromPlane(points[d], plane) <= flat) {
        hull.dimension = 2;
        hull.normals.push_back(plane[1]);
        hull.vertices = points;
        return hull;
    }
    hull.dimension = 3;
    Builder builder(points, kFaceTolerance * size);
    builder.start(uint32(a), uint32(b), uint32(c), uint32(d));
    for (size_t i = 0; i < points.size(); ++i)
        if (i != a && i != b && i != c && i != d) builder.add(uint32(i));
    builder.finish(hull);
    return hull;
}

std::vector<Vec2> convexHull2d(std::vector<Vec2> points) {
    std::sort(points.begin(), points.end(),
              [](const Vec2& p, const Vec2& q) { return p.x < q.x || (p.x == q.x && p.y < q.y); });
    points.erase(std::unique(points.begin(), points.end(),
                             [](const Vec2& p, const Vec2& q) { return p.x == q.x && p.y == q.y; }),
                 points.end());
    if (points.size() < 3) return points;
    // Turns within rounding of a straight line (near-equal points among them) are no corners.
    double lowest = points[0].y, highest = points[0].y;
    for (const Vec2& p : points) {
        lowest = std::fmin(lowest, p.y);
        highest = std::fmax(highest, p.y);
    }
    const double size = std::hypot(points.back().x - points.front().x, highest - lowest);
    const double straight = kFaceTolerance * size * size;
    const auto turn = [](const Vec2& o, const Vec2& p, const Vec2& q) {
        return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x);
    };
    std::vector<Vec2> hull(2 * points.size());
    size_t k = 0;
    // The lower chain left to right, then the upper chain back.
    for (size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], points[i]) <= straight) --k;
        hull[k++] = points[i];
    }
    for (size_t i = points.size() - 1, lowerEnd = k + 1; i-- > 0;) {
        while (k >= lowerEnd && turn(hull[k - 2], hull[k - 1], points[i]) <= straight) --k;
        hull[k++] = points[i];
    }
    hull.resize(k - 1);
    return hull;
}

}  // namespace qm::vessa_sdk::impl::obb

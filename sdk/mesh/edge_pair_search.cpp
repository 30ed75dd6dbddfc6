#include "sdk/mesh/edge_pair_search.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "sdk/mesh/polynomial.h"

// A box with a face flush with the edge e1 turns about e1: its first axis n1 sweeps the arc
// between the normals of e1's faces. Its second face is flush with e2 when the second axis is
// n1 x d2 (d2 the direction of e2) and that lies between the normals of e2's faces. With n1
// along p + x q, every width of the box is a ratio of polynomials in x as long as the farthest
// vertices along the axes stay the same; the sweep follows those vertices from one change to
// the next, and between changes finds the least volume where its derivative changes sign.
namespace qm::vessa_sdk::impl::obb {

namespace {

// Values within this fraction of their inputs' size are equal when two vertices are compared.
constexpr double kTie = 1e-12;
// A predicted volume that the measured box matches within this fraction is confirmed.
constexpr double kConfirmed = 1e-9;
// An arc longer than this is swept in two halves, so that |x| stays below 1.
constexpr double kLongestArc = 1.5707963267948966;

// One turn of the first axis: n1 along p + x q for x in [lower, upper]; p and q are orthonormal
// and perpendicular to the first edge.
struct Sweep {
    Vec3 p, q;
    double lower = 0, upper = 0;
};

// A box axis as a function of x, up to a positive factor: (c0 + x c1 + x^2 c2). The farthest
// vertex along it is the one whose dot product with it is largest.
struct Family {
    Vec3 c[3];
    // Dot products with vertex differences below this are rounding: kTie of the largest that
    // the coefficients and the hull's size allow.
    double tie = 0;

    Family(const Vec3& c0, const Vec3& c1, const Vec3& c2, double hullSize) : c{c0, c1, c2} {
        tie = kTie * hullSize * std::fmax(length(c0), std::fmax(length(c1), length(c2)));
    }
    Polynomial along(const Vec3& v) const {
        return Polynomial(dot(c[0], v), dot(c[1], v), dot(c[2], v));
    }
    Vec3 at(double x) const { return c[0] + (c[1] + c[2] * x) * x; }
};

// c0 + c1 x + c2 x^2, the gain of one vertex over another along an axis.
struct Quadratic {
    double c0, c1, c2;
};

// The first upward crossing of zero of the quadratic h: where h becomes positive. Infinite
// when it never does. Negating h gives the other root, computed the same way, so that a change
// from v to w and its reverse happen at exactly the same x.
double upwardRoot(const Quadratic& h) {
    const double c0 = h.c0, c1 = h.c1, c2 = h.c2;
    const double discriminant = c1 * c1 - 4 * c2 * c0;
    if (!(discriminant > 0)) return kInfinity;
    const bool rising = c1 >= 0;
    const double q = -0.5 * (c1 + (rising ? 1 : -1) * std::sqrt(discriminant));
    // The root c0 / q has the slope sign(c1) sqrt(discriminant); q / c2 the opposite one.
    if (rising) return c0 / q;
    return c2 == 0 ? kInfinity : q / c2;
}

// Whether h is positive just after x: by its value, else its slope, else its curvature.
bool risesAfter(const Quadratic& h, double x, double tie) {
    const double value = h.c0 + (h.c1 + h.c2 * x) * x;
    if (std::fabs(value) > tie) return value > 0;
    const double slope = h.c1 + 2 * h.c2 * x;
    if (std::fabs(slope) > tie) return slope > 0;
    return h.c2 > tie;
}

// The vertex farthest along one side (`sign`) of one axis, followed through the sweep.
class Support {
public:
    // Walks from `start` to the farthest vertex at x.
    Support(const Family& family, double sign, const Hull3& hull, uint32 start, double x)
        : m_family(family), m_sign(sign), m_hull(hull), m_vertex(start) {
        settle(x);
    }

    uint32 vertex() const { return m_vertex; }
    double nextChange() const { return m_nextChange; }

    // Takes the change found for `x` (the vertex after it is farther from then on).
    void change(double x) {
        m_vertex = m_nextVertex;
        settle(x);
    }

private:
    // How much farther vertex `to` lies than the current one, as a polynomial in x.
    Quadratic gain(uint32 to) const {
        const Vec3 difference = (m_hull.vertices[to] - m_hull.vertices[m_vertex]) * m_sign;
        return Quadratic{dot(m_family.c[0], difference), dot(m_family.c[1], difference),
                         dot(m_family.c[2], difference)};
    }

    // Moves to a neighbour while one is farther just after x (ties of several changes at one x,
    // or a change found a rounding early), then finds the next change.
    void settle(double x) {
        const double tie = m_family.tie;
        for (size_t steps = 0; steps < m_hull.vertices.size(); ++steps) {
            const uint32 from = m_vertex;
            m_nextChange = kInfinity;
            for (const uint32 w : m_hull.neighbours[from]) {
                const Quadratic h = gain(w);
                if (risesAfter(h, x, tie)) {
                    m_vertex = w;
                    break;
                }
                // A neighbour as far all along (the other end of an edge in the axis's plane).
                if (std::fabs(h.c0) <= tie && std::fabs(h.c1) <= tie && std::fabs(h.c2) <= tie)
                    continue;
                const double root = upwardRoot(h);
                if (root > x && root < m_nextChange) {
                    m_nextChange = root;
                    m_nextVertex = w;
                }
            }
            if (m_vertex == from) return;
        }
    }

    const Family& m_family;
    double m_sign;
    const Hull3& m_hull;
    uint32 m_vertex = 0;
    double m_nextChange = kInfinity;
    uint32 m_nextVertex = 0;
};

class PairSweep {
public:
    PairSweep(const Sweep& sweep, const Vec3& d2, const Hull3& hull, double hullSize, uint64 order,
              Candidate& best)
        : m_sweep(sweep),
          m_d2(d2),
          m_hull(hull),
          m_order(order),
          m_best(best),
          m_along(dot(sweep.p, d2), dot(sweep.q, d2)),
          m_families{Family(sweep.p, sweep.q, Vec3(), hullSize),
                     Family(cross(sweep.p, d2), cross(sweep.q, d2), Vec3(), hullSize),
                     Family(sweep.p * m_along.coefficient(0) - d2,
                            sweep.q * m_along.coefficient(0) + sweep.p * m_along.coefficient(1),
                            sweep.q * m_along.coefficient(1) - d2, hullSize)} {
        // The product of the axes' squared lengths: |n1|^2 = 1 + x^2 and |n2|^2 = |n1|^2 -
        // (n1 . d2)^2; the third axis's is their product, so the volume's denominator is this.
        const Polynomial onePlusSquare(1, 0, 1);
        m_denominator = onePlusSquare * (onePlusSquare - m_along * m_along);
    }

    // Every x of [lower, upper] (where both edges lie flush). The farthest vertices along the
    // first axis, which turns alike for every e2, are walked to from `firstAxisStarts` (where
    // the sweep's last pair left them) and left there; those along the two axes that turn with
    // e2 are looked up.
    void run(double lower, double upper, uint32* firstAxisStarts) {
        m_tried.clear();
        uint32 ends[2][2];
        for (int k = 0; k < 2; ++k) extremes(m_families[k + 1].at(lower), ends[k]);
        Support supports[6] = {Support(m_families[0], 1, m_hull, firstAxisStarts[0], lower),
                               Support(m_families[0], -1, m_hull, firstAxisStarts[1], lower),
                               Support(m_families[1], 1, m_hull, ends[0][0], lower),
                               Support(m_families[1], -1, m_hull, ends[0][1], lower),
                               Support(m_families[2], 1, m_hull, ends[1][0], lower),
                               Support(m_families[2], -1, m_hull, ends[1][1], lower)};
        double x = lower;
        for (;;) {
            double next = upper;
            for (const Support& s : supports) next = std::fmin(next, s.nextChange());
            searchPiece(x, next, supports);
            if (next >= upper) break;
            for (Support& s : supports)
                if (s.nextChange() == next) s.change(next);
            x = next;
        }
        firstAxisStarts[0] = supports[0].vertex();
        firstAxisStarts[1] = supports[1].vertex();
        offerBest();
    }

private:
    // The vertices farthest along `axis` and against it.
    void extremes(const Vec3& axis, uint32* ends) const {
        double upper = -kInfinity, lower = kInfinity;
        for (uint32 v = 0; v < m_hull.vertices.size(); ++v) {
            const double d = dot(axis, m_hull.vertices[v]);
            if (d > upper) {
                upper = d;
                ends[0] = v;
            }
            if (d < lower) {
                lower = d;
                ends[1] = v;
            }
        }
    }

    struct Tried {
        double x, volume;
    };

    // Between changes of the farthest vertices the volume is N / D with N the product of the
    // three widths: its least values are at the ends or where N' D - N D' changes sign.
    void searchPiece(double lower, double upper, const Support* supports) {
        Polynomial widths = Polynomial(1, 0);
        for (int k = 0; k < 3; ++k)
            widths = widths * m_families[k].along(m_hull.vertices[supports[2 * k].vertex()] -
                                                  m_hull.vertices[supports[2 * k + 1].vertex()]);
        const auto volumeAt = [&](double x) { return widths(x) / m_denominator(x); };
        m_tried.push_back({lower, volumeAt(lower)});
        m_tried.push_back({upper, volumeAt(upper)});
        Polynomial slope =
            widths.derivative() * m_denominator - widths * m_denominator.derivative();
        // Both products have degree 7 with equal leading terms.
        slope.setCoefficient(7, 0);
        double roots[Polynomial::kMaxDegree];
        const int count = slope.signChangesWithin(lower, upper, roots);
        for (int i = 0; i < count; ++i) m_tried.push_back({roots[i], volumeAt(roots[i])});
    }

    // The volumes of the pieces are exact only for the right farthest vertices, and any others
    // give narrower widths, so they bound the boxes from below: when the least is confirmed by
    // measuring its box, no other x can be smaller; else every x tried is measured.
    void offerBest() {
        const Tried* least = nullptr;
        for (const Tried& t : m_tried)
            if (!std::isnan(t.volume) && (!least || t.volume < least->volume)) least = &t;
        // Not even the bound beats the best so far (with a margin beyond rounding, so that
        // the outcome does not depend on which boxes the best has seen).
        if (!least || least->volume > m_best.volume * (1 + kConfirmed)) return;
        const double measured = offerAt(least->x);
        if (measured <= least->volume * (1 + kConfirmed)) return;
        for (const Tried& t : m_tried) offerAt(t.x);
    }

    // The volume of the box at x, offered to the best; infinite where the axes are undefined.
    double offerAt(double x) {
        const Vec3 n1 = normalized(m_sweep.p + m_sweep.q * x);
        const Vec3 n2 = cross(n1, m_d2);
        const double l = length(n2);
        if (l < 1e-9) return kInfinity;
        const Axes axes = axesFrom(n1, n2 * (1 / l));
        const double volume = volumeAlong(axes, m_hull.vertices);
        m_best.offer(volume, m_order, axes);
        return volume;
    }

    const Sweep& m_sweep;
    const Vec3& m_d2;
    const Hull3& m_hull;
    uint64 m_order;
    Candidate& m_best;
    Polynomial m_along;  // n1 . d2, up to the factor |n1|
    Family m_families[3];
    Polynomial m_denominator;
    std::vector<Tried> m_tried;
};

// The arc of first axes of edge e, in one or two sweeps.
int sweepsOf(const HullEdge& e, Sweep* sweeps) {
    const Vec3& d = e.direction;
    const auto across = [&](const Vec3& n) { return normalized(n - d * dot(n, d)); };
    const Vec3 start = across(e.faceNormals[0]);
    const Vec3 end = across(e.faceNormals[1]);
    const Vec3 side = cross(d, start);
    const double arc = std::atan2(dot(end, side), dot(end, start));
    const int count = std::fabs(arc) > kLongestArc ? 2 : 1;
    const double half = std::fabs(std::tan(arc / (2 * count)));
    for (int i = 0; i < count; ++i) {
        const double middle = arc * (i + 0.5) / count;
        sweeps[i].p = start * std::cos(middle) + side * std::sin(middle);
        sweeps[i].q = cross(d, sweeps[i].p);
        sweeps[i].lower = -half;
        sweeps[i].upper = half;
    }
    return count;
}

// The parts of the sweep where e2 lies flush with the second face: where the second axis, the
// one perpendicular to n1 and d2, lies between e2's face normals (on either side), that is
// where n1 is on different sides of them.
void searchPair(const Sweep& sweep, const HullEdge& e2, const Hull3& hull, double hullSize,
                uint64 order, uint32* firstAxisStarts, Candidate& best) {
    const Polynomial first(dot(e2.faceNormals[0], sweep.p), dot(e2.faceNormals[0], sweep.q));
    const Polynomial second(dot(e2.faceNormals[1], sweep.p), dot(e2.faceNormals[1], sweep.q));
    double cuts[4] = {sweep.lower};
    int count = 1;
    for (const Polynomial* side : {&first, &second}) {
        const double root = -side->coefficient(0) / side->coefficient(1);
        if (root > sweep.lower && root < sweep.upper) cuts[count++] = root;
    }
    if (count == 3 && cuts[2] < cuts[1]) std::swap(cuts[1], cuts[2]);
    cuts[count++] = sweep.upper;
    std::optional<PairSweep> pair;
    double runStart = kInfinity;
    for (int i = 0; i + 1 < count; ++i) {
        const double middle = 0.5 * (cuts[i] + cuts[i + 1]);
        const bool flush = first(middle) * second(middle) <= 0;
        if (flush && runStart == kInfinity) runStart = cuts[i];
        if (runStart != kInfinity && (!flush || i + 2 == count)) {
            if (!pair) pair.emplace(sweep, e2.direction, hull, hullSize, order, best);
            pair->run(runStart, flush ? cuts[i + 1] : cuts[i], firstAxisStarts);
            runStart = kInfinity;
        }
    }
}

}  // namespace

Candidate searchEdgePairs(const Hull3& hull, uint64 firstOrder) {
    const std::vector<HullEdge>& edges = hull.edges;
    const size_t n = edges.size();
    double hullSize = 0;
    for (const Vec3& v : hull.vertices)
        hullSize = std::fmax(hullSize, length(v - hull.vertices[0]));
    return tbb::parallel_reduce(
        tbb::blocked_range<size_t>(0, n), Candidate(),
        [&](const tbb::blocked_range<size_t>& range, Candidate best) {
            for (size_t i = range.begin(); i != range.end(); ++i) {
                Sweep sweeps[2];
                const int count = sweepsOf(edges[i], sweeps);
                uint32 firstAxisStarts[2][2] = {};
                for (size_t j = i + 1; j < n; ++j) {
                    for (int s = 0; s < count; ++s)
                        searchPair(sweeps[s], edges[j], hull, hullSize,
                                   firstOrder + 2 * (i * n + j) + s, firstAxisStarts[s], best);
                }
            }
            return best;
        },
        [](Candidate a, const Candidate& b) {
            a.offer(b);
            return a;
        });
}

}  // namespace qm::vessa_sdk::impl::obb

#include "nodes/textures/voronoi_kernels.h"

#include <cmath>

#include "nodes/textures/cell_random.h"

namespace qm::vessa_sdk::nodes {

namespace {

using cells::CellStream;

// Every minimum search starts here, the largest float.
constexpr float kLargest = 3.4028235e38f;
// Weight sums below the smallest normal float count as no weight.
constexpr float kSmallestNormal = 1.1754944e-38f;

struct Sample2d {
    uint32 i, j;
    float fx, fy;
};
struct Sample3d {
    uint32 i, j, k;
    float fx, fy, fz;
};

Sample2d sampleOf(float x, float y) {
    const cells::CellCoordinate cx = cells::cellOf(x), cy = cells::cellOf(y);
    return {cx.cell, cy.cell, cx.fraction, cy.fraction};
}
Sample3d sampleOf(float x, float y, float z) {
    const cells::CellCoordinate cx = cells::cellOf(x), cy = cells::cellOf(y), cz = cells::cellOf(z);
    return {cx.cell, cy.cell, cz.cell, cx.fraction, cy.fraction, cz.fraction};
}

// The feature point of a cell as a vector from the sample point, and the cell's stream after its
// position values, which the chromatic kernels draw the colour from. The first values of the
// stream go to the last axis.
struct Feature {
    float x, y, z;
    CellStream stream;

    float d2() const { return x * x + y * y + z * z; }
    // The cell's colour: the three values after the position, last one first.
    math::Vec3f colour() {
        const float first = stream.nextFraction();
        const float second = stream.nextFraction();
        const float third = stream.nextFraction();
        return math::Vec3f(third, second, first);
    }
};

Feature featureOf(const Sample2d& s, int di, int dj, float jitter) {
    CellStream stream(cells::cellSeed(s.i + uint32(di), s.j + uint32(dj)));
    const float u1 = stream.nextFraction();
    const float u2 = stream.nextFraction();
    return {float(di) + jitter * u2 - s.fx, float(dj) + jitter * u1 - s.fy, 0.0f, stream};
}
Feature featureOf(const Sample3d& s, int di, int dj, int dk, float jitter) {
    CellStream stream(cells::cellSeed(s.i + uint32(di), s.j + uint32(dj), s.k + uint32(dk)));
    const float u1 = stream.nextFraction();
    const float u2 = stream.nextFraction();
    const float u3 = stream.nextFraction();
    return {float(di) + jitter * u3 - s.fx, float(dj) + jitter * u2 - s.fy,
            float(dk) + jitter * u1 - s.fz, stream};
}

// The cells within `reach` of the sample's cell on every axis, the last axis outermost and the
// first innermost, each ascending.
template <int reach, class Visit>
void forEachCell(const Sample2d& s, float jitter, Visit&& visit) {
    for (int dj = -reach; dj <= reach; ++dj)
        for (int di = -reach; di <= reach; ++di) visit(featureOf(s, di, dj, jitter));
}
template <int reach, class Visit>
void forEachCell(const Sample3d& s, float jitter, Visit&& visit) {
    for (int dk = -reach; dk <= reach; ++dk)
        for (int dj = -reach; dj <= reach; ++dj)
            for (int di = -reach; di <= reach; ++di) visit(featureOf(s, di, dj, dk, jitter));
}

template <class Sample>
float closestSquared(const Sample& s, float jitter) {
    float best = kLargest;
    forEachCell<1>(s, jitter, [&](const Feature& f) { best = std::fmin(best, f.d2()); });
    return best;
}

// The voronoise weight exponent: 64 at smoothness 0, falling to 1 at smoothness 1.
float voronoiseExponent(float smoothness) {
    const float t = 1.0f - smoothness;
    return 63.0f * (t * t) * (t * t) + 1.0f;
}

// The smooth step of d over [0, sqrt 2] (2D) or [0, sqrt 3] (3D), as a polynomial in d and d^2.
float falloff2d(float d, float d2) {
    if (!(d > 0.0f)) return 0.0f;
    if (d > 1.4142135f) return 1.0f;
    return (1.4999999f - 0.7071067f * d) * d2;
}
float falloff3d(float d, float d2) {
    if (!(d > 0.0f)) return 0.0f;
    if (d > 1.7320508f) return 1.0f;
    return (0.99999994f - 0.38490015f * d) * d2;
}

// The weight of a cell at falloff `l`: the power in 2D always, in 3D only below smoothness 1.
float voronoiseWeight(float l, float smoothness, float exponent, bool powerAlways) {
    if (!powerAlways && smoothness >= 1.0f) return 1.0f - l;
    return std::pow(1.0f - l, exponent);
}

// The watercolor weight of a squared distance d2 against the closest one's inverse `inverse`,
// over the spread g.
float watercolorWeight(float d2, float inverse, float g) {
    const float e = d2 * inverse - 1.0f;
    if (!(e > 0.0f)) return 1.0f;
    if (e > g) return 0.0f;
    const float t = e / g;
    return 1.0f - (3.0f - 2.0f * t) * t * t;
}

// 1 / m when m is not too small to divide by, else 0, which gives every cell full weight.
float inverseOfClosest(float m) {
    return m >= 1e-16f ? 1.0f / m : 0.0f;
}

// 1.9999999f is the float just below 2.
constexpr float kSpread2d = 1.9999999f;
constexpr float kSpread3d = 3.0f;

float watercolorSpread(float smoothness, float factor) {
    return smoothness * smoothness * factor + 1e-6f;
}

// The watercolour blend of the squared distances around the closest one, over the spread g.
template <class Sample>
float watercolorDistance(const Sample& s, float jitter, float g) {
    const float inverse = inverseOfClosest(closestSquared(s, jitter));
    float weights = 0.0f, sum = 0.0f;
    forEachCell<1>(s, jitter, [&](const Feature& f) {
        const float d2 = f.d2();
        const float w = watercolorWeight(d2, inverse, g);
        weights += w;
        sum += w * d2;
    });
    return std::sqrt(sum / weights);
}

}  // namespace

float voronoiClosest2d(float x, float y, float jitter) {
    return std::sqrt(closestSquared(sampleOf(x, y), jitter));
}

float voronoiClosest3d(float x, float y, float z, float jitter) {
    return std::sqrt(closestSquared(sampleOf(x, y, z), jitter));
}

float voronoiEdge2d(float x, float y, float jitter) {
    const Sample2d s = sampleOf(x, y);
    // The closest point; of equally close ones the first visited.
    float best = kLargest;
    float mx = 0.0f, my = 0.0f;
    int bi = 0, bj = 0;
    for (int dj = -1; dj <= 1; ++dj) {
        for (int di = -1; di <= 1; ++di) {
            const Feature f = featureOf(s, di, dj, jitter);
            const float d2 = f.d2();
            if (d2 < best) {
                best = d2;
                mx = f.x, my = f.y;
                bi = di, bj = dj;
            }
        }
    }
    // The closest bisector between that point and the points around it; the point itself, at
    // no distance from m, is left out.
    float nearest = kLargest;
    for (int b = -2; b <= 2; ++b) {
        for (int a = -2; a <= 2; ++a) {
            const Feature r = featureOf(s, bi + a, bj + b, jitter);
            const float ex = r.x - mx, ey = r.y - my;
            const float e = ex * ex + ey * ey;
            if (!(e > 1e-24f)) continue;
            const float along = 0.5f * (mx + r.x) * ex + 0.5f * (my + r.y) * ey;
            nearest = std::fmin(nearest, along * along / e);
        }
    }
    return std::sqrt(nearest);
}

float voronoiEdge3d(float x, float y, float z, float jitter) {
    float first = kLargest, second = kLargest;
    forEachCell<1>(sampleOf(x, y, z), jitter, [&](const Feature& f) {
        const float d2 = f.d2();
        if (d2 <= first) {
            second = first;
            first = d2;
        } else {
            second = std::fmin(second, d2);
        }
    });
    return std::sqrt(second) - std::sqrt(first);
}

float voronoise2d(float x, float y, float jitter, float smoothness) {
    const float exponent = voronoiseExponent(smoothness);
    float weights = 0.0f, sum = 0.0f;
    forEachCell<2>(sampleOf(x, y), jitter, [&](const Feature& f) {
        const float d2 = f.d2();
        const float d = std::sqrt(d2);
        const float w = voronoiseWeight(falloff2d(d, d2), smoothness, exponent, true);
        weights += w;
        sum += w * d;
    });
    if (weights >= kSmallestNormal) return sum / weights;
    return sum >= weights ? 1.0f : 0.0f;
}

float voronoise3d(float x, float y, float z, float jitter, float smoothness) {
    const float exponent = voronoiseExponent(smoothness);
    float weights = 0.0f, sum = 0.0f;
    forEachCell<2>(sampleOf(x, y, z), jitter, [&](const Feature& f) {
        const float d2 = f.d2();
        if (d2 >= 3.0f) return;
        const float d = std::sqrt(d2);
        const float w = voronoiseWeight(falloff3d(d, d2), smoothness, exponent, false);
        weights += w;
        sum += w * d;
    });
    if (weights >= kSmallestNormal) return sum / weights;
    return sum >= weights ? 1.0f : 0.0f;
}

float voronoiWatercolor2d(float x, float y, float jitter, float smoothness) {
    return watercolorDistance(sampleOf(x, y), jitter, watercolorSpread(smoothness, kSpread2d));
}

float voronoiWatercolor3d(float x, float y, float z, float jitter, float smoothness) {
    return watercolorDistance(sampleOf(x, y, z), jitter, watercolorSpread(smoothness, kSpread3d));
}

namespace {

template <class Sample>
math::Vec3f closestCellColour(const Sample& s, float jitter) {
    float best = kLargest;
    math::Vec3f colour(0.0f, 0.0f, 0.0f);
    forEachCell<1>(s, jitter, [&](Feature f) {
        const float d2 = f.d2();
        if (d2 <= best) {
            best = d2;
            colour = f.colour();
        }
    });
    return colour;
}

// sum / weights, or `otherwise` when the weights are too small to divide by.
math::Vec3f weightedMean(const math::Vec3f& sum, float weights, const math::Vec3f& otherwise) {
    if (!(weights >= kSmallestNormal)) return otherwise;
    return math::Vec3f(sum.x / weights, sum.y / weights, sum.z / weights);
}

void accumulate(math::Vec3f& sum, float& weights, float w, const math::Vec3f& colour) {
    sum = sum + colour * w;
    weights += w;
}

}  // namespace

math::Vec3f voronoiCellColor2d(float x, float y, float jitter) {
    return closestCellColour(sampleOf(x, y), jitter);
}

math::Vec3f voronoiCellColor3d(float x, float y, float z, float jitter) {
    return closestCellColour(sampleOf(x, y, z), jitter);
}

math::Vec3f voronoiseColor2d(float x, float y, float jitter, float smoothness) {
    const float exponent = voronoiseExponent(smoothness);
    math::Vec3f sum(0.0f, 0.0f, 0.0f);
    float weights = 0.0f;
    forEachCell<2>(sampleOf(x, y), jitter, [&](Feature f) {
        const float d2 = f.d2();
        const float w = voronoiseWeight(falloff2d(std::sqrt(d2), d2), smoothness, exponent, false);
        accumulate(sum, weights, w, f.colour());
    });
    return weightedMean(sum, weights, math::Vec3f(1.0f, 1.0f, 1.0f));
}

math::Vec3f voronoiseColor3d(float x, float y, float z, float jitter, float smoothness) {
    const float exponent = voronoiseExponent(smoothness);
    math::Vec3f sum(0.0f, 0.0f, 0.0f);
    float weights = 0.0f;
    forEachCell<2>(sampleOf(x, y, z), jitter, [&](Feature f) {
        const float d2 = f.d2();
        if (d2 >= 3.0f) return;
        const float w = voronoiseWeight(falloff3d(std::sqrt(d2), d2), smoothness, exponent, false);
        accumulate(sum, weights, w, f.colour());
    });
    return weightedMean(sum, weights, math::Vec3f(0.0f, 0.0f, 0.0f));
}

math::Vec3f voronoiWatercolorColor(float x, float y, float z, float jitter, float smoothness) {
    const Sample3d s = sampleOf(x, y, z);
    const float inverse = inverseOfClosest(closestSquared(s, jitter));
    const float g = watercolorSpread(smoothness, kSpread2d);
    math::Vec3f sum(0.0f, 0.0f, 0.0f);
    float weights = 0.0f;
    forEachCell<1>(s, jitter, [&](Feature f) {
        accumulate(sum, weights, watercolorWeight(f.d2(), inverse, g), f.colour());
    });
    return math::Vec3f(sum.x / weights, sum.y / weights, sum.z / weights);
}

}  // namespace qm::vessa_sdk::nodes

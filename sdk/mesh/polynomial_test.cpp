#include "sdk/mesh/polynomial.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using qm::vessa_sdk::impl::obb::Polynomial;

// scale * (x - r1) (x - r2) ...
Polynomial withRoots(const std::vector<double>& roots, double scale = 1) {
    Polynomial p(scale, 0);
    for (const double r : roots) p = p * Polynomial(-r, 1);
    return p;
}

// Built as products of linear factors, so the products are checked on the way.
TEST(Polynomial, SignChangesAreTheRootsOfOddMultiplicityInside) {
    const struct {
        const char* name;
        Polynomial p;
        std::vector<double> changes;  // within (-1, 1)
        double tolerance = 1e-9;
    } cases[] = {
        {"three simple roots", withRoots({-0.5, 0.1, 0.7}), {-0.5, 0.1, 0.7}},
        {"a double root is no change", withRoots({-0.2, 0.3, 0.3}, -2), {-0.2}},
        // Rounding moves a triple root by about the cube root of the precision.
        {"a triple root is one", withRoots({0.25, 0.25, 0.25}), {0.25}, 1e-5},
        {"roots outside and on the ends", withRoots({-3, -1, 1, 0.5}), {0.5}},
        {"close roots", withRoots({0.3, 0.3 + 1e-6}), {0.3, 0.3 + 1e-6}},
        {"six roots",
         withRoots({-0.9, -0.6, -0.1, 0.2, 0.55, 0.95}, 1e-3),
         {-0.9, -0.6, -0.1, 0.2, 0.55, 0.95}},
        {"a constant", withRoots({}, 5), {}},
        {"no real roots", Polynomial(1, 0, 1) * Polynomial(0.5, 1, 1), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double found[Polynomial::kMaxDegree];
        const int count = c.p.signChangesWithin(-1, 1, found);
        ASSERT_EQ(count, int(c.changes.size()));
        for (int i = 0; i < count; ++i) EXPECT_NEAR(found[i], c.changes[i], c.tolerance) << i;
    }
}

}  // namespace

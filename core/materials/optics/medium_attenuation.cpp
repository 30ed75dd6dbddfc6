/*
 * Turns optical depth and colour into weights for a medium between two directions; the public
 * forms differ only in the term or factor they hand to one shared loop, which caps the result at
 * 1.
 */
#include "core/materials/optics/medium_attenuation.h"

#include <algorithm>
#include <cmath>

namespace qm::vessa {

namespace {

// out_i = min((exp(-tau_i) + add) c_i scale, 1).
void weigh(float (&out)[8], const float (&tau)[8], const float (&c)[8], double add, double scale) {
    for (int j = 0; j < 8; ++j)
        out[j] = float(std::min((std::exp(-double(tau[j])) + add) * c[j] * scale, 1.0));
}

}  // namespace

void mediumWeight(float (&out)[8], const float (&tau)[8], const float (&c)[8], double zA,
                  double zB) {
    // The cosines are compared with their signs, so 0.5 and -0.5 count as different: at tau 0 a
    // colour of 0.4 becomes 0.8, and 0.6 is capped at 1.
    weigh(out, tau, c, 0, std::fabs(zA - zB) > 1e-16 ? 2 : 1);
}

void mediumWeightDir(float (&out)[8], const float (&tau)[8], const float (&c)[8], const double3& a,
                     const double3& b) {
    mediumWeight(out, tau, c, a.z, b.z);
}

void mediumWeightSum(float (&out)[8], const float (&tau)[8], const float (&c)[8], double zA,
                     double zB) {
    // Cosines of 0.5 and 0.5 add 1 to the attenuation, so at tau 0 a colour of 0.3 gives 0.6.
    weigh(out, tau, c, 1 / (zA + zB), 1);
}

void mediumWeightSumDir(float (&out)[8], const float (&tau)[8], const float (&c)[8],
                        const double3& a, const double3& b) {
    mediumWeightSum(out, tau, c, std::fabs(a.z), b.z);
}

}  // namespace qm::vessa

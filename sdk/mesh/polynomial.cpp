#include "sdk/mesh/polynomial.h"

#include <cmath>
#include <utility>

namespace qm::vessa_sdk::impl::obb {

namespace {

// Newton steps kept inside a bracket that holds one sign change; a step that would leave it
// halves the bracket instead. A step shorter than kTolerance (relative) ends the search: the
// root is then within rounding.
constexpr int kMaxSteps = 200;
constexpr double kTolerance = 1e-15;

// The coefficients of p(x + shift) from those of p, of degree n, in place.
void shiftBy(double* c, int n, double shift) {
    for (int i = 0; i < n; ++i)
        for (int j = n - 1; j >= i; --j) c[j] += shift * c[j + 1];
}

}  // namespace

bool Polynomial::mayChangeSignWithin(double lower, double upper, int n) const {
    // Descartes' rule of signs after x = lower + (upper - lower) / (1 + y) maps (lower, upper)
    // onto y in (0, infinity): no sign change among the coefficients, no positive root.
    double c[kMaxDegree + 1];
    for (int i = 0; i <= n; ++i) c[i] = m_coefficients[i];
    shiftBy(c, n, lower);
    double scale = 1;
    for (int i = 0; i <= n; ++i, scale *= upper - lower) c[i] *= scale;
    for (int i = 0; i < n - i; ++i) std::swap(c[i], c[n - i]);
    shiftBy(c, n, 1);
    double sign = 0;
    for (int i = 0; i <= n; ++i) {
        if (c[i] == 0) continue;
        if (sign != 0 && (c[i] > 0) != (sign > 0)) return true;
        sign = c[i];
    }
    return false;
}

int Polynomial::degree() const {
    int n = kMaxDegree;
    while (n > 0 && m_coefficients[n] == 0) --n;
    return n;
}

double Polynomial::operator()(double x) const {
    double value = 0;
    for (int i = degree(); i >= 0; --i) value = value * x + m_coefficients[i];
    return value;
}

Polynomial Polynomial::derivative() const {
    Polynomial d;
    for (int i = 1; i <= kMaxDegree; ++i) d.m_coefficients[i - 1] = i * m_coefficients[i];
    return d;
}

Polynomial Polynomial::operator*(const Polynomial& other) const {
    Polynomial product;
    const int n = degree(), m = other.degree();
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= m && i + j <= kMaxDegree; ++j)
            product.m_coefficients[i + j] += m_coefficients[i] * other.m_coefficients[j];
    return product;
}

Polynomial Polynomial::operator-(const Polynomial& other) const {
    Polynomial difference;
    for (int i = 0; i <= kMaxDegree; ++i)
        difference.m_coefficients[i] = m_coefficients[i] - other.m_coefficients[i];
    return difference;
}

int Polynomial::signChangesWithin(double lower, double upper, double* roots) const {
    const int n = degree();
    if (n == 0 || !(lower < upper) || !mayChangeSignWithin(lower, upper, n)) return 0;
    // Between the sign changes of the derivative the polynomial is monotone: one root at most.
    double turns[kMaxDegree];
    const int turnCount = n == 1 ? 0 : derivative().signChangesWithin(lower, upper, turns);
    const Polynomial slope = derivative();
    int count = 0;
    double a = lower, fa = (*this)(lower);
    for (int t = 0; t <= turnCount; ++t) {
        const double b = t < turnCount ? turns[t] : upper;
        const double fb = (*this)(b);
        if ((fa < 0 && fb > 0) || (fa > 0 && fb < 0)) {
            double low = a, high = b, x = 0.5 * (a + b);
            const bool risesAtLow = fa < 0;
            for (int step = 0; step < kMaxSteps; ++step) {
                const double f = (*this)(x);
                if (f == 0) break;
                if ((f < 0) == risesAtLow)
                    low = x;
                else
                    high = x;
                const double d = slope(x);
                if (d != 0 && std::fabs(f / d) <= kTolerance * (1 + std::fabs(x))) break;
                double next = d != 0 ? x - f / d : low;
                if (!(next > low && next < high)) next = 0.5 * (low + high);
                if (next <= low || next >= high) break;
                x = next;
            }
            roots[count++] = x;
        }
        a = b;
        fa = fb;
    }
    return count;
}

}  // namespace qm::vessa_sdk::impl::obb

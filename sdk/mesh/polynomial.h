#pragma once

#include <array>

// Real polynomials of low degree in one variable, for the closed-form steps of the box search.
namespace qm::vessa_sdk::impl::obb {

class Polynomial {
public:
    static constexpr int kMaxDegree = 8;

    Polynomial() = default;
    // c0 + c1 x + c2 x^2.
    Polynomial(double c0, double c1, double c2 = 0) : m_coefficients{c0, c1, c2} {}

    double coefficient(int power) const { return m_coefficients[power]; }
    void setCoefficient(int power, double value) { m_coefficients[power] = value; }

    double operator()(double x) const;
    Polynomial derivative() const;
    // The product's degree must stay within kMaxDegree.
    Polynomial operator*(const Polynomial& other) const;
    Polynomial operator-(const Polynomial& other) const;

    // The points of (lower, upper) where the polynomial changes sign, in increasing order, into
    // `roots` (room for kMaxDegree); returns how many. A root of even multiplicity is no sign
    // change and is left out.
    int signChangesWithin(double lower, double upper, double* roots) const;

private:
    int degree() const;
    // False when the polynomial, of degree n, surely has no root within (lower, upper).
    bool mayChangeSignWithin(double lower, double upper, int n) const;

    std::array<double, kMaxDegree + 1> m_coefficients{};
};

}  // namespace qm::vessa_sdk::impl::obb

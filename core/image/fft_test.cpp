// The one-dimensional transforms against numpy.fft, their plans and their closed forms.
#include "core/image/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "core/image/fft_plan.h"
#include "core/testing/image_test_support.h"

namespace qm::vessa {
namespace {

using qm::testing::BinaryWriter;
using qm::testing::TempFolder;
using testing::imageOracle;

// Values in [-1, 1) from a fixed seed, so a failing case can be repeated; n = 0 gives an empty
// vector.
std::vector<Complex> randomComplex(uint64 n, uint32 seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-1, 1);
    std::vector<Complex> values(n);
    for (Complex& v : values) v = {value(random), value(random)};
    return values;
}

// Every length runs in both directions into one file, and its real-input transform into a second,
// each judged by its own oracle mode.
TEST(Fft1d, MatchesNumpyForEveryPowerOfTwoUpTo4096) {
    TempFolder folder;
    BinaryWriter complexOut(folder / "complex.bin"), realOut(folder / "real.bin");
    for (uint32 n = 1; n <= 4096; n *= 2)
        for (const FftDirection direction : {FftDirection::Forward, FftDirection::Inverse}) {
            const std::vector<Complex> in = randomComplex(n, n + uint32(direction));
            std::vector<Complex> out(n);
            ASSERT_TRUE(fft1d(out, in, direction)) << n;
            complexOut.put(n).put(uint32(direction)).put(in.data(), n).put(out.data(), n);
            // The real transform takes no direction, so it runs once per length, on the real parts
            // of the forward input. It can reuse the output vector, whose complex result is
            // already written.
            if (direction == FftDirection::Inverse) continue;
            std::vector<float> reals(n);
            for (uint32 k = 0; k < n; ++k) reals[k] = in[k].re;
            ASSERT_TRUE(fftReal(out, reals)) << n;
            realOut.put(n).put(reals.data(), n).put(out.data(), n);
        }
    // Both files are closed before the oracle reads them, so nothing is left in a buffer.
    ASSERT_TRUE(complexOut.close() && realOut.close());
    EXPECT_EQ(imageOracle("fft1d", folder / "complex.bin"), 0);
    EXPECT_EQ(imageOracle("real", folder / "real.bin"), 0);
}

// Input and output have equal lengths here, so only the length itself can cause the refusal.
TEST(Fft1d, LengthsThatAreNotPowersOfTwoAreRefusedUntouched) {
    for (const uint64 n : {0u, 3u, 12u, 1000u}) {
        const std::vector<Complex> in = randomComplex(n, 7);
        // The fill (5, 6) lies outside the range of the random input, so a stray write would show
        // in the check that follows both calls.
        std::vector<Complex> out(n, Complex{5, 6});
        EXPECT_FALSE(fft1d(out, in, FftDirection::Forward)) << n;
        std::vector<float> reals(n, 1.0f);
        EXPECT_FALSE(fftReal(out, reals)) << n;
        for (const Complex& value : out) ASSERT_TRUE(value.re == 5 && value.im == 6) << n;
    }
    // Lengths that differ between input and output.
    std::vector<Complex> in(8), out(4);
    // 8 and 4 are both valid lengths on their own; only the mismatch is refused.
    EXPECT_FALSE(fft1d(out, in, FftDirection::Forward));
}

TEST(Fft1d, PlansTakeRadixFourThenOneRadixTwo) {
    struct Case {
        uint32 n;
        std::vector<uint32> radices, remainders;
    };
    // Each remainder is the previous length divided by the stage's radix: 32 / 4 = 8, 8 / 4 = 2, 2
    // / 2 = 1. The last is 1 in every case.
    const Case cases[] = {{1, {1}, {1}},
                          {2, {2}, {1}},
                          {8, {4, 2}, {2, 1}},
                          {16, {4, 4}, {4, 1}},
                          {32, {4, 4, 2}, {8, 2, 1}}};
    for (const Case& c : cases) {
        const FftPlan* plan = fftPlan(c.n, FftDirection::Forward);
        ASSERT_NE(plan, nullptr) << c.n;
        EXPECT_EQ(plan->radices, c.radices) << c.n;
        EXPECT_EQ(plan->remainders, c.remainders) << c.n;
        // Compares addresses, not contents: a second request must return the same object.
        EXPECT_EQ(plan, fftPlan(c.n, FftDirection::Forward)) << "made once";
    }
    // 12 divides by 4 but leaves 3, so no chain of radices 4 and 2 reaches 1.
    EXPECT_EQ(fftPlan(12, FftDirection::Forward), nullptr);
    EXPECT_EQ(fftPlan(0, FftDirection::Inverse), nullptr);
}

// Equality here is exact where symmetry demands it; only the comparison with the library's cosine
// and sine allows rounding.
TEST(Fft1d, TwiddlesAreExactOnTheAxesAndConjugateInPairs) {
    const uint32 n = 64;
    const FftPlan& forward = *fftPlan(n, FftDirection::Forward);
    const FftPlan& inverse = *fftPlan(n, FftDirection::Inverse);
    EXPECT_EQ(forward.twiddles[0].re, 1.0f);
    EXPECT_EQ(forward.twiddles[n / 2].re, -1.0f);
    // Index n / 4 = 16 is a quarter turn, -i forward and +i inverse, which fixes the sign of the
    // exponent.
    EXPECT_EQ(forward.twiddles[n / 4].im, -1.0f);
    EXPECT_EQ(inverse.twiddles[n / 4].im, 1.0f);
    for (uint32 k = 1; k < n; ++k) {
        EXPECT_EQ(forward.twiddles[n - k].re, forward.twiddles[k].re) << k;
        // At k = 32 the entry is its own partner, so its imaginary part must equal its own
        // negative, which only zero does.
        EXPECT_EQ(forward.twiddles[n - k].im, -forward.twiddles[k].im) << k;
        EXPECT_EQ(inverse.twiddles[k].im, -forward.twiddles[k].im) << k;
        const double angle = -2 * std::numbers::pi * k / n;
        // The bound is about one float step for values between 0.5 and 1.
        EXPECT_NEAR(forward.twiddles[k].re, std::cos(angle), 6e-8) << k;
        EXPECT_NEAR(forward.twiddles[k].im, std::sin(angle), 6e-8) << k;
    }
}

TEST(Fft1d, ForwardThenInverseReturnsTheInputAndKeepsParseval) {
    // 256 is a power of 4 and needs radix-4 stages only; 2, 8 and 2048 also end in a radix-2
    // stage.
    for (const uint32 n : {2u, 8u, 256u, 2048u}) {
        const std::vector<Complex> in = randomComplex(n, n);
        std::vector<Complex> spectrum(n), back(n);
        ASSERT_TRUE(fft1d(spectrum, in, FftDirection::Forward));
        ASSERT_TRUE(fft1d(back, spectrum, FftDirection::Inverse));
        // Summed in double, so that adding up to 2048 terms brings in little error beyond the
        // transform's own.
        double energy = 0, spectralEnergy = 0;
        for (uint32 k = 0; k < n; ++k) {
            EXPECT_NEAR(back[k].re, in[k].re, 1e-5) << n << " " << k;
            EXPECT_NEAR(back[k].im, in[k].im, 1e-5) << n << " " << k;
            energy += double(in[k].re) * in[k].re + double(in[k].im) * in[k].im;
            spectralEnergy +=
                double(spectrum[k].re) * spectrum[k].re + double(spectrum[k].im) * spectrum[k].im;
        }
        // The forward transform divides by n: sum |X|^2 = sum |x|^2 / n.
        EXPECT_NEAR(spectralEnergy * n, energy, 1e-5 * energy) << n;
    }
}

// The run into a separate vector is the reference for the run whose output is its own input.
TEST(Fft1d, TransformsInPlace) {
    const std::vector<Complex> in = randomComplex(64, 3);
    std::vector<Complex> apart(64), inPlace = in;
    ASSERT_TRUE(fft1d(apart, in, FftDirection::Inverse));
    ASSERT_TRUE(fft1d(inPlace, inPlace, FftDirection::Inverse));
    for (uint32 k = 0; k < 64; ++k) {
        // Exact equality: sharing the storage must not change a single rounding.
        EXPECT_EQ(inPlace[k].re, apart[k].re) << k;
        EXPECT_EQ(inPlace[k].im, apart[k].im) << k;
    }
}

}  // namespace
}  // namespace qm::vessa

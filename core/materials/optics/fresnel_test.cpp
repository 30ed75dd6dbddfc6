/*
 * Checks the interface and thin-film reflectances against closed-form values, against each other
 * where two forms must agree, and against a Python oracle on random inputs. The pointers passed
 * decide which formula runs, so the tests steer by handing over either null or an array for k1 and
 * k2. The random tests write rows of doubles to a file in a temporary folder, close it, and expect
 * the oracle to return 0. Their seeds are fixed, so the generator repeats its sequence on each
 * run.
 */
#include "core/materials/optics/fresnel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/testing/oracle_test_support.h"

namespace qm::vessa {
namespace {

void fill(float (&out)[8], float value) {
    for (float& v : out) v = value;
}

// One interface with the same indices at every wavelength. The k arrays default to zeros but are
// still arrays: passing k2 selects a conductor of zero extinction, where a null pointer would
// select the dielectric form.
struct Indices {
    float n1[8], n2[8], k1[8], k2[8];
    Indices(float a, float b, float ka = 0, float kb = 0) {
        fill(n1, a);
        fill(n2, b);
        fill(k1, ka);
        fill(k2, kb);
    }
};

// The rows the closed forms fix, through every form that should give them.
TEST(SpectralFresnel, ClosedFormRows) {
    struct Case {
        const char* name;
        float cosI, n1, n2, expected;
    };
    // In the second row the squared sine is 0.75, and 0.75 * 1.5^2 = 1.6875 exceeds 1, so no
    // refracted direction exists.
    const Case cases[] = {
        {"air into glass at normal incidence", 1, 1, 1.5f, 0.04f},
        {"glass into air beyond the critical angle", 0.5f, 1.5f, 1, 1},
        {"equal indices", 0.3f, 1.33f, 1.33f, 0},
        // ((1 - 1.5) / 2.5)^2 from either side at normal incidence.
        {"glass into air at normal incidence", 1, 1.5f, 1, 0.04f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Indices ior(c.n1, c.n2);
        float R[8];
        spectralFresnel(R, c.cosI, ior.n1, ior.n2, nullptr, nullptr, nullptr, 0, 1, false);
        for (float r : R) EXPECT_NEAR(r, c.expected, 1e-6);
        // The complex form with k = 0 on both sides agrees.
        spectralFresnel(R, c.cosI, ior.n1, ior.n2, ior.k1, ior.k2, nullptr, 0, 1, false);
        for (float r : R) EXPECT_NEAR(r, c.expected, 1e-6);
        float cosT;
        EXPECT_NEAR(fresnelDielectric(cosT, c.cosI, c.n1, c.n2), c.expected, 1e-6);
    }
}

TEST(FresnelDielectric, RefractedCosine) {
    float cosT;
    // Exact comparison holds because equal indices return early, with cosI copied into cosT.
    EXPECT_EQ(fresnelDielectric(cosT, 0.37f, 1.2f, 1.2f), 0);
    EXPECT_EQ(cosT, 0.37f);
    EXPECT_EQ(fresnelDielectric(cosT, 0.5f, 1.5f, 1), 1);
    EXPECT_EQ(cosT, 0);
    // Snell: sin t = sin i / 1.5.
    fresnelDielectric(cosT, 0.6f, 1, 1.5f);
    // At cosI 0.6 the squared sine is 0.64, which refracts to 0.64 / 2.25 = 0.284 and a cosine of
    // about 0.846.
    EXPECT_NEAR(cosT, std::sqrt(1 - 0.64 / 2.25), 1e-6);
}

// A conductor without extinction is a dielectric, seen from index 1 or from n1.
TEST(SpectralFresnel, ConductorWithoutExtinctionIsTheDielectric) {
    for (float cosI : {1.0f, 0.8f, 0.4f, 0.1f, 0.01f})
        for (float n1 : {1.0f, 1.2f})
            for (float n2 : {1.33f, 1.5f, 2.4f}) {
                // Only k2 is passed on below: a k1 array without unitOutside would select the
                // absorbing form, zeros or not.
                const Indices ior(n1, n2);
                float dielectric[8], conductor[8], unit[8];
                spectralFresnel(dielectric, cosI, ior.n1, ior.n2, nullptr, nullptr, nullptr, 0, 1,
                                false);
                spectralFresnel(conductor, cosI, ior.n1, ior.n2, nullptr, ior.k2, nullptr, 0, 1,
                                false);
                // The reference for the unitOutside call has an n1 that really is 1, so at n1 =
                // 1.2 the comparison fails if the n1 passed there has any influence.
                const Indices air(1, n2);
                float plain[8];
                spectralFresnel(plain, cosI, air.n1, air.n2, nullptr, nullptr, nullptr, 0, 1,
                                false);
                spectralFresnel(unit, cosI, ior.n1, ior.n2, nullptr, ior.k2, nullptr, 0, 1, true);
                for (int j = 0; j < 8; ++j) {
                    EXPECT_NEAR(conductor[j], dielectric[j], 2e-6) << cosI << " " << n1 << n2;
                    EXPECT_NEAR(unit[j], plain[j], 2e-6) << cosI << " " << n2;
                }
            }
}

// Wavelengths with their own indices get their own answer: the shortcut of the first one's pair
// serves only those that share it.
TEST(SpectralFresnel, DispersedWavelengthsAreComputedApart) {
    float n1[8], n2[8], R[8];
    fill(n1, 1);
    // Both values occur in each group of four lanes. Serving every wavelength from the first would
    // give 0.0816 at the odd ones in place of 0.04.
    for (int j = 0; j < 8; ++j) n2[j] = j % 2 ? 1.5f : 1.8f;
    spectralFresnel(R, 1, n1, n2, nullptr, nullptr, nullptr, 0, 1, false);
    for (int j = 0; j < 8; ++j) {
        // At normal incidence both polarisations have this amplitude up to its sign, which the
        // square removes.
        const float r = (n2[j] - 1) / (n2[j] + 1);
        EXPECT_NEAR(R[j], r * r, 1e-6) << j;
    }
}

TEST(NormalReflectance8, Rows) {
    // Absorbing and lossless rows are mixed; the first gives (0.64 + 12.25) / (1.44 + 12.25) =
    // 0.94156.
    const float n[8] = {0.2f, 1, 1.5f, 2.4f, 0.05f, 3, 1, 1.33f};
    const float k[8] = {3.5f, 0, 0, 0, 4, 2, 10, 0};
    float F0[8];
    normalReflectance8(F0, n, k);
    EXPECT_NEAR(F0[0], 0.94156f, 1e-5);
    // n = 1 with k = 0 makes the numerator exactly 0, so no tolerance is needed.
    EXPECT_EQ(F0[1], 0);
    for (int j = 0; j < 8; ++j) {
        const double expected = ((n[j] - 1.0) * (n[j] - 1) + double(k[j]) * k[j]) /
                                ((n[j] + 1.0) * (n[j] + 1) + double(k[j]) * k[j]);
        EXPECT_NEAR(F0[j], expected, 1e-6) << j;
    }
}

// Random interfaces through every form against numpy's complex Fresnel equations (Born and Wolf).
TEST(SpectralFresnel, RandomInterfacesMatchNumpy) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0, 1);
    qm::testing::TempFolder folder;
    qm::testing::BinaryWriter out(folder / "fresnel.bin");
    int rows = 0;
    // Writes one wavelength as six doubles. Widening from float is exact, so the oracle gets the
    // very inputs that were used.
    auto put = [&](float cosI, float n1, float k1, float n2, float k2, float R) {
        out.put(double(cosI)).put(double(n1)).put(double(k1)).put(double(n2)).put(double(k2));
        out.put(double(R));
        ++rows;
    };
    // The five forms take turns, 250 interfaces each, and eight wavelengths per interface make the
    // 10000 rows expected at the end.
    for (int i = 0; i < 1250; ++i) {
        const float cosI = unit(random);
        float n1[8], n2[8], k1[8], k2[8], R[8];
        // n1 starts at 1 and n2 at 0.1, so pairs can go from the denser to the thinner side and
        // reach total internal reflection.
        for (int j = 0; j < 8; ++j) {
            n1[j] = 1 + unit(random);
            n2[j] = 0.1f + 3 * unit(random);
            k1[j] = 0.2f * unit(random);
            k2[j] = 5 * unit(random);
        }
        switch (i % 5) {
            case 0:  // two dielectrics
                spectralFresnel(R, cosI, n1, n2, nullptr, nullptr, nullptr, 0, 1, false);
                for (int j = 0; j < 8; ++j) put(cosI, n1[j], 0, n2[j], 0, R[j]);
                break;
            case 1:  // a conductor of relative index
                spectralFresnel(R, cosI, n1, n2, nullptr, k2, nullptr, 0, 1, false);
                for (int j = 0; j < 8; ++j) put(cosI, n1[j], 0, n2[j], k2[j], R[j]);
                break;
            case 2:  // a conductor seen from index 1
                // k1 is passed although it must not count: the rows record an outside of index 1
                // without absorption, which is right only if unitOutside takes precedence.
                spectralFresnel(R, cosI, n1, n2, k1, k2, nullptr, 0, 1, true);
                for (int j = 0; j < 8; ++j) put(cosI, 1, 0, n2[j], k2[j], R[j]);
                break;
            case 3:  // two absorbing media
                spectralFresnel(R, cosI, n1, n2, k1, k2, nullptr, 0, 1, false);
                for (int j = 0; j < 8; ++j) put(cosI, n1[j], k1[j], n2[j], k2[j], R[j]);
                break;
            default:  // an absorbing medium onto a dielectric
                spectralFresnel(R, cosI, n1, n2, k1, nullptr, nullptr, 0, 1, false);
                for (int j = 0; j < 8; ++j) put(cosI, n1[j], k1[j], n2[j], 0, R[j]);
        }
    }
    // A failed close ends the test here, so the oracle is not run on an incomplete file.
    ASSERT_TRUE(out.close());
    EXPECT_EQ(rows, 10000);
    EXPECT_EQ(qm::testing::runOracle(VESSA_MATERIALS_TESTDATA, "bsdf_oracle.py",
                                     "fresnel " + (folder / "fresnel.bin")),
              0);
}

const float kWavelengths[8] = {400, 430, 470, 520, 560, 610, 660, 700};

TEST(ThinFilm, NoThicknessIsThePlainInterface) {
    const Indices ior(1, 1.5f, 0, 0);
    float withFilm[8], plain[8];
    // Wavelengths and a film index are given, so the thickness of 0 alone keeps this call off the
    // film form. Both calls then run the same code, hence the exact comparison.
    spectralFresnel(withFilm, 0.7f, ior.n1, ior.n2, nullptr, nullptr, kWavelengths, 0, 1.3f, false);
    spectralFresnel(plain, 0.7f, ior.n1, ior.n2, nullptr, nullptr, nullptr, 0, 1, false);
    for (int j = 0; j < 8; ++j) EXPECT_EQ(withFilm[j], plain[j]);
}

// A base that reflects everything (n = k = 0 transmits no wave) gives back all the light that
// enters the film, whatever its phase.
TEST(ThinFilm, OverAPerfectMirrorEverythingComesBack) {
    const Indices mirror(1, 0, 0, 0);
    // Thickness and angle vary the phase, while a film of real index absorbs nothing, so the
    // result has to stay at 1.
    for (float thickness : {50.0f, 123.0f, 400.0f, 1000.0f})
        for (float cosI : {1.0f, 0.6f, 0.2f}) {
            float R[8];
            spectralFresnel(R, cosI, mirror.n1, mirror.n2, nullptr, mirror.k2, kWavelengths,
                            thickness, 1.45f, false);
            for (int j = 0; j < 8; ++j) EXPECT_NEAR(R[j], 1, 1e-5) << thickness << " " << cosI;
        }
}

// An anti-reflection coating: index sqrt(1.5), a quarter of the wavelength thick, on glass.
TEST(ThinFilm, QuarterWaveCoatingCancelsTheReflection) {
    // With this index the ratios 1 : 1.2247 and 1.2247 : 1.5 are equal, so both faces reflect the
    // same amplitude. The film is about 112.3 nm thick, and the wave from the base returns half a
    // wavelength behind and cancels the first.
    const float filmIndex = std::sqrt(1.5f);
    const float lambda0 = 550;
    float wavelengths[8], R[8];
    fill(wavelengths, lambda0);
    // Here the round trip of 275 nm is 0.6875 of a wavelength instead of half, so the cancellation
    // is only partial.
    wavelengths[7] = 400;
    const Indices glass(1, 1.5f);
    spectralFresnel(R, 1, glass.n1, glass.n2, nullptr, nullptr, wavelengths,
                    lambda0 / (4 * filmIndex), filmIndex, false);
    for (int j = 0; j < 7; ++j) EXPECT_NEAR(R[j], 0, 1e-5) << j;
    // Away from the design wavelength some of the bare glass's 4% comes back.
    EXPECT_GT(R[7], 0.002f);
    EXPECT_LT(R[7], 0.04f);
}

// Random films on dielectric and absorbing bases against numpy's Airy sum of the amplitudes
// reflected by a layer, per polarisation.
TEST(ThinFilm, RandomFilmsMatchTheAirySum) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0, 1);
    qm::testing::TempFolder folder;
    qm::testing::BinaryWriter out(folder / "films.bin");
    for (int i = 0; i < 125; ++i) {
        const float cosI = 0.05f + 0.95f * unit(random);
        const float thickness = 10 + 990 * unit(random);
        const float filmIndex = 1.05f + 1.5f * unit(random);
        float n1[8], n2[8], k2[8], R[8];
        for (int j = 0; j < 8; ++j) {
            // The outside index lies below every film and base index drawn, so a base without
            // absorption never causes total internal reflection.
            n1[j] = 1;
            n2[j] = 1.1f + 2 * unit(random);
            // Even films lie on a lossless base and odd ones on an absorbing base, both through a
            // k2 array.
            k2[j] = i % 2 ? 4 * unit(random) : 0;
        }
        spectralFresnel(R, cosI, n1, n2, nullptr, k2, kWavelengths, thickness, filmIndex, false);
        for (int j = 0; j < 8; ++j) {
            // Eight doubles per wavelength, with the reflectance last; 125 films give 1000 rows.
            out.put(double(cosI)).put(double(n1[j])).put(double(filmIndex)).put(double(n2[j]));
            out.put(double(k2[j])).put(double(thickness)).put(double(kWavelengths[j]));
            out.put(double(R[j]));
        }
    }
    ASSERT_TRUE(out.close());
    EXPECT_EQ(qm::testing::runOracle(VESSA_MATERIALS_TESTDATA, "bsdf_oracle.py",
                                     "thinfilm " + (folder / "films.bin")),
              0);
}

}  // namespace
}  // namespace qm::vessa

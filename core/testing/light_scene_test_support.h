// A scene of the built-in node types for the tests of the lights, with test node types whose
// Eval entry points (defined once, in core/lights/emitter_test.cpp, and found by name in the test
// program) answer what the test sets: a colour, a real, and the spectra of a "temperature" and
// an "spd" node (types of their own derived from the built-in ones, which the lights tell by
// their bases); and wavelength sets laid on the spectral grid, so that a test can read a light's
// radiance at every bin.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "core/sampling/spectral_bases.h"
#include "core/sampling/wavelength_sets.h"
#include "corelib/buf_ref.h"
#include "corelib/math_types.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/output_handle.h"
#include "sdk/api/scene_handle.h"
#include "sdk/testing/bound_types_test_support.h"

namespace qm::vessa::testing {

// What the test nodes answer.
struct LightTestAnswers {
    math::Rgba colour{1, 1, 1, 1};
    double real = 1;
    std::vector<double> spectrum;  // wavelength, value, wavelength, value, ...

    BufRef spectrumBuffer() const {
        return BufRef{const_cast<double*>(spectrum.data()),
                      DataType::Vec2d,
                      spectrum.size() / 2,
                      0,
                      0,
                      false};
    }
};
inline LightTestAnswers& lightTestAnswers() {
    static LightTestAnswers answers;
    return answers;
}

constexpr const char* kLightTestTypes = R"({
    "lightColour": {"outputs": {"outColor": {"type": "rgba"}}},
    "lightReal": {"outputs": {"outValue": {"type": "real"}}},
    "lightTemperature": {"bases": ["temperature"]},
    "lightSpd": {"bases": ["spd"]},
    "testLight": {"bases": ["light"], "inputs": {
        "unit": {"type": "string", "value": "watts"}, "diffuse": {"type": "real", "value": 10},
        "color": {"type": "rgba", "value": 0.5}}}
})";

// The set of the eight grid bins from `first` on: the wavelengths of the bins and the emission
// basis there, the rest zero.
inline WavelengthSet gridSet(uint32 first) {
    WavelengthSet set{};
    for (uint32 j = 0; j < 8; ++j) {
        const uint32 bin = first + j;
        set.bin[j] = bin;
        set.wavelength[j] = kSpectralFirstNm + (kSpectralLastNm - kSpectralFirstNm) * bin / 255.0f;
        set.emitR[j] = emissionBasis[0][bin];
        set.emitG[j] = emissionBasis[1][bin];
        set.emitB[j] = emissionBasis[2][bin];
    }
    return set;
}

struct LightSceneFixture : ::testing::Test {
    vessa_sdk::Scene sdk;

    void SetUp() override {
        lightTestAnswers() = LightTestAnswers();
        ASSERT_TRUE(sdk.loadDefs("load-core-nodes-only"));
        vessa_sdk::testing::defineBoundTypes(sdk, kLightTestTypes);
    }

    vessa_sdk::Node create(const char* type, const char* name) {
        vessa_sdk::Node made = sdk.createNode(type, name);
        EXPECT_TRUE(made) << type;
        return made;
    }
    // An "emitter" of the energy in the unit.
    vessa_sdk::Node emitter(const char* unit, double energy, const char* name = "glow") {
        vessa_sdk::Node made = create("emitter", name);
        made.input("unit").setString(unit);
        made.input("energy").setReal(energy);
        return made;
    }
    // The colour source of the type ("lightColour", "lightTemperature", "lightSpd") connected to
    // "color".
    vessa_sdk::Node connectColour(vessa_sdk::Node light, const char* type) {
        vessa_sdk::Node source = create(type, type);
        EXPECT_TRUE(light.input("color").connect(source.output("outColor")));
        return source;
    }
};

}  // namespace qm::vessa::testing

// Choosing the sensor's tone mapper from its tonemapping node, on nodes of the built-in types
// with their definitions' defaults, and the clamps of values a scene file may hold.
#include "core/image/tonemapper_set.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "core/testing/tonemap_test_support.h"
#include "corelib/test_support.h"
#include "sdk/api/input_handle.h"

namespace qm::vessa {
namespace {

// Two types that configure does not name: one derives from the common base alone and must end in
// the pass-through, the other must be taken for its base "reinhard".
constexpr const char* kTypes = R"({
    "customTonemapper": {"bases": ["tonemapping"]},
    "softReinhard": {"bases": ["reinhard"]}
})";

// The sensor starts without a set or an active operator. It lives through a whole test, so
// successive reads in one test act on the same set and see what the earlier ones left.
struct TonemapperChoice : ::testing::Test {
    vessa_sdk::Scene sdk;
    vessa_sdk::Node sensorNode;
    Sensor sensor;

    void SetUp() override {
        ASSERT_TRUE(sdk.loadDefs("load-core-nodes-only"));
        ASSERT_TRUE(sdk.parseDefs(kTypes));
        sensorNode = sdk.createNode("sensor", "Sensor1");
    }
    // Creates a new node for each call and puts it in place of the one connected before, so the
    // next read finds a node it does not remember and configures from it.
    vessa_sdk::Node connect(const char* type) {
        const vessa_sdk::Node node = sdk.createNode(type);
        sensorNode.input("tonemapping") = node;
        return node;
    }
    // The log of one read.
    std::string read() {
        return qm::testing::consoleOutputOf([&] { readTonemapping(sensor, sensorNode); });
    }
    // Valid only after a first read(), which makes the set; before that the pointer is null.
    TonemapperSet& set() { return *sensor.tonemappers; }
};

TEST_F(TonemapperChoice, WithoutANodeColoursPassThrough) {
    EXPECT_EQ(sensor.activeTonemapper, nullptr);
    read();
    ASSERT_TRUE(sensor.tonemappers);
    EXPECT_EQ(sensor.activeTonemapper, &set().reinhard);
    EXPECT_EQ(set().reinhard.exposureBias, 1);
    EXPECT_EQ(set().reinhard.burn, 1);
    // Two components lie above 1, so an operator that clipped or compressed bright values would
    // fail the exact comparison.
    const float3 xyz(0.3f, 2.5f, 7);
    EXPECT_EQ(sensor.activeTonemapper->apply(xyz), xyz);
    // A set keeps its place once made.
    TonemapperSet* made = sensor.tonemappers.get();
    // The active operator is a pointer into the set, so a second read that replaced the set would
    // leave earlier pointers dangling.
    read();
    EXPECT_EQ(sensor.tonemappers.get(), made);
}

// Each type gives its operator, configured from the definition's defaults or the values set.
TEST_F(TonemapperChoice, EachTypeConfiguresItsOperator) {
    // A null `change` leaves the node at its definition's defaults. `expected` gives the address
    // the active pointer must equal, and `check` looks at the values written there.
    const struct {
        const char* type;
        std::function<void(vessa_sdk::Node&)> change;
        std::function<Tonemapping*(TonemapperSet&)> expected;
        std::function<void(TonemapperSet&)> check;
    } rows[] = {
        {"linear", [](vessa_sdk::Node& n) { n.input("exposureBias") = 2.0; },
         [](TonemapperSet& s) { return &s.reinhard; },
         [](TonemapperSet& s) {
             EXPECT_EQ(s.reinhard.exposureBias, 2);
             // "linear" has no burn of its own: it is Reinhard with burn held at 1.
             EXPECT_EQ(s.reinhard.burn, 1);
         }},
        {"reinhard", nullptr, [](TonemapperSet& s) { return &s.reinhard; },
         [](TonemapperSet& s) {
             EXPECT_EQ(s.reinhard.exposureBias, 1);
             // The definition's default of 75 percent, as a factor.
             EXPECT_FLOAT_EQ(s.reinhard.burn, 0.75f);
         }},
        {"softReinhard", [](vessa_sdk::Node& n) { n.input("burn") = 20.0; },
         [](TonemapperSet& s) { return &s.reinhard; },
         [](TonemapperSet& s) { EXPECT_FLOAT_EQ(s.reinhard.burn, 0.2f); }},
        {"falseColor", [](vessa_sdk::Node& n) { n.input("gamma") = 2.2; },
         [](TonemapperSet& s) { return &s.falseColor; },
         [](TonemapperSet& s) {
             EXPECT_EQ(s.falseColor.exposureBias, 1);
             EXPECT_FLOAT_EQ(s.falseColor.gamma, 2.2f);
         }},
        {"aces", [](vessa_sdk::Node& n) { n.input("exposureBias") = 3.0; },
         [](TonemapperSet& s) { return &s.aces; },
         [](TonemapperSet& s) { EXPECT_EQ(s.aces.exposureBias, 3); }},
        {"filmicHable", nullptr, [](TonemapperSet& s) { return &s.filmicHable; },
         [](TonemapperSet& s) {
             const FilmicHable& f = s.filmicHable;
             EXPECT_FLOAT_EQ(f.A, 0.15f);
             EXPECT_FLOAT_EQ(f.B, 0.5f);
             EXPECT_FLOAT_EQ(f.C, 0.1f);
             EXPECT_FLOAT_EQ(f.D, 0.2f);
             EXPECT_FLOAT_EQ(f.E, 0.02f);
             EXPECT_FLOAT_EQ(f.F, 0.3f);
             // One over the curve's value at the white point 11.2: 19.38 / 24.476 - 0.02 / 0.3 is
             // about 0.7251, and its inverse about 1.3791.
             EXPECT_NEAR(f.whiteScale, 1.3790643f, 1e-6f);
             EXPECT_EQ(f.exposureBias, 1);
         }},
        {"filmicHable",
         [](vessa_sdk::Node& n) {
             n.input("type") = "uncharted2";
             n.input("whitePoint") = 3.0;  // not read for the fixed curve
         },
         [](TonemapperSet& s) { return &s.filmicHable; },
         [](TonemapperSet& s) {
             EXPECT_FLOAT_EQ(s.filmicHable.whiteScale, 1.3790643f);
             // The fixed curve brings its own bias of 2; the row above, with the node's default,
             // gets 1.
             EXPECT_EQ(s.filmicHable.exposureBias, 2);
         }},
        {"visionTone", [](vessa_sdk::Node& n) { n.input("exposureBias") = 0.5; },
         [](TonemapperSet& s) { return &s.visionTone; },
         [](TonemapperSet& s) {
             // The model is a pointer that the next lines follow, so a null one has to end this
             // check first.
             ASSERT_NE(s.visionTone.model(), nullptr);
             // configure multiplies the bias by 5: 0.5 * 5 = 2.5.
             EXPECT_FLOAT_EQ(s.visionTone.model()->exposure, 2.5f);
             EXPECT_EQ(s.visionTone.model()->contrast, 2);
             EXPECT_EQ(s.visionTone.model()->vibrance, 1);
         }},
        {"cameraResponse", [](vessa_sdk::Node& n) { n.input("model") = "PORTRA_800CD"; },
         [](TonemapperSet& s) { return &s.cameraResponse; },
         [](TonemapperSet& s) {
             EXPECT_EQ(s.cameraResponse.model(), "PORTRA_800CD");
             EXPECT_EQ(s.cameraResponse.exposureBias, 1);
             EXPECT_FLOAT_EQ(s.cameraResponse.burn, 0.75f);
         }},
        {"customTonemapper", [](vessa_sdk::Node& n) { n.input("exposureBias") = 4.0; },
         [](TonemapperSet& s) { return &s.reinhard; },
         [](TonemapperSet& s) {
             // The node's exposureBias of 4 must not get through: an unknown type passes colours
             // unchanged.
             EXPECT_EQ(s.reinhard.exposureBias, 1);
             EXPECT_EQ(s.reinhard.burn, 1);
         }},
    };
    // The rows share one set, so their order matters: "linear" leaves bias 2 for "reinhard" to
    // reset to 1, and "softReinhard" leaves burn 0.2 for "customTonemapper" to reset to 1.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        vessa_sdk::Node node = connect(row.type);
        if (row.change) row.change(node);
        read();
        EXPECT_EQ(sensor.activeTonemapper, row.expected(set()));
        row.check(set());
    }
}

// The node is read again only when it reports a change or another node is connected; a
// disconnected node gives the pass-through.
TEST_F(TonemapperChoice, ANodeIsReadAgainOnlyWhenChangedOrReplaced) {
    vessa_sdk::Node aces = connect("aces");
    read();
    ASSERT_EQ(sensor.activeTonemapper, &set().aces);
    // With the change mark cleared, the 7 written straight into the operator serves as a marker: a
    // read that configured again would put the node's own bias back.
    aces.setDirty(false);
    set().aces.exposureBias = 7;
    read();
    EXPECT_EQ(set().aces.exposureBias, 7);
    aces.input("exposureBias") = 2.0;
    // Makes sure the new value is reported as a change; without that the next read would rightly
    // skip the node.
    ASSERT_TRUE(aces.dirty(true));
    read();
    EXPECT_EQ(set().aces.exposureBias, 2);

    // Another node that reports no change is still read: it is not the one the operator came
    // from.
    vessa_sdk::Node reinhard = sdk.createNode("reinhard");
    sensorNode.input("tonemapping") = reinhard;
    // With no change to report, only the comparison with the remembered node can cause this read.
    reinhard.setDirty(false);
    read();
    EXPECT_EQ(sensor.activeTonemapper, &set().reinhard);

    sensorNode.input("tonemapping") = vessa_sdk::Node();
    read();
    EXPECT_EQ(sensor.activeTonemapper, &set().reinhard);
    // Burn tells the two uses of the Reinhard operator apart: the node connected before gave 0.75,
    // the pass-through gives 1. The pointer is the same for both.
    EXPECT_EQ(set().reinhard.burn, 1);
    sensorNode.input("tonemapping") = aces;
    // The aces node was read earlier in this test and is unchanged, yet it must be read again,
    // since the disconnection replaced the remembered node with an empty one.
    aces.setDirty(false);
    read();
    EXPECT_EQ(sensor.activeTonemapper, &set().aces);
}

// The input at a path of member names ("toe.strength").
vessa_sdk::Input inputAt(const vessa_sdk::Node& node, const std::string& path) {
    // Splits at the first dot only, so a path has at most two levels: "toe.strength" is the input
    // "strength" inside "toe".
    const size_t dot = path.find('.');
    if (dot == std::string::npos) return node.input(path.c_str());
    return node.input(path.substr(0, dot).c_str()).input(path.substr(dot + 1).c_str());
}

// Values a scene file may hold past the definitions' ranges, or that are not numbers, are taken
// within the ranges or as the defaults; no operator is left unable to map.
TEST_F(TonemapperChoice, ValuesAreClampedOrTakenAsDefaults) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The two large aces biases take different ways: 1e300 is not finite as a float and becomes
    // the default 1, while 5e7 is finite and is clamped to 1e6. Likewise a NaN burn gives the
    // default 0.75, but 150 gives the upper bound 1.
    const struct {
        const char* type;
        const char* input;
        double value;
        std::function<void(TonemapperSet&)> check;
    } rows[] = {
        {"reinhard", "burn", 150, [](TonemapperSet& s) { EXPECT_EQ(s.reinhard.burn, 1); }},
        {"reinhard", "burn", -20, [](TonemapperSet& s) { EXPECT_EQ(s.reinhard.burn, 0); }},
        {"reinhard", "burn", nan,
         [](TonemapperSet& s) { EXPECT_FLOAT_EQ(s.reinhard.burn, 0.75f); }},
        {"reinhard", "exposureBias", nan,
         [](TonemapperSet& s) { EXPECT_EQ(s.reinhard.exposureBias, 1); }},
        {"reinhard", "exposureBias", -3,
         [](TonemapperSet& s) { EXPECT_EQ(s.reinhard.exposureBias, 0); }},
        {"aces", "exposureBias", 1e300,
         [](TonemapperSet& s) { EXPECT_EQ(s.aces.exposureBias, 1); }},
        {"aces", "exposureBias", 5e7,
         [](TonemapperSet& s) { EXPECT_EQ(s.aces.exposureBias, 1e6f); }},
        {"falseColor", "gamma", nan, [](TonemapperSet& s) { EXPECT_EQ(s.falseColor.gamma, 1); }},
        {"visionTone", "contrast", -2,
         [](TonemapperSet& s) { EXPECT_EQ(s.visionTone.model()->contrast, 0); }},
        {"visionTone", "vibrance", nan,
         [](TonemapperSet& s) { EXPECT_EQ(s.visionTone.model()->vibrance, 1); }},
        {"cameraResponse", "burn", 300,
         [](TonemapperSet& s) { EXPECT_EQ(s.cameraResponse.burn, 1); }},
        {"filmicHable", "whitePoint", nan,
         [](TonemapperSet& s) { EXPECT_NEAR(s.filmicHable.whiteScale, 1.3790643f, 1e-6f); }},
        {"filmicHable", "linear.strength", 1e30,
         [](TonemapperSet& s) { EXPECT_EQ(s.filmicHable.B, 10); }},
        {"filmicHable", "toe.denominator", 0,
         [](TonemapperSet& s) { EXPECT_EQ(s.filmicHable.F, 0.001f); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.type) + "." + row.input);
        const vessa_sdk::Node node = connect(row.type);
        inputAt(node, row.input).impl()->setReal(row.value);
        // Each row connects a new node, so this read takes place whether or not setting the value
        // marked the node as changed.
        read();
        row.check(set());
    }
}

// A filmic curve that cannot be used is reported; the curve taken before stays active, and
// without one the colours pass through.
TEST_F(TonemapperChoice, AFilmicCurveThatCannotBeUsedKeepsTheOneBefore) {
    const vessa_sdk::Node filmic = connect("filmicHable");
    // Without a toe the curve of black is 0 / 0.
    filmic.input("toe").input("strength") = 0.0;
    // At black only the toe terms remain, D * E over D * F, and both are zero when D is 0.
    std::string log = read();
    EXPECT_NE(log.find("Cannot use the filmic curve of tone mapper '"), std::string::npos) << log;
    // No filmic curve has been taken yet, so the fallback is the pass-through and not the
    // unconfigured operator.
    EXPECT_EQ(sensor.activeTonemapper, &set().reinhard);
    EXPECT_EQ(set().reinhard.burn, 1);

    filmic.input("toe").input("strength") = 0.2;
    read();
    ASSERT_EQ(sensor.activeTonemapper, &set().filmicHable);
    filmic.input("toe").input("strength") = 0.0;
    log = read();
    EXPECT_NE(log.find("Cannot use the filmic curve"), std::string::npos) << log;
    EXPECT_EQ(sensor.activeTonemapper, &set().filmicHable);
    // The refused strength of 0 must not have reached the operator: the coefficient and the white
    // scale still belong to the curve accepted before.
    EXPECT_FLOAT_EQ(set().filmicHable.D, 0.2f);
    EXPECT_NEAR(set().filmicHable.whiteScale, 1.3790643f, 1e-6f);
}

// The image steps map every pixel while the engine tracks floating-point exceptions: no operator
// divides by zero, overflows or makes a NaN of finite light, whether four colours go side by
// side or one alone, with the default exponents of 1 and with others.
TEST(TonemapperExceptions, NoOperatorRaisesAFloatingPointException) {
    // Needs no scene: the operators are set up directly, and the owner frees the set when the test
    // ends.
    const OwnedTonemapperSet owned = makeTonemapperSet();
    TonemapperSet& set = *owned;
    std::vector<float> curve(CameraResponseFunctions::kSamples);
    // A straight ramp, so the camera response has tables without a named model.
    for (size_t i = 0; i < curve.size(); ++i) curve[i] = float(i) / 1023;
    set.cameraResponse.exposureBias = 3;
    std::vector<float3> colours;
    for (const float3& rgb : testing::probeColours()) colours.push_back(rgbToXyz(rgb));
    // Greys far outside the usual range: almost black, very bright and negative.
    for (float y : {1e-30f, 1e5f, 5e7f, -1e5f}) colours.push_back(float3(y, y, y));
    std::vector<float3> out(colours.size());
    for (float exponent : {1.0f, 2.2f, 0.0f, 25.0f}) {
        SCOPED_TRACE(exponent);
        set.falseColor.set(1e3f, exponent);
        String error;
        // The exposure 5e3 is what configure would pass for a bias of 1000. The contrast is twice
        // the exponent, so exponent 1 gives the default 2, and 0 and 25 give 0 and 50.
        ASSERT_TRUE(set.visionTone.setup(5e3f, exponent * 2, 1.5f, error));
        ASSERT_TRUE(set.filmicHable.set(0.15f, 0.5f, 0.1f, 0.2f, 0.02f, 0.3f, 11.2f, 1e3f));
        set.cameraResponse.setCurveTables(curve.data(), curve.data(), curve.data());
        // Reinhard and ACES are not set up in this test, so they run with the values they were
        // made with in every round.
        const Tonemapping* operators[] = {&set.reinhard,    &set.falseColor, &set.aces,
                                          &set.filmicHable, &set.visionTone, &set.cameraResponse};
        for (size_t which = 0; which < std::size(operators); ++which) {
            const Tonemapping* op = operators[which];
            // Exception flags stay raised until cleared, so those of the setup or of the operator
            // before would otherwise be blamed on this one.
            std::feclearexcept(FE_ALL_EXCEPT);
            op->applyRow(out.data(), colours.data(), uint32(colours.size()));
            // The results are dropped: the single-colour path is run for the flags it may raise.
            for (const float3& c : colours) op->apply(c);
            // Underflow and inexact results are not in the mask: rounding is normal, and tiny
            // light such as 1e-30 may fade to zero.
            EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW), 0)
                << "operator " << which;
            // Looks at what applyRow wrote, since a value that is not finite can also be passed on
            // without raising a flag.
            for (const float3& c : out)
                EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z));
        }
    }
    // Leaves no raised flags behind for tests that run later on this thread.
    std::feclearexcept(FE_ALL_EXCEPT);
}

// The definition's enumeration is the operator's list of models, in its order.
TEST_F(TonemapperChoice, CameraResponseModelsAreTheDefinitionsEnumeration) {
    const vessa_sdk::Input model = sdk.createNode("cameraResponse").input("model");
    ASSERT_TRUE(model.isEnum());
    const auto models = cameraResponseModels();
    // Fatal on purpose: the loop indexes the enumeration by the operator's count, so the two must
    // agree first.
    ASSERT_EQ(model.enumItemCount(), models.size());
    for (uint64 i = 0; i < models.size(); ++i)
        EXPECT_EQ(model.enumItem(i).strValue(), models[i]) << i;
    // The model a new node names before anyone sets the input.
    EXPECT_EQ(model.asString(), "KODACHROME_64CD");
}

}  // namespace
}  // namespace qm::vessa

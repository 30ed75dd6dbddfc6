/*
 * Turns a sensor's tone mapping node into the settings of one operator and a pointer to it.
 * readTonemapping settles whether the node has to be read; configure then picks the operator by
 * node type, writes the checked inputs into the sensor's own set and returns the address of that
 * member. The active pointer is therefore valid only as long as the set lives. Operators that are
 * not chosen keep their last settings, which the filmic fallback relies on.
 */
#include "core/image/tonemapper_set.h"

#include <algorithm>
#include <cmath>

#include "corelib/log.h"
#include "sdk/api/input_handle.h"

namespace qm::vessa {
namespace {

// The range of the definitions' "exposureBias": larger factors overflow single precision on
// bright pixels.
constexpr float kMaxExposureBias = 1e6f;
// The ranges of the filmic curve's inputs in the definitions.
constexpr float kMaxFilmicCoefficient = 10;
constexpr float kMinFilmicDenominator = 0.001f;
constexpr float kMinWhitePoint = 0.001f, kMaxWhitePoint = 1000;

// The input's value in single precision, or `fallback` for an absent input or a value that is
// not finite there.
float realOf(const vessa_sdk::Input& input, float fallback) {
    if (!input) return fallback;
    // Narrowing comes before the check: 1e300 becomes infinite as a float and gives the fallback,
    // while 5e7 stays finite and is left to the caller's clamp.
    const float value = float(input.asReal());
    return std::isfinite(value) ? value : fallback;
}

// A "burn" input: percent as a factor in [0, 1].
float burnOf(const vessa_sdk::Node& node) {
    // 75 gives 0.75 and 150 gives 1. A NaN has to be replaced before the clamp, which would let it
    // through.
    return std::clamp(realOf(node["burn"], 75) * 0.01f, 0.0f, 1.0f);
}

// The Reinhard operator also serves the "linear" and "reinhard" types, so both fields are written:
// either may still hold an earlier node's value.
Tonemapping* passThrough(TonemapperSet& set) {
    set.reinhard.exposureBias = 1;
    set.reinhard.burn = 1;
    return &set.reinhard;
}

Tonemapping* configureFilmic(TonemapperSet& set, const vessa_sdk::Node& node, float bias) {
    FilmicHable& filmic = set.filmicHable;
    // The fixed curve is written field by field, past the check in set(); the node's exposureBias
    // and whitePoint have no effect on it.
    if (node["type"].asString() == "uncharted2") {
        filmic.A = 0.15f;
        filmic.B = 0.5f;
        filmic.C = 0.1f;
        filmic.D = 0.2f;
        filmic.E = 0.02f;
        filmic.F = 0.3f;
        filmic.whiteScale = 1.3790643f;
        filmic.exposureBias = 2;
        return &filmic;
    }
    const vessa_sdk::Input shoulder = node["shoulder"], linear = node["linear"], toe = node["toe"];
    // Within the definitions' ranges the curve's terms stay far inside single precision.
    const auto coefficient = [](const vessa_sdk::Input& input, float fallback, float low = 0) {
        return std::clamp(realOf(input, fallback), low, kMaxFilmicCoefficient);
    };
    // A refused curve leaves the earlier coefficients in place, so the fallback below can return
    // the same operator.
    if (filmic.set(coefficient(shoulder["strength"], 0.15f), coefficient(linear["strength"], 0.5f),
                   coefficient(linear["angle"], 0.1f), coefficient(toe["strength"], 0.2f),
                   coefficient(toe["numerator"], 0.02f),
                   coefficient(toe["denominator"], 0.3f, kMinFilmicDenominator),
                   std::clamp(realOf(node["whitePoint"], 11.2f), kMinWhitePoint, kMaxWhitePoint),
                   bias))
        return &filmic;
    logError(
        "Cannot use the filmic curve of tone mapper '%s': it is not finite for every colour or "
        "maps the white point to zero.",
        node.name().buf());
    // The curve taken before stays; a curve never taken maps nothing.
    return filmic.configured() ? static_cast<Tonemapping*>(&filmic) : passThrough(set);
}

Tonemapping* configure(TonemapperSet& set, const vessa_sdk::Node& node) {
    const float bias = std::clamp(realOf(node["exposureBias"], 1), 0.0f, kMaxExposureBias);
    // isTypeOf accepts derived types too: a type based on "reinhard" gets the Reinhard operator.
    if (node.isTypeOf("linear")) {
        set.reinhard.exposureBias = bias;
        set.reinhard.burn = 1;
        return &set.reinhard;
    }
    if (node.isTypeOf("falseColor")) {
        set.falseColor.set(bias, realOf(node["gamma"], 1));
        return &set.falseColor;
    }
    if (node.isTypeOf("reinhard")) {
        set.reinhard.exposureBias = bias;
        set.reinhard.burn = burnOf(node);
        return &set.reinhard;
    }
    if (node.isTypeOf("aces")) {
        set.aces.exposureBias = bias;
        return &set.aces;
    }
    if (node.isTypeOf("filmicHable")) return configureFilmic(set, node, bias);
    if (node.isTypeOf("visionTone")) {
        String error;
        // A bias of 0.5 gives exposure 2.5. Negative contrast becomes 0; vibrance is replaced only
        // when it is not finite.
        if (set.visionTone.setup(bias * 5, std::fmax(realOf(node["contrast"], 2), 0.0f),
                                 realOf(node["vibrance"], 1), error))
            return &set.visionTone;
        logError("Cannot set up tone mapper '%s': %s", node.name().buf(), error.buf());
        return passThrough(set);
    }
    if (node.isTypeOf("cameraResponse")) {
        set.cameraResponse.setModel(node["model"].asString(), bias, burnOf(node));
        return &set.cameraResponse;
    }
    return passThrough(set);
}

// The owning pointer carries this function as its deleter.
void freeTonemapperSet(TonemapperSet* set) {
    delete set;
}

}  // namespace

OwnedTonemapperSet makeTonemapperSet() {
    return OwnedTonemapperSet(new TonemapperSet, &freeTonemapperSet);
}

void readTonemapping(Sensor& sensor, vessa_sdk::Node sensorNode) {
    if (!sensor.tonemappers) sensor.tonemappers = makeTonemapperSet();
    TonemapperSet& set = *sensor.tonemappers;
    const vessa_sdk::Node node =
        sensorNode ? sensorNode["tonemapping"].asNode() : vessa_sdk::Node();
    if (!node) {
        // With the node forgotten, connecting the same one again counts as a new node, even if it
        // reports no change.
        sensor.tonemappingNode = vessa_sdk::Node();
        sensor.activeTonemapper = passThrough(set);
        return;
    }
    if (sensor.activeTonemapper && node == sensor.tonemappingNode && !node.dirty(true)) return;
    // Remembered even when configure falls back, so an unusable node that reports no further
    // change is not tried and logged again.
    sensor.tonemappingNode = node;
    sensor.activeTonemapper = configure(set, node);
}

}  // namespace qm::vessa

// The emitter base: the inputs every light reads, its units, its shading set-up and the neutral
// answers of the operations a light class fills in.
#include "core/world/emitter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/engine/render_world_flags.h"
#include "core/lights/light_units.h"
#include "core/materials/node_inputs.h"
#include "core/materials/shading_records.h"
#include "corelib/log.h"
#include "sdk/api/output_handle.h"

namespace qm::vessa {

namespace {

// The length a "rampInOut" unit names, in metres; anything else is metres.
double rampUnitScale(const String& unit) {
    // The ramp's lengths are multiplied by this, so a start of 50 in centimeter is stored as 0.5.
    if (unit == "nanometer") return 1e-9;
    if (unit == "micrometer") return 1e-6;
    if (unit == "millimeter") return 0.001;
    if (unit == "centimeter") return 0.01;
    return 1;
}

// Reads a number nested one level down, such as start inside the ramp's in object.
double memberReal(const vessa_sdk::Node& node, const char* object, const char* member) {
    return inputIfAny(inputIfAny(node, object), member).asReal(true);
}

// The node behind the input's connection, empty when it has none.
vessa_sdk::Node connectedNode(const vessa_sdk::Input& input) {
    return input.connected() ? input.output().node() : vessa_sdk::Node();
}

}  // namespace

// Only marks the kind; the emitter inputs are not read here, so a derived class has to call update
// itself, as EmitterArea's constructor does.
Emitter::Emitter(const vessa_sdk::Node& emitterNode) : Material(emitterNode) {
    kindFlags |= kEmitter | kEmitterCompanion;
}

bool Emitter::update(const vessa_sdk::Node& from) {
    kindFlags |= kEmitter | kEmitterCompanion;
    readCommon(from);
    readEmitterInputs(from);
    priority = INT32_MIN;
    return true;
}

// Sets defaults for the flags, ramp, falloff, fractions and unit scale before consulting the node,
// so a refresh after an input was removed falls back to them instead of keeping the earlier value.
// Caustics, ramp, fractions and the unit text are read from emitter nodes only.
void Emitter::readEmitterInputs(const vessa_sdk::Node& from) {
    const bool isLight = from.isTypeOf("light");
    const bool isEmitterNode = from.isTypeOf("emitter");

    uint16 flags = 0;
    if (isEmitterNode) {
        if (const vessa_sdk::Node caustics = inputIfAny(from, "caustics").asNode(true)) {
            if (caustics.isTypeOf("filterCaustics")) {
                // The flags record what is switched off, so a missing filter, or a node of another
                // type, leaves both kinds of caustics enabled.
                if (!inputIfAny(caustics, "direct").asBool(true)) flags |= kLightNoDirectCaustics;
                if (!inputIfAny(caustics, "indirect").asBool(true))
                    flags |= kLightNoIndirectCaustics;
            } else {
                logError("Unexpected %s node (%s) found at emitter[\"caustics\"].",
                         caustics.type().buf(), caustics.name().buf());
            }
        }
    }

    radiusInStart = radiusInEnd = 0;
    radiusOutStart = radiusOutEnd = 1;
    if (isEmitterNode) {
        if (const vessa_sdk::Node ramp = inputIfAny(from, "radius").asNode(true)) {
            if (ramp.isTypeOf("rampInOut")) {
                const double scale = rampUnitScale(inputIfAny(ramp, "unit").asString(true));
                radiusInStart = memberReal(ramp, "in", "start") * scale;
                radiusInEnd = memberReal(ramp, "in", "end") * scale;
                radiusOutStart = memberReal(ramp, "out", "start") * scale;
                radiusOutEnd = memberReal(ramp, "out", "end") * scale;
                // Raised only for a rampInOut node, which tells a ramp that was read from the
                // defaults of 0 and 1 above.
                flags |= kLightHasRadiusRamp;
            } else {
                logError(
                    "Unexpected %s node (%s) found at emitter[\"radius\"] (expected "
                    "rampInOut).",
                    ramp.type().buf(), ramp.name().buf());
            }
        }
    }

    // Text other than linear or constant, in exactly that spelling, keeps the quadratic falloff.
    falloff = kQuadratic;
    if (from.hasInput("falloff")) {
        const String text = from.input("falloff").asString(false);
        if (text == "linear") falloff = kLinear;
        if (text == "constant") falloff = kConstant;
    }

    diffuseFraction = specularFraction = 1;
    if (isEmitterNode) {
        if (from.hasInput("diffuse"))
            diffuseFraction = fractionOfPercent(from.input("diffuse").asReal(true));
        if (from.hasInput("specular"))
            specularFraction = fractionOfPercent(from.input("specular").asReal(true));
    }
    if (diffuseFraction < 1 || specularFraction < 1) flags |= kLightPartialContribution;

    String unitText;
    if (isEmitterNode) {
        unitText = inputIfAny(from, "unit").asString(true);
        const vessa_sdk::Node colourSource = connectedNode(inputIfAny(from, "color"));
        // A temperature or spd source supplies a whole spectrum instead of a colour that varies
        // over the surface. It therefore raises neither the source-unit flag nor, by itself, the
        // textured one; a connected opacity still raises the latter.
        const bool spectral = colourSource.isTypeOf("temperature") || colourSource.isTypeOf("spd");
        if (unitText == "source" && !spectral) flags |= kLightSourceUnit;
        // A node without the input illuminates, as the input's default does.
        if (from.hasInput("illumination") && !from.input("illumination").asBool(false))
            flags |= kLightNotSampled;
        if ((!spectral && inputIfAny(from, "color").connected()) ||
            inputIfAny(from, "opacity").connected())
            flags |= kLightTextured;
    }
    // A plain assignment, so bits from an earlier read are dropped. The energy-over-area bit is
    // added further down and would be lost if this came after it.
    lightFlags = flags;

    const ReferenceWhite& white = referenceWhite();
    luminousReference = white.luminous;
    radiometricReference = white.radiometric;

    unitScale = 1;
    if (isEmitterNode) {
        unit = lightUnitCode(unitText);
        if (isEnergyOverArea(unit)) lightFlags |= kLightEnergyOverArea;
        const float efficacy = float(inputIfAny(from, "efficacy").asReal(true));
        // Works out to luminousReference / efficacy, as the radiometric reference cancels but for
        // rounding: 100 with an efficacy of 20 gives 5. It has to be done before lightUnitScale,
        // which takes the result.
        radiometricReference =
            luminousReference / (double(efficacy) * radiometricReference) * radiometricReference;
        unitScale = lightUnitScale(unit, luminousReference, radiometricReference);
        // A reference made of a NaN or infinite efficacy would light the scene at the fallback
        // scale of 1.
        if (!std::isfinite(efficacy)) {
            warnDarkLight(from, "efficacy");
            unitScale = 0;
        }
    } else if (isLight) {
        // A light node has its unit fixed to luminance and uses the reference white's two values
        // unchanged.
        unit = kLuminance;
        unitScale = lightUnitScale(unit, luminousReference, radiometricReference);
    }

    // The input is kept beside its constant value: derived lights evaluate it where a connection
    // varies over the surface, and use color otherwise.
    colorInput = inputIfAny(from, "color");
    const math::Rgba rgba = colorInput.asRgba(true);
    // Channels are capped at 1, so 2.5 is stored as 1, while lower values, negative ones included,
    // pass through. Brightness above that has to come from the energy and the unit scale.
    color = math::Vec3f(std::fmin(float(rgba.r), 1.0f), std::fmin(float(rgba.g), 1.0f),
                        std::fmin(float(rgba.b), 1.0f));
}

// Prepares the parts common to lights: the opacity and the outgoing direction in the shading
// frame. On false, woLocal is left as it was although the opacity has already been written.
bool Emitter::setupShading(ShadingState& state, RandomManager&, const float3& wo, const float3&,
                           const InterfaceRecord*, const InterfaceRecord*, int32, bool) const {
    state.opacity = opacityAt(state.ctx);
    float3 local = toLocal(state.frame, wo);
    local = local * (1 / std::sqrt(float3::dot(local, local)));
    // Refuses directions below or grazing the surface. The test is negated so that NaN is refused
    // too, as when a zero wo is normalized above.
    if (!(local.z >= 1e-6f)) return false;
    state.woLocal = local;
    return true;
}

// A density of 0 means no sample, so a light class that does not override this emits no rays; the
// output arguments are left untouched.
double Emitter::sampleEmission(float (&)[8], double3&, const double3&, double3&, const Frame&,
                               const math::Vec2d&) const {
    return 0;
}

// Looks at the colour connection alone, so it can differ from kLightTextured, which also counts
// opacity and leaves out temperature and spd sources.
bool Emitter::isTextured() const {
    return colorInput.connected();
}

void Emitter::radiance(float (&out)[8], const ShadingState&, const float3&) const {
    std::fill(std::begin(out), std::end(out), 0.0f);
}

void Emitter::radianceAtHit(float (&out)[8], const WavelengthSet&, const LightHit&) const {
    std::fill(std::begin(out), std::end(out), 0.0f);
}

void Emitter::radianceToward(float (&out)[8], const WavelengthSet&, const LightSample&,
                             const float3&, const float2*) const {
    std::fill(std::begin(out), std::end(out), 0.0f);
}

double Emitter::directionPdf(const double3&, const double3&, const Frame&) const {
    return 0;
}

// Returns true with an invalid footprint: the call itself succeeds, but there is no spread to use.
bool Emitter::spreadFootprint(Footprint& footprint, const float3&, const Instance&) const {
    footprint.valid = false;
    return true;
}

}  // namespace qm::vessa

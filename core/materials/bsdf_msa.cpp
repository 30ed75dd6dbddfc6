// The BSDF's flags, its per-hit set-up, and its set-up from a material's nodes.
#include "core/materials/bsdf_msa.h"

#include <algorithm>

#include "core/materials/node_inputs.h"
#include "core/sampling/wavelength_sets.h"
#include "corelib/log.h"
#include "sdk/handles/vec2d_buffer.h"

namespace qm::vessa {

namespace {

// A "complexIor" node's tabulated index; false, with one warning naming the node, when its
// buffers hold too few usable pairs (the caller then falls back to a colour or a scalar index).
bool tabulate(ComplexIorSpectra& table, const vessa_sdk::Node& complexIor) {
    if (table.set(vessa_sdk::asVec2dBuffer(complexIor.output("outIorN"), nullptr),
                  vessa_sdk::asVec2dBuffer(complexIor.output("outIorK"), nullptr)))
        return true;
    logWarning("complex index %s holds too few usable samples; its colour or scalar index is used",
               complexIor.name().buf());
    return false;
}

// An index with some extinction below 0.01 refracts like a dielectric.
bool isDielectricLike(const ComplexIorSpectra& table) {
    // One entry under the limit is enough: a table at 3.1 everywhere except a single 0.005 counts
    // as dielectric.
    return std::any_of(std::begin(table.kTable), std::end(table.kTable),
                       [](float k) { return k < 0.0099999998f; });
}

bool dispersionOf(const vessa_sdk::Node& node) {
    return node.hasInput("dispersion") && node.input("dispersion").asBool();
}

}  // namespace

// Only a connected colour on a reflecting lobe counts. A connected roughness does not show here;
// it widens the smoothness range instead.
bool BsdfMSA::isTextured() const {
    return !lobe.transmissive && lobe.colourDriven && lobe.colourInput.connected();
}

// Fills the lobe's part first, then the medium's spectra, and with `withMedium` leaves in the
// state pointers into this record. The record must therefore outlive every use of those interface
// spectra.
void BsdfMSA::setup(void* storage, ShadingState& state, const float (&etaView)[8],
                    const float* etaFar, uint8 heroIndex, bool withMedium) const {
    BsdfRecord& record = *static_cast<BsdfRecord*>(storage);
    record.lobe.state = &state;
    lobe.setupRecord(record.lobe, etaView, etaFar, heroIndex);
    // An opaque lobe has no interior to describe, so the state's interface fields keep whatever
    // they held before.
    if (!lobe.transmissive) return;
    const WavelengthSet& set = *state.spectral;
    // mediumTransmittance serves two exclusive cases: the colour of a medium whose inverseDepth is
    // 0, written here, and the attenuation of one with a depth, written below. When no colour is
    // available the fill with 1 makes the crossing neutral instead of leaving the scratch
    // uninitialised.
    if ((state.flags & ShadingState::kNoInsideRecord) && medium.inverseDepth == 0 &&
        !medium.transmittanceColor(record.mediumTransmittance, state.ctx, set))
        std::fill(std::begin(record.mediumTransmittance), std::end(record.mediumTransmittance),
                  1.0f);
    if (!withMedium) return;
    state.interfaceSpectra[0] = nullptr;
    // The interior's spectra are published only when etaFar is null, that is, when the far side is
    // this function's own medium. With indices given from outside, the state ends up with no
    // spectra and kind 0.
    if (!etaFar && medium.inverseDepth != 0 &&
        medium.attenuation(record.mediumTransmittance, state.ctx, set))
        state.interfaceSpectra[0] = record.mediumTransmittance;
    if (!etaFar && medium.scatteringCoefficients(record.mediumSpectrum, set)) {
        // Without attenuation the first slot shares the scattering spectrum, so a scattering
        // medium always publishes both pointers.
        if (!state.interfaceSpectra[0]) state.interfaceSpectra[0] = record.mediumSpectrum;
        state.interfaceSpectra[1] = record.mediumSpectrum;
        state.interfaceKind = 2;
        state.interfaceValue = medium.anisotropy;
        return;
    }
    // The state may still describe an earlier interface, so the scattering fields are cleared when
    // this medium does not scatter.
    state.interfaceSpectra[1] = nullptr;
    state.interfaceKind = 0;
    state.interfaceValue = 0;
}

void BsdfMSA::setSmoothnessRange() {
    m_minSmoothness = 0;
    m_maxSmoothness = 1;
    if (lobe.roughnessInput.connected()) return;
    m_minSmoothness = 1 - std::max(lobe.roughness.x, lobe.roughness.y);
    m_maxSmoothness = 1 - std::min(lobe.roughness.x, lobe.roughness.y);
}

void BsdfMSA::setupTabulatedConductor(const ComplexIorSpectra& table, vessa_sdk::Input roughnessIn,
                                      vessa_sdk::Input anisotropyIn, vessa_sdk::Input rotationIn,
                                      vessa_sdk::Node film, bool transmissive) {
    lobe.setupTabulatedConductor(table, std::move(roughnessIn), std::move(anisotropyIn),
                                 std::move(rotationIn), std::move(film), transmissive);
    setSmoothnessRange();
    // The medium gets no colour and no scattering node. Only its depth differs: unbounded when the
    // lobe transmits, 0 when it is opaque.
    medium.configure(vessa_sdk::Input(), transmissive ? LayerMedium::kUnbounded : 0,
                     vessa_sdk::Node());
}

void BsdfMSA::setupTabulatedDielectric(const ComplexIorSpectra& table, vessa_sdk::Input roughnessIn,
                                       vessa_sdk::Input anisotropyIn, vessa_sdk::Input rotationIn,
                                       vessa_sdk::Node film, bool dispersive) {
    lobe.setupTabulatedDielectric(table, std::move(roughnessIn), std::move(anisotropyIn),
                                  std::move(rotationIn), std::move(film), dispersive);
    // Here the medium's absorption comes from the same table as the lobe's index, so no
    // transmittance colour or depth is taken.
    medium.configureAbsorption(table);
    setSmoothnessRange();
}

void BsdfMSA::setupColourConductor(vessa_sdk::Input reflectanceIn, vessa_sdk::Input roughnessIn,
                                   vessa_sdk::Input anisotropyIn, vessa_sdk::Input rotationIn,
                                   vessa_sdk::Node film) {
    lobe.setupColourConductor(std::move(reflectanceIn), std::move(roughnessIn),
                              std::move(anisotropyIn), std::move(rotationIn), std::move(film));
    setSmoothnessRange();
    medium.configure(vessa_sdk::Input(), 0, vessa_sdk::Node());
}

// A table replaces only the scalar index and the Abbe input. The medium is still configured from
// the transmittance, depth and scattering arguments, unlike in setupTabulatedDielectric, which
// derives it from the table.
void BsdfMSA::setupDielectric(const ComplexIorSpectra* table, vessa_sdk::Input roughnessIn,
                              vessa_sdk::Input anisotropyIn, vessa_sdk::Input rotationIn,
                              vessa_sdk::Input iorIn, vessa_sdk::Input abbeIn, vessa_sdk::Node film,
                              vessa_sdk::Input transmittanceIn, float depth,
                              vessa_sdk::Node scattering, bool dispersive, bool multiScatteringIn) {
    multiScattering = multiScatteringIn;
    if (table)
        lobe.setupTabulatedDielectric(*table, std::move(roughnessIn), std::move(anisotropyIn),
                                      std::move(rotationIn), std::move(film), dispersive);
    else
        lobe.setupDielectric(std::move(roughnessIn), std::move(anisotropyIn), std::move(rotationIn),
                             std::move(iorIn), std::move(abbeIn), std::move(film), dispersive);
    medium.configure(std::move(transmittanceIn), depth, std::move(scattering));
    setSmoothnessRange();
}

// Tries the most specific description first: a tabulated node, then a layer or sheet, then a
// conductor, and last a dielectric. A table that cannot be built falls through to the next case,
// so a node with poor samples still gets a usable lobe.
void BsdfMSA::setupFromNode(const vessa_sdk::Node& node, uint32 mode) {
    // Cleared first because several branches return without storing an index. A transmissive lobe
    // left at 0 reports itself as a thin transmitter and not as refracting.
    ior = 0;
    if (mode > 4) return;
    const auto in = [&](const char* name) { return inputIfAny(node, name); };
    const auto nodeOf = [&](const char* name) { return in(name).asNode(); };
    if (node.isTypeOf("complexIor")) {
        ComplexIorSpectra table;
        if (tabulate(table, node)) {
            // Outside mode 3 the node acts as a layer: the conductor is made transmissive and
            // dispersion is left off. In mode 3 the conductor is opaque and the dielectric follows
            // the node's dispersion switch.
            const bool layer = mode != 3;
            if (isDielectricLike(table))
                setupTabulatedDielectric(table, in("roughness"), in("anisotropy"), in("rotation"),
                                         nodeOf("thinFilm"), !layer && dispersionOf(node));
            else
                setupTabulatedConductor(table, in("roughness"), in("anisotropy"), in("rotation"),
                                        nodeOf("thinFilm"), layer);
            return;
        }
    }
    if (mode != 3) {
        const float depth = mode == 0 ? 0 : LayerMedium::kUnbounded;
        setupDielectric(nullptr, in("roughness"), in("anisotropy"), in("rotation"), in("ior"),
                        vessa_sdk::Input(), nodeOf("thinFilm"), vessa_sdk::Input(), depth,
                        vessa_sdk::Node(), false, in("multiScattering").asBool());
        // Mode 0 keeps 0 and stays a thin transmitter. In the other layer modes an "ior" of 1.5 is
        // stored and makes refracts() true.
        if (mode != 0) ior = float(in("ior").asReal());
        return;
    }
    if (node.isTypeOf("conductor")) {
        // The table is looked for on the node that feeds the reflectance. Any other source, or a
        // table with too few samples, leaves the reflectance input to drive the colour.
        const vessa_sdk::Node source = in("reflectance").output().node();
        ComplexIorSpectra table;
        if (source.isTypeOf("complexIor") && tabulate(table, source))
            setupTabulatedConductor(table, in("roughness"), in("anisotropy"), in("rotation"),
                                    nodeOf("thinFilm"), false);
        else
            setupColourConductor(in("reflectance"), in("roughness"), in("anisotropy"),
                                 in("rotation"), nodeOf("thinFilm"));
        return;
    }
    const bool dispersive = dispersionOf(node);
    const vessa_sdk::Node source = in("ior").output().node();
    ComplexIorSpectra table;
    const bool tabulated = source.isTypeOf("complexIor") && tabulate(table, source);
    // With "ignoreK" set, the table still supplies the lobe's index, but the call below takes the
    // interior from the material's transmittance and depth instead of the table's absorption.
    if (tabulated && !inputIfAny(source, "ignoreK").asBool(false)) {
        setupTabulatedDielectric(table, in("roughness"), in("anisotropy"), in("rotation"),
                                 nodeOf("thinFilm"), dispersive);
        return;
    }
    // A null table selects the scalar "ior" and "abbe" inputs. The node's depth is scaled by 0.01
    // before it reaches the medium, so 50 becomes 0.5, and multiple scattering is on regardless of
    // the node's inputs.
    setupDielectric(tabulated ? &table : nullptr, in("roughness"), in("anisotropy"), in("rotation"),
                    in("ior"), in("abbe"), nodeOf("thinFilm"), in("transmittance"),
                    float(in("depth").asReal()) * 0.01f, nodeOf("scattering"), dispersive, true);
}

}  // namespace qm::vessa

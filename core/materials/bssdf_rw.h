// The entry of random-walk subsurface scattering: a colour (the albedo the walk should reach
// after many bounces) and a radius become the extinction and scattering of the medium below the
// surface, which the set-up hands to the path through the shading state; the surface itself only
// lets light in with a cosine distribution. The walk belongs to the material and the path stages.
#pragma once

#include "core/materials/bsdf_msa.h"
#include "core/materials/shading_records.h"
#include "corelib/math_types.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

// The random-walk lobe's part of a hit's record.
struct BssdfRecord {
    const float* etaView = nullptr;
    const float* etaFar = nullptr;  // the caller's far side, or viewIor
    const ShadingState* state = nullptr;
    const float* kSpectrum = nullptr;  // always null: the medium is no conductor
    InterfaceRecord viewIor;           // a copy, the far side when the caller passes none
    float sigmaT[8];                   // extinction per wavelength
    float sigmaS[8];                   // scattering per wavelength
    float albedo[8];                   // the colour the walk reaches
};

// The single-scattering albedo a walk needs so that its many bounces give the multiple-
// scattering albedo A, by a fit in A.
float singleScatteringAlbedo(float multipleScatteringAlbedo);

class BssdfRW final : public Bsdf {
public:
    static constexpr uint32 kRecordSize = 160;
    static constexpr float kRadiusFloor = 1e-6f;  // the shortest mean free path, in metres

    // Reads "radius", "scale", "color" and "anisotropy" of a "subsurface" node.
    void setupFromNode(const vessa_sdk::Node& node);
    // Keeps the handles, reads the scale and refreshes the constants.
    void setInputs(vessa_sdk::Input radius, vessa_sdk::Input scale, vessa_sdk::Input colour,
                   vessa_sdk::Input anisotropyIn);

    bool reflects() const override { return false; }
    bool transmits() const override { return true; }
    bool isThinTransmitter() const override { return false; }
    bool refracts() const override { return false; }
    float minSmoothness() const override { return 0; }
    float maxSmoothness() const override { return 0; }
    bool isTextured() const override { return false; }
    uint32 recordSize() const override { return kRecordSize; }
    // Fills a BssdfRecord and publishes the medium (extinction, scattering, kind 1 and the
    // anisotropy) into the state; with etaFar passed the medium spectra stay unset.
    void setup(void* record, ShadingState& state, const float (&etaView)[8], const float* etaFar,
               uint8 heroIndex, bool withMedium) const override;

    // ---- The entry lobe (render threads) ----
    // Entering along the local direction wi: pdf cos / pi below the surface (0 above it), weight 1
    // at every wavelength.
    void evaluate(BsdfValue& out, const float3& wi) const;
    // The same in double precision with the reverse density cos wo / pi; false when wi is not
    // below the surface.
    bool evaluatePair(MaterialEvaluateOld::Entry& out, const double3& wi, const double3& wo) const;
    // A cosine-distributed direction into the medium from the pair u; pdf 0 within 1e-6 of the
    // horizon.
    void sampleEntry(BsdfDraw& out, const BssdfRecord& record, const math::Vec2f& u) const;
    // The same in double precision with reverse pdf 0; `drawNothing` refuses at once.
    bool sampleEntryPair(BsdfSampleOld::Entry& out, const BssdfRecord& record, const math::Vec2d& u,
                         bool drawNothing) const;

    vessa_sdk::Input radiusInput, scaleInput, colourInput, anisotropyInput;
    math::Vec3f colour{1, 1, 1};  // each channel at most 1
    math::Vec3f radius{1, 1, 1};  // likewise
    float anisotropy = 0;         // in [-0.999999, 0.999999]
    float scale = 0;              // not negative

private:
    void refresh();

    bool m_colourConnected = false, m_radiusConnected = false;
};

static_assert(sizeof(BssdfRecord) <= BssdfRW::kRecordSize);

}  // namespace qm::vessa

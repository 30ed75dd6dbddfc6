// The rough diffuse lobe of the Oren-Nayar model: a Lambertian reflector whose facets are rough at
// the scale of the light's path, so that it looks flatter and brighter toward the light. Its
// roughness "gd" (percent) becomes sigma^2 = 4 s^3 with s = gd / 100; sigma^2 = 0 is Lambert.
#pragma once

#include "core/materials/bsdf_msa.h"
#include "core/materials/shading_records.h"
#include "corelib/math_types.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

// The Oren-Nayar lobe's part of a hit's record.
struct OrenNayarRecord {
    const ShadingState* state = nullptr;
    float colour[8];
    float sigma2 = 0;
};

// The factor by which the lobe differs from Lambert for the pair of local directions.
float orenNayarFactor(const float3& wi, const float3& wo, float sigma2);
double orenNayarFactor(const double3& wi, const double3& wo, double sigma2);

class BsdfOrenNayar final : public Bsdf {
public:
    static constexpr uint32 kRecordSize = 96;

    // Keeps "reflectance" and "gd" and reads their constants; true.
    bool setupFromNode(const vessa_sdk::Node& node);

    bool reflects() const override { return true; }
    bool transmits() const override { return false; }
    bool isThinTransmitter() const override { return false; }
    bool refracts() const override { return false; }
    float minSmoothness() const override { return 0; }
    float maxSmoothness() const override { return 0; }
    bool isTextured() const override { return m_reflectanceConnected; }
    uint32 recordSize() const override { return kRecordSize; }
    // Fills an OrenNayarRecord: the colour and sigma^2 at the hit.
    void setup(void* record, ShadingState& state, const float (&etaView)[8], const float* etaFar,
               uint8 heroIndex, bool withMedium) const override;

    // ---- At a hit (render threads); wo is the record's state's woLocal ----
    // The local direction wi: pdf cos / pi (0 within 1e-6 of the horizon), weight
    // factor x colour.
    void evaluate(BsdfValue& out, const OrenNayarRecord& record, const float3& wi) const;
    // In double precision, with the reverse pdf cos wo / pi; false within 1e-6 of the horizon.
    bool evaluatePair(MaterialEvaluateOld::Entry& out, const OrenNayarRecord& record,
                      const double3& wi, const double3& wo) const;
    // A cosine-distributed direction from the pair u carrying factor x colour; true when its pdf
    // is at least 1e-6.
    bool sample(BsdfDraw& out, const OrenNayarRecord& record, const math::Vec2f& u) const;
    // The same in double precision with the reverse pdf; true when both pdfs are at least 1e-6.
    bool samplePair(BsdfSampleOld::Entry& out, const OrenNayarRecord& record, const double3& wo,
                    const math::Vec2d& u) const;

    double sigma2 = 0;  // for an unconnected "gd"
    vessa_sdk::Input reflectanceInput, gdInput;

private:
    math::Vec3f m_colour{0, 0, 0};
    bool m_reflectanceConnected = false, m_gdConnected = false;
};

static_assert(sizeof(OrenNayarRecord) <= BsdfOrenNayar::kRecordSize);

}  // namespace qm::vessa

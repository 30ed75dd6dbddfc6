// The tone mappers' records for the folder's Python oracle, which recomputes each from the
// published formulas, and colours given in linear Rec.709.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "core/geometry/ray_records.h"
#include "core/image/camera_response.h"
#include "core/image/tonemapping.h"
#include "core/sampling/colour_spaces.h"
#include "core/testing/oracle_test_support.h"

namespace qm::vessa::testing {

// A tone mapper that keeps XYZ as it is, so that generated images are the colour's linear sRGB.
class IdentityTonemapping final : public Tonemapping {
public:
    float3 apply(const float3& xyz) const override { return xyz; }
    void applyRow(float3* out, const float3* in, uint32 count) const override {
        for (uint32 i = 0; i < count; ++i) out[i] = in[i];
    }
};

// The oracle's kinds of record.
enum class OracleOperator : uint32 {
    reinhard = 0,
    falseColor = 1,
    aces = 2,
    filmicHable = 3,
    visionTone = 4,
    cameraResponse = 5,
    curves = 6,
};

class TonemapRecords {
public:
    explicit TonemapRecords(const std::string& path) : m_out(path) {}

    // One mapped colour and the operator's parameters (up to eight, the rest 0).
    void put(OracleOperator kind, std::initializer_list<float> parameters, const float3& xyz,
             const float3& mapped) {
        float p[8] = {};
        int i = 0;
        for (float value : parameters) p[i++] = value;
        m_out.put(uint32(kind)).put(p, 8).put(xyz).put(mapped);
    }
    // The response curves that the camera-response records after it use.
    void putCurves(const float* red, const float* green, const float* blue) {
        m_out.put(uint32(OracleOperator::curves));
        for (const float* curve : {red, green, blue})
            m_out.put(curve, CameraResponseFunctions::kSamples);
    }
    bool close() { return m_out.close(); }

private:
    qm::testing::BinaryWriter m_out;
};

inline int tonemapOracle(const std::string& path) {
    return qm::testing::runOracle(VESSA_IMAGE_TESTDATA, "tonemap_oracle.py", "operators " + path);
}

// Colours a tone mapper meets: black, greys, saturated primaries, over-bright and slightly
// negative (out-of-gamut) light, as linear Rec.709.
inline std::vector<float3> probeColours() {
    return {{0, 0, 0},
            {0.18f, 0.18f, 0.18f},
            {1, 1, 1},
            {0.9f, 0.05f, 0.02f},
            {0.02f, 0.7f, 0.1f},
            {0.05f, 0.1f, 0.8f},
            {4, 2.5f, 0.5f},
            {20, 30, 45},
            {-0.05f, 0.3f, 0.6f},
            {0.5f, 0.5f, -0.1f},
            {0.003f, 0.002f, 0.004f}};
}

}  // namespace qm::vessa::testing

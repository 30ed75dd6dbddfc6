#include "core/image/camera_response.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <iterator>

#include "core/image/lane_tonemapping.h"
#include "core/sampling/colour_spaces.h"
#include "corelib/log.h"

namespace qm::vessa {
namespace {

constexpr const char* kModels[] = {
    "ADVANTIX_100CD",
    "ADVANTIX_200CD",
    "ADVANTIX_400CD",
    "AGFA_SCALA_200XCDSTANDARD",
    "AGFA_SCALA_200XCDPUSH1",
    "AGFA_SCALA_200XCDPUSH2",
    "AGFA_SCALA_200XCDPUSH3",
    "AGFA_SCALA_200XPULL1",
    "AGFACHROME_CTPRECISA_100CD",
    "AGFACHROME_CTPRECISA_200CD",
    "AGFACHROME_RSX2_050CD",
    "AGFACHROME_RSX2_100CD",
    "AGFACHROME_RSX2_200CD",
    "AGFACOLOR_FUTURA_100CD",
    "AGFACOLOR_FUTURA_200CD",
    "AGFACOLOR_FUTURA_400CD",
    "AGFACOLOR_FUTURAII_100CD",
    "AGFACOLOR_FUTURAII_200CD",
    "AGFACOLOR_FUTURAII_400CD",
    "AGFACOLOR_HDC_100_PLUSCD",
    "AGFACOLOR_HDC_400_PLUSCD",
    "AGFACOLOR_HDC_200_PLUSCD",
    "AGFACOLOR_OPTIMAII_100CD",
    "AGFACOLOR_OPTIMAII_200CD",
    "AGFACOLOR_ULTRA_050_CD",
    "AGFACOLOR_VISTA_100CD",
    "AGFACOLOR_VISTA_200CD",
    "AGFACOLOR_VISTA_400CD",
    "AGFACOLOR_VISTA_800CD",
    "AGFAPAN_APX_400CD",
    "AGFAPAN_APX_400_SCD",
    "AGFAPAN_APX_100CD",
    "AGFAPAN_APX_025CD",
    "OPTURA981111",
    "OPTURA981111_SLRR",
    "OPTURA981113",
    "OPTURA981114",
    "EASTMAN_DOUBLE_X_NEGCD4MIN",
    "EASTMAN_DOUBLE_X_NEGCD5MIN",
    "EASTMAN_DOUBLE_X_NEGCD6MIN",
    "EASTMAN_DOUBLE_X_NEGCD12MIN",
    "EKTACHROME_64CD",
    "EKTACHROME_64TCD",
    "EKTACHROME_100CD",
    "EKTACHROME_100_PLUSCD",
    "EKTACHROME_E100SCD",
    "EKTACHROME_320TCD",
    "EKTACHROME_400XCD",
    "GOLD_100CD",
    "GOLD_200CD",
    "MAX_ZOOM_800CD",
    "PORTRA_100TCD",
    "PORTRA_160NCCD",
    "PORTRA_160VCCD",
    "PORTRA_400VCCD",
    "PORTRA_400NCCD",
    "PORTRA_800CD",
    "KODACHROME_25",
    "KODACHROME_64CD",
    "KODACHROME_200CD",
    "F125CD",
    "F250CD",
    "F400CD",
    "FCICD",
    "FP2900Z",
    "GAMMAPLUS0_2",
    "GAMMAPLUS0_4",
    "GAMMAPLUS0_6",
    "GAMMAPLUS0_8",
    "GAMMAPLUS1_0",
    "GAMMAPLUS1_2",
    "GAMMAPLUS1_4",
    "GAMMAPLUS1_6",
    "GAMMAPLUS1_8",
    "GAMMAPLUS2_0",
    "GAMMAPLUS2_2",
    "GAMMAPLUS2_4",
    "GAMMAPLUS2_6",
    "KAI0311CD",
    "KAI0372CD",
    "KAI1010CD",
    "KAF2001CD",
    "KAF3000CD",
    "DSCS315_1",
    "DSCS315_2",
    "DSCS315_3",
    "DSCS315_4",
    "DSCS315_5",
    "DSCS315_6",
    "SONY_DXC_9000",
};
constexpr uint32 kModelCount = uint32(std::size(kModels));
static_assert(kModelCount == 90);

// Models whose missing curves were reported: once per process each.
std::atomic<bool> g_modelReported[kModelCount];

// The irradiance axis every model shares: sample i at i / 1023.
const float* irradianceTable() {
    static const std::array<float, CameraResponseFunctions::kSamples> table = [] {
        std::array<float, CameraResponseFunctions::kSamples> values{};
        for (uint32 i = 0; i < values.size(); ++i) values[i] = float(i) / 1023;
        return values;
    }();
    return table.data();
}

// The curve's value at x, linear between the two samples of the irradiance axis that enclose x;
// below and above the axis the end samples. The axis is uniform (sample i at i / 1023), so the
// pair and x's place between them follow from x directly: what a bisection over the stored
// samples gives, up to the rounding of a sample (a place a hair outside [0, 1] where x lies
// within that rounding of one), without its ten unpredictable branches per channel.
template <class T>
T lookUp(T x, const float* curve) {
    using Int = typename LaneTraits<T>::Int;
    constexpr int32 kLast = int32(CameraResponseFunctions::kSamples) - 1;
    const T place = minOf(maxOf(x, splat<T>(0)), splat<T>(1)) * float(kLast);
    // 1 itself lies at the last sample: its pair is the last one.
    const Int lo = minOf(truncated(place), splatInt<Int>(kLast - 1));
    const T t = place - toFloat<T>(lo);
    return (splat<T>(1) - t) * gather(curve, lo) + t * gather(curve, lo + 1);
}

}  // namespace

std::span<const char* const> cameraResponseModels() {
    return std::span<const char* const>(kModels);
}

CameraResponseFunctions::CameraResponseFunctions()
    : m_model("KODACHROME_64CD"), m_irradiance(irradianceTable()) {}

bool CameraResponseFunctions::setModel(const String& name, float bias, float burnFactor) {
    m_model = name.trim().toUpper();
    exposureBias = bias;
    burn = burnFactor;
    m_irradiance = irradianceTable();
    const auto* found = std::find_if(std::begin(kModels), std::end(kModels),
                                     [this](const char* model) { return m_model == model; });
    if (found == std::end(kModels)) {
        logError("Camera response model '%s' not found.", name.buf());
        return false;
    }
    setCurveTables(nullptr, nullptr, nullptr);
    if (!g_modelReported[found - std::begin(kModels)].exchange(true))
        logError(
            "Camera response model '%s' cannot be used: the response curves are not part of this "
            "build.",
            m_model.buf());
    return false;
}

void CameraResponseFunctions::setCurveTables(const float* red, const float* green,
                                             const float* blue) {
    const bool all = red && green && blue;
    m_red = all ? red : nullptr;
    m_green = all ? green : nullptr;
    m_blue = all ? blue : nullptr;
}

template <class T>
Colour3<T> CameraResponseFunctions::map(const Colour3<T>& xyz) const {
    Colour3<T> c = mul3x3(kXyzToRgb, xyz) * exposureBias;
    c = {maxOf(c.x, splat<T>(0)), maxOf(c.y, splat<T>(0)), maxOf(c.z, splat<T>(0))};
    const T m = maxOf(c.x, maxOf(c.y, c.z));
    // Divided by the largest channel where it exceeds 1; by 1, unchanged, elsewhere.
    const T divisor = maxOf(m, splat<T>(1));
    c = {c.x / divisor, c.y / divisor, c.z / divisor};
    if (m_red) c = {lookUp(c.x, m_red), lookUp(c.y, m_green), lookUp(c.z, m_blue)};
    const T restore = select(m > splat<T>(1), m * burn + splat<T>(1 - burn), splat<T>(1));
    return mul3x3(kRgbToXyz, Colour3<T>{c.x * restore, c.y * restore, c.z * restore});
}

template class LaneTonemapping<CameraResponseFunctions>;

}  // namespace qm::vessa

#include "core/solvers/korvel/solver.h"

#include <algorithm>
#include <cmath>

#include "sdk/api/input_handle.h"
#include "sdk/values/real_to_integer.h"

namespace qm::vessa::korvel::cpu {

namespace {

constexpr uint8 kMostBounces = 250;

// A bounce limit as stored: -1 means as many as the solver allows, any other negative none.
uint8 bounceLimit(int64 value) {
    if (value == -1) return kMostBounces;
    if (value < 0) return 0;
    return uint8(std::min<int64>(value, kMostBounces));
}

// An integer input read through its value as a real, so that a connection giving a real that is
// not a number or beyond 64 bits still converts soundly.
int64 integerOf(const vessa_sdk::Input& input) {
    return vessa_sdk::realToInt(input.asReal(true));
}

// The clamp of glossy indirect light from "clampGlossyInd" in percent: 0 (or not a number) is
// no clamp, 100 the strongest.
float glossyClampOf(double percent) {
    if (std::isnan(percent) || percent <= 0) return 1e24f;
    if (percent >= 100) return 1.0f;
    const float base = 3.17f - 0.0317f * float(percent);
    return base * base * base * base + 1.0f;
}

float causticSharpnessOf(double percent) {
    if (std::isnan(percent)) return 0.0f;
    return std::clamp(float(0.01 * percent), 0.0f, 1.0f) * 0.9f;
}

}  // namespace

Solver::Solver(bool interactive, vessa_sdk::Node settings, vessa_sdk::Node passNode)
    : SolverPtCpu<Thread>(std::move(passNode)),
      ipr(interactive),
      settingsNode(std::move(settings)) {
    makeProfileTimers(profile);
}

Solver::~Solver() {
    // The render threads' job reads the solver: they end before any member goes.
    renderThreads.stop();
    passes.release();
}

void Solver::readSettings() {
    const char* const kBounceInputs[] = {"bouncesDiffuse", "bouncesGlossy", "bouncesRefraction",
                                         "bouncesScattering", "bouncesVolumetric"};
    uint8* const limits[] = {&bounces.diffuse, &bounces.glossy, &bounces.refraction,
                             &bounces.scattering, &bounces.volumetric};
    for (int i = 0; i < 5; ++i) *limits[i] = bounceLimit(integerOf(pass.input(kBounceInputs[i])));
    glossyClamp = glossyClampOf(pass.input("clampGlossyInd").asReal(true));
    causticSharpness = causticSharpnessOf(pass.input("causticSharpness").asReal(true));
    rasterPreview = pass.input("devRaster").asBool(true);
    alphaMode = pass.input("alpha").asString(false);
    previewMode = settingsNode.input("iprPreview").asString(true) == "off" ? 0 : 4;
    gpuPreference = settingsNode.input("useGpu").asBool(true) ? 0 : 1;
}

bool Solver::denoiseFlag(bool fallback) const {
    if (ipr) return settingsNode.input("iprDenoise").asBool(true);
    const String mode = pass.input("denoiseImage").asString(true);
    if (mode.compareNoCase("never") == 0) return false;
    if (mode.compareNoCase("atEachUpdate") == 0) return true;
    return fallback;
}

int32 Solver::targetNoise() const {
    if (ipr) return 8;
    const int64 level = integerOf(pass.input("targetNoise"));
    if (level < 1) return 0;
    return int32(std::min<int64>(level, 10));
}

}  // namespace qm::vessa::korvel::cpu

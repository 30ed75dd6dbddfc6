// The adaptive render's debug views: the tracker's levels, the sample counts and the Gini image
// drawn in a false-colour palette into the sample image's display buffers, and published.
#include "core/sampling/colour_gradient.h"
#include "core/solver/solver_old.h"
#include "core/solvers/korvel/debug_views.h"
#include "core/solvers/korvel/solver.h"
#include "sdk/api/input_handle.h"

namespace qm::vessa::korvel::cpu {

namespace {

// A settings string the definitions may lack, `fallback` then.
String settingOf(const vessa_sdk::Node& settings, const char* name, const char* fallback) {
    return settings.hasInput(name) ? settings.input(name).asString(true) : String(fallback);
}

}  // namespace

void Solver::showDebugViews() {
    const String view = settingOf(settingsNode, "displayImage", "render");
    if (view == "render" || view == "guilty" || view == "relaxing") return;
    const ColorGradient* palette =
        falseColorGradient(settingOf(settingsNode, "falseColor", "inferno"));
    if (!palette) return;
    RegionPool& pool = sampleImage.pool();
    const guiding::SensorNoise& tracker = adaptiveSampler.noise;
    ImageFloat3& out = sampleImage.pixelColor;
    const bool all = view == "all";
    const auto publish = [&](const char* name) {
        sampleImage.generateImageRgba8(owner->colorSpace(), false);
        publishImage(String(name));
    };
    // The levels are drawn but, alone, not published.
    if ((all || view == "level") && tracker.generateLevelsImage(pool, out, *palette) && all)
        publish("level");
    if ((all || view == "samples") && guiding::Viewport::GenerateTotalSamplesImage(
                                          pool, out, sampleImage.sampleCounts, *palette, 0))
        publish("samples");
    if ((all || view == "gini") && tracker.generateGiniImage(pool, out, m_giniImage, *palette))
        publish("gini");
}

}  // namespace qm::vessa::korvel::cpu

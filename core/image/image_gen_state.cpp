/*
 * Turns the camera of a bound scene into the aperture outline, the effect flags and the ND
 * transmission. setScene stores the scene before looking up its nodes, then hands the same nodes
 * to both readers. The public readPostEffects looks them up again in the stored scene, so it picks
 * up camera edits but leaves the outline alone.
 */
#include "core/image/image_gen_state.h"

#include <algorithm>
#include <cmath>

#include "core/image/camera_inputs.h"
#include "core/image/camera_readers.h"
#include "core/image/exposure.h"
#include "corelib/log.h"

namespace qm::vessa {
namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
// Both bloom amounts below this leave nothing to spread.
constexpr double kLeastBloom = 0.001;

// Any word other than "never" counts as on, an unknown one included.
bool switchedOn(const String& when) {
    return !when.isEmpty() && when != "never";
}

}  // namespace

void ImageGenState::setScene(vessa_sdk::Scene scene) {
    m_scene = scene;
    const CameraNodes nodes = cameraNodesOf(m_scene);
    if (apertureShape(nodes) != ApertureShape::circular) buildApertureOutline(nodes);
    readPostEffects(nodes);
}

void ImageGenState::readPostEffects() {
    readPostEffects(cameraNodesOf(m_scene));
}

// The cap is applied in 64 bits, before narrowing: a count of 2^32 + 6 would otherwise narrow to
// 6.
void ImageGenState::buildApertureOutline(const CameraNodes& nodes) {
    const vessa_sdk::Input aperture = nodes.aperture();
    // A count from a file may be huge: it is capped before the outline is sized by it.
    const uint32 blades = uint32(
        std::min<uint64>(uintOf(aperture["blades"], camera_defaults::kBlades), kMaxApertureBlades));
    const float rotation = finiteFloat(
        realOf(aperture["rotation"], camera_defaults::kRotation, nodes.camera) * kRadiansPerDegree);
    // A shutter-priority f-number may reach 0; the vertices stay finite all the same.
    const float radius = finiteFloat(lensFocalLength(nodes) / cameraFStop(nodes) * 0.5f);
    if (!m_apertureOutline.create(blades)) {
        logError("Cannot make the aperture outline of camera '%s': out of memory.",
                 nodes.camera.name().buf());
        return;
    }
    // With 0 blades the body never runs, so the division by blades is not reached. With 6 blades
    // the vertices stand 60 degrees apart, starting at the rotation.
    for (uint32 i = 0; i < blades; ++i) {
        const float t = float(i) * 6.2831855f / float(blades) + rotation;
        m_apertureOutline[i] = float2(radius * std::cos(t), radius * std::sin(t));
    }
}

void ImageGenState::readPostEffects(const CameraNodes& nodes) {
    const vessa_sdk::Input bloom = nodes.bloom();
    const String apply = stringOf(bloom["apply"], "");
    m_diffractionOn = switchedOn(stringOf(nodes.aperture()["diffraction"], ""));
    m_bloomOn = switchedOn(apply);
    m_bloomAtEachLevel = apply == "eachLevel";
    double transmission = 1;
    forEachLensFilter(nodes, [&](const vessa_sdk::Node& filter) {
        if (filter.type() == "ndFilter")
            transmission *= realOf(filter["ndNumber"], camera_defaults::kNdNumber, nodes.camera);
        return true;
    });
    m_ndTransmission = finiteFloat(transmission);
    // Both amounts must be below the limit, and this must follow the assignments above because it
    // overrides them.
    if (realOf(bloom["uniform"], camera_defaults::kBloomUniform, nodes.camera) < kLeastBloom &&
        realOf(bloom["vertical"], camera_defaults::kBloomVertical, nodes.camera) < kLeastBloom) {
        m_bloomOn = false;
        m_bloomAtEachLevel = false;
    }
}

}  // namespace qm::vessa

/*
 * Prepares a scene for a render: it clears the scene, makes the ray-tracing device if there is
 * none, fetches the world, settings and material nodes, and ends in an update with every flag
 * raised. The device is kept from one preparation to the next, so its configuration text matters
 * only at the moment a device is made. The debug-drawing switches are read from the environment
 * once and held in function statics.
 */
#include "core/engine/scene_preparation.h"

#include <xmmintrin.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/engine/engine_scene.h"
#include "core/engine/floating_point.h"
#include "core/geometry/embree_device_info.h"
#include "corelib/log.h"
#include "corelib/os/processors.h"

namespace qm::vessa {

namespace {

constexpr const char* kHighPriorityConfig =
    "start_threads=1,set_affinity=1,frequency_level=simd128";

// Empty means no override; an engaged optional that holds null is an override too, one that asks
// for no configuration text.
std::optional<const char*>& configOverride() {
    static std::optional<const char*> config;
    return config;
}

// Read once per process: a render must not change its mind halfway.
bool drawNormalsSwitch() {
    static const bool on = switchValueOn(std::getenv("VESSA_DRAW_NORMALS"));
    return on;
}

RTCDevice newDevice() {
    const char* config =
        configOverride().value_or(os::useHighPriority() ? kHighPriorityConfig : nullptr);
    // The kernel samples the thread's modes when the device starts its threads; the thread gets
    // its own modes back afterwards, whatever they were.
    const unsigned int modes = _mm_getcsr();
    setFlushDenormals(true);
    RTCDevice device = rtcNewDevice(config);
    _mm_setcsr(modes);
    return device;
}

}  // namespace

bool switchValueOn(const char* value) {
    return value && std::strcmp(value, "1") == 0;
}

void embreeErrorPrinter(void*, RTCError code, const char* message) {
    std::printf("error %d: %s\n", int(code), message ? message : "");
}

// Keeps the pointer, not the text, so the string must live until the device is made. Nested
// objects restore each other's value when destroyed in reverse order.
ScopedDeviceConfig::ScopedDeviceConfig(const char* config)
    : m_previous(std::exchange(configOverride(), config)) {}

ScopedDeviceConfig::~ScopedDeviceConfig() {
    configOverride() = m_previous;
}

bool debugDrawEnabled() {
    static const bool on =
        drawNormalsSwitch() || switchValueOn(std::getenv("VESSA_DRAW_TANGENT_FRAMES"));
    return on;
}

bool drawNormalsEnabled() {
    return drawNormalsSwitch();
}

bool Scene::prepare(uint64 sceneId, bool korvelPresent) {
    fullRebuild = true;
    korvel = korvelPresent;
    clear(true);

    if (!embreeDevice) {
        embreeDevice = newDevice();
        // Returning here leaves the device null, so the next preparation tries again.
        if (!embreeDevice) {
            // The error callback is not registered yet, so nothing else would say why.
            logError("Cannot create ray-tracing device: %s",
                     embreeErrorText(rtcGetDeviceError(nullptr)).buf());
            return false;
        }
        rtcSetDeviceErrorFunction(embreeDevice, &embreeErrorPrinter, nullptr);
        spacePartition.create(embreeDevice);
    }

    if (!interactive && os::useHighPriority())
        logInfo("Preparing to render scene [%llu].", static_cast<unsigned long long>(sceneId));
    // A missing scene or node is logged but does not end the preparation; the result is the
    // update's alone.
    if (!sdkScene) logError("Cannot render, internal scene is null.");
    worldNode = sdkScene.world(true);
    settingsNode = sdkScene.settings(true);
    if (!worldNode) logError("Cannot render, world node is null.");
    if (!settingsNode) logError("Cannot render, settings node is null.");
    defaultMaterialNode = sdkScene.defaultMaterial();
    overrideMaterialNode = sdkScene.overrideMaterial();
    if (overrideMaterialNode && !interactive)
        logInfo("Using override material '%s'.", overrideMaterialNode.name().buf());
    sdkScene.applyOcioConfig();

    UpdateFlags flags;
    const bool updated = update(&flags, true);
    if (!updated) logError("Errors occurred during scene update.");
    return updated;
}

}  // namespace qm::vessa

#include "core/geometry/sensor_updater.h"

#include <mutex>
#include <utility>

namespace qm::vessa {

namespace {

struct Registry {
    std::mutex mutex;
    SensorUpdater updater;
};

Registry& registry() {
    // An object, not a heap block left alive: the library can be unloaded, and a block its start
    // registers in would outlive it as a leak. The start's registrations reach it first, so it ends
    // after them.
    static Registry instance;
    return instance;
}

}  // namespace

ScopedSensorUpdater::ScopedSensorUpdater(SensorUpdater updater)
    : m_registration(registry().mutex, registry().updater, std::move(updater)) {}

SensorUpdater sensorUpdater() {
    const std::lock_guard lock(registry().mutex);
    return registry().updater;
}

}  // namespace qm::vessa

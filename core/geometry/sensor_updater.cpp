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
    static Registry* instance = new Registry;
    return *instance;
}

}  // namespace

ScopedSensorUpdater::ScopedSensorUpdater(SensorUpdater updater)
    : m_registration(registry().mutex, registry().updater, std::move(updater)) {}

SensorUpdater sensorUpdater() {
    const std::lock_guard lock(registry().mutex);
    return registry().updater;
}

}  // namespace qm::vessa

/*
 * Keeps the sensor updater in slot 0 of a shared registry, where a scoped object registers it and
 * each sensor call looks it up.
 */
#include "core/geometry/sensor_updater.h"

#include <utility>

#include "corelib/registry_slots.h"

namespace qm::vessa {

namespace {

// Needs no definition: the tag just makes this registry a type of its own.
struct SensorUpdaterTag;
using Updater = RegistrySlots<SensorUpdaterTag, SensorUpdater>;

}  // namespace

ScopedSensorUpdater::ScopedSensorUpdater(SensorUpdater updater)
    : m_registration(Updater::instance().registration(0, std::move(updater))) {}

SensorUpdater sensorUpdater() {
    return Updater::instance().get();
}

}  // namespace qm::vessa

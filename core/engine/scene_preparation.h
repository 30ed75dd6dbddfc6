#pragma once

#include <optional>

#include "core/geometry/embree.h"

namespace qm::vessa {

// The ray-tracing device's error callback: "error %d: %s" on standard output, the one device
// diagnostic that does not go through the log (it may fire on any kernel thread).
void embreeErrorPrinter(void* user, RTCError code, const char* message);

// Whether an environment switch's value turns it on: exactly "1".
bool switchValueOn(const char* value);

// While the object lives the scene makes its device with `config` in place of the
// high-priority text or none; tests force a device failure with it.
class ScopedDeviceConfig {
public:
    explicit ScopedDeviceConfig(const char* config);
    ~ScopedDeviceConfig();
    ScopedDeviceConfig(const ScopedDeviceConfig&) = delete;
    ScopedDeviceConfig& operator=(const ScopedDeviceConfig&) = delete;

private:
    std::optional<const char*> m_previous;
};

}  // namespace qm::vessa

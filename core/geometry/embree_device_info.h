#pragma once

#include "core/geometry/embree.h"
#include "corelib/string.h"

namespace qm::vessa {

// The text of a ray-tracing kernel error code; empty for no error.
String embreeErrorText(uint32 code);

// What a ray-tracing device supports, as the device answers it: a diagnostic record filled once
// after the device is made.
struct EmbreeDeviceInfo {
    struct Entry {
        bool supported = false;
        String error;  // the device's error text when the property answered 0
    };

    // The queried properties, in the record's order.
    static constexpr RTCDeviceProperty kProperties[] = {
        RTC_DEVICE_PROPERTY_NATIVE_RAY4_SUPPORTED,
        RTC_DEVICE_PROPERTY_NATIVE_RAY8_SUPPORTED,
        RTC_DEVICE_PROPERTY_NATIVE_RAY16_SUPPORTED,
        RTC_DEVICE_PROPERTY_BACKFACE_CULLING_ENABLED,
        RTC_DEVICE_PROPERTY_BACKFACE_CULLING_CURVES_ENABLED,
        // Sphere culling: numbered by the later series; this one answers it with an error.
        RTCDeviceProperty(62),
        RTC_DEVICE_PROPERTY_COMPACT_POLYS_ENABLED,
        RTC_DEVICE_PROPERTY_FILTER_FUNCTION_SUPPORTED,
        RTC_DEVICE_PROPERTY_RAY_MASK_SUPPORTED,
        RTC_DEVICE_PROPERTY_IGNORE_INVALID_RAYS_ENABLED,
        RTC_DEVICE_PROPERTY_TRIANGLE_GEOMETRY_SUPPORTED,
        RTC_DEVICE_PROPERTY_QUAD_GEOMETRY_SUPPORTED,
        RTC_DEVICE_PROPERTY_SUBDIVISION_GEOMETRY_SUPPORTED,
        RTC_DEVICE_PROPERTY_CURVE_GEOMETRY_SUPPORTED,
        RTC_DEVICE_PROPERTY_POINT_GEOMETRY_SUPPORTED,
        RTC_DEVICE_PROPERTY_USER_GEOMETRY_SUPPORTED,
        RTC_DEVICE_PROPERTY_JOIN_COMMIT_SUPPORTED,
        RTC_DEVICE_PROPERTY_PARALLEL_COMMIT_SUPPORTED,
    };
    static constexpr int kCount = int(sizeof(kProperties) / sizeof(kProperties[0]));

    bool ok = false;
    String error;  // the process-wide device error when there was no device
    Entry entries[kCount];

    // Fills the record from `device`, or from the process-wide error when it is null.
    void query(RTCDevice device);
};

}  // namespace qm::vessa

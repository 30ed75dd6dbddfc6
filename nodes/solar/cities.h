#pragma once

#include <span>

#include "corelib/export.h"
#include "corelib/string_vector.h"

// The cities that location and solar nodes offer by name, with their coordinates. "Custom"
// stands for coordinates that match none of them.
namespace qm::vessa_sdk::nodes {

struct City {
    const char* name;
    double latitude;
    double longitude;
};

inline constexpr const char* kCustomCity = "Custom";
inline constexpr City kCities[] = {
    {"Barcelona", 41.3870165, 2.170094},
    {"Madrid", 40.41539, -3.707425},
    {"Minneapolis", 44.9778, -93.265},
};

}  // namespace qm::vessa_sdk::nodes

// The choices of the "city" inputs: "Custom", then the cities in table order. Unlike the other
// enum-values functions it replaces what the list held; a null list is ignored.
QM_C_API void city_enumValues(qm::StringVector* values);

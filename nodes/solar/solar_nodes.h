#pragma once

#include "corelib/export.h"
#include "corelib/math_types.h"
#include "nodes/framework/utility_records.h"
#include "sdk/api/interfaces/forward_types.h"

// The location and solar-context nodes: a place's standard UTC offset, and the sun's angles and
// frame for a date, a clock time and a place. Sun and sky-dome nodes run the solar context's
// entry points through their base type.
namespace qm::vessa_sdk::nodes {

// The transform with the largest axis length divided out of its rotation part; the fourth row
// and column stay as they are. A matrix without axes is returned unchanged.
math::Mat4 removeScale(const math::Mat4& matrix);

// Keeps a node's "city", "latitude" and "longitude" in step after one of them changed: a city of
// the table sets the coordinates, coordinates within 0.001 degrees of a city name it, any others
// name "Custom". Nothing is written that already holds its value, so a host that answers every
// change with another call settles after one more.
void syncCityAndCoordinates(const interfaces::IInput* changed);

}  // namespace qm::vessa_sdk::nodes

QM_C_API void locationChanged(const qm::vessa_sdk::interfaces::IInput* changed);
QM_C_API void solarContextChanged(const qm::vessa_sdk::interfaces::IInput* changed);
QM_C_API void skyDomeChanged(const qm::vessa_sdk::interfaces::IInput* changed);

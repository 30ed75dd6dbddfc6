#pragma once

#include "corelib/types.h"

// Fraunhofer diffraction at the camera's aperture: the sizes that map the aperture's pattern
// onto the sensor, and the grey of a grating texel.
namespace qm::vessa {

// The aperture map for focal length, aperture diameter and sensor extent, all in millimetres:
// `resolution` texels (4096, or 8192 when 4096 cannot spread the pattern of the longest
// wavelength, 725 nm, over the sensor) spanning `size` millimetres of the lens plane.
struct ApertureMapPlan {
    uint32 resolution = 0;
    double ratio = 0;  // the pattern's span at 725 nm over the sensor extent, before the floor
    double size = 0;
};
// False for lengths that are not positive and finite, or a ratio that is not.
bool planApertureMap(double focal, double diameter, double extent, ApertureMapPlan& plan);

// A grating texel from the three bytes of its element: their sum over 765.
float gratingTexel(const unsigned char (&rgb)[3]);

}  // namespace qm::vessa

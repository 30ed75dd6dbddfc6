/*
 * Solves the exposure relation in double precision; each function that takes a shutter limits it
 * through clampedShutter first.
 */
#include "core/image/exposure.h"

#include <algorithm>
#include <cmath>

namespace qm::vessa {
namespace {

constexpr double kMinShutter = 1e-6;

double twoToThe(double ev) {
    return std::exp(ev * std::log(2.0));
}
double isoScale(double iso) {
    return std::exp(std::log(iso * 0.01));
}
// fmax returns the other operand when one is NaN, so a NaN shutter also becomes 1e-6.
double clampedShutter(double shutter) {
    return std::fmax(shutter, kMinShutter);
}

}  // namespace

double fStopFromEv(double shutter, double iso, double ev) {
    return std::sqrt(isoScale(iso) * twoToThe(ev) / clampedShutter(shutter));
}

double isoFromEv(double shutter, double fStop, double ev) {
    return clampedShutter(shutter) * fStop * (fStop * 100) / twoToThe(ev);
}

double shutterFromEv(double fStop, double iso, double ev) {
    // At f/8, ISO 100 and ev 12 this is 1 / (64 / 4096) = 64.
    return 1 / (fStop * fStop / (isoScale(iso) * twoToThe(ev)));
}

float exposureTimeOf(float shutter) {
    return 1 / float(clampedShutter(shutter));
}

}  // namespace qm::vessa

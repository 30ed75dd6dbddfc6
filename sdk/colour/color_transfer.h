#pragma once

#include <cmath>

#include "corelib/string.h"
#include "corelib/types.h"

// The four transfer functions between "linear" and the sRGB and Rec. 709 encodings, on 32-bit
// floats with fixed float constants, and their application to strided pixel rows.
namespace qm::vessa_sdk::impl {

enum class Transfer : int32 { SrgbToLinear, LinearToSrgb, Rec709ToLinear, LinearToRec709 };

inline float srgbToLinear(float x) {
    return x > 0.04045f ? std::pow(x * 0.94786733f + 0.052132703f, 2.4f) : x * 0.07739938f;
}
inline float linearToSrgb(float x) {
    return x > 0.0031308f ? 1.055f * std::pow(x, 0.41666666f) - 0.055f : x * 12.92f;
}
// BT.709's curve with the scale and break that join its two pieces in value and slope; the
// rounded 1.099 and 0.018 leave a step of 0.3 % at the break.
constexpr double kRec709Scale = 1.09929682680944;
constexpr double kRec709Break = 0.018053968510807;

inline float rec709ToLinear(float x) {
    constexpr float kBreak = float(4.5 * kRec709Break);
    constexpr float kSlope = float(1 / kRec709Scale);
    constexpr float kOffset = float((kRec709Scale - 1) / kRec709Scale);
    return x >= kBreak ? std::pow(x * kSlope + kOffset, 2.2222223f) : x * 0.22222222f;
}
inline float linearToRec709(float x) {
    constexpr float kScale = float(kRec709Scale);
    constexpr float kOffset = float(kRec709Scale - 1);
    return x >= float(kRec709Break) ? kScale * std::pow(x, 0.45f) - kOffset : x * 4.5f;
}

float applyTransfer(Transfer transfer, float x);

// The transfer from `from` to `to` (names compared ignoring case) when one of the four is it.
bool builtInTransfer(const String& from, const String& to, Transfer& transfer);

// Replaces the first min(channels, 3) channels of every pixel by their transfer; a fourth
// channel (alpha) is never touched. Strides are in bytes. Every layout takes the exact formula:
// the C library's single-precision power beats an approximation of our own without vector
// instructions (bench/colour_bench.cpp).
void applyTransfer(Transfer transfer, float* data, int width, int height, int channels,
                   int64 channelStride, int64 pixelStride, int64 rowStride);

}  // namespace qm::vessa_sdk::impl

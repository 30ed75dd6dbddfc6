#include "sdk/colour/color_transfer.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace qm::vessa_sdk::impl {
namespace {

// Calls `convert(pixel)` for the start of every pixel, row after row.
template <class Convert>
void forEachPixel(float* data, int width, int height, int64 pixelStride, int64 rowStride,
                  Convert&& convert) {
    char* row = reinterpret_cast<char*>(data);
    for (int y = 0; y < height; ++y, row += rowStride) {
        char* pixel = row;
        for (int x = 0; x < width; ++x, pixel += pixelStride) convert(pixel);
    }
}

// The three colour channels of one pixel, so neither alpha nor the bytes after a packed RGB image
// are read or written.
template <class Transform>
void convertRgb(char* pixel, Transform&& transform) {
    float* rgb = reinterpret_cast<float*>(pixel);
    for (int c = 0; c < 3; ++c) rgb[c] = transform(rgb[c]);
}

// log2 of a positive normal float: its exponent plus 2 atanh(t) / ln 2 for the mantissa taken
// into [sqrt(1/2), sqrt(2)), where |t| < 0.172 and the series to t^7 is within 4e-8.
float fastLog2(float x) {
    const uint32 bits = std::bit_cast<uint32>(x);
    int exponent = int((bits >> 23) & 0xFF) - 127;
    float mantissa = std::bit_cast<float>((bits & 0x7FFFFFu) | 0x3F800000u);
    if (mantissa > 1.41421356f) {
        mantissa *= 0.5f;
        ++exponent;
    }
    const float t = (mantissa - 1) / (mantissa + 1);
    const float t2 = t * t;
    const float series =
        t * (2.88539008f + t2 * (0.961796694f + t2 * (0.577078016f + t2 * 0.412198583f)));
    return float(exponent) + series;
}

// 2^z: the nearest integer as the exponent, e^(f ln 2) for the rest (|f| <= 0.5) by its Taylor
// series to the sixth power, within 2e-7 relatively.
float fastExp2(float z) {
    const float whole = std::clamp(std::nearbyint(z), -126.0f, 128.0f);
    const float f = (z - whole) * 0.693147181f;
    const float series =
        1 + f * (1 + f * (0.5f + f * (1.0f / 6 + f * (1.0f / 24 + f * (1.0f / 120 + f / 720)))));
    return series * std::bit_cast<float>(uint32(int32(whole) + 127) << 23);
}

// x^y for x > 0.
float fastPow(float x, float y) {
    return fastExp2(y * fastLog2(x));
}

float srgbToLinearFast(float x) {
    return x > 0.04045f ? fastPow(x * 0.94786733f + 0.052132703f, 2.4f) : x * 0.07739938f;
}

float linearToSrgbFast(float x) {
    return x > 0.0031308f ? 1.055f * fastPow(x, 0.41666666f) - 0.055f : x * 12.92f;
}

struct NamedTransfer {
    const char* from;
    const char* to;
    Transfer transfer;
};

constexpr NamedTransfer kNamedTransfers[] = {
    {"sRGB", "linear", Transfer::SrgbToLinear},
    {"linear", "sRGB", Transfer::LinearToSrgb},
    {"Rec709", "linear", Transfer::Rec709ToLinear},
    {"linear", "Rec709", Transfer::LinearToRec709},
};

}  // namespace

bool builtInTransfer(const String& from, const String& to, Transfer& transfer) {
    for (const NamedTransfer& named : kNamedTransfers) {
        if (from.compareNoCase(named.from) == 0 && to.compareNoCase(named.to) == 0) {
            transfer = named.transfer;
            return true;
        }
    }
    return false;
}

float applyTransfer(Transfer transfer, float x) {
    switch (transfer) {
        case Transfer::SrgbToLinear:
            return srgbToLinear(x);
        case Transfer::LinearToSrgb:
            return linearToSrgb(x);
        case Transfer::Rec709ToLinear:
            return rec709ToLinear(x);
        case Transfer::LinearToRec709:
            return linearToRec709(x);
    }
    return x;
}

void applyTransferScalar(Transfer transfer, float* data, int width, int height, int channels,
                         int64 channelStride, int64 pixelStride, int64 rowStride) {
    const int colourChannels = std::min(channels, 3);
    forEachPixel(data, width, height, pixelStride, rowStride, [&](char* pixel) {
        for (int c = 0; c < colourChannels; ++c) {
            float* value = reinterpret_cast<float*>(pixel + c * channelStride);
            *value = applyTransfer(transfer, *value);
        }
    });
}

void applyTransfer(Transfer transfer, float* data, int width, int height, int channels,
                   int64 channelStride, int64 pixelStride, int64 rowStride) {
    const bool packed = channels >= 3 && channelStride == int64(sizeof(float));
    if (packed && transfer == Transfer::SrgbToLinear) {
        forEachPixel(data, width, height, pixelStride, rowStride,
                     [](char* pixel) { convertRgb(pixel, srgbToLinearFast); });
    } else if (packed && transfer == Transfer::LinearToSrgb) {
        forEachPixel(data, width, height, pixelStride, rowStride,
                     [](char* pixel) { convertRgb(pixel, linearToSrgbFast); });
    } else {
        applyTransferScalar(transfer, data, width, height, channels, channelStride, pixelStride,
                            rowStride);
    }
}

}  // namespace qm::vessa_sdk::impl

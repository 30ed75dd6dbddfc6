#include "sdk/colour/color_transfer.h"

#include <OpenImageIO/fmath.h>

#include <algorithm>

namespace qm::vessa_sdk::impl {
namespace {

using OIIO::simd::vfloat4;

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

// The colour channels of one pixel as one vector (lane 3 unused), so neither alpha nor the bytes
// after a packed RGB image are read or written.
template <class Transform>
void convertRgbLanes(char* pixel, Transform&& transform) {
    float* rgb = reinterpret_cast<float*>(pixel);
    vfloat4 v;
    v.load(rgb, 3);
    transform(v).store(rgb, 3);
}

vfloat4 srgbToLinearLanes(const vfloat4& x) {
    const vfloat4 powered = OIIO::fast_pow_pos(x * 0.94786733f + 0.052132703f, 2.4f);
    return OIIO::simd::select(x > vfloat4(0.04045f), powered, x * 0.07739938f);
}

vfloat4 linearToSrgbLanes(const vfloat4& x) {
    const vfloat4 powered = 1.055f * OIIO::fast_pow_pos(x, 0.41666666f) - 0.055f;
    return OIIO::simd::select(x > vfloat4(0.0031308f), powered, x * 12.92f);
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
    const bool lanes = channels >= 3 && channelStride == int64(sizeof(float));
    if (lanes && transfer == Transfer::SrgbToLinear) {
        forEachPixel(data, width, height, pixelStride, rowStride,
                     [](char* pixel) { convertRgbLanes(pixel, srgbToLinearLanes); });
    } else if (lanes && transfer == Transfer::LinearToSrgb) {
        forEachPixel(data, width, height, pixelStride, rowStride,
                     [](char* pixel) { convertRgbLanes(pixel, linearToSrgbLanes); });
    } else {
        applyTransferScalar(transfer, data, width, height, channels, channelStride, pixelStride,
                            rowStride);
    }
}

}  // namespace qm::vessa_sdk::impl

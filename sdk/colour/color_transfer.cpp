/*
 * Finds the built-in transfer between two named spaces and runs it over strided float pixels in
 * place. builtInTransfer turns the names into a Transfer, and the strided applyTransfer walks the
 * pixels with forEachPixel, calling the single-value overload on each colour channel.
 */
#include "sdk/colour/color_transfer.h"

#include <algorithm>

namespace qm::vessa_sdk::impl {
namespace {

// Calls `convert(pixel)` for the start of every pixel, row after row.
template <class Convert>
void forEachPixel(float* data, int width, int height, int64 pixelStride, int64 rowStride,
                  Convert&& convert) {
    // Stepping in bytes allows padded rows: 100 float RGB pixels fill 1200 bytes, yet rowStride
    // may be 1280.
    char* row = reinterpret_cast<char*>(data);
    for (int y = 0; y < height; ++y, row += rowStride) {
        char* pixel = row;
        for (int x = 0; x < width; ++x, pixel += pixelStride) convert(pixel);
    }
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

// `transfer` is written only on a match, so a caller must not read it after false; "linear" to
// "linear" matches nothing.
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
    // Reached only by a value outside the enum, which leaves x unchanged.
    return x;
}

void applyTransfer(Transfer transfer, float* data, int width, int height, int channels,
                   int64 channelStride, int64 pixelStride, int64 rowStride) {
    const int colourChannels = std::min(channels, 3);
    forEachPixel(data, width, height, pixelStride, rowStride, [&](char* pixel) {
        for (int c = 0; c < colourChannels; ++c) {
            // With interleaved floats and a channelStride of 4, channel 2 lies at byte 8 of the
            // pixel; planar data works too, with the distance between planes as the stride.
            float* value = reinterpret_cast<float*>(pixel + c * channelStride);
            *value = applyTransfer(transfer, *value);
        }
    });
}

}  // namespace qm::vessa_sdk::impl

#include "sdk/colour/color_processors.h"

#include <array>
#include <memory>

#include "sdk/colour/color_transfer.h"

namespace qm::vessa_sdk {
namespace impl {
namespace {

// A processor of fixed formulas, without state, so that one instance serves every thread.
template <Transfer transfer>
class TransferProcessor : public OIIO::ColorProcessor {
public:
    bool isNoOp() const override { return false; }
    bool hasChannelCrosstalk() const override { return false; }
    void apply(float* data, int width, int height, int channels, OIIO::stride_t channelStride,
               OIIO::stride_t pixelStride, OIIO::stride_t rowStride) const override {
        applyTransfer(transfer, data, width, height, channels, channelStride, pixelStride,
                      rowStride);
    }
};

class ColorProcessor_sRGB_to_linear final : public TransferProcessor<Transfer::SrgbToLinear> {};
class ColorProcessor_linear_to_sRGB final : public TransferProcessor<Transfer::LinearToSrgb> {};
class ColorProcessor_Rec709_to_linear final : public TransferProcessor<Transfer::Rec709ToLinear> {};
class ColorProcessor_linear_to_Rec709 final : public TransferProcessor<Transfer::LinearToRec709> {};

// One per transfer, in the order of Transfer; made once, on first use, and kept for the life of
// the process.
using BuiltInProcessors = std::array<OIIO::ColorProcessorHandle, 4>;

const BuiltInProcessors& builtInProcessors() {
    static const BuiltInProcessors* const processors = new BuiltInProcessors{
        std::make_shared<ColorProcessor_sRGB_to_linear>(),
        std::make_shared<ColorProcessor_linear_to_sRGB>(),
        std::make_shared<ColorProcessor_Rec709_to_linear>(),
        std::make_shared<ColorProcessor_linear_to_Rec709>(),
    };
    return *processors;
}

}  // namespace
}  // namespace impl

OIIO::ColorProcessorHandle colorProcessorFor(OIIO::ColorConfig& config, const String& from,
                                             const String& to, const String& contextKey,
                                             const String& contextValue) {
    impl::Transfer transfer;
    if (impl::builtInTransfer(from, to, transfer))
        return impl::builtInProcessors()[size_t(transfer)];
    try {
        impl::silenceOcioLogging();
        std::shared_lock lock(impl::colorConfigLock());
        return config.createColorProcessor(from.buf(), to.buf(), contextKey.buf(),
                                           contextValue.buf());
    } catch (...) {
        return nullptr;
    }
}

}  // namespace qm::vessa_sdk

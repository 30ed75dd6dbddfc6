#include "sdk/colour/color_processors.h"

#include <array>
#include <memory>

#include "sdk/colour/color_transfer.h"

namespace qm::vessa_sdk {
namespace impl {
namespace {

// A processor of fixed formulas, without state, so that one instance serves every thread.
template <Transfer transfer>
class TransferProcessor : public ColorProcessor {
public:
    void apply(float* data, int width, int height, int channels, int64 channelStride,
               int64 pixelStride, int64 rowStride) const override {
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
using BuiltInProcessors = std::array<ColorProcessorHandle, 4>;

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

impl::ColorProcessorHandle colorProcessorFor(const String& from, const String& to,
                                             const String& contextKey, const String& contextValue) {
    impl::Transfer transfer;
    if (impl::builtInTransfer(from, to, transfer))
        return impl::builtInProcessors()[size_t(transfer)];
    impl::ImageIo* io = impl::imageIo();
    if (!io) return nullptr;
    impl::silenceOcioLogging();
    std::shared_lock lock(impl::colorConfigLock());
    return io->colorProcessor(from.buf(), to.buf(), contextKey.buf(), contextValue.buf());
}

}  // namespace qm::vessa_sdk

#include "core/image/vsi_old.h"

#include "corelib/log.h"

namespace qm::vessa {

namespace {

// The image pipeline is not part of this build: every operation that would produce or read
// pixels says so and fails, so a render never reports images or files it did not make.
class UnavailableVsi final : public VsiOld {
public:
    bool allocate(math::Vec2u, float, SolverOld*) override { return unavailable(); }
    bool allocateImageBuffers(math::Vec2u) override { return unavailable(); }
    bool allocateImageBuffersNoBorder(math::Vec2u) override { return unavailable(); }
    bool generateImages(bool, const String&, Sensor&, float, bool, bool) override {
        return unavailable();
    }
    void readPostEffects() override {}
    vessa_sdk::Image makeSdkImage(const math::RegionT<unsigned>*) override {
        unavailable();
        return vessa_sdk::Image();
    }
    bool writeImages(const String&, uint64, const String&, const ImageFloat*) override {
        return unavailable();
    }
    bool load(const vessa_sdk::impl::VsiHeader&, const String&, uint64, bool,
              String& error) override {
        error = kMessage;
        return false;
    }
    uint64 totalSamples() const override { return 0; }
    uint64 hostSamples(uint64, uint64& thisHost) const override {
        thisHost = 0;
        return 0;
    }
    uint32 samplesPerPixel() const override { return 0; }
    void updateFromScene(vessa_sdk::Scene) override {}

private:
    static constexpr const char* kMessage = "Image output is not available in this build.";
    static bool unavailable() {
        logError("%s", kMessage);
        return false;
    }
};

}  // namespace

std::unique_ptr<VsiOld> makeVsiOld() {
    return std::make_unique<UnavailableVsi>();
}

}  // namespace qm::vessa

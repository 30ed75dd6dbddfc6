#pragma once

#include "core/world/emitter.h"
#include "corelib/math_types.h"
#include "corelib/string.h"
#include "sdk/api/node_handle.h"
#include "sdk/colour/image_texture.h"

namespace qm::vessa {

class IblSphericalMap;
class LoadedImageCache;
struct WavelengthSet;

// The light of an image dome: holds the dome's image as linear light and turns its texels into
// spectral radiance. A texel looked up for a map cell stays inside that cell, so that the
// radiance of a direction and its map density always refer to the same cell. Lookups run on
// every render thread; load and prepare on the scene-update thread.
class IblEmitter : public Emitter {
public:
    enum Projection : uint8 { kSpherical = 0, kScreenFit = 1, kScreen = 2 };

    explicit IblEmitter(const vessa_sdk::Node& node = vessa_sdk::Node());

    // Loads the dome's image through `cache`: the path of `domeNode` when it is a path node,
    // else that of `settingsNode` when it is an "imageDome". False, with one message for the
    // failure and a black dome, when no image could be had.
    bool load(LoadedImageCache& cache, const vessa_sdk::Node& settingsNode,
              const vessa_sdk::Node& domeNode);
    // The screen projection for a render of `resolution` pixels.
    void setupProjection(const math::Vec2u& resolution);

    // Linear RGB of the image: the texel under uv confined to the cell, and the blend of the
    // four texel centres around uv (columns wrap, rows clamp).
    math::Vec3f texelNearest(const float2& uv, uint32 cell) const;
    math::Vec3f texelBilinear(const float2& uv) const;
    // The texel (x, y), clamped into the image.
    math::Vec3f texelAt(int64 x, int64 y) const;
    // Spectral radiance of a texel colour at the set's wavelengths.
    void radianceRgb(float (&out)[8], const WavelengthSet& wavelengths,
                     const math::Vec3f& rgb) const;

    void prepare() override;
    double sampleEmission(float (&power)[8], double3& origin, const double3& point,
                          double3& direction, const Frame& frame,
                          const math::Vec2d& u) const override;
    bool isTextured() const override { return false; }
    void radiance(float (&out)[8], const ShadingState& state,
                  const float3& direction) const override;
    void radianceAtHit(float (&out)[8], const WavelengthSet& wavelengths,
                       const LightHit& hit) const override;
    void radianceToward(float (&out)[8], const WavelengthSet& wavelengths,
                        const LightSample& sample, const float3& direction,
                        const float2* uvs) const override;
    double directionPdf(const double3& local, const double3& point,
                        const Frame& frame) const override;
    float spreadCosine() const override { return 0; }
    bool spreadFootprint(Footprint& footprint, const float3& point,
                         const Instance& instance) const override;

    uint32 width() const { return image ? image->width() : 0; }
    uint32 height() const { return image ? image->height() : 0; }

    vessa_sdk::Node domeNode;
    bool imageChanged = false;   // the last load gave other pixels, or failed
    bool hemispherical = false;  // light only from directions with z >= 1e-6
    uint8 projection = kSpherical;
    float scale = 0;  // luminance times multiplier
    float2 screenOffset{0, 0};
    float2 screenScale{0, 0};  // uv per raster pixel
    const IblSphericalMap* map = nullptr;
    ImageTextureRef image;
    bool bilinear = true;
    String path;  // as last loaded, for the messages

private:
    // Logs the failure of a load by its status.
    void reportFailure(int32 status) const;
};

}  // namespace qm::vessa

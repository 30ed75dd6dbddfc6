#pragma once

#include "core/lights/ibl_emitter.h"
#include "core/lights/ibl_spherical_map.h"
#include "core/world/environment.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

class LoadedImageCache;

// An environment lit by a latitude-longitude image: the image's light (the emitter) and the
// importance map through which the solvers sample its bright directions. Only the dome in the
// illumination slot builds a map. A dome whose image cannot be loaded is black and the render
// goes on.
class Ibl : public Environment {
public:
    // What kind of ray reads the dome: camera rays may see a screen projection; the nearest
    // texel serves rays that must agree with the map's cells.
    enum RayKind : int { kCameraRay = 0, kNearestRay = 1, kSecondaryRay = 2 };

    Ibl();

    // Re-reads the dome from the environment's node and the slot's own image node, loading the
    // image through `cache`, and rebuilds the map when the image changed. False, having logged
    // why, when no image could be loaded.
    bool update(LoadedImageCache& cache, const vessa_sdk::Node& settingsNode,
                const vessa_sdk::Node& domeNode, int illuminationType);
    // The world radius and camera resolution the render uses.
    void prepareFor(double worldRadius, const math::Vec2u& resolution);

    bool isProcedural() const override { return false; }
    void prepare(Scene& scene) override;
    bool importanceMap(const Intersector*& importance, const Emitter*& light) const override;
    // The radiance a secondary ray brings back.
    uint32 radiance(float (&out)[8], const WavelengthSet& wavelengths,
                    const float3& direction) const override;
    // The radiance along `direction` for a ray of `kind` through the raster position `raster`.
    uint32 radianceFor(float (&out)[8], const WavelengthSet& wavelengths, const float3& direction,
                       const float2& raster, RayKind kind) const;
    float directionPdf(uint32 cell) const override;
    // Another slot's dome of the same node shows the same image the same way, unless that slot
    // has an image of its own.
    bool sharesLighting(const Environment& other) const override;
    void skyRadiance(float (&out)[8], const WavelengthSet& wavelengths, const float3& direction,
                     float scale) const override;

    vessa_sdk::Node domeNode;
    IblSphericalMap map;
    IblEmitter emitter;
};

}  // namespace qm::vessa

#pragma once

#include <array>
#include <span>

#include "core/geometry/embree.h"
#include "core/geometry/ray_records.h"
#include "core/world/hosek_state.h"
#include "corelib/math_types.h"
#include "corelib/types.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

class Emitter;
class Instance;
class Intersector;
class Scene;
struct Disk;
struct SkyModelData;
struct WavelengthSet;

// A directional light other than the sun whose disk a ray may see.
struct DistantDisk {
    const Disk* surface = nullptr;
    const Emitter* emitter = nullptr;
    const Instance* instance = nullptr;
};

// What the sun-disk tests search: the four environment slots and the distant disk lights.
struct EnvironmentSlots {
    std::array<const class Environment*, 4> environments{};
    std::span<const DistantDisk> distantDisks;
};

// The base of what lights and backs the world in one environment slot: a colour dome, a sky or
// an image dome. Every environment also carries the sun: the scene's sun instance and one sky
// model state per spectral bin, from which the sun disk's radiance comes whatever the dome is.
// Each class is made by the maker its own subsystem registers; the code of the base and of every
// class lives in core/lights/. Radiance and disk queries are read-only and run on every render
// thread at once.
class Environment {
public:
    // The map cell index the procedural domes answer: no cell.
    static constexpr uint32 kNoCell = ~uint32(0);
    static constexpr int kStates = 256;

    virtual ~Environment();

    virtual bool isProcedural() const = 0;
    // Readies the environment for a render of the engine scene; the base does nothing.
    virtual void prepare(Scene& scene);
    // The image dome's importance map and its emitter; the base has neither.
    virtual bool importanceMap(const Intersector*& map, const Emitter*& emitter) const;
    // The radiance along the escaping unit direction at the set's eight wavelengths; the map
    // cell of the direction.
    virtual uint32 radiance(float (&out)[8], const WavelengthSet& wavelengths,
                            const float3& direction) const = 0;
    // The density of a cell the environment samples; -1 for a direction not importance sampled.
    virtual float directionPdf(uint32 cell) const;
    // Whether `other` shows the light this environment shows, cell for cell, so that a path that
    // escapes into it meets the light that light sampling draws from this one. The base shares
    // its light with itself alone.
    virtual bool sharesLighting(const Environment& other) const;
    // The sun disk's radiance along `direction`, times `scale`; the base sees no disk.
    virtual void skyRadiance(float (&out)[8], const WavelengthSet& wavelengths,
                             const float3& direction, float scale) const;

    // Binds the sun instance's surface, emitter and transform; null unbinds.
    virtual void setSun(Instance* sun);

    // A double ray against the sun disk, then the distant disks (those hidden below the horizon
    // skipped for a ray going down); the hit's t and instance, or t = 1e24 and no instance.
    static void intersectSunDisk(const EnvironmentSlots& slots, RayHit& hit, const Ray& ray,
                                 double tmax, const Environment& environment);
    // The single-precision twin: shortens the ray and writes the hit on success.
    static bool intersectSunDiskRay(const EnvironmentSlots& slots, RTCRayHit& ray,
                                    const Environment& environment);

    const Disk* sunSurface = nullptr;
    const Emitter* sunEmitter = nullptr;
    const Instance* sunInstance = nullptr;
    // Until a sun is bound it stands at the zenith.
    float sunCosZenith = 1;  // z toward the sun, at least 0
    float sunSinZenith = 0;
    float sunAzimuthSin = 1;
    float sunAzimuthCos = 0;
    float sunSizeRatio = 1;  // the sun light's angular size over the sun's
    float sunMultiplier = 1;
    float horizonTerm = 0;  // cos(horizon angle) - 1
    float3 sunDirection{0, 0, 1};
    // The model behind skyStates; null while they are unset (or the model data is damaged).
    const SkyModelData* skyModel = nullptr;
    std::array<HosekState, kStates> skyStates{};

    // The node the environment was read from; Live Lights groups name it.
    vessa_sdk::Node node;
    // The Live Lights group, -1 for none.
    int32 liveLightGroup = -1;

protected:
    // The sun states of a dome with no sky of its own: the sun's elevation, turbidity 3 and
    // albedo 0.2 in every bin. Left unset when the model data is damaged.
    void prepareSunStates();
    // The sun disk's radiance of those states, as the colour and image domes give it.
    void sunDiskRadiance(float (&out)[8], const WavelengthSet& wavelengths, const float3& direction,
                         float scale) const;
    // The sun's elevation in radians, at least 0.
    double sunElevation() const;
};

}  // namespace qm::vessa

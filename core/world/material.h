#pragma once

#include "core/geometry/frame.h"
#include "corelib/math_types.h"
#include "corelib/types.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

class Emitter;
class Instance;
class PathEvalCtx;
class RandomManager;
struct BsdfSample;
struct BsdfSampleOld;
struct InterfaceRecord;
struct MaterialEvaluate;
struct MaterialEvaluateOld;
struct MediumRecord;
struct ShadingState;
struct ShadowQuery;
struct WavelengthSet;

// The base of every render material and every light: the render world builds one per material
// node, prepares it before a render and hands it to the instances; the solvers drive it through
// the virtual operations below at every path vertex (the main solver through the single-precision
// ones, the developer solver through the "Old" ones in double precision). A material is read-only
// while a render runs: every per-hit result goes to the caller's ShadingState and lists
// (core/materials/shading_records.h). The operations' code and every class live in
// core/materials/ and core/lights/.
class Material {
public:
    enum KindFlags : uint32 {
        kKeepOnClear = 0x1,        // not deleted when the engine scene is cleared
        kPrepared = 0x2,           // set by prepare(): the material may render
        kEmitter = 0x4,            // every emitter: paths never scatter at it
        kUniformColour = 0x8,      // an area emitter whose colour is no texture
        kEmitterCompanion = 0x10,  // every emitter, beside kEmitter
        kSeeThrough = 0x20,        // shadow rays and paths may pass the surface
        kClearThin = 0x40,         // a thin surface that passes light unchanged
    };
    enum SideFlags : uint8 {
        kFrontScatters = 0x1,
        kBackScatters = 0x2,
    };

    // Takes the node (which may be empty) and, for a "material", its "id" colour.
    explicit Material(const vessa_sdk::Node& node = vessa_sdk::Node());
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;
    virtual ~Material();

    // ---- The operations, in the order the solvers and the blend call them ----
    // Readies the material for rendering; ends by setting kPrepared, with shadingRecordSize and
    // contributionCount final.
    virtual void prepare() = 0;
    // Fills the state for a hit seen along wo (world, toward the viewer): the interface records
    // (the outside one as inside when none is passed), the opacity, the frame bent by the normal
    // map, woLocal, and the material's own record after the header. False when wo is not at
    // least 1e-6 above the shading normal: the hit is not shaded.
    virtual bool setupShading(ShadingState& state, RandomManager& sampler, const float3& wo,
                              const float3& geometricNormal, const InterfaceRecord* outside,
                              const InterfaceRecord* inside, int32 wavelengthIndex,
                              bool normalOnly) const;
    // What a shadow ray keeps through the surface, in `transmittance`; null when it blocks,
    // otherwise the interface record the ray continues in. `distance` is the solver's.
    virtual const InterfaceRecord* shadowTransmittance(float (&transmittance)[8], double& distance,
                                                       const ShadowQuery& query) const;
    virtual bool interfaceSpectra(float (&a)[8], float (&b)[8], const ShadingState& state) const;
    // attenuation[0] = -1 means none.
    virtual bool mediumAttenuation(float (&attenuation)[8], PathEvalCtx& ctx,
                                   const WavelengthSet& wavelengths) const;
    // The refractive index behind the surface, given the one around it.
    virtual bool ior(float (&out)[8], const float (&surrounding)[8], PathEvalCtx& ctx,
                     const WavelengthSet& wavelengths) const;
    // The opacity at the hit the context is bound to, and the shadow tint (tint[0] = -1: none).
    virtual float opacity(float (&tint)[8], PathEvalCtx& ctx) const;
    // The developer solver's per-hit set-up, with its path sample.
    virtual void scatterInteriorOld(BsdfSampleOld& path, ShadingState& state, double value) const;
    // Runs right after a successful setupShading.
    virtual void scatterInterior(ShadingState& state, RandomManager& sampler, double value) const;
    // One continuation; pdf 0 when there is none.
    virtual void sample(BsdfSample& out, RandomManager& sampler, ShadingState& state) const;
    // The base records the soft assertion "not supported": a class the developer solver cannot
    // drive answers nothing.
    virtual void sampleOld(BsdfSampleOld& list, ShadingState& state) const;
    // Appends at most contributionCount entries for the light direction wi (world).
    virtual void evaluate(MaterialEvaluate& list, ShadingState& state, const float3& wi,
                          const float3& geometricNormal) const;
    // As sampleOld.
    virtual void evaluateOld(MaterialEvaluateOld& list, const double3& wi,
                             const double3& geometricNormal, ShadingState& state) const;
    virtual bool albedo(float (&out)[8], const ShadingState& state) const;
    virtual float transparency(PathEvalCtx& ctx) const;
    virtual bool isVolumetric() const;
    virtual void interiorMedium(MediumRecord& out, PathEvalCtx& ctx,
                                const WavelengthSet& wavelengths) const;
    // The material as an emitter (itself for one, null otherwise): light sampling asks for every
    // sample, where a dynamic cast would compare type names across the library's boundary.
    virtual const Emitter* emitter() const { return nullptr; }

    // Reads the inputs every material shares from the node; every class runs it from its
    // constructor and its update, after its own handles are set.
    void readCommon(const vessa_sdk::Node& node);
    bool isPrepared() const { return (kindFlags & kPrepared) != 0; }

    // In this order, so that the destructor lets go of opacityInput first and of node last.
    vessa_sdk::Node node;     // the node whose inputs the material reads
    vessa_sdk::Node auxNode;  // a second node, empty in the classes of this folder's layer
    // The node the UV-channel search found behind the texture on "normal"; normal mapping runs
    // only when it is set, and a named channel is looked up through it.
    vessa_sdk::Node uvSource;
    vessa_sdk::Input normalInput;   // "normal" when it is connected
    vessa_sdk::Input opacityInput;  // "opacity"

    // The UV channel of the texture behind "normal" (or "reflectance"): 0 to 15, the SDK's
    // kNamedUvChannel for one chosen per transform, -1 before reading.
    int64 uvChannel = -1;
    int32 id = -1;  // position in the engine scene's material list
    uint8 bevelSamples = 0;
    float bevelRadius = 0;
    bool bevelSelfOnly = false;
    // The material pass's colour; (0, 0, 0) with alpha above 0 gets an automatic one.
    math::RgbaT<float> displayColor{0, 0, 0, 1};
    int32 priority = 0;                            // [-1000000, 1000000] for a node's
    float smoothnessMin = -1, smoothnessMax = -1;  // -1: not set
    int32 contributionCount = -1;                  // the most entries one evaluate adds
    uint32 shadingRecordSize = ~0u;                // bytes of ShadingState a hit needs
    uint32 kindFlags = 0;
    uint16 lightFlags = 0;  // the emitters' own
    uint8 sides = 0;        // SideFlags
    uint8 layerFlag = 0;
    uint8 changed = 1;          // set by every read; the render world clears it after prepare
    float constantOpacity = 1;  // in [0, 1]; used when "opacity" is not connected

protected:
    // Bends or replaces the frame by the normal map; true only when it had to bend the normal
    // toward the viewer.
    bool applyNormalMap(Frame& frame, PathEvalCtx* ctx, const float3& wo,
                        const float3& geometricNormal, bool normalOnly) const;
    // The opacity at a hit: the constant, or "opacity" evaluated in the context when connected.
    float opacityAt(PathEvalCtx* ctx) const;
};

}  // namespace qm::vessa

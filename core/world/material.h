#pragma once

#include "corelib/math_types.h"
#include "corelib/types.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

// The base of every render material: what the render world and the surfaces read of it.
class Material {
public:
    enum KindFlags : uint32 {
        kKeepOnClear = 0x1,  // not deleted when the engine scene is cleared
        kEmitter = 0x4,      // set for every emitter
    };
    // The UV channel that means "resolve through the UV source node".
    static constexpr uint64 kNamedUvChannel = uint64(-2);

    Material() = default;
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;
    virtual ~Material() = default;

    // Readies the material for rendering.
    virtual void prepare() = 0;

    vessa_sdk::Node node;  // the node whose inputs the material reads
    int32 id = -1;         // position in the engine scene's material list
    uint32 kindFlags = 0;
    uint16 lightFlags = 0;
    uint8 changed = 0;
    math::RgbaT<float> displayColor;  // (0, 0, 0, alpha): none chosen
    uint64 uvChannel = 0;
    vessa_sdk::Node uvSource;  // read when the channel is kNamedUvChannel
};

}  // namespace qm::vessa

#pragma once

#include <initializer_list>

#include "corelib/types.h"

namespace qm::vessa {

// What changed in the scene since the render world was last built, one byte per aspect.
enum class UpdateFlag : uint8 {
    Camera,
    CameraTransform,
    Materials,
    Environment,
    GroundPlane,
    MaterialReferences,
    Geometry,
    Lights,
    LiveLights,
    Sun,
    ExtraPasses,
    References,
    Transforms,
    Visibility,
    Generators,
    Modifiers,
};

struct UpdateFlags {
    static constexpr int kCount = 16;
    uint8 flags[kCount] = {};

    UpdateFlags() = default;
    UpdateFlags(std::initializer_list<UpdateFlag> set) {
        for (UpdateFlag flag : set) this->set(flag);
    }

    void set(UpdateFlag flag) { flags[int(flag)] = 1; }
    void setAll() {
        for (uint8& flag : flags) flag = 1;
    }
    bool has(UpdateFlag flag) const { return flags[int(flag)] != 0; }
    // Whether exactly the flags of `set` are set.
    bool isExactly(std::initializer_list<UpdateFlag> set) const {
        return *this == UpdateFlags(set);
    }
    bool operator==(const UpdateFlags& other) const {
        for (int i = 0; i < kCount; ++i)
            if ((flags[i] != 0) != (other.flags[i] != 0)) return false;
        return true;
    }
};

}  // namespace qm::vessa

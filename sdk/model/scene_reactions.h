#pragma once

#include "sdk/api/interfaces/forward_types.h"
#include "sdk/api/interfaces/i_scene.h"
#include "sdk/values/value.h"

namespace qm::vessa_sdk::impl {

// The scene document as its nodes see it: the public scene interface and the reactions a node
// calls on every change of its inputs and outputs. Internal: hosts reach the scene through
// IScene only.
class SceneReactions : public interfaces::IScene {
public:
    virtual void inputAdded(interfaces::IInput* input) = 0;
    // `previous` is the value the input held before the change.
    virtual void inputChanged(interfaces::IInput* input, const Value& previous) = 0;
    virtual void inputConnected(interfaces::IInput* input, interfaces::IOutput* output,
                                interfaces::IOutput* previous) = 0;
    virtual void inputRemoved(interfaces::IInput* input) = 0;
    // Marks the scene modified and its cached dirty state stale.
    virtual void markDirty() = 0;
    // Whether the scene's cached dirty state still holds; every change resets it.
    virtual bool isDirtyCacheValid() const = 0;

protected:
    ~SceneReactions() override = default;
};

}  // namespace qm::vessa_sdk::impl

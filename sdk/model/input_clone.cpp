#include <cstdlib>
#include <cstring>

#include "corelib/log.h"
#include "sdk/api/interfaces/i_attr_info.h"
#include "sdk/model/input.h"
#include "sdk/model/input_walk.h"
#include "sdk/model/node.h"
#include "sdk/model/output.h"
#include "sdk/model/scene_reactions.h"

// Copying an input for another node (a node cloned, possibly into another scene) or for the
// same node (an array grown by one element), with its connection and node references re-made
// in the target scene.
namespace qm::vessa_sdk::impl {

namespace {

SceneReactions* sceneOf(const interfaces::INode* node) {
    return node ? static_cast<SceneReactions*>(node->scene(false)) : nullptr;
}

bool takesOwnership(const SceneReactions* scene) {
    if (!scene) return false;
    auto* marker = dynamic_cast<Node*>(scene->findNode(kTakeOwnershipNode));
    if (!marker || !marker->hasInput("enabled", AttrType_Bool)) return false;
    bool enabled = false;
    return marker->inputByName("enabled")->asBool(enabled, false, nullptr) && enabled;
}

}  // namespace

bool Input::shareable() const {
    if (m_output || m_listed || m_busy) return false;
    switch (m_value.tag) {
        case AttrType_Node:
        case AttrType_Buffer:
            return m_value.payload[Value::kPointerWord] == 0;
        case AttrType_Array:
        case AttrType_Object:
            for (uint64 i = 0; i < elementCount(); ++i)
                if (!element(i)->shareable()) return false;
            return true;
        default:
            return true;
    }
}

bool Input::matches(const Input& other) const {
    if (m_info != other.m_info || !(m_name == other.m_name)) return false;
    if (!hasElements() || m_value.tag != other.m_value.tag) return m_value.sameAs(other.m_value);
    if (elementCount() != other.elementCount() ||
        m_value.payload[Value::kElementTypeWord] != other.m_value.payload[Value::kElementTypeWord])
        return false;
    for (uint64 i = 0; i < elementCount(); ++i)
        if (!element(i)->matches(*other.element(i))) return false;
    return true;
}

bool Input::holdsNamed(const StringVector& names) const {
    const bool walked = walkInputTree(const_cast<Input*>(this), [&](Input* input) {
        return names.contains(input->name(), true) ? InputWalk::Stop : InputWalk::Descend;
    });
    return !walked;
}

Input* Input::clone(const Input& source, Node* node, Input* parent) {
    return copied(source, node, parent, nullptr);
}

Input* Input::cloneNamed(const Input& source, Node* node, Input* parent, const String& name) {
    return copied(source, node, parent, &name);
}

Input* Input::copied(const Input& source, Node* node, Input* parent, const String* rename) {
    auto* copy = new Input(source, node, parent, rename);
    Value& value = copy->m_value;
    switch (value.tag) {
        case AttrType_String: {
            const auto* text = reinterpret_cast<const char*>(value.payload[Value::kPointerWord]);
            value.payload[Value::kPointerWord] = 0;
            value.setString(String(text));
            break;
        }
        case AttrType_Buffer: {
            if (value.payload[Value::kPointerWord] == 0) break;
            if (takesOwnership(sceneOf(source.m_node))) {
                Value& given = const_cast<Input&>(source).m_value;
                given.payload[Value::kPointerWord] = 0;
                given.payload[Value::kCountWord] = 0;
                given.payload[Value::kByteSizeWord] = 0;
                given.payload[Value::kOffsetWord] = 0;
                break;
            }
            const uint64 byteSize = value.payload[Value::kByteSizeWord];
            void* block = std::malloc(byteSize + Value::kBufferSlack);
            if (block)
                std::memcpy(block,
                            reinterpret_cast<const void*>(value.payload[Value::kPointerWord]),
                            byteSize);
            else
                logError("failed to allocate %s bytes to copy buffer '%s'.", String(byteSize).buf(),
                         source.path().buf());
            value.payload[Value::kPointerWord] = reinterpret_cast<uint64>(block);
            if (!block) value.payload[Value::kCountWord] = value.payload[Value::kByteSizeWord] = 0;
            break;
        }
        case AttrType_Array:
        case AttrType_Object: {
            const uint64 count = value.payload[Value::kCountWord];
            value.payload[Value::kPointerWord] = 0;
            value.payload[Value::kCountWord] = 0;
            value.payload[Value::kByteSizeWord] = 0;
            for (uint64 i = 0; i < count; ++i) {
                Input* element = clone(*source.element(i), node, copy);
                if (!copy->appendChild(element)) element->decRef();
            }
            break;
        }
        case AttrType_Mat3:
        case AttrType_Mat4:
            if (!value.detachMatrix())
                logError("failed to allocate the matrix of '%s'.", source.path().buf());
            break;
        default:  // Node values are referenced by relinkNodeRefs; the rest is plain data.
            break;
    }
    // The meta flags need no refresh: the constructor set them from the name, parent and node,
    // and each element's from its parent's, already set.
    if (source.m_output) copy->connectLike(source);
    return copy;
}

// The source's connection, to the same output in the same scene, else to the output of that
// name on the same-named node of the clone's scene.
void Input::connectLike(const Input& source) {
    Output* output = source.m_output;
    Node* outputNode = output ? output->ownerNode() : nullptr;
    if (!outputNode || !m_node) return;
    SceneReactions* scene = sceneOf(m_node);
    if (!scene) {
        logError("Trying to clone node '%s' which has no scene.", m_node->name().buf());
        return;
    }
    if (scene != sceneOf(outputNode)) {
        interfaces::INode* found = scene->findNode(outputNode->name());
        if (!found) {
            logError("Failed to find node '%s' in cloned scene.", outputNode->name().buf());
            return;
        }
        if (interfaces::IOutput* same = found->output(output->name()))
            connect(same);
        else
            logError("Failed to find output '%s' in cloned scene.", output->path().buf());
        return;
    }
    if (!m_output) connect(output);
}

void Input::relinkNodeRefs() {
    if (hasElements()) {
        for (uint64 i = 0; i < elementCount(); ++i) element(i)->relinkNodeRefs();
        return;
    }
    interfaces::INode* referred = nullptr;
    if (!m_value.getNode(referred) || !referred) return;
    // The clone holds the pointer without a reference until it is set again below.
    releaseHeldNode();
    m_value.payload[Value::kPointerWord] = 0;
    SceneReactions* scene = sceneOf(m_node);
    if (m_node && !scene) {
        logError("Trying to clone node '%s' which has no scene.", m_node->name().buf());
    } else if (m_node && scene != sceneOf(referred)) {
        interfaces::INode* same = scene->findNode(referred->name());
        if (same && setNode(same)) return;
        if (!same) logError("Failed to find node '%s' in cloned scene.", referred->name().buf());
    } else if (setNode(referred)) {
        return;
    }
    // Kept as it was: the reference of the node it referred to before.
    m_value.setNode(referred);
    trackHeldNode();
}

void Input::dropClonedNodeRefs() {
    if (hasElements()) {
        for (uint64 i = 0; i < elementCount(); ++i) element(i)->dropClonedNodeRefs();
        return;
    }
    interfaces::INode* referred = nullptr;
    if (!m_value.getNode(referred) || !referred) return;
    releaseHeldNode();
    m_value.payload[Value::kPointerWord] = 0;
    referred->setDirty(true);
}

}  // namespace qm::vessa_sdk::impl

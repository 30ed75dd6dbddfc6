// Nodes of fixed input values for the tests and benchmarks of scattering, grass and hair patches:
// a scene with a given scale, inputs that answer one value in every type (or, connected, a value
// computed from the evaluation context), and a node that holds them by name.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"
#include "sdk/testing/interface_doubles_test_support.h"

namespace qm::vessa::testing {

class ScaledScene : public vessa_sdk::testing::SceneDouble {
public:
    math::Vec3d scale() const override { return factors; }
    math::Vec3d factors{1, 1, 1};
};

class OwnerOutput : public vessa_sdk::testing::OutputDouble {};

// An input of one node. A connected input computes its real value from the context it is
// evaluated in; a plain read (no evaluation) still answers the stored value.
class FixedInput : public vessa_sdk::testing::InputDouble {
public:
    using Evaluator = std::function<double(const vessa_sdk::EvalCtx&)>;

    FixedInput(vessa_sdk::interfaces::INode* owner, double value, std::string text)
        : m_owner(owner), m_value(value), m_text(std::move(text)) {}

    vessa_sdk::interfaces::INode* node() const override { return m_owner; }
    bool connected() const override { return bool(evaluator); }
    vessa_sdk::interfaces::IOutput* output() const override {
        return evaluator ? const_cast<vessa_sdk::interfaces::IOutput*>(m_output.impl()) : nullptr;
    }
    bool asReal(double& out, bool evaluate, vessa_sdk::EvalCtx* ctx) const override {
        ++reads;
        out = evaluator && evaluate && ctx ? evaluator(*ctx) : m_value;
        return true;
    }
    bool asUInt(uint64& out, bool, vessa_sdk::EvalCtx*) const override {
        out = m_value > 0 ? uint64(m_value) : 0;
        return true;
    }
    bool asInt(int64& out, bool, vessa_sdk::EvalCtx*) const override {
        out = int64(m_value);
        return true;
    }
    bool asString(String& out, bool, vessa_sdk::EvalCtx*) const override {
        out = String(m_text.c_str());
        return true;
    }

    Evaluator evaluator;
    mutable int reads = 0;

private:
    vessa_sdk::interfaces::INode* m_owner;
    double m_value;
    std::string m_text;
    vessa_sdk::Output m_output{new vessa_sdk::testing::Counted<OwnerOutput>()};
};

// A node of named inputs in a scene of its own.
class InputsNode : public vessa_sdk::testing::NodeDouble {
public:
    vessa_sdk::interfaces::IScene* scene(bool) const override {
        return const_cast<vessa_sdk::interfaces::IScene*>(m_scene.impl());
    }
    vessa_sdk::interfaces::IInput* input(const String& name) override {
        const auto found = m_inputs.find(name.buf());
        return found == m_inputs.end() ? nullptr : found->second.impl();
    }
    bool hasInput(const String& name, vessa_sdk::AttrType) const override {
        return m_inputs.count(name.buf()) != 0;
    }

    // Adds or replaces an input; the value serves every numeric read, the text string reads.
    FixedInput& set(const std::string& name, double value, const std::string& text = {}) {
        auto* input = new vessa_sdk::testing::Counted<FixedInput>(nullptr, this, value, text);
        m_inputs[name] = vessa_sdk::Input(input);
        return *input;
    }
    FixedInput& text(const std::string& name, const std::string& value) {
        return set(name, 0, value);
    }
    FixedInput& at(const std::string& name) {
        return *static_cast<FixedInput*>(m_inputs.at(name).impl());
    }
    void setScale(double x, double y, double z) {
        static_cast<ScaledScene*>(m_scene.impl())->factors = math::Vec3d(x, y, z);
    }

private:
    vessa_sdk::Scene m_scene{new vessa_sdk::testing::Counted<ScaledScene>()};
    std::map<std::string, vessa_sdk::Input> m_inputs;
};

// The grass node's own defaults on every shaping input (lengths and radii in centimetres).
inline void setGrassDefaults(InputsNode& node) {
    node.text("type", "flat");
    node.set("densityMultiplier", 0.5);
    node.set("length", 10);
    node.set("lengthMultiplier", 1);
    node.set("lengthVariation", 0.5);
    node.set("baseRadius", 0.25);
    node.set("tipRadius", 0);
    node.set("stiffness", 0.5);
    node.set("bend", 0.5);
    node.set("roundness", 0.5);
    node.set("rotation", 0);
    node.set("rotationVariation", 0.5);
    node.text("mapping", "blade");
}

// A node made with new and held by its handle.
inline vessa_sdk::Node makeInputsNode(InputsNode*& node) {
    node = new vessa_sdk::testing::Counted<InputsNode>();
    return vessa_sdk::Node(node);
}

}  // namespace qm::vessa::testing

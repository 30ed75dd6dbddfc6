// Small scenes of transforms, meshes and instancers for the tests of the hierarchy, the
// instance paths and the point clouds.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "corelib/math_types.h"
#include "sdk/api/interfaces/i_node_iterator.h"
#include "sdk/api/interfaces/i_path.h"
#include "sdk/api/interfaces/i_path_iterator.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/testing/scene_double_test_support.h"
#include "sdk/testing/scene_test_support.h"
#include "sdk/values/value.h"

namespace qm::vessa_sdk::testing {

// Owns the nodes it makes (all in `scene`, found there by name).
struct SceneGraph {
    RecordingScene scene;

    SceneGraph() = default;
    SceneGraph(const SceneGraph&) = delete;
    SceneGraph& operator=(const SceneGraph&) = delete;
    ~SceneGraph() {
        // Node values hold references: empty them first, so every node can go.
        for (impl::Node* node : scene.nodes) node->clearInputs();
        for (impl::Node* node : scene.nodes) node->decRef();
    }

    impl::Node* node(const char* type, const char* name,
                     std::initializer_list<const char*> bases = {}) {
        auto* made = new impl::Node(&scene, type, name);
        StringVector baseTypes;
        for (const char* base : bases) baseTypes.push_back(base);
        made->setBases(baseTypes);
        scene.nodes.push_back(made);
        return made;
    }
    // A transform with an empty "children" list.
    impl::Node* xform(const char* name, const char* type = "xform") {
        impl::Node* made = node(type, name, {"xform"});
        made->createArray("children", AttrType_Node);
        return made;
    }
    static impl::Input* children(impl::Node* parent) { return parent->inputByName("children"); }
    // Appends `child` through the checked setter.
    static void add(impl::Node* parent, impl::Node* child) {
        children(parent)->appendElement()->setNode(child);
    }
    // Appends `child` the way a scene file is read, unchecked: the only way to make a loop.
    static void addRaw(impl::Node* parent, impl::Node* child) {
        auto* element = static_cast<impl::Input*>(children(parent)->appendElement());
        impl::Value value(AttrType_Node);
        value.setNode(child);
        element->assignValue(value);
    }

    // Motion steps {time, matrix} of a transform, made on first use.
    static impl::Input* addStep(impl::Node* node, double time, const math::Mat4& matrix) {
        if (!node->hasInput("steps", AttrType_Array)) node->createArray("steps", AttrType_Object);
        auto* step = static_cast<impl::Input*>(node->inputByName("steps")->appendElement());
        step->createInput("time", AttrType_Real)->setReal(time);
        step->createInput("xform", AttrType_Mat4)->setMat4(matrix);
        return step;
    }
    // Sets a Buffer input to a copy of `count` elements of `type` at `data`.
    static void fill(interfaces::IInput* input, DataType type, const void* data, uint64 count) {
        input->setBuffer(BufRef{const_cast<void*>(data), type, count, 0, 0, false});
    }
    template <class T>
    static void fill(interfaces::IInput* input, DataType type, const std::vector<T>& elements) {
        fill(input, type, elements.data(), elements.size());
    }
};

// The texts of what an iterator lists, in order; releases the iterator.
template <class Iterator, class Text>
std::vector<std::string> listed(Iterator* iterator, Text text) {
    std::vector<std::string> texts;
    if (!iterator) return texts;
    for (auto* item = iterator->first(); item; item = iterator->next())
        texts.push_back(text(item).buf());
    iterator->decRef();
    return texts;
}

inline std::vector<std::string> textsOf(interfaces::IPathIterator* paths) {
    return listed(paths, [](interfaces::IPath* path) { return path->path(); });
}

inline math::Mat4 translation(double x, double y, double z) {
    return math::Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
}

}  // namespace qm::vessa_sdk::testing

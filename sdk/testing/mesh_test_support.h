// Small "mesh" nodes for the tests of the mesh optimizer: buffers written from and read back as
// plain lists.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "corelib/data_type.h"
#include "corelib/math_types.h"
#include "sdk/model/hierarchy_reads.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"

namespace qm::vessa_sdk::testing {

// The raw contents of a Buffer input (its element type and bytes), or "absent".
struct BufferBytes {
    bool present = false;
    DataType type = DataType::Null;
    std::string bytes;

    bool operator==(const BufferBytes&) const = default;
};

inline BufferBytes bufferBytes(impl::Input* input) {
    BufferBytes read;
    BufRef buffer;
    if (!input || !input->isBuffer(DataType::Null) || !input->asBuffer(buffer, false, nullptr))
        return read;
    read.present = true;
    read.type = buffer.type;
    if (buffer.ptr)
        read.bytes.assign(static_cast<const char*>(buffer.ptr), buffer.count * buffer.typeSize());
    return read;
}

// A mesh's inputs made and read by name; steps are appended on first use.
struct MeshNode {
    impl::Node* node;

    impl::Input* step(uint64 s) const {
        if (!node->hasInput("steps", AttrType_Array)) node->createArray("steps", AttrType_Object);
        impl::Input* steps = node->inputByName("steps");
        while (steps->inputCount() <= s) steps->appendElement();
        return static_cast<impl::Input*>(steps->input(s));
    }
    // Sets the buffer `name` of the node (or of `container`) to a copy of `count` elements.
    static void fill(interfaces::IInput* input, DataType type, const void* data, uint64 count) {
        input->setBuffer(BufRef{const_cast<void*>(data), type, count, 0, 0, false});
    }
    template <class T>
    void set(impl::Input* container, const char* name, DataType type,
             const std::vector<T>& elements) const {
        interfaces::IInput* input = container ? container->createInput(name, AttrType_Buffer)
                                              : node->createInput(name, AttrType_Buffer);
        fill(input, type, elements.data(), elements.size());
    }
    void polygons(const std::vector<math::Vec4u>& list) const {
        set(nullptr, "polygons", DataType::Vec4u, list);
    }
    void triangles(const std::vector<math::Vec3u>& list) const {
        set(nullptr, "triangles", DataType::Vec3u, list);
    }
    // A float buffer of step s, `values` read as elements of `type`.
    void floats(uint64 s, const char* member, DataType type,
                const std::vector<float>& values) const {
        fill(step(s)->createInput(member, AttrType_Buffer), type, values.data(),
             values.size() * sizeof(float) / typeSize(type));
    }

    impl::Input* input(const char* name) const {
        return impl::hierarchy::inputOf(node, name, AttrType_Null);
    }
    impl::Input* member(uint64 s, const char* name) const {
        return impl::hierarchy::memberOf(step(s), name, AttrType_Null);
    }
    template <class T>
    static std::vector<T> elements(impl::Input* input) {
        BufRef buffer;
        std::vector<T> list;
        if (!input || !input->asBuffer(buffer, false, nullptr) || !buffer.ptr) return list;
        list.resize(buffer.count * buffer.typeSize() / sizeof(T));
        std::memcpy(list.data(), buffer.ptr, list.size() * sizeof(T));
        return list;
    }
    std::vector<math::Vec4u> polygonList() const {
        return elements<math::Vec4u>(input("polygons"));
    }
    std::vector<float> floatList(uint64 s, const char* name) const {
        return elements<float>(member(s, name));
    }
    bool optimized() const {
        impl::Input* flag = impl::hierarchy::inputOf(node, "optimized", AttrType_Bool);
        bool value = false;
        return flag && flag->asBool(value, false, nullptr) && value;
    }
    // Every buffer of the node and of its steps, for comparisons before and after.
    std::vector<BufferBytes> allBuffers() const {
        std::vector<BufferBytes> all{bufferBytes(input("polygons")),
                                     bufferBytes(input("triangles"))};
        impl::Input* steps = impl::hierarchy::inputOf(node, "steps", AttrType_Array);
        for (uint64 s = 0; steps && s < steps->inputCount(); ++s)
            for (const char* name : {"points", "normals", "uvs", "tangents"})
                all.push_back(bufferBytes(member(s, name)));
        return all;
    }
};

}  // namespace qm::vessa_sdk::testing

// The results of the typed readers of Input and Output handles as short texts, the value each
// reader gives on failure, and the scribbles a failing double writes before it fails.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "corelib/buf_ref.h"
#include "corelib/math_types.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "sdk/api/attr_type.h"
#include "sdk/testing/handle_test_support.h"
#include "sdk/api/interfaces/i_node.h"
#include "sdk/api/interfaces/typed_value_choice.h"
#include "sdk/api/interfaces/typed_values.h"

namespace qm::vessa_sdk::testing {

// Vectors, points, rotations, colours and matrices: their doubles in order.
template <class T>
requires(std::is_class_v<T>&& std::is_trivially_copyable_v<T> && !std::is_same_v<T, BufRef> &&
         sizeof(T) % sizeof(double) == 0) std::string describe(const T& value) {
    double components[sizeof(T) / sizeof(double)];
    std::memcpy(components, &value, sizeof(T));
    std::string text = "(";
    for (std::size_t i = 0; i < sizeof(T) / sizeof(double); ++i)
        text += (i ? ", " : "") + describe(components[i]);
    return text + ")";
}

inline std::string describe(const BufRef& buffer) {
    const bool zero = !buffer.ptr && buffer.type == DataType::Null && buffer.count == 0 &&
                      buffer.stride == 0 && buffer.offset == 0 && !buffer.takeOwnership;
    return zero ? "zero" : "buffer";
}

// What each reader gives when its operation fails or the handle is an orphan.
inline std::string failureValue(const std::string& reader) {
    if (reader == "Quat" || reader == "Rgba") return "(0, 0, 0, 1)";
    if (reader == "Mat3") return "(1, 0, 0, 0, 1, 0, 0, 0, 1)";
    if (reader == "Mat4") return "identity";
    if (reader == "Vec2" || reader == "Pos2") return "(0, 0)";
    if (reader == "Vec3" || reader == "Pos3") return "(0, 0, 0)";
    if (reader == "Vec4") return "(0, 0, 0, 0)";
    if (reader == "String") return "\"\"";
    if (reader == "Node") return "orphan";
    if (reader == "Buffer") return "zero";
    if (reader == "Bool") return "false";
    return "0";
}

// A value unlike every failure value, for a double to write before it reports failure.
template <class T>
T scribble(interfaces::INode* node) {
    if constexpr (std::is_same_v<T, interfaces::INode*>) {
        return node;
    } else if constexpr (std::is_same_v<T, String>) {
        return String("scribble");
    } else if constexpr (std::is_same_v<T, BufRef>) {
        BufRef buffer;
        buffer.ptr = node;
        buffer.type = DataType::Float;
        buffer.count = 7;
        return buffer;
    } else if constexpr (std::is_arithmetic_v<T>) {
        return T(7);
    } else {
        T value;
        double components[sizeof(T) / sizeof(double)];
        for (double& component : components) component = 7.0;
        std::memcpy(&value, components, sizeof(T));
        return value;
    }
}

inline void expectRows(const std::vector<ResultRow>& rows) {
    for (const ResultRow& row : rows) EXPECT_EQ(row.actual, row.expected) << row.method;
}

// The answers of the attribute methods that orphan inputs and outputs share.
template <class Handle>
std::vector<ResultRow> orphanAttrRows(Handle& orphan) {
    return {
        {"name", describe(orphan.name()), "\"\""},
        {"type", describe(orphan.type()), "0"},
        {"typeString", describe(orphan.typeString()), "\"Null\""},
        {"desc", describe(orphan.desc()), "\"\""},
        {"node", describe(orphan.node()), "orphan"},
        {"path", describe(orphan.path()), "\"\""},
        {"accepts(type)", describe(orphan.accepts(String("mesh"))), "false"},
        {"accepts(node)", describe(orphan.accepts(decltype(orphan.node())())), "false"},
        {"accepted", describe(orphan.accepted().size()), "0"},
        {"setAccepted", describe(orphan.setAccepted(StringVector{"mesh"})), "false"},
        {"label", describe(orphan.label("en")), "\"\""},
        {"setLabel", describe(orphan.setLabel("L", "en")), "false"},
        {"help", describe(orphan.help("en")), "\"(no help available)\""},
        {"setHelp", describe(orphan.setHelp("H", "en")), "false"},
    };
}

// The kind tests of an orphan input or output (isReal() ... isBuffer(type)): all false.
template <class Handle>
std::vector<ResultRow> orphanKindRows(Handle& orphan) {
    std::vector<ResultRow> rows;
#define VESSA_TEST_KIND_ROW_PROBE_Buffer ~, 1
#define VESSA_TEST_KIND_ROW(Word, Type)                                     \
    VESSA_SDK_WORD_CHOICE(                                                  \
        VESSA_TEST_KIND_ROW_PROBE_##Word,                                   \
        rows.push_back({"is" #Word, describe(orphan.is##Word()), "false"}); \
        , rows.push_back({"is" #Word, describe(orphan.is##Word(DataType::Null)), "false"});)
    VESSA_SDK_TYPED_VALUES(VESSA_TEST_KIND_ROW)
#undef VESSA_TEST_KIND_ROW
#undef VESSA_TEST_KIND_ROW_PROBE_Buffer
    return rows;
}

// The answers of the input-container methods that orphan nodes and inputs share.
template <class Handle>
std::vector<ResultRow> orphanContainerRows(Handle& orphan) {
    return {
        {"createInput", describe(orphan.createInput("a", AttrType_Real)), "orphan"},
        {"createArray", describe(orphan.createArray("a", AttrType_Real)), "orphan"},
        {"hasInput(name)", describe(orphan.hasInput("a")), "false"},
        {"hasInput(index)", describe(orphan.hasInput(0)), "false"},
        {"inputCount", describe(orphan.inputCount()), "0"},
        {"input(name)", describe(orphan.input("a")), "orphan"},
        {"[name]", describe(orphan["a"]), "orphan"},
        {"input(index)", describe(orphan.input(0)), "orphan"},
        {"[index]", describe(orphan[0]), "orphan"},
        {"inputs", describe(orphan.inputs().size()), "0"},
        {"removeInput(name)", describe(orphan.removeInput("a")), "false"},
        {"removeInput(index)", describe(orphan.removeInput(0)), "false"},
        {"removeLastInput", describe(orphan.removeLastInput()), "false"},
        {"clearInputs", describe(orphan.clearInputs()), "false"},
    };
}

}  // namespace qm::vessa_sdk::testing

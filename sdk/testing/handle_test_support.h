// Results of handle methods as short texts, so that one table can hold results of every family.
#pragma once

#include <sstream>
#include <string>
#include <type_traits>

#include "corelib/math_types.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "sdk/values/value.h"

namespace qm::vessa_sdk::testing {

inline std::string describe(const String& text) {
    return "\"" + std::string(text.buf()) + "\"";
}
inline std::string describe(bool value) {
    return value ? "true" : "false";
}
inline std::string describe(const math::Mat4& m) {
    const math::Mat4 identity = typedDefault<math::Mat4>();
    for (int i = 0; i < 16; ++i)
        if (m.m[i] != identity.m[i]) return "matrix";
    return "identity";
}
template <class I>
std::string describe(const RefersTo<I>& handle) {
    return handle ? "handle" : "orphan";
}
template <class T>
requires std::is_arithmetic_v<T> || std::is_enum_v<T> std::string describe(T value) {
    std::ostringstream text;
    if constexpr (std::is_enum_v<T>)
        text << static_cast<long long>(value);
    else
        text << value;
    return text.str();
}

// One method's result on a handle beside the result it should have.
struct ResultRow {
    const char* method;
    std::string actual;
    std::string expected;
};

}  // namespace qm::vessa_sdk::testing

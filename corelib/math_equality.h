#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <type_traits>

namespace qm::math {

// Largest difference (exclusive) at which two components of a math value still count as equal.
// Integer and 8-bit components have none: they must be identical.
template <class T>
inline constexpr T componentTolerance = T(0);
template <>
inline constexpr float componentTolerance<float> = 1e-5f;
template <>
inline constexpr double componentTolerance<double> = 1e-12;

// One component pair: the difference is taken in the component's own type, so a float pair
// is compared with float arithmetic against the float constant 1e-5.
template <class T>
constexpr bool componentsEqual(T a, T b) {
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, double> || std::is_integral_v<T>,
                  "math components are float, double or integers");
    if constexpr (std::is_floating_point_v<T>) {
        const T difference = a - b;
        return (difference < 0 ? -difference : difference) < componentTolerance<T>;
    } else {
        return a == b;
    }
}

// A math value: a gap-free run of components of one type (`Component`), nothing else.
template <class V>
concept MathValue = requires {
    typename V::Component;
}
&&std::is_trivially_copyable_v<V>&& std::is_standard_layout_v<V> &&
    sizeof(V) % sizeof(typename V::Component) == 0;

template <MathValue V>
inline constexpr std::size_t componentCount = sizeof(V) / sizeof(typename V::Component);

template <MathValue V>
using ComponentArray = std::array<typename V::Component, componentCount<V>>;

// The value's components in memory order.
template <MathValue V>
constexpr ComponentArray<V> components(const V& value) {
    return std::bit_cast<ComponentArray<V>>(value);
}

// The value whose components, in memory order, are the given ones.
template <MathValue V>
constexpr V fromComponents(const ComponentArray<V>& values) {
    return std::bit_cast<V>(values);
}

// Equal when every component pair is equal within the component type's tolerance. Not
// transitive: each pair may differ by almost the tolerance.
template <MathValue V>
constexpr bool operator==(const V& a, const V& b) {
    const ComponentArray<V> left = components(a);
    const ComponentArray<V> right = components(b);
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (!componentsEqual(left[i], right[i])) return false;
    }
    return true;
}

}  // namespace qm::math

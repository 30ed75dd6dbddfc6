// How a handle reaches the second interface of the object it holds.
#pragma once

#include <typeinfo>

namespace qm::vessa_sdk {

// `To` of `object`; null for an orphan or an object without it. The model's own class, which is
// nearly every object a handle holds, is recognised by its exact type and cast statically: the
// runtime's search through a class of several bases cost more than most handle calls themselves.
// Any other class (a test's double) still goes through dynamic_cast.
template <class Model, class To, class From>
To* interfaceOf(From* object) {
    if (!object) return nullptr;
    if (typeid(*object) == typeid(Model)) return static_cast<Model*>(object);
    return dynamic_cast<To*>(object);
}

}  // namespace qm::vessa_sdk

#include "sdk/input.h"

// Reading and setting an input's value, its default as text and its meta inputs. The readers
// convert and evaluate, the setters convert and notify; both arrive with the value parts of the
// node model and fail with a message until then.
namespace qm::vessa_sdk::impl {

#define VESSA_SDK_INPUT_IMPL_READ(Word, Type)                                    \
    bool Input::as##Word(Type& out, bool /*evaluate*/, EvalCtx* /*ctx*/) const { \
        out = typedDefault<Type>();                                              \
        logUnavailable("reading values");                                        \
        return false;                                                            \
    }
VESSA_SDK_TYPED_VALUES(VESSA_SDK_INPUT_IMPL_READ)
#undef VESSA_SDK_INPUT_IMPL_READ

#define VESSA_SDK_INPUT_IMPL_WRITE(Word, Type) \
    bool Input::set##Word(Type /*value*/) {    \
        logUnavailable("setting values");      \
        return false;                          \
    }
VESSA_SDK_TYPED_VALUES(VESSA_SDK_INPUT_IMPL_WRITE)
#undef VESSA_SDK_INPUT_IMPL_WRITE

bool Input::set(interfaces::IInput* /*other*/) {
    logUnavailable("setting values");
    return false;
}

bool Input::set(const char* /*text*/) {
    logUnavailable("setting values");
    return false;
}

String Input::defaultToString() const {
    logUnavailable("the default as text");
    return String();
}

interfaces::IInput* Input::meta(const String& /*name*/, AttrType /*type*/) {
    logUnavailable("meta inputs");
    return nullptr;
}

}  // namespace qm::vessa_sdk::impl

/*
 * Classifies normal maps by substrings of their names, each test letting the other variant's more
 * explicit words overrule its own short one.
 */
#include "sdk/handles/pbr_normal_variants.h"

#include <initializer_list>

#include "corelib/path.h"

namespace qm::vessa_sdk::impl {

namespace {

bool containsAny(const String& name, std::initializer_list<const char*> words) {
    for (const char* word : words)
        if (name.contains(String(word), true)) return true;
    return false;
}

}  // namespace

bool isDirectXNamed(const String& name) {
    return containsAny(name, {"dx", "directx"}) &&
           !containsAny(name, {"opengl", "normalgl", "_gl_"});
}

bool isOpenGLNamed(const String& name) {
    return name.contains(String("gl"), true) && !containsAny(name, {"directx", "normaldx", "_dx_"});
}

bool asksForGreenFlip(const String& path) {
    const String name = Path::file(path, false, true);
    // A name that passes both tests, such as "Gloss_dx", is flipped; so is "Rock_Normal", which
    // passes neither.
    return isDirectXNamed(name) || !isOpenGLNamed(name);
}

}  // namespace qm::vessa_sdk::impl

#pragma once

#include "corelib/string.h"

namespace qm::vessa_sdk::impl {

// Normal maps come in a DirectX and an OpenGL variant, whose green channels point opposite ways;
// texture providers tell them apart by words in the file name. Both tests ignore case.
bool isDirectXNamed(const String& name);
bool isOpenGLNamed(const String& name);

// Whether a normal map's green channel must be flipped: a DirectX map, or any map not named for
// OpenGL (the empty path included). Judged by the file name alone, so that the folders on the
// way to it never decide.
bool asksForGreenFlip(const String& path);

}  // namespace qm::vessa_sdk::impl

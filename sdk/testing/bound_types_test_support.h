// Node types a test defines whose entry points are the test program's own exported functions.
#pragma once

#include <gtest/gtest.h>

#include "sdk/api/scene_handle.h"
#include "sdk/defs/lib_info.h"
#include "sdk/scene/scene.h"

namespace qm::vessa_sdk::testing {

// Adds the types of `defs` to the scene, bound through the built-in library, so that a type
// "t" finds "tInit", "tModify" and the like in the program (built with exports on).
inline void defineBoundTypes(Scene scene, const char* defs) {
    ASSERT_TRUE(scene.parseDefs(defs));
    auto* model = static_cast<impl::Scene*>(scene.impl());
    impl::LibInfo* builtIn = nullptr;
    ASSERT_TRUE(model->generateLibInfo(String(), impl::kBuiltInLibPath, builtIn));
    model->bindUnboundDefs(builtIn);
}

}  // namespace qm::vessa_sdk::testing

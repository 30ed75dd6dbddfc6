/*
 * Builds small scenes through the fixture and checks what the build leaves on their instances:
 * display colours, list indices, flags, light records and logged refusals. Some tests change an
 * instance and build again in the same scene, so flags, colours and surfaces carry over between
 * builds and the order of steps matters. Refusals are matched by their exact text, so rewording a
 * message in the validation code breaks these tests.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/testing/render_world_test_support.h"

namespace qm::vessa {
namespace {

using InstanceValidation = testing::RenderWorldFixture;
using testing::EmitterDouble;

uint64 occurrences(const std::string& text, const std::string& part) {
    uint64 n = 0;
    for (uint64 at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

math::Vec3f rgb(const Instance& instance) {
    return {instance.displayColor.r, instance.displayColor.g, instance.displayColor.b};
}

TEST_F(InstanceValidation, DisplayColoursAreStableInRangeAndFollowTheObject) {
    Instance* ball = place("sphere", "ball", plain("grey"));
    // Paths that differ only in the object's name.
    Instance* other = place("sphere", "ball2", plain("grey"));
    ASSERT_TRUE(build());
    const math::Vec3f first = rgb(*ball);
    for (float c : {first.x, first.y, first.z}) {
        // A channel is 0.025 + 0.85 * u with u from 0 to 1, so it lies between 0.025 and 0.875. It
        // can't come out as 0, which the validation would take for a colour not yet set.
        EXPECT_GE(c, 0.025f);
        EXPECT_LE(c, 0.875f);
    }
    EXPECT_NE(first, rgb(*other));
    EXPECT_EQ(ball->displayColor.a, 1.f);

    // The colour is drawn again from the same path: the same in every render.
    ball->displayColor = math::RgbaT<float>(0, 0, 0, 1);
    // Black with a positive alpha counts as unset, so this build draws again instead of keeping
    // the value.
    ASSERT_TRUE(build());
    EXPECT_EQ(rgb(*ball), first);
}

TEST_F(InstanceValidation, AnObjectIdGivesEqualColoursWhateverTheNames) {
    Instance* a = place("sphere", "a", plain("grey"));
    Instance* b = place("sphere", "b", plain("grey2"));
    Instance* c = place("sphere", "c", plain("grey3"));
    for (Instance* instance : {a, b})
        instance->path.parent(0).createInput("_objectID", vessa_sdk::AttrType_String) = "rock";
    c->path.parent(0).createInput("_objectID", vessa_sdk::AttrType_String) = "tree";
    ASSERT_TRUE(build());
    // Equal ids hash to the same seed, which replaces the hash of the path, so the generator
    // yields the same three numbers.
    EXPECT_EQ(rgb(*b), rgb(*a));
    EXPECT_NE(rgb(*c), rgb(*a));
}

TEST_F(InstanceValidation, ChosenOrTransparentColoursAreKept) {
    Instance* chosen = place("sphere", "chosen", plain("grey"));
    Instance* clear = place("sphere", "clear", plain("grey2"));
    chosen->displayColor = math::RgbaT<float>(0.5f, 0, 0, 1);
    clear->displayColor = math::RgbaT<float>(0, 0, 0, 0);
    ASSERT_TRUE(build());
    // One channel above zero is enough to keep a colour, so green and blue stay 0 here; below, an
    // alpha of 0 stops the draw although all three channels are 0.
    EXPECT_EQ(rgb(*chosen), math::Vec3f(0.5f, 0, 0));
    EXPECT_EQ(rgb(*clear), math::Vec3f(0, 0, 0));
}

TEST_F(InstanceValidation, InstancesAreNumberedAndClipPlanesHidden) {
    Instance* clip = place("clipPlane", "cut", plain("grey"));
    Instance* ball = place("sphere", "ball", plain("grey2"));
    clip->index = ball->index = 99;
    ASSERT_TRUE(build());
    // The index is the position in the instance list, where the first placed instance lands at 10.
    // It is written before the clip plane is hidden, so hidden instances are numbered too.
    EXPECT_EQ(clip->index, 10u);
    EXPECT_EQ(ball->index, 11u);
    EXPECT_FALSE(clip->flags & 0x100);
    EXPECT_EQ(rgb(*clip), math::Vec3f(0, 0, 0));
    EXPECT_TRUE(ball->flags & 0x100);
}

TEST_F(InstanceValidation, EmittersOnPartsAreRefusedOncePerMessage) {
    Instance* lamp = placeCube("lampObject", plain("grey"));
    EmitterDouble* light = emitter("glow");
    const uint32 parts = lamp->surface->primitiveCount();
    ASSERT_GE(parts, 1u);

    struct Case {
        const char* what;
        std::vector<Material*> table;
        Material* fallback;
        const char* error;
    };
    const Case cases[] = {
        {"an emitter part",
         {plain("p0"), light, light},
         plain("p1"),
         "Emitter 'glow' not supported on multi-material xform 'lampObject'."},
        {"a null part", {nullptr}, plain("p2"), "Instance 'lampObject' contains a null material."},
        // A table shorter than the parts: the rest use the default material.
        {"the default beyond the table",
         {plain("p3")},
         light,
         "Emitter 'glow' not supported on multi-material xform 'lampObject'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lamp->material = c.fallback;
        // A table with entries sends the instance to the per-part check. With one entry, part 0
        // reads the table and parts from 1 on read the fallback.
        ASSERT_TRUE(lamp->partMaterials.create(c.table.size()));
        for (uint64 i = 0; i < c.table.size(); ++i) lamp->partMaterials[i] = c.table[i];
        bool ok = true;
        const std::string log = buildLog(&ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(occurrences(log, c.error), 1u) << log;
        // The validation leaves a multi-material instance before it counts emitters, and the
        // filing skips it as well, so both tables stay empty.
        EXPECT_EQ(scene->lights.sampledLights.size() + scene->lights.otherEmitters.size(), 0u);
        EXPECT_EQ(lamp->lightRecord, nullptr);
    }
}

TEST_F(InstanceValidation, EmitterRefusalsBySurfaceKindAndScale) {
    enum class Refusal { None, Scale, Surface };
    struct Case {
        const char* type;
        math::Mat4d transform;
        bool sun;
        Refusal refusal;
    };
    // A scale is uniform when largest minus smallest is at most 1e-4 of the largest: for (2, 1, 1)
    // the gap of 1 exceeds 0.0002, for (1, 1, 1.00001) the gap of 0.00001 is within 0.0001.
    const Case cases[] = {
        {"sphere", scaled(2, 2, 2), false, Refusal::None},
        {"sphere", scaled(2, 1, 1), false, Refusal::Scale},
        {"disk", scaled(1, 1, 3), false, Refusal::Scale},
        {"sphere", scaled(1, 1, 1.00001), false, Refusal::None},
        // Meshes and quads allow any scale; a sun keeps its own transform.
        {"mesh", scaled(2, 1, 1), false, Refusal::None},
        {"plane", scaled(5, 1, 1), false, Refusal::None},
        {"sphere", scaled(2, 1, 1), true, Refusal::None},
        {"box", scaled(1, 1, 1), false, Refusal::Surface},
    };
    Instance* previous = nullptr;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The earlier lamp stays in the scene, so it is hidden here; otherwise it would be filed
        // again and the count of one sampled light below would fail.
        if (previous) previous->flags &= ~0x100u;
        const std::string object = "thing" + std::to_string(n++);
        EmitterDouble* light = emitter(("glow" + object).c_str());
        light->sun = c.sun;
        Instance* instance = std::string(c.type) == "mesh"
                                 ? placeCube(object.c_str(), light, c.transform)
                                 : place(c.type, object.c_str(), light, c.transform);
        previous = instance;
        bool ok = false;
        const std::string log = buildLog(&ok);
        const std::string expected =
            c.refusal == Refusal::Scale
                ? "Emitter 'glow" + object + "' not supported on non-uniformly scaled xform '" +
                      object + "'."
            : c.refusal == Refusal::Surface
                ? "Emitter 'glow" + object + "' not supported on '" + object + "Shape'."
                : "";
        EXPECT_EQ(ok, c.refusal == Refusal::None) << log;
        EXPECT_NE(log.find(expected), std::string::npos) << log;
        // Refused or not, the emitter is filed.
        EXPECT_EQ(scene->lights.sampledLights.size(), 1u);
        EXPECT_NE(instance->lightRecord, nullptr);
    }
}

TEST_F(InstanceValidation, AFixedTransformRendersAgain) {
    Instance* lamp = place("sphere", "lamp", emitter("glow"));
    math::Mat4d broken = scaled(1, 1, 1);
    // Comparisons with NaN are false, so a NaN x scale can't pass the tolerance test and is
    // refused as non-uniform.
    broken.m[0] = std::nan("");
    lamp->setTransform(broken, true);
    bool ok = true;
    EXPECT_NE(buildLog(&ok).find("not supported on non-uniformly scaled xform 'lamp'."),
              std::string::npos);
    EXPECT_FALSE(ok);
    lamp->setTransform(scaled(1, 1, 1), true);
    // The surface is the same as in the broken build. Its sign state is set back to 0 before
    // instances are checked; without that, the earlier refusal would outlast the bad transform.
    EXPECT_EQ(buildLog(&ok), "");
    EXPECT_TRUE(ok);
}

}  // namespace
}  // namespace qm::vessa

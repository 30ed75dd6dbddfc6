// Developer mode is read once per process, so it is switched on before anything asks for it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "corelib/dev_switches.h"
#include "corelib/test_support.h"
#include "sdk/scene/scene.h"

namespace {

using qm::testing::consoleOutputOf;
using ::testing::HasSubstr;
using ::testing::Not;
namespace impl = qm::vessa_sdk::impl;

// One node to create: its type, the name asked for (empty for none) and whether an automatic name
// is logged.
struct DevModeCase {
    const char* type;
    const char* asked;
    bool logged;
};

TEST(SceneDevMode, AutomaticNamesAreLoggedExceptForTheCommonTypes) {
    ::setenv("VESSA_DEV", "1", 1);
    ASSERT_TRUE(qm::vessa::isDevMode());
    ::unsetenv("VESSA_DEV");
    EXPECT_TRUE(qm::vessa::isDevMode());  // kept for the life of the process

    qm::RefersTo<qm::vessa_sdk::interfaces::IScene> scene(impl_createScene());
    const std::string id = std::to_string(scene->id());
    for (const DevModeCase& c :
         {DevModeCase{"mesh", "", true}, DevModeCase{"light", "key", true},
          DevModeCase{"impactInfo", "", false}, DevModeCase{"defaultUVs", "", false},
          DevModeCase{"namedUV", "uv", false}}) {
        SCOPED_TRACE(c.type);
        // With no name asked for, the type stands in for it, so the mesh case expects "auto-named
        // from 'mesh'".
        const std::string asked = *c.asked ? c.asked : c.type;
        // The first node finds its name free, so even a logged type prints nothing. The second
        // finds it taken and gets another, as mesh becomes mesh0; only that can be logged.
        EXPECT_EQ(consoleOutputOf([&] { scene->createNode(c.type, c.asked, ""); }), "");
        qm::String given;
        const std::string log =
            consoleOutputOf([&] { given = scene->createNode(c.type, c.asked, "")->name(); });
        const std::string line =
            "Scene " + id + ": create '" + given.buf() + "' (auto-named from '" + asked + "').";
        // The namedUV case asks for "uv" and still logs nothing, which shows that the type decides
        // and not the name asked for.
        if (c.logged)
            EXPECT_THAT(log, HasSubstr(line));
        else
            EXPECT_THAT(log, Not(HasSubstr("auto-named")));
    }
}

}  // namespace

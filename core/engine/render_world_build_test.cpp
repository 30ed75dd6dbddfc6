#include <gtest/gtest.h>

#include "core/testing/render_world_test_support.h"

namespace qm::vessa {
namespace {

struct RenderWorldBuild : testing::RenderWorldFixture {
    // An environment that records what the build binds to it.
    struct EnvironmentDouble : Environment {
        std::vector<Instance*> suns;
        void setSun(Instance* sun) override { suns.push_back(sun); }
        void prepare(Scene&) override {}
    };
};

TEST_F(RenderWorldBuild, WithoutBsdfTablesNothingElseRuns) {
    struct Case {
        bool registered;
        int buildsAfterTwo;
    };
    for (const Case c : {Case{false, 0}, Case{true, 1}}) {
        SCOPED_TRACE(c.registered);
        tables.reset();
        tableBuilds = 0;
        if (c.registered)
            tables = std::make_unique<ScopedBsdfTableBuilder>([this] {
                ++tableBuilds;
                return false;
            });
        Instance* ball = place("sphere", c.registered ? "b1" : "b0", plain("grey"));
        ball->index = 99;
        for (int attempt = 0; attempt < 2; ++attempt) {
            bool changed = false;
            bool ok = true;
            const std::string log =
                logOf([&] { ok = build(UpdateFlags({UpdateFlag::Geometry}), &changed); });
            EXPECT_FALSE(ok);
            EXPECT_NE(log.find("Failed to initialize internal BSDF data."), std::string::npos);
            EXPECT_FALSE(changed);
        }
        // The failed answer is kept: the tables are not tried again.
        EXPECT_EQ(tableBuilds, c.buildsAfterTwo);
        EXPECT_EQ(ball->index, 99u);
        EXPECT_EQ(scene->lights.radius, 0);
    }
}

TEST_F(RenderWorldBuild, TheTablesAreBuiltOnceForManyBuilds) {
    place("sphere", "ball", plain("grey"));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(build());
    EXPECT_EQ(tableBuilds, 1);
}

TEST_F(RenderWorldBuild, AnInvalidSurfaceChangesTheStructureWithoutFailing) {
    Instance* broken = place("sphere", "broken", plain("grey"));
    Instance* kept = place("sphere", "kept", plain("grey2"));
    broken->surface->valid = false;
    bool changed = false;
    EXPECT_TRUE(build(UpdateFlags({UpdateFlag::Materials}), &changed));
    EXPECT_TRUE(changed);
    ASSERT_EQ(scene->instances.size(), 11u);
    EXPECT_EQ(scene->instances[10], kept);
    EXPECT_EQ(kept->index, 10u);
    // The out flag is only ever raised.
    EXPECT_TRUE(build(UpdateFlags({UpdateFlag::Materials}), &changed));
    EXPECT_TRUE(changed);
}

TEST_F(RenderWorldBuild, EnvironmentSlotsLoseTheirSunsAndGroups) {
    EnvironmentDouble dome;
    dome.liveLightGroup = 3;
    scene->environmentState.environments[1] = &dome;
    EXPECT_TRUE(build());
    ASSERT_FALSE(dome.suns.empty());
    EXPECT_EQ(dome.suns.front(), nullptr);
    EXPECT_EQ(dome.liveLightGroup, -1);
    scene->environmentState.environments[1] = nullptr;
}

TEST_F(RenderWorldBuild, AnEmptySceneBuilds) {
    bool changed = false;
    EXPECT_TRUE(build(UpdateFlags({UpdateFlag::Geometry}), &changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(scene->lights.sampledLights.size(), 0u);
    EXPECT_EQ(scene->clipPlaneRecords.records.size(), 0u);
    EXPECT_DOUBLE_EQ(scene->lights.radius, double(std::sqrt(3.f)) * 1.001);
}

}  // namespace
}  // namespace qm::vessa

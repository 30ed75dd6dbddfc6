// A hair patch asked for 4 x 10^9 hairs, built in full: 20 million hairs of seven spheres each
// (over 2 GiB), every sphere written inside the list. A program of its own, so that its memory
// and time stay out of the shape tests.
#include <gtest/gtest.h>

#include "core/shapes/sphere_surface.h"
#include "core/testing/strand_test_support.h"
#include "corelib/test_support.h"

namespace qm::vessa {
namespace {

TEST(HairPatchCap, FourBillionHairsBuildTheCappedPatch) {
    testing::InputsNode* node = nullptr;
    const vessa_sdk::Node handle = testing::makeInputsNode(node);
    node->set("sizeX", 1);
    node->set("sizeY", 1);
    node->set("hairs", 4e9);
    node->set("lengthMax", 30);
    node->set("thicknessBase", 1);
    node->set("thicknessTip", 0.5);
    node->set("curveBegin", 1);
    Spheres surface;
    const std::string log = qm::testing::consoleOutputOf([&] { surface.buildHairPatch(handle); });
    EXPECT_NE(log.find("Restricting hair patch to 20 million hairs."), std::string::npos);
    ASSERT_EQ(surface.spheres.size(), 7u * 20000000u);
    EXPECT_EQ(surface.spheres[surface.spheres.size() - 1].w, 0.00025f);
    EXPECT_LE(surface.bounds.max.z, 0.03f + 0.0005f);
}

}  // namespace
}  // namespace qm::vessa

/*
 * Runs the conversion of a "pbr" material on a real scene and reads back the node graph it leaves.
 * The fixture's source material has known settings; convert() points it at a fresh folder of empty
 * image files, creates the target and calls convertPbrMaterial, so file names alone decide which
 * maps are found. The tests then fetch texture nodes by name, the target's name plus a suffix such
 * as "_colorTex", and follow connections with feeder(). Nodes stay in the scene between the
 * conversions of one test, so a later one can meet the texture nodes of an earlier one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "corelib/testing/file_test_support.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/output_handle.h"
#include "sdk/api/scene_handle.h"
#include "sdk/files/vsa_reader.h"
#include "sdk/scene/scene.h"

namespace qm::vessa_sdk::testing {
namespace {

using Files = std::vector<std::string>;

struct MaterialConversion : ::testing::Test {
    Scene scene;
    // Bound from `scene` during construction, so it must stay declared after it.
    impl::Scene& impl = *static_cast<impl::Scene*>(scene.impl());
    qm::testing::TempFolder folder;
    Node source;
    // Numbers the folders: the first convert() fills "set1", the next "set2". A new folder keeps
    // the files of an earlier set from being found beside the source.
    int sets = 0;

    void SetUp() override {
        ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
        // The values are chosen to be traceable: strength 0.8 becomes a bump strength of 0.4, and
        // specularity 0.5 a roughness of 22.5 with an ior of 1.5. The link to `uv` has to reappear
        // on the texture nodes.
        ASSERT_TRUE(impl::parseVsa(&impl, R"(
            texform uv;
            checker mask;
            pbr brickPbr:
              .specularity = 0.5;
              .normalStrength = 0.8;
              .normalFlipGreen = false;
              .interpolation = "bicubic";
              .opacity = 60.0;
              .borderColor = rgba(0.1 0.2 0.3 0.4);
              .uvCoord |= uv.outUV;
        )"));
        source = scene.findNode("brickPbr");
    }

    // Converts the source, whose path is the first of `files`, made empty in a folder of their
    // own, into a new node of `type`.
    Node convert(const char* type, const Files& files, const char* name = "brick") {
        const std::string set = folder / ("set" + std::to_string(++sets));
        std::filesystem::create_directories(set);
        for (const std::string& file : files) qm::testing::writeBytes(set + "/" + file, "");
        // The list must not be empty, and its first file is the one the conversion starts from to
        // find the others.
        source.setPath((set + "/" + files.front()).c_str());
        Node target = scene.createNode(type, name);
        impl.convertPbrMaterial(source, target);
        return target;
    }
    // Refers to the folder of the latest convert(), so a path from an earlier set has to be taken
    // before converting again.
    std::string pathIn(const char* file) const {
        return folder / ("set" + std::to_string(sets)) + "/" + file;
    }
    Node texture(const char* name) { return scene.findNode(name); }
    // The node whose output an input is connected to, by name; empty when unconnected.
    static std::string feeder(Input input) {
        const Output output = input.output();
        return output ? std::string(output.node().name().buf()) + "." + output.name().buf() : "";
    }
};

const Files kMetalSet = {"brick_color.png", "brick_rough.png", "brick_metal.png",
                         "brick_normal.png"};

TEST_F(MaterialConversion, MetallicSetBuildsAndWiresTheTextureNetwork) {
    const Node target = convert("principled", kMetalSet);
    for (const char* name :
         {"brick_colorTex", "brick_roughnessTex", "brick_metallicTex", "brick_metallicInvTex"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(texture(name));
        EXPECT_EQ(std::string(texture(name).type().buf()), "fileTexture");
        EXPECT_EQ(feeder(texture(name).input("uvCoord")), "uv.outUV");
        EXPECT_EQ(std::string(texture(name).input("interpolation").asString(false).buf()),
                  "bicubic");
    }
    // One metal file feeds two nodes: the plain one drives the base's metallic, the inverted one
    // the specular weight, so the two need separate names and settings.
    EXPECT_EQ(std::string(texture("brick_metallicInvTex").asPath().buf()),
              pathIn("brick_metal.png"));
    EXPECT_TRUE(texture("brick_metallicInvTex").input("invert").asBool(false));
    EXPECT_FALSE(texture("brick_metallicTex").input("invert").asBool(false));
    EXPECT_FALSE(texture("brick_opacityTex"));
    // Colour and occlusion borders follow the source; the others are neutral grey.
    EXPECT_DOUBLE_EQ(texture("brick_colorTex").input("borderColor").asRgba(false).b, 0.3);
    // The source's red is 0.1, so 0.5 cannot have been copied from it.
    EXPECT_DOUBLE_EQ(texture("brick_roughnessTex").input("borderColor").asRgba(false).r, 0.5);

    const Node normal = texture("brick_normalTex");
    ASSERT_TRUE(normal);
    EXPECT_EQ(std::string(normal.type().buf()), "normalMap");
    EXPECT_FALSE(normal.input("flipGreen").asBool(false));
    EXPECT_DOUBLE_EQ(normal.input("strength").asReal(false), 0.8);
    EXPECT_EQ(feeder(target.input("normal")), "brick_normalTex.outNormal");

    const Input base = target.input("base");
    EXPECT_EQ(feeder(base.input("color")), "brick_colorTex.outColor");
    EXPECT_EQ(feeder(base.input("metallic")), "brick_metallicTex.outAverage");
    EXPECT_EQ(feeder(base.input("metallicRoughness")), "brick_roughnessTex.outAverage");
    EXPECT_EQ(feeder(base.input("weight")), "");
    const Input specular = target.input("specular");
    EXPECT_EQ(feeder(specular.input("weight")), "brick_metallicInvTex.outAverage");
    EXPECT_EQ(feeder(specular.input("roughness")), "brick_roughnessTex.outAverage");
    EXPECT_EQ(feeder(target.input("subsurface").input("color")), "brick_colorTex.outColor");
    // Without an opacity file the source's constant is copied, and no connection may hide it.
    EXPECT_DOUBLE_EQ(target.input("opacity").asReal(false), 60.0);
    EXPECT_FALSE(target.input("opacity").connected());
}

TEST_F(MaterialConversion, UberAlsoWiresAnisotropyAndRotation) {
    Files files = kMetalSet;
    files.push_back("brick_aniso.png");
    files.push_back("brick_anisoRotation.png");
    const Node target = convert("uber", files);
    // The three lobes share the same two texture nodes; none gets a copy of its own.
    for (const char* lobe : {"base", "specular", "transmission"}) {
        SCOPED_TRACE(lobe);
        EXPECT_EQ(feeder(target.input(lobe).input("anisotropy")), "brick_anisoTex.outAverage");
        EXPECT_EQ(feeder(target.input(lobe).input("rotation")),
                  "brick_anisoRotationTex.outAverage");
    }
}

TEST_F(MaterialConversion, SpecularAndGlossinessMapsWithoutMetallic) {
    const Node target =
        convert("principled", {"brick_spec.png", "brick_gloss.png", "brick_rough.png"});
    // Glossiness is the opposite of roughness, hence the inverted node. It takes the specular
    // roughness although the set has a roughness map too.
    const Input specular = target.input("specular");
    EXPECT_EQ(feeder(specular.input("weight")), "brick_specularTex.outAverage");
    EXPECT_EQ(feeder(specular.input("roughness")), "brick_glossinessInvTex.outAverage");
    EXPECT_TRUE(texture("brick_glossinessInvTex").input("invert").asBool(false));
}

// No normal map is in the set, so the bump map takes the normal input, with 0.8 * 0.5 = 0.4 as its
// strength.
TEST_F(MaterialConversion, ABumpMapAloneGivesHalfTheNormalStrength) {
    const Node target = convert("principled", {"brick_bump.png", "brick_diffuse.png"});
    const Node bump = texture("brick_bumpTex");
    ASSERT_TRUE(bump);
    EXPECT_EQ(std::string(bump.type().buf()), "bumpMap");
    EXPECT_DOUBLE_EQ(bump.input("strength").asReal(false), 0.4);
    EXPECT_EQ(feeder(target.input("normal")), "brick_bumpTex.outNormal");
}

TEST_F(MaterialConversion, AConnectedOpacityWinsOverTheOpacityMap) {
    source.input("opacity") |= scene.findNode("mask").output("outAverage");
    const Node target = convert("principled", {"brick_alpha.png", "brick_color.png"});
    // The opacity map still gets its node; it just stays unwired, since the target takes over the
    // source's own connection.
    EXPECT_TRUE(texture("brick_opacityTex"));
    EXPECT_EQ(feeder(target.input("opacity")), "mask.outAverage");

    // With the connection gone the map is wired instead. The new target name keeps its texture
    // nodes apart from those already made for "brick".
    source.input("opacity").disconnect();
    const Node unmasked = convert("principled", {"brick_alpha.png", "brick_color.png"}, "third");
    EXPECT_EQ(feeder(unmasked.input("opacity")), "third_opacityTex.outAlpha");
}

TEST_F(MaterialConversion, ASecondConversionReusesTheTextureNodeByName) {
    convert("principled", kMetalSet);
    const Node first = texture("brick_colorTex");
    // Frees the name for the second target, so that both conversions ask for the same texture node
    // names; the texture nodes themselves stay.
    scene.removeNode(String("brick"));
    convert("principled", {"brick_color.png", "brick_rough.png"});
    EXPECT_EQ(texture("brick_colorTex").impl(), first.impl());
    // pathIn now means the second folder, so the reused node must have been given the new file.
    EXPECT_EQ(std::string(first.asPath().buf()), pathIn("brick_color.png"));
    EXPECT_FALSE(scene.findNode("brick_colorTex0"));
}

TEST_F(MaterialConversion, SpecularityGivesRoughnessAndIorWithinRange) {
    // After clamping s to [0, 1], roughness is 45 - 45 * s and ior 1 + s: 2.0 counts as 1 and
    // gives 0 and 2, -1.0 counts as 0 and gives 45 and 1.
    struct Case {
        double specularity;
        double roughness;
        double ior;
    };
    // Out-of-range specularity is clamped for both, so no roughness turns negative.
    for (const Case& c : {Case{0.5, 22.5, 1.5}, Case{2.0, 0.0, 2.0}, Case{-1.0, 45.0, 1.0}}) {
        SCOPED_TRACE(c.specularity);
        source.input("specularity") = c.specularity;
        const Node target = convert("principled", {"brick_color.png", "brick_rough.png"}, "m");
        EXPECT_DOUBLE_EQ(target.input("specular").input("roughness").asReal(false), c.roughness);
        EXPECT_DOUBLE_EQ(target.input("specular").input("ior").asReal(false), c.ior);
        // Lets the next round's target be named "m" again.
        scene.removeNode(target);
    }
}

TEST_F(MaterialConversion, NothingHappensWithoutASetOrForOtherTypes) {
    // A file without siblings is no set.
    const Node alone = convert("principled", {"brick_color.png"});
    EXPECT_FALSE(texture("brick_colorTex"));
    EXPECT_FALSE(alone.input("base").input("color").connected());

    // With a set beside the source, only the types or a missing file stop the conversion.
    for (const char* file : {"brick_rough.png", "brick_metal.png"})
        qm::testing::writeBytes(pathIn(file), "");
    // A checker is no valid source, and below a texform is no valid target; the other side is
    // valid in both calls, so a single type check decides.
    impl.convertPbrMaterial(scene.findNode("mask"), alone);
    impl.convertPbrMaterial(source, scene.findNode("uv"));
    const String found = source.asPath();
    source.setPath((folder / "missing.png").c_str());
    impl.convertPbrMaterial(source, alone);
    EXPECT_FALSE(texture("brick_colorTex"));
    EXPECT_FALSE(texture("uv_colorTex"));
    source.setPath(found);
    // The counter-check: the same source and target convert once the path is back, so the refusals
    // above did not come from an unusable set.
    impl.convertPbrMaterial(source, alone);
    EXPECT_TRUE(texture("brick_colorTex"));
}

TEST_F(MaterialConversion, ConvertingAPbrNodeWiresItsTextureSet) {
    // Run for its side effect: it leaves the source with a path inside a complete set, which
    // convertTo then relies on.
    convert("principled", kMetalSet, "scratch");
    const Node converted = source.convertTo("principled");
    ASSERT_TRUE(converted);
    EXPECT_DOUBLE_EQ(converted.input("opacity").asReal(false), 60.0);
    // The expected feeder is built from the name the new node really got, not from an assumed one.
    EXPECT_EQ(feeder(converted.input("base").input("color")),
              std::string(converted.name().buf()) + "_colorTex.outColor");
}

}  // namespace
}  // namespace qm::vessa_sdk::testing

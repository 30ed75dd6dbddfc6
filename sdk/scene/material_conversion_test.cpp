#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "corelib/testing/file_test_support.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/interfaces/i_pbr_texture_set.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/output_handle.h"
#include "sdk/scene/scene.h"
#include "sdk/api/scene_handle.h"
#include "sdk/files/vsa_reader.h"

namespace qm::vessa_sdk::testing {
namespace {

// A texture set that answers fixed files per channel, whatever it is asked to resolve.
class FixedTextureSet : public interfaces::IPbrTextureSet {
public:
    explicit FixedTextureSet(std::map<std::string, std::string> files)
        : m_files(std::move(files)) {}

    void incRef() override {}
    void decRef() override {}
    uint64 resolve(const String& path, interfaces::INode*) override {
        resolvedFrom = path.buf();
        return m_files.size();
    }
    String summary() const override { return {}; }
    void addMatch(const String&, const String&) override {}
    void setMatches(const String&, const StringVector&) override {}
    StringVector getMatches(const String&) const override { return {}; }
    String inputPath() const override { return resolvedFrom.c_str(); }
    StringVector resolvedPaths() const override { return {}; }
    uint64 numResolvedPaths() const override { return m_files.size(); }
    bool applyTo(interfaces::INode*, bool) const override { return false; }
#define CHANNEL(name)              \
    String name() const override { \
        return file(#name);        \
    }
    CHANNEL(opacity)
    CHANNEL(color)
    CHANNEL(metallic)
    CHANNEL(roughness)
    CHANNEL(specular)
    CHANNEL(glossiness)
    CHANNEL(aniso)
    CHANNEL(anisoRotation)
    CHANNEL(bump)
    CHANNEL(normal)
    CHANNEL(displacement)
    CHANNEL(emission)
    CHANNEL(scattering)
    CHANNEL(ao)
#undef CHANNEL

    std::string resolvedFrom;

private:
    String file(const char* channel) const {
        const auto found = m_files.find(channel);
        return found == m_files.end() ? String() : String(found->second.c_str());
    }
    std::map<std::string, std::string> m_files;
};

struct MaterialConversion : ::testing::Test {
    Scene scene;
    impl::Scene& impl = *static_cast<impl::Scene*>(scene.impl());
    qm::testing::TempFolder folder;
    Node source;

    void SetUp() override {
        ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
        qm::testing::writeBytes(folder / "brick_color.png", "png");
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
        source.setPath((folder / "brick_color.png").c_str());
    }

    Node convert(const char* type, std::map<std::string, std::string> files,
                 const char* name = "brick") {
        Node target = scene.createNode(type, name);
        FixedTextureSet set(std::move(files));
        impl.convertPbrMaterial(source, target, set);
        return target;
    }
    Node texture(const char* name) { return scene.findNode(name); }
    // The node whose output an input is connected to, by name; empty when unconnected.
    static std::string feeder(Input input) {
        const Output output = input.output();
        return output ? std::string(output.node().name().buf()) + "." + output.name().buf() : "";
    }
};

const std::map<std::string, std::string> kMetalSet = {{"color", "/set/brick_color.png"},
                                                      {"roughness", "/set/brick_rough.png"},
                                                      {"metallic", "/set/brick_metal.png"},
                                                      {"normal", "/set/brick_normal.png"}};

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
    EXPECT_EQ(std::string(texture("brick_metallicInvTex").asPath().buf()), "/set/brick_metal.png");
    EXPECT_TRUE(texture("brick_metallicInvTex").input("invert").asBool(false));
    EXPECT_FALSE(texture("brick_metallicTex").input("invert").asBool(false));
    EXPECT_FALSE(texture("brick_opacityTex"));
    // Colour and occlusion borders follow the source; the others are neutral grey.
    EXPECT_DOUBLE_EQ(texture("brick_colorTex").input("borderColor").asRgba(false).b, 0.3);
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
    EXPECT_DOUBLE_EQ(target.input("opacity").asReal(false), 60.0);
    EXPECT_FALSE(target.input("opacity").connected());
}

TEST_F(MaterialConversion, UberAlsoWiresAnisotropyAndRotation) {
    auto files = kMetalSet;
    files["aniso"] = "/set/brick_aniso.png";
    files["anisoRotation"] = "/set/brick_anisoRotation.png";
    const Node target = convert("uber", files);
    for (const char* lobe : {"base", "specular", "transmission"}) {
        SCOPED_TRACE(lobe);
        EXPECT_EQ(feeder(target.input(lobe).input("anisotropy")), "brick_anisoTex.outAverage");
        EXPECT_EQ(feeder(target.input(lobe).input("rotation")),
                  "brick_anisoRotationTex.outAverage");
    }
}

TEST_F(MaterialConversion, SpecularAndGlossinessMapsWithoutMetallic) {
    const Node target = convert(
        "principled",
        {{"specular", "/set/s.png"}, {"glossiness", "/set/g.png"}, {"roughness", "/set/r.png"}});
    const Input specular = target.input("specular");
    EXPECT_EQ(feeder(specular.input("weight")), "brick_specularTex.outAverage");
    EXPECT_EQ(feeder(specular.input("roughness")), "brick_glossinessInvTex.outAverage");
    EXPECT_TRUE(texture("brick_glossinessInvTex").input("invert").asBool(false));
}

TEST_F(MaterialConversion, ABumpMapAloneGivesHalfTheNormalStrength) {
    const Node target = convert("principled", {{"bump", "/set/bump.png"}});
    const Node bump = texture("brick_bumpTex");
    ASSERT_TRUE(bump);
    EXPECT_EQ(std::string(bump.type().buf()), "bumpMap");
    EXPECT_DOUBLE_EQ(bump.input("strength").asReal(false), 0.4);
    EXPECT_EQ(feeder(target.input("normal")), "brick_bumpTex.outNormal");
}

TEST_F(MaterialConversion, AConnectedOpacityWinsOverTheOpacityMap) {
    source.input("opacity") |= scene.findNode("mask").output("outAverage");
    const Node target = convert("principled", {{"opacity", "/set/alpha.png"}});
    EXPECT_TRUE(texture("brick_opacityTex"));
    EXPECT_EQ(feeder(target.input("opacity")), "mask.outAverage");

    source.input("opacity").disconnect();
    const Node unmasked = convert("principled", {{"opacity", "/set/alpha.png"}}, "third");
    EXPECT_EQ(feeder(unmasked.input("opacity")), "third_opacityTex.outAlpha");
}

TEST_F(MaterialConversion, ASecondConversionReusesTheTextureNodeByName) {
    convert("principled", kMetalSet);
    const Node first = texture("brick_colorTex");
    scene.removeNode(String("brick"));
    convert("principled", {{"color", "/other/brick_color.png"}});
    EXPECT_EQ(texture("brick_colorTex").impl(), first.impl());
    EXPECT_EQ(std::string(first.asPath().buf()), "/other/brick_color.png");
    EXPECT_FALSE(scene.findNode("brick_colorTex0"));
}

TEST_F(MaterialConversion, SpecularityGivesRoughnessAndIorWithinRange) {
    struct Case {
        double specularity;
        double roughness;
        double ior;
    };
    // Out-of-range specularity is clamped for both, so no roughness turns negative.
    for (const Case& c : {Case{0.5, 22.5, 1.5}, Case{2.0, 0.0, 2.0}, Case{-1.0, 45.0, 1.0}}) {
        SCOPED_TRACE(c.specularity);
        source.input("specularity") = c.specularity;
        const Node target = convert("principled", {{"color", "/set/c.png"}}, "m");
        EXPECT_DOUBLE_EQ(target.input("specular").input("roughness").asReal(false), c.roughness);
        EXPECT_DOUBLE_EQ(target.input("specular").input("ior").asReal(false), c.ior);
        scene.removeNode(target);
    }
}

TEST_F(MaterialConversion, NothingHappensWithoutAFileOrForOtherTypes) {
    source.setPath((folder / "missing.png").c_str());
    const Node target = convert("principled", kMetalSet);
    EXPECT_FALSE(texture("brick_colorTex"));
    EXPECT_FALSE(target.input("base").input("color").connected());

    source.setPath((folder / "brick_color.png").c_str());
    convert("uber", kMetalSet, "notPbr");
    FixedTextureSet set(kMetalSet);
    impl.convertPbrMaterial(scene.findNode("notPbr"), scene.findNode("brick"), set);
    impl.convertPbrMaterial(source, scene.findNode("uv"), set);
    EXPECT_TRUE(set.resolvedFrom.empty());
    EXPECT_FALSE(texture("brick_colorTex"));
}

TEST_F(MaterialConversion, ConvertingAPbrNodeRunsTheMaterialConversion) {
    // The product texture set resolves the real folder: at least the scene conversion reaches
    // the step and keeps what it copied when nothing is found.
    const Node converted = source.convertTo("principled");
    ASSERT_TRUE(converted);
    EXPECT_DOUBLE_EQ(converted.input("opacity").asReal(false), 60.0);
}

}  // namespace
}  // namespace qm::vessa_sdk::testing

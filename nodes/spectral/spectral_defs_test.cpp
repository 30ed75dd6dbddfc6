// The definitions of the spectral nodes: bases, inputs with their defaults, ranges and texts,
// outputs and layouts.
#include <gmock/gmock.h>

#include <iterator>
#include <string>
#include <utility>

#include "nodes/testing/core_defs_test_support.h"
#include "sdk/api/vessa.h"

namespace qm::vessa_sdk::testing {
namespace {

using ::testing::ElementsAre;

using SpectralDefs = CoreDefsFixture;

// Each row gives a node type, its bases, one input, that input's type and its default. The default
// of `temperature` is stated again in the range test below, so a change to it has to be made in
// both places.
TEST_F(SpectralDefs, TypesHaveTheirBasesInputsAndLayouts) {
    for (const DefRow& row : {
             DefRow{"spectrum", "node texture", "points", AttrType_Buffer, nullptr},
             DefRow{"spectrum", "node texture", "data", AttrType_String, ""},
             DefRow{"temperature", "node texture maths", "value", AttrType_Real, "6503"},
             DefRow{"spd", "node texture maths", "type", AttrType_String, "HmiCompact125W_Spot"},
             DefRow{"spd", "node texture maths", "path", AttrType_Node, nullptr},
             DefRow{"spd", "node texture maths", "data", AttrType_String, ""},
         })
        expectDefRow(scene(), row);
    // ElementsAre compares order as well as content, so moving a line in a layout fails here.
    // `spectrum` has a `data` input in the rows above, yet its layout lists just the name and the
    // points.
    EXPECT_THAT(layoutLines(def("spd")), ElementsAre("name", "type", "-", "path", "data"));
    EXPECT_THAT(layoutLines(def("spectrum")), ElementsAre("name", "points"));
    EXPECT_THAT(layoutLines(def("temperature")), ElementsAre("name", "value"));
    // The curve output is `outPoints` on `spectrum` but `outSpectrum` on the other two, so the
    // name travels with the type. The curve must be a buffer and the node's colour an Rgba on all
    // three.
    for (const auto& [type, output] :
         {std::pair{"spd", "outSpectrum"}, std::pair{"spectrum", "outPoints"},
          std::pair{"temperature", "outSpectrum"}}) {
        const Node definition(def(type));
        EXPECT_EQ(definition.output(output).type(), AttrType_Buffer) << type;
        EXPECT_EQ(definition.output("outColor").type(), AttrType_Rgba) << type;
    }
}

// The lamps a user picks from: the two sources, then 32 of the built-in lamps in their order,
// each with its English label and a help text; a path is taken from a path node.
TEST_F(SpectralDefs, SpdOffersItsSourcesAndLampsWithLabels) {
    // Position matters: entry i is compared with enum item i, so a lamp that is added, dropped or
    // moved needs the same change here. The first string is the value a scene stores in `type`,
    // the second the label shown for it. With the two sources and 32 lamps the table has 34
    // entries.
    const std::pair<std::string, std::string> offered[] = {
        {"path", "Use Path"},
        {"data", "Use Data"},
        {"HmiCompact125W_Spot", "HMI compact 125 W"},
        {"HmiFresnel1200W_Spot", "HMI Fresnel 1200 W"},
        {"HmiCompact1200W_Spot", "HMI compact 1200 W"},
        {"HmiCompact2500W_Spot_Min", "HMI compact 2500 W @ min"},
        {"HmiCompact2500W_Spot_Max", "HMI compact 2500 W @ max"},
        {"HmiReflector2500W_18Deg_Min", "HMI reflector 2500 W 18° @ min"},
        {"HmiReflector2500W_18Deg_Max", "HMI reflector 2500 W 18° @ max"},
        {"HmiReflector2500W_52Deg_Min", "HMI reflector 2500 W 52° @ min"},
        {"HmiReflector2500W_52Deg_Max", "HMI reflector 2500 W 52° @ max"},
        {"LedCompact_3200K_100PC", "LED compact 3200K @ 100%"},
        {"LedCompact_3200K_50PC", "LED compact 3200K @ 50%"},
        {"LedCompact_6500K_100PC", "LED compact 6500K @ 100%"},
        {"LedCompact_6500K_50PC", "LED compact 6500K @ 50%"},
        {"LedFresnelSmall_3200K_Spot", "LED Fresnel small 3200K"},
        {"LedFresnelSmall_6500K_Spot", "LED Fresnel small 6500K"},
        {"LedFresnelLarge_3200K_Spot", "LED Fresnel large 3200K"},
        {"LedFresnelLarge_6500K_Spot", "LED Fresnel large 6500K"},
        {"TungstenFresnel650W_L1_Spot", "Tungsten Fresnel 650 W"},
        {"TungstenFresnel1000W_L1_Spot", "Tungsten Fresnel 1000 W"},
        {"TungstenFresnel2000W_L1_Spot", "Tungsten Fresnel 2000 W"},
        {"Fluor4x40W_L1_35W_NoEggcrate", "Fluorescent 4x40W @ 35W no ec"},
        {"Fluor4x40W_L1_35W_Eggcrate", "Fluorescent 4x40W @ 35W w/ec"},
        {"Fluor4x40W_L1_55W_NoEggcrate", "Fluorescent 4x40W @ 55W no ec"},
        {"Fluor4x40W_L1_55W_Eggcrate", "Fluorescent 4x40W @ 55W w/ec"},
        {"HmiFresnel575W_Spot_Min", "HMI Fresnel 575 W @ min"},
        {"HmiFresnel575W_Spot_Max", "HMI Fresnel 575 W @ max"},
        {"TungstenAspheric_L1_3200K_Spot", "Tungsten aspheric 3200K"},
        {"TungstenAspheric_L1_3400K_Spot", "Tungsten aspheric 3400K"},
        {"FluorBank_3200K_4ft_NoEggcrate", "Fluorescent bank 3200K 4' no ec"},
        {"FluorBank_3200K_4ft_Eggcrate", "Fluorescent bank 3200K 4' w/ec"},
        {"FluorBank_5500K_4ft_NoEggcrate", "Fluorescent bank 5500K 4' no ec"},
        {"FluorBank_5500K_4ft_Eggcrate", "Fluorescent bank 5500K 4' w/ec"},
    };
    impl::Node* spd = def("spd");
    EXPECT_EQ(std::string(Node(spd).label("en").buf()), "SPD");
    // The input's own type, AttrType_Node, does not say which nodes may be connected. This check
    // narrows it to exactly one node type, `inputPath`.
    EXPECT_THAT(acceptedTypes(spd, "path"), ElementsAre("inputPath"));
    // The enum items are reached through the model's own classes, hence the two casts down from
    // what findInput and attrInfo return. A static_cast checks nothing at run time, so `type` has
    // to exist and carry an impl::AttrInfo for the lines below to work.
    const auto* info =
        static_cast<impl::AttrInfo*>(static_cast<impl::Input*>(spd->findInput("type"))->attrInfo());
    // Has to be an ASSERT: the loop runs to the enum's own count and indexes `offered` with it, so
    // a longer enum would read past the end of the table.
    ASSERT_EQ(info->enumItemCount(), std::size(offered));
    for (uint64 i = 0; i < info->enumItemCount(); ++i) {
        // Values and labels are wrapped in std::string so that their characters are compared and
        // not their addresses. The help text must merely be present, so its wording can change
        // without touching this test.
        const interfaces::IEnumItem* item = info->enumItem(i);
        EXPECT_EQ(std::string(item->strValue().buf()), offered[i].first) << i;
        EXPECT_EQ(std::string(item->label("en").buf()), offered[i].second) << i;
        EXPECT_FALSE(item->help("en").isEmpty()) << i;
    }
}

TEST_F(SpectralDefs, TemperatureValueHasItsRangeUnitsAndTexts) {
    // The default is given as text, as in the definition rows above, while the numbers after it
    // are compared as the input's range.
    expectRangeRow(scene(), RangeRow{"temperature", "value", AttrType_Real, "6503", 1, 20000, 273,
                                     10000, 0, 1});
    const Input value = Node(def("temperature")).findInput("value");
    EXPECT_EQ(value.precision(), 0u);
    EXPECT_EQ(std::string(value.units().buf()), "K");
    EXPECT_EQ(std::string(value.help("en").buf()), "Temperature.");
    // One Spanish label is read beside the English help, which shows that texts are looked up by
    // the language asked for.
    EXPECT_EQ(std::string(value.label("es").buf()), "Temperatura");
}

}  // namespace
}  // namespace qm::vessa_sdk::testing

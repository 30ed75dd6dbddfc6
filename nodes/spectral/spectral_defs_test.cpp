// The definitions of the spectral nodes: bases, inputs with their defaults, ranges and texts,
// outputs and layouts.
#include <gmock/gmock.h>

#include <string>

#include "nodes/testing/core_defs_test_support.h"
#include "sdk/api/vessa.h"

namespace qm::vessa_sdk::testing {
namespace {

using ::testing::ElementsAre;

using SpectralDefs = CoreDefsFixture;

TEST_F(SpectralDefs, TypesHaveTheirBasesInputsAndLayouts) {
    for (const DefRow& row : {
             DefRow{"spectrum", "node texture", "points", AttrType_Buffer, nullptr},
             DefRow{"spectrum", "node texture", "data", AttrType_String, ""},
             DefRow{"temperature", "node texture maths", "value", AttrType_Real, "6503"},
         })
        expectDefRow(scene(), row);
    EXPECT_THAT(layoutLines(def("spectrum")), ElementsAre("name", "points"));
    EXPECT_THAT(layoutLines(def("temperature")), ElementsAre("name", "value"));
    for (const auto& [type, output] :
         {std::pair{"spectrum", "outPoints"}, std::pair{"temperature", "outSpectrum"}}) {
        const Node definition(def(type));
        EXPECT_EQ(definition.output(output).type(), AttrType_Buffer) << type;
        EXPECT_EQ(definition.output("outColor").type(), AttrType_Rgba) << type;
    }
}

TEST_F(SpectralDefs, TemperatureValueHasItsRangeUnitsAndTexts) {
    expectRangeRow(scene(), RangeRow{"temperature", "value", AttrType_Real, "6503", 1, 20000, 273,
                                     10000, 0, 1});
    const Input value = Node(def("temperature")).findInput("value");
    EXPECT_EQ(value.precision(), 0u);
    EXPECT_EQ(std::string(value.units().buf()), "K");
    EXPECT_EQ(std::string(value.help("en").buf()), "Temperature.");
    EXPECT_EQ(std::string(value.label("es").buf()), "Temperatura");
}

}  // namespace
}  // namespace qm::vessa_sdk::testing

/*
 * Checks the city choices, first from the function that lists them and then in the node
 * definitions that offer them.
 */
#include <gmock/gmock.h>

#include "nodes/solar/cities.h"
#include "nodes/testing/core_defs_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using ::testing::ElementsAre;

TEST(CityEnumValues, ReplacesTheListWithCustomAndTheCities) {
    // Lisbon has to go and Custom must not appear twice, which shows that the old contents are
    // dropped.
    StringVector values{"Lisbon", "Custom"};
    city_enumValues(&values);
    EXPECT_THAT(qm::testing::texts(values),
                ElementsAre("Custom", "Barcelona", "Madrid", "Minneapolis"));
    city_enumValues(nullptr);
}

TEST_F(CoreDefsFixture, CityInputsOfferTheCities) {
    for (const char* type : {"location", "solarContext", "sun", "skyDome"}) {
        EXPECT_THAT(enumTexts(def(type), "city"),
                    ElementsAre("Custom", "Barcelona", "Madrid", "Minneapolis"))
            << type;
    }
}

}  // namespace
}  // namespace qm::vessa_sdk::testing

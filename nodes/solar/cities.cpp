/*
 * Fills the list of city choices from the shared table, custom entry first.
 */
#include "nodes/solar/cities.h"

void city_enumValues(qm::StringVector* values) {
    if (!values) return;
    values->clear();
    values->push_back(qm::vessa_sdk::nodes::kCustomCity);
    for (const auto& city : qm::vessa_sdk::nodes::kCities) values->push_back(city.name);
}

/*
 * Keeps one maker per environment class in a single registry and builds environments from it. A
 * scoped maker fills its class's slot, and every build looks the slot up anew.
 */
#include "core/engine/environment_makers.h"

#include <utility>

#include "corelib/registry_slots.h"

namespace qm::vessa {

namespace {

// Holds only while Ibl is the last enumerator, since class values serve as slot numbers.
constexpr uint64 kClassCount = uint64(EnvironmentClass::Ibl) + 1;

struct EnvironmentMakersTag;
using Makers = RegistrySlots<EnvironmentMakersTag, EnvironmentMaker, kClassCount>;

}  // namespace

ScopedEnvironmentMaker::ScopedEnvironmentMaker(EnvironmentClass environmentClass,
                                               EnvironmentMaker maker)
    : m_registration(Makers::instance().registration(uint64(environmentClass), std::move(maker))) {}

EnvironmentMaker environmentMaker(EnvironmentClass environmentClass) {
    return Makers::instance().get(uint64(environmentClass));
}

std::unique_ptr<Environment> makeEnvironment(EnvironmentClass environmentClass) {
    const EnvironmentMaker maker = environmentMaker(environmentClass);
    // A maker lacking either function counts as absent, so a built environment can also be
    // updated.
    return maker.make && maker.update ? maker.make() : nullptr;
}

std::unique_ptr<Environment> makeDefaultDome() {
    std::unique_ptr<Environment> dome = makeEnvironment(EnvironmentClass::ColorDome);
    // A dome whose first update fails is dropped, and the caller gets null.
    if (dome && !environmentMaker(EnvironmentClass::ColorDome).update(*dome, EnvironmentUpdate{}))
        dome.reset();
    return dome;
}

}  // namespace qm::vessa

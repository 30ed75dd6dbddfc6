#include "core/engine/environment_makers.h"

#include <array>
#include <mutex>
#include <utility>

namespace qm::vessa {

namespace {

constexpr uint64 kClassCount = uint64(EnvironmentClass::Ibl) + 1;

struct Registry {
    std::mutex mutex;
    std::array<EnvironmentMaker, kClassCount> makers;
};

Registry& registry() {
    // An object, not a heap block left alive: the library can be unloaded, and a block its start
    // registers in would outlive it as a leak. The start's registrations reach it first, so it ends
    // after them.
    static Registry instance;
    return instance;
}

}  // namespace

ScopedEnvironmentMaker::ScopedEnvironmentMaker(EnvironmentClass environmentClass,
                                               EnvironmentMaker maker)
    : m_registration(registry().mutex, registry().makers[uint64(environmentClass)],
                     std::move(maker)) {}

EnvironmentMaker environmentMaker(EnvironmentClass environmentClass) {
    const std::lock_guard lock(registry().mutex);
    return registry().makers[uint64(environmentClass)];
}

std::unique_ptr<Environment> makeEnvironment(EnvironmentClass environmentClass) {
    const EnvironmentMaker maker = environmentMaker(environmentClass);
    return maker.make && maker.update ? maker.make() : nullptr;
}

std::unique_ptr<Environment> makeDefaultDome() {
    std::unique_ptr<Environment> dome = makeEnvironment(EnvironmentClass::ColorDome);
    if (dome) environmentMaker(EnvironmentClass::ColorDome).update(*dome, EnvironmentUpdate{});
    return dome;
}

}  // namespace qm::vessa

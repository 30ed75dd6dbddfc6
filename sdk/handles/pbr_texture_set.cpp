#include "sdk/handles/pbr_texture_set.h"

#include <atomic>

#include "corelib/log.h"

namespace qm::vessa_sdk::impl {

namespace {

// One line per process is enough to explain every empty answer that follows.
void reportUnavailable() {
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true)) logWarning("PBR texture sets are not available in this build.");
}

interfaces::IPbrTextureSet* makeUnavailableSet() {
    return new UnavailablePbrTextureSet();
}

std::atomic<TextureSetMaker> currentMaker{&makeUnavailableSet};

}  // namespace

uint64 UnavailablePbrTextureSet::resolve(const String&, interfaces::INode*) {
    reportUnavailable();
    return 0;
}

bool UnavailablePbrTextureSet::applyTo(interfaces::INode*, bool) const {
    reportUnavailable();
    return false;
}

ScopedTextureSetMaker::ScopedTextureSetMaker(TextureSetMaker maker)
    : m_previous(currentMaker.exchange(maker)) {}

ScopedTextureSetMaker::~ScopedTextureSetMaker() {
    currentMaker.store(m_previous);
}

}  // namespace qm::vessa_sdk::impl

qm::vessa_sdk::interfaces::IPbrTextureSet* impl_createTextureSet() {
    return qm::vessa_sdk::impl::currentMaker.load()();
}

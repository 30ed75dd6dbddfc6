/*
 * Forwards each operation of the handle to the set behind m_impl. A handle without a set stays
 * usable: it answers zero, false, an empty text or an empty list, and ignores added or replaced
 * match words.
 */
#include "sdk/api/pbr_texture_set_handle.h"

#include "sdk/handles/pbr_channels.h"
#include "sdk/handles/pbr_texture_set.h"

namespace qm::vessa_sdk {

// The set comes from the registered maker, so a ScopedTextureSetMaker in force decides what this
// handle receives.
PbrTextureSet::PbrTextureSet() : RefersTo(impl_createTextureSet()) {}

PbrTextureSet::PbrTextureSet(interfaces::IPbrTextureSet* set) : RefersTo(set) {}

uint64 PbrTextureSet::resolve(String path, Node overrides) {
    return m_impl ? m_impl->resolve(path, overrides.impl()) : 0;
}

String PbrTextureSet::summary() const {
    return m_impl ? m_impl->summary() : String();
}

void PbrTextureSet::addMatch(String channel, String pattern) {
    if (m_impl) m_impl->addMatch(channel, pattern);
}

void PbrTextureSet::setMatches(String channel, StringVector patterns) {
    if (m_impl) m_impl->setMatches(channel, patterns);
}

StringVector PbrTextureSet::getMatches(String channel) const {
    return m_impl ? m_impl->getMatches(channel) : StringVector();
}

String PbrTextureSet::inputPath() const {
    return m_impl ? m_impl->inputPath() : String();
}

StringVector PbrTextureSet::resolvedPaths() const {
    return m_impl ? m_impl->resolvedPaths() : StringVector();
}

uint64 PbrTextureSet::numResolvedPaths() const {
    return m_impl ? m_impl->numResolvedPaths() : 0;
}

bool PbrTextureSet::applyTo(Node material, bool pbrOnly) const {
    return m_impl && m_impl->applyTo(material.impl(), pbrOnly);
}

// Each channel's getter reads the operation of its name; its test asks the getter.
#define VESSA_SDK_PBR_CHANNEL(getter, Word)          \
    String PbrTextureSet::getter() const {           \
        return m_impl ? m_impl->getter() : String(); \
    }                                                \
    bool PbrTextureSet::has##Word() const {          \
        return !getter().isEmpty();                  \
    }
// A channel's test is true for any path that is not empty. An override naming a missing file
// therefore answers true, although numResolvedPaths leaves it out.
VESSA_SDK_PBR_CHANNELS(VESSA_SDK_PBR_CHANNEL)
#undef VESSA_SDK_PBR_CHANNEL

}  // namespace qm::vessa_sdk

#include "sdk/api/pbr_texture_set_handle.h"

#include "sdk/handles/pbr_texture_set.h"

namespace qm::vessa_sdk {

PbrTextureSet::PbrTextureSet() : RefersTo(impl_createTextureSet()) {}

PbrTextureSet::PbrTextureSet(interfaces::IPbrTextureSet* set) : RefersTo(set) {}

uint64 PbrTextureSet::resolve(String path, Node overrides) {
    return m_impl ? m_impl->resolve(path, overrides.impl()) : 0;
}

StringVector PbrTextureSet::resolvedPaths() const {
    return m_impl ? m_impl->resolvedPaths() : StringVector();
}

bool PbrTextureSet::applyTo(Node material, bool pbrOnly) const {
    return m_impl && m_impl->applyTo(material.impl(), pbrOnly);
}

// The channel getters, each read by the operation of its name.
#define VESSA_SDK_PBR_CHANNELS(X) \
    X(opacity)                    \
    X(color)                      \
    X(metallic)                   \
    X(roughness)                  \
    X(specular)                   \
    X(glossiness)                 \
    X(aniso)                      \
    X(anisoRotation)              \
    X(bump)                       \
    X(normal)                     \
    X(displacement)               \
    X(emission)                   \
    X(scattering)                 \
    X(ao)

#define VESSA_SDK_PBR_CHANNEL(channel)                \
    String PbrTextureSet::channel() const {           \
        return m_impl ? m_impl->channel() : String(); \
    }
VESSA_SDK_PBR_CHANNELS(VESSA_SDK_PBR_CHANNEL)
#undef VESSA_SDK_PBR_CHANNEL
#undef VESSA_SDK_PBR_CHANNELS

}  // namespace qm::vessa_sdk

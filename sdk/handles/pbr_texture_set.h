#pragma once

#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "sdk/api/interfaces/i_pbr_texture_set.h"
#include "sdk/api/pbr_texture_set_handle.h"

namespace qm::vessa_sdk::impl {

// The texture set of a build without texture-set support: it finds nothing, applies nothing and
// says so once per process, so that callers (resource lists, material conversion) go on without
// the set's textures. Created by impl_createTextureSet with no reference.
class UnavailablePbrTextureSet : public RefCounted, public interfaces::IPbrTextureSet {
public:
    void incRef() override { RefCounted::incRef(); }
    void decRef() override { RefCounted::decRef(); }

    uint64 resolve(const String& path, interfaces::INode* node) override;
    String summary() const override { return String(); }
    void addMatch(const String&, const String&) override {}
    void setMatches(const String&, const StringVector&) override {}
    StringVector getMatches(const String&) const override { return StringVector(); }
    String inputPath() const override { return String(); }
    StringVector resolvedPaths() const override { return StringVector(); }
    uint64 numResolvedPaths() const override { return 0; }
    bool applyTo(interfaces::INode* material, bool pbrOnly) const override;
    String opacity() const override { return String(); }
    String color() const override { return String(); }
    String metallic() const override { return String(); }
    String roughness() const override { return String(); }
    String specular() const override { return String(); }
    String glossiness() const override { return String(); }
    String aniso() const override { return String(); }
    String anisoRotation() const override { return String(); }
    String bump() const override { return String(); }
    String normal() const override { return String(); }
    String displacement() const override { return String(); }
    String emission() const override { return String(); }
    String scattering() const override { return String(); }
    String ao() const override { return String(); }

private:
    ~UnavailablePbrTextureSet() override = default;
};

// What makes the sets that default-constructed handles receive. Tests put a set with fixed answers
// in place for a scope; the previous maker returns on every exit path.
using TextureSetMaker = interfaces::IPbrTextureSet* (*)();
class ScopedTextureSetMaker {
public:
    explicit ScopedTextureSetMaker(TextureSetMaker maker);
    ~ScopedTextureSetMaker();
    ScopedTextureSetMaker(const ScopedTextureSetMaker&) = delete;
    ScopedTextureSetMaker& operator=(const ScopedTextureSetMaker&) = delete;

private:
    TextureSetMaker m_previous;
};

}  // namespace qm::vessa_sdk::impl

// A new texture set with no reference; the caller takes the first.
QM_C_API qm::vessa_sdk::interfaces::IPbrTextureSet* impl_createTextureSet();

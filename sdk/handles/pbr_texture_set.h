#pragma once

#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "corelib/scoped_registration.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"
#include "sdk/api/interfaces/i_pbr_texture_set.h"
#include "sdk/handles/pbr_channels.h"

namespace qm::vessa_sdk::impl {

// The texture files of one physically based material, one per channel, found from any one file
// of the set or from the zip archive that holds it. Not locked: one thread uses a set at a time.
// Created by impl_createTextureSet with no reference.
class PbrTextureSet final : public RefCounted, public interfaces::IPbrTextureSet {
public:
    PbrTextureSet();

    void incRef() override { RefCounted::incRef(); }
    void decRef() override { RefCounted::decRef(); }

    uint64 resolve(const String& path, interfaces::INode* node) override;
    String summary() const override;
    void addMatch(const String& channel, const String& pattern) override;
    void setMatches(const String& channel, const StringVector& patterns) override;
    StringVector getMatches(const String& channel) const override;
    String inputPath() const override { return m_inputPath; }
    StringVector resolvedPaths() const override;
    uint64 numResolvedPaths() const override { return m_resolvedCount; }
    bool applyTo(interfaces::INode* material, bool setPbrPath) const override;

#define VESSA_SDK_PBR_CHANNEL_GETTER(getter, Word) \
    String getter() const override {               \
        return m_paths[kPbr##Word];                \
    }
    VESSA_SDK_PBR_CHANNELS(VESSA_SDK_PBR_CHANNEL_GETTER)
#undef VESSA_SDK_PBR_CHANNEL_GETTER

    // The extensions this set's files may have, copied at construction.
    const StringVector& imageExts() const {
        return m_imageExts;
    }

private:
    ~PbrTextureSet() override = default;

    // Empties the channel paths and the count; `withInputPath` the input path too.
    void clear(bool withInputPath);

    String m_inputPath;
    uint64 m_resolvedCount = 0;
    StringVector m_imageExts;
    String m_paths[kPbrChannelCount];
    StringVector m_matches[kPbrChannelCount];
};

// What makes the sets that default-constructed handles receive. Tests put a maker of their own in
// place for a scope; the previous maker returns on every exit path.
using TextureSetMaker = interfaces::IPbrTextureSet* (*)();
class ScopedTextureSetMaker {
public:
    explicit ScopedTextureSetMaker(TextureSetMaker maker);

private:
    ScopedRegistration<TextureSetMaker> m_registration;
};

}  // namespace qm::vessa_sdk::impl

// A new texture set with no reference; the caller takes the first.
QM_C_API qm::vessa_sdk::interfaces::IPbrTextureSet* impl_createTextureSet();

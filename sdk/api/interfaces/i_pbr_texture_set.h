#pragma once

#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"
#include "sdk/api/interfaces/forward_types.h"

namespace qm::vessa_sdk::interfaces {

// The texture files of one physically based material: found from any one file of the set (or
// its archive), one file per channel. Operations in slot order, after the three of IRefCounted.
class QM_API IPbrTextureSet : public IRefCounted {
public:
    // Finds the set the file belongs to; `node` (may be null) supplies per-channel overrides.
    // The number of channels found.
    virtual uint64 resolve(const String& path, INode* node) = 0;
    // One line per channel found.
    virtual String summary() const = 0;
    // The words a channel's file name is recognised by; channel names ignore case.
    virtual void addMatch(const String& channel, const String& pattern) = 0;
    virtual void setMatches(const String& channel, const StringVector& patterns) = 0;
    virtual StringVector getMatches(const String& channel) const = 0;
    // The file or archive last resolved.
    virtual String inputPath() const = 0;
    // The files found, in channel order.
    virtual StringVector resolvedPaths() const = 0;
    virtual uint64 numResolvedPaths() const = 0;
    // Wires the files found into a material node.
    virtual bool applyTo(INode* material, bool pbrOnly) const = 0;
    // The file of each channel; empty when none was found.
    virtual String opacity() const = 0;
    virtual String color() const = 0;
    virtual String metallic() const = 0;
    virtual String roughness() const = 0;
    virtual String specular() const = 0;
    virtual String glossiness() const = 0;
    virtual String aniso() const = 0;
    virtual String anisoRotation() const = 0;
    virtual String bump() const = 0;
    virtual String normal() const = 0;
    virtual String displacement() const = 0;
    virtual String emission() const = 0;
    virtual String scattering() const = 0;
    virtual String ao() const = 0;

protected:
    ~IPbrTextureSet() override = default;
};

}  // namespace qm::vessa_sdk::interfaces

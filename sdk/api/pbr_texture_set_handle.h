#pragma once

#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"
#include "sdk/api/interfaces/i_pbr_texture_set.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa_sdk {

// The host's handle of a PBR texture set: the texture files of one material, found from any one
// of them. The default constructor makes a new, empty set; an orphan comes only from a null
// pointer and answers 0, false or empty.
class QM_API PbrTextureSet : public RefersTo<interfaces::IPbrTextureSet> {
public:
    PbrTextureSet();
    PbrTextureSet(interfaces::IPbrTextureSet* set);

    // Finds the set `path` belongs to; `overrides` (may be empty) names files per channel in its
    // "overrides" object. The number of channels found.
    uint64 resolve(String path, Node overrides = Node());
    // The files found, in channel order.
    StringVector resolvedPaths() const;
    // Wires the files found into a material node.
    bool applyTo(Node material, bool pbrOnly = false) const;

    // The file of each channel; empty when none was found.
    String opacity() const;
    String color() const;
    String metallic() const;
    String roughness() const;
    String specular() const;
    String glossiness() const;
    String aniso() const;
    String anisoRotation() const;
    String bump() const;
    String normal() const;
    String displacement() const;
    String emission() const;
    String scattering() const;
    String ao() const;
};

}  // namespace qm::vessa_sdk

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
// of them or from the zip archive that holds them. The default constructor makes a new, empty
// set; an orphan comes only from a null pointer and answers 0, false or empty.
class QM_API PbrTextureSet : public RefersTo<interfaces::IPbrTextureSet> {
public:
    PbrTextureSet();
    PbrTextureSet(interfaces::IPbrTextureSet* set);

    // Finds the set `path` belongs to; `overrides` (may be empty) names files per channel in its
    // "overrides" object. The number of channels found.
    uint64 resolve(String path, Node overrides = Node());
    // One line per channel found, in channel order: the channel's name and the file.
    String summary() const;
    // The words a channel's file name is recognised by, tried in list order; channel names
    // ignore case, and a name that is no channel's changes nothing. setMatches keeps the caller's
    // list itself and getMatches hands out the set's own, so later changes show on both sides.
    void addMatch(String channel, String pattern);
    void setMatches(String channel, StringVector patterns);
    StringVector getMatches(String channel) const;
    // The file or archive last resolved; empty when that was no existing file.
    String inputPath() const;
    // The files found, in channel order.
    StringVector resolvedPaths() const;
    uint64 numResolvedPaths() const;
    // Wires the files found into a material node, in one undo step; `pbrOnly` also points a "pbr"
    // material's own path at the file or archive the set was resolved from.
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

    // Whether the channel has a file.
    bool hasOpacity() const;
    bool hasColor() const;
    bool hasMetallic() const;
    bool hasRoughness() const;
    bool hasSpecular() const;
    bool hasGlossiness() const;
    bool hasAniso() const;
    bool hasAnisoRotation() const;
    bool hasBump() const;
    bool hasNormal() const;
    bool hasDisplacement() const;
    bool hasEmission() const;
    bool hasScattering() const;
    bool hasAO() const;
};

}  // namespace qm::vessa_sdk

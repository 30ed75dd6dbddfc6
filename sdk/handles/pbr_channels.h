#pragma once

#include <vector>

#include "corelib/string.h"
#include "corelib/string_vector.h"

namespace qm::vessa_sdk::impl {

// The fourteen channels of a PBR texture set in channel order, the order in which a set stores,
// lists and summarises them: X(getter, Word), where has<Word> is the public handle's test.
#define VESSA_SDK_PBR_CHANNELS(X)   \
    X(opacity, Opacity)             \
    X(color, Color)                 \
    X(roughness, Roughness)         \
    X(metallic, Metallic)           \
    X(specular, Specular)           \
    X(glossiness, Glossiness)       \
    X(aniso, Aniso)                 \
    X(anisoRotation, AnisoRotation) \
    X(bump, Bump)                   \
    X(normal, Normal)               \
    X(displacement, Displacement)   \
    X(emission, Emission)           \
    X(scattering, Scattering)       \
    X(ao, AO)

enum PbrChannel : int {
#define VESSA_SDK_PBR_CHANNEL_ENUM(getter, Word) kPbr##Word,
    VESSA_SDK_PBR_CHANNELS(VESSA_SDK_PBR_CHANNEL_ENUM)
#undef VESSA_SDK_PBR_CHANNEL_ENUM
        kPbrChannelCount
};

// The channel's name, as "overrides" members and the match-list calls name it.
const String& pbrChannelName(int channel);
// A new list of the channel's default match words, in the order they are tried.
StringVector pbrDefaultMatches(int channel);
// The channel's line of a summary, with `path` in it.
String pbrSummaryLine(int channel, const String& path);
// The channel whose name equals `name` ignoring case, or -1.
int findPbrChannel(const String& name);

// A channel and its match words (the set's own list, shared).
struct PbrChannelWords {
    int channel;
    StringVector words;
};
// The channels in table order, the order in which file names are matched against them: the key
// order of the core hash map keyed by channel name, filled in channel order.
std::vector<PbrChannelWords> pbrChannelTable(const StringVector (&matches)[kPbrChannelCount]);

}  // namespace qm::vessa_sdk::impl

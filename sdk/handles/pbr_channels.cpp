/*
 * Keeps the fixed data of each channel, its default match words, summary format and name, in
 * arrays indexed by channel number, and translates between names and numbers. The functions that
 * take a channel index these arrays directly, so the number must be from 0 to kPbrChannelCount -
 * 1; the -1 of a failed name lookup must not be passed on.
 */
#include "sdk/handles/pbr_channels.h"

#include <initializer_list>

#include "corelib/hash_map.h"

namespace qm::vessa_sdk::impl {

namespace {

struct ChannelRow {
    std::initializer_list<const char*> matches;
    // The summary line; the tabs line the paths up in a fixed-width listing.
    const char* summary;
};

// In channel order.
const ChannelRow kChannels[kPbrChannelCount] = {
    {{"opacity", "opa", "alpha", "mask"}, "opacity:\t\t%s"},
    {{"color", "colour", "col", "diffuse", "diff", "dif", "reflectance", "albedo", "alb",
      "basecolor", "basecol", "base_color"},
     "color:\t\t%s"},
    {{"roughness", "rough", "rgh"}, "roughness:\t%s"},
    {{"metallic", "metal", "met"}, "metallic:\t\t%s"},
    {{"specular", "spec", "reflection", "refl"}, "specular:\t%s"},
    {{"gloss", "glossiness", "glossy", "glos"}, "glossiness:\t%s"},
    {{"anisotropy", "aniso"}, "aniso:\t\t%s"},
    {{"rotation", "rot", "anisorotation", "anisorot", "aniso_rotation", "anisotropyrotation",
      "anisotropy_rotation"},
     "anisoRotation:\t%s"},
    {{"bump"}, "bump:\t\t%s"},
    {{"normalgl", "normaldx", "normal", "normgl", "normdx", "norm", "nor_gl", "nor_dx", "nor",
      "nrm"},
     "normal:\t\t%s"},
    {{"height", "displacement", "displ", "disp"}, "displacement:\t%s"},
    {{"emission", "emis"}, "emission:\t%s"},
    {{"scattering", "scat"}, "scattering:\t%s"},
    {{"ao", "ambientocclusion", "ambiento", "ambient_occlusion", "amb"}, "ao:\t\t%s"},
};

// Made once and never destroyed, so sets released at the end of the process still find them.
const String* channelNames() {
    // The names expand from the same macro list as the enum, so each name's index is its channel
    // number.
    static const String* const names = [] {
#define VESSA_SDK_PBR_CHANNEL_NAME(getter, Word) String(#getter),
        auto* made =
            new String[kPbrChannelCount]{VESSA_SDK_PBR_CHANNELS(VESSA_SDK_PBR_CHANNEL_NAME)};
#undef VESSA_SDK_PBR_CHANNEL_NAME
        return made;
    }();
    return names;
}

}  // namespace

const String& pbrChannelName(int channel) {
    return channelNames()[channel];
}

StringVector pbrDefaultMatches(int channel) {
    StringVector list;
    for (const char* word : kChannels[channel].matches) list.push_back(String(word));
    return list;
}

String pbrSummaryLine(int channel, const String& path) {
    // The path is an argument and not part of the format, so a percent sign in it is printed as it
    // stands.
    return String::format(kChannels[channel].summary, path.buf());
}

int findPbrChannel(const String& name) {
    for (int i = 0; i < kPbrChannelCount; ++i)
        if (name.compareNoCase(pbrChannelName(i)) == 0) return i;
    return -1;
}

std::vector<PbrChannelWords> pbrChannelTable(const StringVector (&matches)[kPbrChannelCount]) {
    ds::HashMap<String, PbrChannelWords> table;
    // Each value carries its channel number because the map's iteration order, not the number,
    // decides the position in the result. That order matters when two channels share a match word:
    // the earlier one wins.
    for (int i = 0; i < kPbrChannelCount; ++i) table.set(pbrChannelName(i), {i, matches[i]});
    std::vector<PbrChannelWords> ordered;
    ordered.reserve(kPbrChannelCount);
    table.forEach([&](const auto& entry) { ordered.push_back(entry.value); });
    return ordered;
}

}  // namespace qm::vessa_sdk::impl

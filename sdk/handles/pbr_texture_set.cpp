/*
 * Keeps the match words and found paths of a set in arrays indexed by channel, and holds the maker
 * that new sets come from. Channel names become indexes through findPbrChannel; a negative index
 * makes the setters do nothing and getMatches return an empty list.
 */
#include "sdk/handles/pbr_texture_set.h"

#include <mutex>

#include "sdk/handles/pbr_image_exts.h"

namespace qm::vessa_sdk::impl {

namespace {

interfaces::IPbrTextureSet* makeTextureSet() {
    return new PbrTextureSet();
}

// Both are constant-initialised, so the maker is in place before any other initialiser runs.
std::mutex makerMutex;
TextureSetMaker currentMaker = &makeTextureSet;

TextureSetMaker registeredMaker() {
    const std::lock_guard lock(makerMutex);
    return currentMaker;
}

}  // namespace

PbrTextureSet::PbrTextureSet() : m_imageExts(imageExtsForNewSet()) {
    for (int i = 0; i < kPbrChannelCount; ++i) m_matches[i] = pbrDefaultMatches(i);
}

void PbrTextureSet::clear(bool withInputPath) {
    if (withInputPath) m_inputPath = String();
    for (String& path : m_paths) path = String();
    m_resolvedCount = 0;
}

String PbrTextureSet::summary() const {
    StringVector lines;
    for (int i = 0; i < kPbrChannelCount; ++i)
        if (!m_paths[i].isEmpty()) lines.push_back(pbrSummaryLine(i, m_paths[i]));
    return lines.join("\n");
}

void PbrTextureSet::addMatch(const String& channel, const String& pattern) {
    const int found = findPbrChannel(channel);
    if (found >= 0) m_matches[found].push_back(pattern);
}

void PbrTextureSet::setMatches(const String& channel, const StringVector& patterns) {
    const int found = findPbrChannel(channel);
    // The assignment shares the caller's list: a pattern the caller appends afterwards counts here
    // too, and getMatches hands out that same list.
    if (found >= 0) m_matches[found] = patterns;
}

StringVector PbrTextureSet::getMatches(const String& channel) const {
    const int found = findPbrChannel(channel);
    return found >= 0 ? m_matches[found] : StringVector();
}

StringVector PbrTextureSet::resolvedPaths() const {
    StringVector paths;
    for (const String& path : m_paths)
        if (!path.isEmpty()) paths.push_back(path);
    return paths;
}

ScopedTextureSetMaker::ScopedTextureSetMaker(TextureSetMaker maker)
    : m_registration(makerMutex, currentMaker, maker) {}

}  // namespace qm::vessa_sdk::impl

qm::vessa_sdk::interfaces::IPbrTextureSet* impl_createTextureSet() {
    // registeredMaker releases the lock before the maker is called, so the mutex guards only the
    // pointer and is not held while a set is built.
    return qm::vessa_sdk::impl::registeredMaker()();
}

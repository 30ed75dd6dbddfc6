#include "sdk/api/interfaces/i_node_iterator.h"
#include "sdk/model/handle_conversions.h"
#include "sdk/model/node_hash.h"
#include "sdk/model/well_known_reads.h"
#include "sdk/scene/scene.h"
#include "sdk/values/value.h"

// The scene hash: one fingerprint of what changes the rendered image, so that a render restarts
// only when it has to and a sample-image file is resumed only for the scene it was made from.
namespace qm::vessa_sdk::impl {

namespace {

using Iterator = RefersTo<interfaces::INodeIterator>;

// Node types and input names that never restart a render: settings, passes, tone mapping and
// lens filters as types; colour space, denoising and post effects as inputs.
const char* const kFixedExclusions[] = {
    "settings",   "renderPass",   "tonemapping",
    "lensFilter", "colorSpace",   "iprDenoise",
    "denoise",    "denoiseImage", "denoiserTextureStrength",
    "bloom",      "diffraction",  "iso",
    "ev",         "exposureMode", "sharpness",
    "filters",
};

// The settings inputs hashed by what they refer to.
const char* const kSettingsReferences[] = {"camera", "environment", "defaultMaterial",
                                           "overrideMaterial"};

StringVector withFixedExclusions(const StringVector& exclusions) {
    StringVector all = exclusions.dup();
    for (const char* name : kFixedExclusions)
        if (!exclusions.contains(String(name), true)) all.push_back(String(name));
    return all;
}

}  // namespace

uint64 Scene::hash(const StringVector& exclusions) {
    const uint64 listHash = exclusions.hash();
    if (listHash != m_cachedHashExclusion.load()) m_cachedHash.store(kNoHash);
    const int64 cached = m_cachedHash.load();
    if (cached != kNoHash) return static_cast<uint64>(cached);
    m_cachedHashExclusion.store(listHash);

    // A change reported while the nodes are read may or may not be in the result, so such a
    // result is answered but not kept. Changes are counted only while a hash runs, so it
    // announces itself first: a change reported after that moves the count. One that races the
    // announcement unsynchronised may be missed, as one reported between the last look at the
    // count and the caching always could.
    struct Running {
        std::atomic<uint32>& count;
        explicit Running(std::atomic<uint32>& running) : count(running) { count.fetch_add(1); }
        ~Running() { count.fetch_sub(1); }
    } running(m_hashesRunning);
    const uint64 changesBefore = m_changeCount.load();
    const StringVector all = withFixedExclusions(exclusions);
    uint64 h = 0;
    // Every node's hash reaches the hashes of what it refers to; each is made once.
    const HashScope shared(all);
    if (interfaces::INode* current = state(false)) {
        Iterator nodes = adopt<Iterator>(current->dependencies(true, false));
        for (interfaces::INode* node = nodes->first(); node; node = nodes->next()) {
            if (node->isAbstract() || node->isInternal()) continue;
            const uint64 v = node->hash(all);
            if (v != 0) h = hashCombine(h, v);
        }
    }
    if (interfaces::INode* settingsNode = settings(false)) {
        for (const char* name : kSettingsReferences) {
            const Input* input = well_known::inputOf(settingsNode, String(name));
            h = hashCombine(h, input ? input->hash(all) : 0);
        }
    }
    if (m_changeCount.load() == changesBefore) {
        int64 expected = kNoHash;
        m_cachedHash.compare_exchange_strong(expected, static_cast<int64>(h));
    }
    return h;
}

bool Scene::isDirty() {
    if (m_dirtyCacheValid.load()) return m_dirty.load();
    Iterator nodes = adopt<Iterator>(stateDependencies(StringVector(), false));
    bool dirty = false;
    for (interfaces::INode* node = nodes ? nodes->first() : nullptr; node; node = nodes->next())
        if (node->dirty(true)) dirty = true;
    m_dirty.store(dirty);
    m_cachedHash.store(kNoHash);
    hash(StringVector());
    m_dirtyCacheValid.store(true);
    return dirty;
}

}  // namespace qm::vessa_sdk::impl

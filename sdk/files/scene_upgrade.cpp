#include "sdk/files/scene_upgrade.h"

#include "corelib/prefetch.h"
#include "corelib/string_impl.h"
#include "sdk/files/scene_upgrade_rules.h"
#include "sdk/files/vsx_records.h"
#include "sdk/scene/scene.h"

// The order in which the upgrade rules run, and the name-sequence refresh that follows a read.
namespace qm::vessa_sdk::impl {

namespace upgrade {

NodeVector Context::nodesOf(const StringVector& types, bool withPreexisting) const {
    NodeVector all = scene.nodes(types, false);
    if (withPreexisting) return all;
    NodeVector chosen;
    for (uint64 i = 0; i < all.size(); ++i)
        if (!preexists(all[i])) chosen.push_back(all[i]);
    return chosen;
}

vessa_sdk::Input existing(const vessa_sdk::Node& node, const String& name, AttrType type) {
    return node.hasInput(name, type) ? node.input(name) : vessa_sdk::Input();
}

void removeIfPresent(vessa_sdk::Node node, const String& name) {
    if (node.hasInput(name)) node.removeInput(name);
}

void rename(vessa_sdk::Node node, const char* from, const char* to) {
    if (!node.hasInput(from)) return;
    node.input(to).set(node.input(from));
    node.removeInput(from);
}

}  // namespace upgrade

namespace {

constexpr uint64 kOldestVersion = 20181004;

// Each group with the newest file version it applies to, in the order they run.
struct UpgradeGroup {
    uint64 version;
    void (*run)(const upgrade::Context&);
};

constexpr UpgradeGroup kLaterGroups[] = {
    {20191122, upgrade::domeOrientationAndGround},
    {20200325, upgrade::axisConvention},
    {20200427, upgrade::uvsAndTexforms},
    {20200520, upgrade::normalStrengths},
    {20200620, upgrade::exposureAndSolver},
    {20210319, upgrade::passStopAndTonemapping},
    {20211215, upgrade::complexIorPaths},
    {20220413, upgrade::trianglesToPolygons},
    {20220609, upgrade::parallelProjection},
    {20221123, upgrade::triplanarSpace},
    {20221203, upgrade::proceduralSpaceAndScale},
    {20221229, upgrade::flakesAndScratches},
    {20230411, upgrade::textureAlphas},
    {20240924, upgrade::passDenoise},
    {20241014, upgrade::domeProjections},
};

}  // namespace

void upgradeScene(vessa_sdk::Scene scene, uint64 fileVersion, const PreexistingNodes& preexisting) {
    if (!scene) return;
    const upgrade::Context context{scene, preexisting};
    // The oldest files have a group of their own; older ones still do not run it.
    if (fileVersion == kOldestVersion) upgrade::layersAndSurfaces(context);
    for (const UpgradeGroup& group : kLaterGroups)
        if (fileVersion <= group.version) group.run(context);
    static_cast<Scene*>(scene.impl())->setFileVersion(kVsxFileVersion);
}

// After a large read the nodes lie all over their pool and the texts of their names all over the
// heap: memory is asked for the name of the node some places ahead, and for its text half as many
// places ahead (the text's characters follow its record).
void Scene::refreshNameSeqs() {
    constexpr int kAhead = 8;
    std::lock_guard lock(m_nodesLock);
    if (!m_namesUntaken) return;
    m_namesUntaken = false;
    const auto nameOf = [](interfaces::INode* node) -> const String& {
        return static_cast<Node*>(node)->nameText();
    };
    auto nameAhead = m_nodes.begin(), textAhead = m_nodes.begin();
    for (int step = 0; step < kAhead && nameAhead != m_nodes.end(); ++step) ++nameAhead;
    for (int step = 0; step < kAhead / 2 && textAhead != m_nodes.end(); ++step) ++textAhead;
    for (interfaces::INode* node : m_nodes) {
        if (nameAhead != m_nodes.end()) {
            prefetch(&nameOf(*nameAhead));
            ++nameAhead;
        }
        if (textAhead != m_nodes.end()) {
            if (const auto* text = reinterpret_cast<const char*>(nameOf(*textAhead).impl())) {
                prefetch(text);
                prefetch(text + sizeof(qm::impl::String));
            }
            ++textAhead;
        }
        takeName(nameOf(node));
    }
}

bool Scene::nameSeqTaken(const String& base, uint64 sequence) const {
    std::lock_guard lock(m_nodesLock);
    const auto* entry = m_nameSeqs.find(base);
    return entry && entry->value.taken.contains(sequence);
}

}  // namespace qm::vessa_sdk::impl

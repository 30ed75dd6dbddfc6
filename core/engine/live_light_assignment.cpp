#include <array>

#include "core/engine/engine_scene.h"
#include "corelib/log.h"
#include "sdk/api/input_handle.h"

namespace qm::vessa {

namespace {

using vessa_sdk::Node;
using vessa_sdk::NodeVector;

void setGroup(Instance* instance, int32 group) {
    if (instance && instance->lightRecord) instance->lightRecord->group = group;
}

void resetTable(Vector<LightRecord>& table) {
    for (uint64 i = 0; i < table.size(); ++i) table[i].group = -1;
}

// Files the emitter instances that `node` names (as the transform directly above their leaf or
// as their emitter material) into `group`. An instance some earlier group already holds stays
// there, and the naming node is noted as a conflict.
void assignInstances(PtrVector<Instance>& instances, const Node& node, int32 group,
                     NodeVector& conflicts) {
    for (Instance* instance : instances) {
        if (!instance || !instance->lightRecord) continue;
        const Node parent = instance->path.parent(0);
        const Node material = instance->material ? instance->material->node : Node();
        const bool byParent = parent && parent == node;
        const bool byMaterial = material && material == node && material.isTypeOf("emitter");
        if (!byParent && !byMaterial) continue;
        int32& current = instance->lightRecord->group;
        if (current == -1) {
            current = group;
        } else if (current != group) {
            const Node& named = byParent ? parent : material;
            if (!conflicts.contains(named)) conflicts.push_back(named);
        }
    }
}

void warnConflicts(const NodeVector& conflicts) {
    if (conflicts.empty()) return;
    String joined;
    for (uint64 i = 0; i < conflicts.size(); ++i) {
        const Node node = conflicts[i];
        if (i > 0) joined += ", ";
        joined += String::format("%s (%s)", node.displayName().buf(), node.type().buf());
    }
    logWarning("assigned to multiple Live Lights groups: %s", joined.buf());
}

}  // namespace

void Scene::assignLiveLightGroups() {
    std::array<Environment*, EnvironmentState::kSlots>& slots = environmentState.environments;
    auto& sets = environmentState.environmentSets;
    Instance* sun = sets[1].sunInstance;

    // Nothing of the previous build's assignment survives, not even in records no instance
    // points at any more.
    for (Instance* instance : instances) setGroup(instance, -1);
    resetTable(lights.sampledLights);
    resetTable(lights.otherEmitters);
    for (int k = 0; k < EnvironmentState::kSlots; ++k) {
        if (slots[k]) slots[k]->liveLightGroup = -1;
        setGroup(sets[k].iblInstance, -1);
    }
    setGroup(sun, -1);
    lights.groupCount = 0;

    const vessa_sdk::InputVector groups = liveLightGroups(lights);
    if (groups.empty()) return;

    NodeVector seen, conflicts;
    const int32 groupTotal = int32(groups.size());
    for (int32 g = 0; g < groupTotal; ++g) {
        const vessa_sdk::Input elements = groups[uint64(g)].input("elements");
        for (uint64 e = 0; e < elements.inputCount(); ++e) {
            const Node node = elements[e].asNode(false);
            // A node listed again, in this group or a later one, stays in its first group.
            if (!node || seen.contains(node)) continue;
            if (node.isTypeOf("xform") || node.isTypeOf("emitter")) {
                assignInstances(instances, node, g, conflicts);
            } else if (node.isTypeOf("environment")) {
                for (int k = 0; k < EnvironmentState::kSlots; ++k) {
                    if (!slots[k] || slots[k]->node != node) continue;
                    slots[k]->liveLightGroup = g;
                    setGroup(sets[k].iblInstance, g);
                }
            } else if (node.isTypeOf("sun")) {
                setGroup(sun, g);
            } else {
                continue;
            }
            seen.push_back(node);
        }
    }
    warnConflicts(conflicts);

    // Whatever no group names is mixed as one more group.
    bool leftover = false;
    for (uint64 i = 0; i < lights.sampledLights.size(); ++i) {
        LightRecord& record = lights.sampledLights[i];
        if (record.group != -1) continue;
        record.group = groupTotal;
        leftover = true;
    }
    // One environment may serve several slots: each slot's image light follows it into the
    // leftover group, not only the first slot's.
    for (int k = 0; k < EnvironmentState::kSlots; ++k) {
        if (!slots[k]) continue;
        if (slots[k]->liveLightGroup == -1) {
            slots[k]->liveLightGroup = groupTotal;
            leftover = true;
        }
        if (slots[k]->liveLightGroup == groupTotal) setGroup(sets[k].iblInstance, groupTotal);
    }
    lights.groupCount = leftover ? groupTotal + 1 : groupTotal;
}

}  // namespace qm::vessa

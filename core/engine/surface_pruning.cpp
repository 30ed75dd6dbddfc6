/*
 * Removes user surfaces from the scene together with the instances that use them. pruneSurfaces
 * picks the surfaces that no user instance shows in a valid state and hands them to
 * removeSurfaces, which can also be called with a list of its own. Removal takes the pointers out
 * of the scene's lists and maps first and deletes each surface after that. The reserved slots at
 * the front of both lists are left alone.
 */
#include <algorithm>

#include "core/engine/engine_scene.h"
#include "sdk/api/input_handle.h"

namespace qm::vessa {

namespace {

bool holds(const std::vector<Surface*>& list, const Intersector* surface) {
    return std::find(list.begin(), list.end(), surface) != list.end();
}

}  // namespace

// Raises structureChanged but never clears it, and only for an instance whose surface is missing
// or invalid. A surface that merely has no instance is removed without raising it.
uint32 Scene::pruneSurfaces(bool* structureChanged) {
    std::vector<Surface*> candidates(
        surfaces.begin() + std::min(surfaces.size(), kReservedSurfaces), surfaces.end());
    for (uint64 i = kReservedInstances; i < instances.size(); ++i) {
        const Instance* instance = instances[i];
        if (!instance) continue;
        if (instance->surface && instance->surface->valid) {
            std::erase(candidates, static_cast<Surface*>(instance->surface));
        } else if (structureChanged) {
            *structureChanged = true;
        }
    }
    return candidates.empty() ? 0 : removeSurfaces(std::move(candidates));
}

uint32 Scene::removeSurfaces(std::vector<Surface*> doomed) {
    std::vector<Surface*> removedSurfaces;
    std::vector<Instance*> removedInstances;
    const auto listed = [&doomed](const Intersector* surface) { return holds(doomed, surface); };
    // Count first: a list that names no user surface changes nothing, not even the instances.
    uint64 found = 0;
    for (uint64 i = kReservedSurfaces; i < surfaces.size(); ++i) found += listed(surfaces[i]);
    if (found == 0) return 0;

    splitFrom(surfaces, kReservedSurfaces, listed, removedSurfaces);
    splitFrom(
        instances, kReservedInstances,
        [&](const Instance* instance) { return listed(instance->surface); }, removedInstances);
    // The split closed the gaps, so each index must match its slot again: with slot 2 removed, the
    // surface from slot 3 gets index 2.
    for (uint64 i = kReservedSurfaces; i < surfaces.size(); ++i) surfaces[i]->index = int32(i);

    for (PtrVector<Surface>* owner : surfaceOwners())
        for (Surface* surface : removedSurfaces) owner->removeAll(surface);

    // A mesh that no longer grows grass, or shows a proxy shape, keeps no grass entry.
    for (const vessa_sdk::Node& mesh : sdkScene.nodes("mesh")) {
        const bool grows = mesh.hasInput("grass") && mesh["grass"].asNode(false);
        if (!grows || mesh["renderAs"].asString(false) != "mesh") grassSurfaceMap.erase(mesh);
    }
    for (Surface* surface : removedSurfaces) {
        // The node may already have a newer surface, so an entry goes only if it still holds this
        // one.
        grassSurfaceMap.eraseIf(surface->node,
                                [surface](Surface* grass) { return grass == surface; });
        surfaceMap.eraseIf(surface->node, [surface](Surface* held) { return held == surface; });
        delete surface;
    }
    // The surfaces these instances point to are deleted by now.
    dropInstances(removedInstances);
    return uint32(removedSurfaces.size());
}

}  // namespace qm::vessa

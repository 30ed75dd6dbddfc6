// The medium stack of a path and the operations both stacks share: entries are taken, found and
// ranked the same way in each, and a surface that does not bound the current medium is recorded
// by the same rule.
#include "core/solvers/korvel/medium_stack.h"

#include <algorithm>

#include "core/camera/path_eval_ctx.h"
#include "core/engine/path_instances.h"
#include "core/materials/material_std.h"
#include "core/solvers/korvel/medium_stack_rules.h"
#include "core/world/instance.h"
#include "core/world/material.h"

namespace qm::vessa {

namespace media {

bool isAutoBoolean(const Material* material) {
    return material && (material->kindFlags & MaterialStd::kAutoBoolean) != 0;
}

}  // namespace media

using namespace media;

// Entries above 0 keep stale data until they are taken again, and booleanMaterial and
// refusedEntries stay as the owner set them.
void MediumStack::startOutside() {
    count = 1;
    MediumRecord& outside = entries[0];
    outside = MediumRecord();
    std::fill(std::begin(outside.indices), std::end(outside.indices), 1.0f);
    outside.flags = MediumRecord::kInUse | MediumRecord::kEntered;
    current = previous = 0;
    exitIndices = nullptr;
    pendingMaterial = nullptr;
}

// Released entries are taken again only once all eight have been used, lowest first: with entry 3
// released and count at 5, the calls give 5, 6, 7, then 3.
uint8 MediumStack::allocate() {
    return allocateEntry(*this);
}

uint8 MediumStack::find(const Instance* instance) const {
    return findEntry(*this, instance);
}

uint8 MediumStack::nextPrevious() const {
    return nextPreviousEntry(*this);
}

// Overwrites the flags, so no bit of a released entry survives, but leaves the indices alone: they
// are stale until the caller fills them.
void MediumStack::setEntry(uint8 entry, const Instance* instance, const Material* material,
                           uint64 hitIds, uint32 hitId2, bool entered) {
    MediumRecord& record = entries[entry];
    record.instance = instance;
    record.material = material;
    record.hitIds = hitIds;
    record.hitId2 = hitId2;
    record.flags = uint16(MediumRecord::kInUse | (entered ? MediumRecord::kEntered : 0) |
                          booleanFlagsOf(instance));
}

void MediumStack::enterCameraMedium(const Instance& instance, const WavelengthSet& wavelengths) {
    const uint8 entry = allocate();
    if (entry == kNone) return;
    setEntry(entry, &instance, instance.material, 0, 0, true);
    MediumRecord& record = entries[entry];
    std::fill(std::begin(record.indices), std::end(record.indices), 1.0f);
    // Saved because interiorMedium gets the whole record to write to; ORing the bits back keeps
    // the entry in use, entered and in its boolean mode.
    const uint16 kept = record.flags;
    if (instance.material) {
        PathEvalCtx ctx;
        instance.material->interiorMedium(record, ctx, wavelengths);
    }
    record.flags |= kept;
    current = entry;
    // The medium beyond is the best one the camera is in besides this one (the outside when
    // none), so that leaving an inner object finds the outer one again.
    previous = nextPrevious();
}

bool MediumStack::classifyHit(MediumHit& hit) {
    hit.exitEntry = nullptr;
    // Left by crossSurface for one hit only, which is real whatever it touches. After leaving ice
    // inside water, that hit shows water's material while ice stays current.
    if (pendingMaterial) {
        hit.material = pendingMaterial;
        pendingMaterial = nullptr;
        exitIndices = nullptr;
        return true;
    }
    const MediumRecord& c = entries[current];
    const MediumRecord& p = entries[previous];
    const uint32 flags = hit.instance ? hit.instance->flags : 0;
    if (hit.instance && hit.instance == c.instance) {
        if (!isBoolean(flags)) {
            if (p.material) {
                // The exit keeps the object's own material and is refracted against the outside's
                // index 1, as if the medium beyond were cut away.
                if (isAutoBoolean(hit.material)) {
                    exitIndices = entries[0].indices;
                    return true;
                }
                if (!volumeBehindSurface(p.material, c.material)) hit.material = p.material;
            }
        } else if ((flags & kBooleanRemove) || !p.material) {
            // A remover, or a cutter with no material beyond it, has nothing to show. A subtracter
            // with its own material matches no branch here and keeps it.
            hit.material = booleanMaterial;
        } else if (!(flags & kHasMaterial)) {
            hit.exitEntry = &p;
            hit.material = p.material;
        } else if (flags & kBooleanCutOnly) {
            hit.material = p.material;
        }
        // A medium recorded at an ignored surface is not yet entered, so its indices were not
        // filled in and must not be used.
        exitIndices = p.flags & MediumRecord::kEntered ? p.indices : nullptr;
        return true;
    }
    if (isBoolean(flags)) {
        hit.material = booleanMaterial;
        exitIndices = nullptr;
        return true;
    }
    // Equal ranks go on to the call below, which first looks for a recorded medium: entering a
    // second glass is real, but the first one ending inside it is not.
    if (priorityOf(hit.material) < priorityOf(c.material)) {
        exitIndices = nullptr;
        return true;
    }
    return recordIgnoredSurface(*this, hit.instance, hit.material, [&](uint8 entry) {
        setEntry(entry, hit.instance, hit.material, hit.hitIds, hit.hitId2, false);
    });
}

void MediumStack::crossSurface(const MediumHit& hit, const MediumSource& source) {
    const uint8 left = current;
    if (hit.instance && hit.instance == entries[left].instance) {
        const uint8 leftPrevious = previous;
        leaveCurrent(*this);
        MediumRecord& now = entries[current];
        // An entered medium still holds the indices and spectra it got on entry, so the source is
        // not applied.
        if (now.flags & MediumRecord::kEntered) {
            pendingMaterial = nullptr;
            return;
        }
        if (isAutoBoolean(hit.material)) {
            // The dielectric's inside is carved out of the medium beyond: the path stays, and
            // the next hit shades with that medium's material.
            pendingMaterial = now.material;
            // Undoes leaveCurrent, which cleared this bit and moved both indexes.
            entries[left].flags |= MediumRecord::kInUse;
            current = left;
            previous = leftPrevious;
            return;
        }
        now.flags |= MediumRecord::kEntered;
        copyIndices(now.indices, hit.interfaceIndices);
    } else {
        // Compares addresses, not values: an interface that already uses the current entry's own
        // array starts no new medium.
        if (hit.interfaceIndices == entries[left].indices) return;
        const uint8 entry = allocate();
        // When full, the path stays in the old medium, and leaving the refused object comes here
        // again: an eighth nested sphere counts two refusals.
        if (entry == kNone) return;
        previous = current;
        current = entry;
        setEntry(entry, hit.instance, hit.material, hit.hitIds, hit.hitId2, true);
        copyIndices(entries[entry].indices, hit.interfaceIndices);
    }

    MediumRecord& now = entries[current];
    now.flags &= uint16(
        ~(MediumRecord::kHasExtinction | MediumRecord::kHasScattering | MediumRecord::kRandomWalk));
    if (!source.extinction) return;
    now.flags |= MediumRecord::kHasExtinction;
    std::copy(source.extinction, source.extinction + 8, now.extinction);
    if (!source.scattering) return;
    now.flags |= MediumRecord::kHasScattering;
    if (source.kind == 1) now.flags |= MediumRecord::kRandomWalk;
    std::copy(source.scattering, source.scattering + 8, now.scattering);
    // Needs both spectra copied first: extinction 2 with scattering 1 gives an albedo of 0.5.
    now.setAlbedo();
    now.anisotropy = source.anisotropy;
}

}  // namespace qm::vessa

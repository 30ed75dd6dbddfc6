// The shadow paths' medium stack: a copy of the path's media for each light path, the interfaces
// it crosses on the way to the light, and the share of light that thin transparent surfaces pass.
#include <algorithm>
#include <cmath>

#include "core/engine/path_instances.h"
#include "core/solvers/korvel/medium_stack.h"
#include "core/solvers/korvel/medium_stack_rules.h"
#include "core/world/instance.h"
#include "core/world/material.h"

namespace qm::vessa {

using namespace media;

namespace {

// Index ratios above 50/51 blend toward full transmission, reached at a ratio of 1.
constexpr float kNearUnitRatio = 0.98039216f;
// The reciprocal of the blend's width, 1 - 50/51, so that t runs from 0 at the threshold to 1 at a
// ratio of 1.
constexpr float kNearUnitSlope = 51.000004f;

// A ratio of 0.99 gives t = 0.49, so v = 0.2 becomes 0.51 * 0.2 + 0.49 = 0.592. The negated test
// also returns v unchanged for a NaN ratio.
float blendNearUnitRatio(float ratio, float v) {
    if (!(ratio > kNearUnitRatio)) return v;
    const float t = (ratio - kNearUnitRatio) * kNearUnitSlope;
    return (1 - t) * v + t;
}

bool passesThinly(const Material& material, PathEvalCtx& ctx) {
    return (material.kindFlags & Material::kClearThin) && material.transparency(ctx) > 0;
}

}  // namespace

// Copies the path's media, then crosses the surface at the hit unless the path has already done
// so. That crossing makes no material queries; the spectra of a newly entered medium come from the
// hit's shading state instead.
void LightMediumStack::copyFrom(const MediumStack& stack, const MediumHit& hit, PathEvalCtx& ctx,
                                const WavelengthSet& wavelengths) {
    count = std::min(stack.count, MediumStack::kEntries);
    current = stack.current;
    previous = stack.previous;
    // The pointer is copied as it is, so the array it names must outlive its use here.
    exitIndices = stack.exitIndices;
    refusedEntries = stack.refusedEntries;
    for (uint32 i = 0; i < count; ++i) {
        const MediumRecord& from = stack.entries[i];
        LightMediumEntry& to = entries[i];
        to.flags = from.flags;
        // A free slot needs only its flags; its other fields keep old values that must not be
        // read.
        if (!(from.flags & MediumRecord::kInUse)) continue;
        to.instance = from.instance;
        to.material = from.material;
        std::copy(std::begin(from.indices), std::end(from.indices), to.indices);
        if (from.flags & MediumRecord::kHasExtinction)
            std::copy(std::begin(from.extinction), std::end(from.extinction), to.extinction);
    }
    hitInstance = hit.instance;
    hitMaterial = hit.material;
    if (!hit.material || (hit.interfaceFlags & MediumStack::kCrossedInterface)) return;
    if (!crossSurface(ctx, wavelengths, math::Vec3f(0, 0, 0), 1, 0, true) || !hit.state) return;
    LightMediumEntry& now = entries[current];
    // A negative first extinction value means there is none. crossSurface has already cleared the
    // flag, so it stays off in that case.
    if (hit.material->interfaceSpectra(now.indices, now.extinction, *hit.state) &&
        !(now.extinction[0] < 0))
        now.flags |= MediumRecord::kHasExtinction;
}

uint8 LightMediumStack::allocate() {
    return allocateEntry(*this);
}

uint8 LightMediumStack::find(const Instance* instance) const {
    return findEntry(*this, instance);
}

uint8 LightMediumStack::nextPrevious() const {
    return nextPreviousEntry(*this);
}

// Replaces all the flags, so a reused slot loses its extinction mark, but leaves the spectra
// arrays as they were.
void LightMediumStack::setEntry(uint8 entry, const Instance* instance, const Material* material,
                                bool entered) {
    LightMediumEntry& record = entries[entry];
    record.instance = instance;
    record.material = material;
    const bool ownMaterial = instance && (instance->flags & kHasMaterial);
    record.flags =
        uint16(MediumRecord::kInUse | (entered ? MediumRecord::kEntered : 0) |
               booleanFlagsOf(instance) | (ownMaterial ? LightMediumEntry::kOwnMaterial : 0));
}

// Stores the instance and the material that crossSurface later works with, so it has to run before
// the crossing it describes.
bool LightMediumStack::classifyHit(const Instance* instance, const Material* material,
                                   const Material* booleanMaterial) {
    hitInstance = instance;
    hitMaterial = material;
    const LightMediumEntry& c = entries[current];
    const LightMediumEntry& p = entries[previous];
    const uint32 flags = instance ? instance->flags : 0;
    // Meeting the current medium's own instance again means leaving it, so the material may have
    // to come from the medium behind, or from the boolean.
    if (instance && instance == c.instance) {
        if (c.flags & MediumRecord::kRemoveBoolean)
            hitMaterial = booleanMaterial;
        else if (c.flags & MediumRecord::kSubtractBoolean)
            hitMaterial = !p.material              ? booleanMaterial
                          : (flags & kHasMaterial) ? material
                                                   : p.material;
        else if (p.material && !volumeBehindSurface(p.material, c.material))
            hitMaterial = p.material;
        // A previous medium that was only recorded, not entered, has no indices to offer yet.
        exitIndices = p.flags & MediumRecord::kEntered ? p.indices : nullptr;
        return true;
    }
    if (isBoolean(flags)) {
        hitMaterial = booleanMaterial;
        exitIndices = nullptr;
        return true;
    }
    // The comparison is strict: priority 1 inside 2 is an interface, while 2 inside 2 goes on to
    // be recorded as an ignored surface.
    if (priorityOf(material) < priorityOf(c.material)) {
        exitIndices = nullptr;
        return true;
    }
    // Recorded without kEntered, which tells crossSurface to query the indices if this medium
    // becomes current later.
    return recordIgnoredSurface(*this, instance, material,
                                [&](uint8 entry) { setEntry(entry, instance, material, false); });
}

bool LightMediumStack::crossSurface(PathEvalCtx& ctx, const WavelengthSet& wavelengths,
                                    const math::Vec3f& direction, float scale, uint8 wavelength,
                                    bool noQueries) {
    if (!hitMaterial) return false;
    const uint32 c = std::min<uint32>(wavelength, 7);
    // Remembered before current moves, because both the index query and the refraction ratio need
    // the medium being left.
    const uint8 left = current;
    float indices[8];
    if (hitInstance && hitInstance == entries[left].instance) {
        leaveCurrent(*this);
        LightMediumEntry& now = entries[current];
        // A medium entered before already holds its spectra, so returning to it queries nothing.
        if (now.flags & MediumRecord::kEntered) {
            if (noQueries) return false;
            if (passesThinly(*hitMaterial, ctx))
                recordRefraction(direction, entries[left].indices[c], now.indices[c]);
            return true;
        }
        now.flags |= MediumRecord::kEntered;
        if (!noQueries && !hitMaterial->ior(indices, entries[left].indices, ctx, wavelengths))
            return false;
    } else {
        // On entry a failed index query answers true with the stack untouched, unlike the failure
        // on leaving above.
        if (!noQueries && !hitMaterial->ior(indices, entries[left].indices, ctx, wavelengths))
            return true;
        const uint8 entry = allocate();
        // A full stack is refused before previous and current change.
        if (entry == MediumStack::kNone) return false;
        previous = current;
        current = entry;
        setEntry(entry, hitInstance, hitMaterial, true);
    }

    LightMediumEntry& now = entries[current];
    // Cleared ahead of every return below, so that an old extinction is not taken for this
    // medium's.
    now.flags &= uint16(~MediumRecord::kHasExtinction);
    if (noQueries) return true;
    std::copy(std::begin(indices), std::end(indices), now.indices);
    if (!hitMaterial->mediumAttenuation(now.extinction, ctx, wavelengths)) return false;
    if (!(now.extinction[0] < 0)) {
        now.flags |= MediumRecord::kHasExtinction;
        for (float& e : now.extinction) e *= scale;
    }
    if (passesThinly(*hitMaterial, ctx))
        recordRefraction(direction, entries[left].indices[c], now.indices[c]);
    return true;
}

// The sign of transmission carries state: a negative value is the first crossing's index ratio,
// still waiting for a direction, and any other value is a finished factor. Going from index 1 to
// 1.5 stores -0.667; going back to 1 with a cosine of 0.9 to the first direction then gives 1.
void LightMediumStack::recordRefraction(const math::Vec3f& direction, float left, float entered) {
    // Indices that are no index (0, negative, infinite, NaN) give no ratio: only the crossing
    // counts.
    if (left > 0 && entered > 0 && std::isfinite(left) && std::isfinite(entered)) {
        if (entered <= left) {
            const float r = entered / left;
            if (crossings == 0) {
                transmission = -r;
            } else {
                const float cosine = std::fabs(math::Vec3f::dot(direction, refractionDir));
                // The factor is 1 for any cosine from 0.001 up and falls only near a right angle:
                // 0.0005 gives 0.5, before the blend. A waiting negative ratio is replaced, not
                // multiplied in.
                float v = blendNearUnitRatio(r, std::min(1000 * cosine, 1.0f));
                if (transmission >= 0) v *= transmission;
                transmission = v;
            }
        } else if (crossings == 0) {
            transmission = -(left / entered);
        } else if (transmission < 0) {
            transmission = 1;
        }
    }
    crossings += 1;
    refractionDir = direction;
}

// A ratio still waiting is resolved against the given direction: -0.667 with a cosine of 0.5 gives
// 0.5, as the ratio lies below the blend's threshold.
float LightMediumStack::transmissionFactor(const math::Vec3f& direction) const {
    if (transmission >= 0) return transmission;
    return blendNearUnitRatio(-transmission, std::fabs(math::Vec3f::dot(direction, refractionDir)));
}

// True only for an ordinary instance met while no boolean is open. Boolean 7 opens on its first
// hit and closes on its second, and ordinary instances between the two answer false.
bool LightMediumStack::toggleBooleanId(const Instance& instance) {
    const bool boolean = isBoolean(instance.flags);
    const int32 id = int32(instance.index);
    if (booleanId == -1) {
        if (!boolean) return true;
        booleanId = id;
        return false;
    }
    // A different boolean met while one is open takes its place, as only one id is held.
    if (boolean) booleanId = booleanId == id ? -1 : id;
    return false;
}

}  // namespace qm::vessa

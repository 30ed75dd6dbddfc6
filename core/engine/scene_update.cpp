#include "core/engine/scene_update.h"

#include <initializer_list>
#include <utility>

#include "core/engine/engine_scene.h"
#include "core/engine/path_instances.h"
#include "core/engine/reference_nodes.h"
#include "core/shapes/cylinder_surface.h"
#include "corelib/log.h"
#include "corelib/path.h"
#include "corelib/string_vector.h"
#include "sdk/api/interfaces/modify_flags.h"
#include "sdk/prepare/scene_prepare.h"

namespace qm::vessa {

namespace {

using F = UpdateFlag;

// The flags the geometry update runs for.
constexpr std::initializer_list<UpdateFlag> kGeometryUpdateFlags = {
    F::Geometry, F::Sun, F::MaterialReferences, F::Visibility, F::Generators};

constexpr float kDebugCylinderRadius = 0.03f;
constexpr float kDebugCylinderHeight = 1.0f;

bool overlaps(const UpdateFlags& flags, const UpdateFlags& mask) {
    for (int i = 0; i < UpdateFlags::kCount; ++i)
        if (flags.flags[i] && mask.flags[i]) return true;
    return false;
}

bool anyOf(const UpdateFlags& flags, std::initializer_list<UpdateFlag> set) {
    return overlaps(flags, UpdateFlags(set));
}

// Whether no flag outside `set` is raised.
bool onlyAmong(const UpdateFlags& flags, std::initializer_list<UpdateFlag> set) {
    UpdateFlags within;
    for (UpdateFlag flag : set)
        if (flags.has(flag)) within.set(flag);
    return within == flags;
}

void lower(UpdateFlags& flags, UpdateFlag flag) {
    flags.flags[int(flag)] = 0;
}

void raise(UpdateFlags& flags, std::initializer_list<UpdateFlag> set) {
    for (UpdateFlag flag : set) flags.set(flag);
}

// Every modifier node, by priority, adds its bits to one word.
void runModifiers(vessa_sdk::Scene scene, UpdateFlags& flags) {
    vessa_sdk::NodeVector modifiers = scene.nodes("modifier", false);
    sortNodesByPriority(modifiers);
    vessa_sdk::interfaces::ModifyFlags word;
    for (vessa_sdk::Node modifier : modifiers)
        if (modifier.hasNodeModify()) modifier.nodeModify(&word, vessa_sdk::Node());
    if (word.bits == 0)
        lower(flags, F::Modifiers);
    else
        applyModifyBits(word.bits, flags);
}

// Whether the file of a prepared reference moved on since its scene was read: another time, or
// the same time under another name.
bool referenceFileChanged(const vessa_sdk::Node& reference) {
    const String storedPath =
        reference.hasInput("_path") ? reference.input("_path").asString(false) : String();
    const uint64 storedTime =
        reference.hasInput("_mtime") ? reference.input("_mtime").asUInt(false) : 0;
    const Path file(reference.asPath(), true);
    // A time stored in another unit differs once; the new reading stores this unit.
    if (storedTime != file.mtime()) return true;
    return file.normalized() != Path::normalize(storedPath);
}

void updateReferences(Scene& scene, UpdateFlags& flags) {
    scene.referenceOccurrenceMap = {};
    scene.referenceUseMap = {};
    for (const vessa_sdk::Path& path : scene.sdkScene.paths("reference", false)) {
        const vessa_sdk::Node leaf = path.leaf();
        scene.referenceOccurrenceMap[leaf].push_back(path);
        if (path.visible()) scene.referenceUseMap[leaf].push_back(path);
    }
    for (const vessa_sdk::Node& gone : scene.referenceSceneMap.keys()) {
        if (scene.referenceOccurrenceMap.find(gone)) continue;
        scene.referenceSceneMap.erase(gone);
        scene.referenceUseMap.erase(gone);
        scene.referencePathMap.erase(gone);
    }

    // Keys once each: a reference met on many paths, or in a cycle of files, is read once.
    for (const vessa_sdk::Node& reference : scene.referenceOccurrenceMap.keys()) {
        bool visible = scene.referenceUseMap.find(reference) != nullptr;
        bool existed = false;
        bool reloaded = false;
        bool mustPrepare = true;
        if (auto* filed = scene.referenceSceneMap.find(reference); filed && filed->value) {
            if (referenceRoot(reference, filed->value))
                mustPrepare = referenceFileChanged(reference);
            else
                mustPrepare = visible = false;
        }
        if (mustPrepare) {
            scene.prepareReferenceNode(reference, existed, reloaded, &flags);
            visible = true;
        }
        if (visible) scene.findReferencePaths(reference, reference, existed);
        if (reloaded || visible || vessa_sdk::Node(reference).dirty(true)) flags.set(F::Geometry);
    }
}

void appendReferencePaths(const Scene& scene, vessa_sdk::PathVector& visiblePaths) {
    scene.referenceUseMap.forEach([&](const auto& entry) {
        if (const auto* joined = scene.referencePathMap.find(entry.key))
            for (const vessa_sdk::Path& path : joined->value) visiblePaths.push_back(path);
    });
}

// Surface slot 1: a thin unit cylinder the debug drawing places, or nothing.
void updateDebugCylinder(Scene& scene) {
    Surface*& slot = scene.surfaces[1];
    if (!debugDrawEnabled()) {
        delete std::exchange(slot, nullptr);
        return;
    }
    if (!slot) {
        slot = new CylinderSurface;
        slot->index = 1;
    }
    static_cast<CylinderSurface*>(slot)->setSize(kDebugCylinderRadius, kDebugCylinderHeight);
}

}  // namespace

bool runsGeometryUpdate(const UpdateFlags& flags) {
    return anyOf(flags, kGeometryUpdateFlags);
}

void applyModifyBits(uint32 bits, UpdateFlags& flags) {
    static constexpr std::pair<uint32, UpdateFlag> kTable[] = {
        {0x2, F::Materials},         {0x4, F::MaterialReferences},
        {0x8, F::Environment},       {0x10, F::Sun},
        {0x20, F::GroundPlane},      {0x40, F::Geometry},
        {0x80, F::Transforms},       {0x100, F::Visibility},
        {0x200, F::References},      {0x400, F::Camera},
        {0x800, F::CameraTransform}, {0x2000, F::Generators},
        {0x4000, F::Modifiers},      {0x8000, F::Lights},
        {0x10000, F::LiveLights},    {0x20000, F::ExtraPasses},
    };
    for (const auto& [bit, flag] : kTable)
        if (bits & bit) flags.set(flag);
}

bool runSubUpdates(std::initializer_list<SubUpdate> steps, bool quiet) {
    StringVector failures;
    bool succeeded = true;
    for (const SubUpdate& step : steps) {
        if (step.run()) continue;
        succeeded = false;
        if (step.name) failures.push_back(step.name);
    }
    if (!succeeded && !quiet) logError("Scene-update failure(s): %s", failures.join(", ").buf());
    return succeeded;
}

bool Scene::update(UpdateFlags* flags, bool all, const Moves& moves) {
    if (all) flags->setAll();

    if (anyOf(*flags, {F::Camera, F::CameraTransform}) &&
        onlyAmong(*flags, {F::Camera, F::CameraTransform})) {
        return runSubUpdates({{"camera xform", [&] { return updateCamera(flags); }}}, interactive);
    }
    if (flags->isExactly({F::LiveLights})) return true;

    if (flags->has(F::Geometry) && debugDrawEnabled()) {
        for (vessa_sdk::Node xform : sdkScene.nodes("xform", false)) xform.setDirty(true);
        raise(*flags, {F::Materials, F::Geometry});
    }
    // Moving a transform that holds geometry raises the geometry flag too; when the edit did
    // nothing but move, no surface changed and no instance came or went.
    if (moves.alone && flags->isExactly({F::Transforms, F::Geometry})) lower(*flags, F::Geometry);
    if (flags->isExactly({F::Transforms})) {
        if (refreshTransformsOnly(moves.nodes)) return true;
        // An instance that cannot take its new transform is rebuilt on the full road.
        raise(*flags, {F::Lights, F::Geometry});
    }
    // The full road may add and remove instances: the render-world build files them again.
    instancesMayChange();
    if (flags->has(F::Modifiers)) runModifiers(sdkScene, *flags);
    // A move beside changes that no geometry update follows: the moved instances take their
    // transforms here, or the geometry road rebuilds them.
    if (flags->has(F::Transforms) && !runsGeometryUpdate(*flags) &&
        !refreshTransforms(instancesBelow(moves.nodes)))
        raise(*flags, {F::Lights, F::Geometry});

    vessa_sdk::PathVector visiblePaths;
    const bool gathered =
        anyOf(*flags, {F::Modifiers, F::Environment, F::MaterialReferences, F::Geometry, F::Sun,
                       F::Lights, F::Visibility, F::Generators});
    if (gathered) {
        for (const vessa_sdk::Path& path : sdkScene.paths("geometry", true))
            visiblePaths.push_back(path);
        // Point, spot and IES lights are no geometry, yet they are placed as instances too.
        for (const vessa_sdk::Path& path : sdkScene.paths("light", true))
            if (!path.leaf().isTypeOf("geometry")) visiblePaths.push_back(path);
    }
    if (anyOf(*flags, {F::References, F::Visibility, F::Geometry})) updateReferences(*this, *flags);
    if (gathered || anyOf(*flags, {F::Geometry, F::Visibility}))
        appendReferencePaths(*this, visiblePaths);

    if (!vessa_sdk::prepareForRender(sdkScene, *flags, visiblePaths)) return false;
    reserveFixedSlots();

    // Each condition is read when its turn comes: an earlier sub-update may raise flags.
    const auto when = [&](std::initializer_list<UpdateFlag> set, auto&& subUpdate) {
        const UpdateFlags mask(set);
        return [&, mask, subUpdate] { return !overlaps(*flags, mask) || subUpdate(); };
    };
    return runSubUpdates(
        {
            {"camera", when({F::Camera, F::Geometry}, [&] { return updateCamera(flags); })},
            {"materials", when({F::Materials}, [&] { return updateMaterials(); })},
            {"environment", when({F::Environment, F::Sun},
                                 [&] { return updateEnvironment(flags, visiblePaths); })},
            {"groundPlane", when({F::GroundPlane}, [&] { return updateGroundPlane(); })},
            {nullptr, when({F::Geometry},
                           [&] {
                               updateDebugCylinder(*this);
                               return true;
                           })},
            {"geometry",
             when(kGeometryUpdateFlags, [&] { return updateGeometry(flags, visiblePaths); })},
        },
        interactive);
}

}  // namespace qm::vessa

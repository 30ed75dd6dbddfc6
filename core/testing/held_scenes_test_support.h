// Which surfaces of an engine scene had their own ray-tracing scene built again.
#pragma once

#include <utility>
#include <vector>

#include "core/engine/engine_scene.h"

namespace qm::vessa::testing {

// The own scene of every user surface of an engine scene at one moment, each held so that a
// rebuilt one cannot take its address: which surfaces were built again since. The surfaces must
// outlive it.
class HeldScenes {
public:
    explicit HeldScenes(const Scene& scene) {
        for (uint64 i = Scene::kReservedSurfaces; i < scene.surfaces.size(); ++i) {
            const Surface* surface = scene.surfaces[i];
            if (!surface || !surface->embreeScene) continue;
            rtcRetainScene(surface->embreeScene);
            m_held.emplace_back(surface, surface->embreeScene);
        }
    }
    ~HeldScenes() {
        for (const auto& [surface, held] : m_held) rtcReleaseScene(held);
    }
    HeldScenes(const HeldScenes&) = delete;
    HeldScenes& operator=(const HeldScenes&) = delete;

    uint64 count() const { return m_held.size(); }
    bool holds(const Surface* surface) const {
        for (const auto& entry : m_held)
            if (entry.first == surface) return true;
        return false;
    }
    // Whether the held surface's own scene is another one now.
    bool rebuilt(const Surface* surface) const {
        for (const auto& [held, scene] : m_held)
            if (held == surface) return surface->embreeScene != scene;
        return false;
    }
    // The held surfaces whose own scene is another one now.
    std::vector<const Surface*> rebuilt() const {
        std::vector<const Surface*> found;
        for (const auto& [surface, held] : m_held)
            if (surface->embreeScene != held) found.push_back(surface);
        return found;
    }

private:
    std::vector<std::pair<const Surface*, RTCScene>> m_held;
};

}  // namespace qm::vessa::testing

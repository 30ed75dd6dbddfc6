#include "sdk/api/scene_scopes.h"

#include <utility>

#include "sdk/model/undo_scope.h"

namespace qm::vessa_sdk {

namespace impl {
namespace {

// The body of a scope: opens its bracket on the scene when made and closes it when the last
// reference goes; the scene lives at least as long as the body.
template <void (Scene::*Open)(), void (Scene::*Close)()>
class SceneBracket final : public RefCounted {
public:
    explicit SceneBracket(Scene scene) : m_scene(std::move(scene)) { (m_scene.*Open)(); }

private:
    ~SceneBracket() override { (m_scene.*Close)(); }

    Scene m_scene;
};

using EventScope = SceneBracket<&Scene::pushEventGroup, &Scene::popEventGroup>;
using DisableEvents = SceneBracket<&Scene::disableEvents, &Scene::enableEvents>;

// The step closes under texts given at the start; the body holds the scene until it has.
class UndoScopeBody final : public RefCounted {
public:
    UndoScopeBody(Scene scene, const String& redoText, const String& undoText)
        : m_scene(std::move(scene)), m_step(m_scene.impl(), redoText, undoText) {}

private:
    ~UndoScopeBody() override = default;

    Scene m_scene;
    UndoScope m_step;
};

}  // namespace
}  // namespace impl

Scene::UndoScope::UndoScope(Scene scene, String redoText, String undoText)
    : RefersTo(new impl::UndoScopeBody(std::move(scene), redoText, undoText)) {}
Scene::UndoScope::~UndoScope() = default;

Scene::EventScope::EventScope(Scene scene) : RefersTo(new impl::EventScope(std::move(scene))) {}
Scene::EventScope::~EventScope() = default;

Scene::DisableEvents::DisableEvents(Scene scene)
    : RefersTo(new impl::DisableEvents(std::move(scene))) {}
Scene::DisableEvents::~DisableEvents() = default;

}  // namespace qm::vessa_sdk

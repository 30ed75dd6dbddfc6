#include "sdk/api/scene_scopes.h"

#include <utility>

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

// The undo group closes under texts given at the start, so the body keeps them.
class UndoScope final : public RefCounted {
public:
    UndoScope(Scene scene, String redoText, String undoText)
        : m_redoText(std::move(redoText)),
          m_undoText(std::move(undoText)),
          m_scene(std::move(scene)) {
        m_scene.pushUndoGroup();
    }

private:
    ~UndoScope() override { m_scene.popUndoGroup(m_redoText, m_undoText); }

    String m_redoText;
    String m_undoText;
    Scene m_scene;
};

}  // namespace
}  // namespace impl

Scene::UndoScope::UndoScope(Scene scene, String redoText, String undoText)
    : RefersTo(new impl::UndoScope(std::move(scene), std::move(redoText), std::move(undoText))) {}
Scene::UndoScope::~UndoScope() = default;

Scene::EventScope::EventScope(Scene scene) : RefersTo(new impl::EventScope(std::move(scene))) {}
Scene::EventScope::~EventScope() = default;

Scene::DisableEvents::DisableEvents(Scene scene)
    : RefersTo(new impl::DisableEvents(std::move(scene))) {}
Scene::DisableEvents::~DisableEvents() = default;

}  // namespace qm::vessa_sdk

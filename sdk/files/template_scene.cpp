#include "sdk/files/template_scene.h"

#include <mutex>

#include "sdk/scene/scene.h"

namespace qm::vessa_sdk::impl {

RefersTo<interfaces::IScene> cloneTemplateScene() {
    static std::mutex lock;
    static Scene* scene = nullptr;
    // Held from the making to the end of the copy: a copy reads the template's tables.
    std::scoped_lock held(lock);
    if (!scene) {
        scene = static_cast<Scene*>(impl_createScene());
        scene->incRef();
        scene->disableEvents();
        scene->disableUndo();
        if (scene->defCount() == 0) scene->loadDefs(String());
    }
    return RefersTo<interfaces::IScene>(scene->clone());
}

}  // namespace qm::vessa_sdk::impl

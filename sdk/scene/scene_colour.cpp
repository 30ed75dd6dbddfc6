#include <mutex>

#include "corelib/log.h"
#include "corelib/os/module.h"
#include "sdk/api/color_config.h"
#include "sdk/scene/scene.h"
#include "sdk/scene/scene_text_reads.h"
#include "sdk/values/attr_info.h"

// Colour management of a scene: the configuration its settings name, and the colour-space
// choices of the definitions, filled from whichever configuration is in force.
namespace qm::vessa_sdk::impl {

namespace {

// The exported function that lists the colour spaces a definition's "colorSpace" input offers:
// textures and passes put "Auto" first.
const char* colorSpaceEnumFunction(const Node* definition) {
    if (definition->isTypeOf(String("settings"))) return "settings_colorSpace_enumValues";
    if (definition->isTypeOf(String("fileTexture"))) return "fileTexture_colorSpace_enumValues";
    if (definition->isTypeOf(String("renderPass"))) return "renderPass_colorSpace_enumValues";
    return "ocioDisplay_colorSpace_enumValues";
}

// The items become the listed names; an application after the first replaces what the previous
// one (or the definition reader) put there instead of listing every name again.
void fillColorSpaces(Input* input, AttrInfo::EnumItemsFn enumValues) {
    // The list depends on this scene's configuration: the scene's own copy takes it.
    AttrInfo* info = input->mutableInfo();
    info->clearEnumItems();
    info->addEnumItems(enumValues);
}

}  // namespace

String Scene::ocioConfig() const {
    interfaces::INode* settingsNode = findSettings();
    return settingsNode ? textOf(settingsNode, "ocioConfig", true) : String("OCIO");
}

String Scene::colorSpace() const {
    interfaces::INode* settingsNode = findSettings();
    return settingsNode ? textOf(settingsNode, "colorSpace", false) : String("sRGB");
}

String Scene::applyOcioConfig() {
    std::lock_guard ocioGuard(m_ocioLock);
    const String message = ColorConfig::loadOcioConfig(ocioConfig());
    // The program's own module: the functions are exported by the library that holds the scene.
    os::ModuleHandle self = os::qmOpen(String());
    std::lock_guard defsGuard(m_defsLock);
    for (Node* definition : m_defs) {
        for (uint64 i = 0; i < definition->inputCount(); ++i) {
            auto* input = static_cast<Input*>(definition->input(i));
            if (!(input->name() == "colorSpace") || !input->attrInfo()) continue;
            const char* function = colorSpaceEnumFunction(definition);
            auto enumValues =
                reinterpret_cast<AttrInfo::EnumItemsFn>(os::qmSym(String(function), self));
            if (enumValues) {
                const interfaces::IAttrInfo* before = input->attrInfo();
                fillColorSpaces(input, enumValues);
                // Nodes of this type made earlier that share the description the definition
                // held take the scene's list too; a node with a description of its own keeps it.
                // Sibling types may share one description, so the type decides, not the pointer.
                if (input->attrInfo() != before) {
                    std::lock_guard nodesGuard(m_nodesLock);
                    for (interfaces::INode* listed : m_nodes) {
                        auto* node = static_cast<Node*>(listed);
                        if (!(node->type() == definition->type()) ||
                            !node->hasInput(input->name(), AttrType_Null))
                            continue;
                        Input* own = node->inputByName(input->name());
                        if (own->attrInfo() == before) own->setAttrInfo(input->attrInfo());
                    }
                }
            } else
                logWarning("Failed to find color space enum values function for %s.",
                           input->path().buf());
        }
    }
    os::qmClose(self);
    return message;
}

}  // namespace qm::vessa_sdk::impl

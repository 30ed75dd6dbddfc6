#include "nodes/camera/camera_presets.h"

#include "sdk/api/vessa.h"

namespace qm::vessa_sdk::nodes {

namespace {

struct Preset {
    const char* name;
    double width, height;
};

constexpr Preset kPresets[] = {
    {"240p", 426, 240},       {"360p", 640, 360},           {"480p", 854, 480},
    {"540p", 960, 540},       {"720p", 1280, 720},          {"1080p", 1920, 1080},
    {"1440p", 2560, 1440},    {"2160p", 3840, 2160},        {"4kDCI", 4096, 2160},
    {"8kUHDTV", 7680, 4320},  {"Res320", 320, 240},         {"Res640", 640, 480},
    {"Square1k", 1024, 1024}, {"Square2k", 2048, 2048},     {"Square3k", 3072, 3072},
    {"Square4k", 4096, 4096}, {"CCIRQuantelPAL", 720, 576}, {"CCIRQuantelNTSC", 720, 486},
    {"Full1024", 1024, 768},  {"Full1280", 1280, 1024},     {"HD540", 960, 540},
    {"HD720", 1280, 720},     {"HD1080", 1920, 1080},       {"NTSC4d", 646, 485},
    {"PAL768", 768, 576},     {"PAL780", 780, 576},         {"Targa486", 512, 486},
    {"TargaNTSC", 512, 482},  {"TargaPAL", 512, 576},
};

// The camera whose handler is making its own edits on this thread, so that the Changed calls
// those edits cause do nothing. Per thread: handlers on other threads never wait for it.
thread_local String t_editedCamera;

// Runs `edit` as the camera's own edit, one undo step, unless this thread is already in one.
template <class Edit>
void ownEdit(const Node& camera, Edit edit) {
    const String name = camera.name();
    if (t_editedCamera == name) return;
    t_editedCamera = name;
    {
        Scene::UndoScope undo(camera.scene(false), String(), String());
        edit();
    }
    t_editedCamera = String();
}

}  // namespace

std::optional<math::Vec2d> presetResolution(const String& preset) {
    for (const Preset& entry : kPresets) {
        if (preset.compareNoCase(entry.name) == 0) return math::Vec2d(entry.width, entry.height);
    }
    return std::nullopt;
}

}  // namespace qm::vessa_sdk::nodes

void cameraChanged(const qm::vessa_sdk::interfaces::IInput* changed) {
    using namespace qm::vessa_sdk;
    if (!changed) return;
    const Input input(const_cast<interfaces::IInput*>(changed));
    const Node camera = input.node();
    if (!camera) return;
    const qm::String preset = camera.input("preset").asString();
    if (preset == "custom") return;
    const qm::String name = input.name();
    if (name == "preset") {
        nodes::ownEdit(camera, [&] {
            if (const auto resolution = nodes::presetResolution(preset))
                camera.input("resolution") = *resolution;
        });
    } else if (name == "resolution") {
        nodes::ownEdit(camera, [&] { camera.input("preset") = "custom"; });
    }
}

void ocioDisplayChanged(const qm::vessa_sdk::interfaces::IInput*) {}

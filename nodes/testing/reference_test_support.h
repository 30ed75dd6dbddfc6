// Scene files for the reference node's tests, written into a scratch folder by the scene writer.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "corelib/testing/file_test_support.h"
#include "sdk/api/vessa.h"
#include "sdk/model/node.h"

namespace qm::vessa_sdk::testing {

// The kinds of node a referenced file's own staging brings and the reference leaves out.
inline StringVector stagingTypes() {
    return {"camera",      "sensor", "lens",        "tonemapping",
            "environment", "sun",    "groundPlane", "renderPass"};
}

class ReferenceFiles {
public:
    const std::string& folder() const { return m_folder.path(); }
    std::string path(const std::string& name) const { return m_folder / (name + ".vsa"); }

    // Writes <name>.vsa: a world holding a mesh per name in `meshes` and a reference per name in
    // `references` (each a .vsa of this folder); with `withStaging`, one node of every staging
    // kind, the settings pointing at them.
    void write(const std::string& name, const std::vector<std::string>& meshes,
               const std::vector<std::string>& references = {}, bool withStaging = false) const {
        Scene scene;
        scene.loadDefs("load-core-nodes-only");
        Node world = scene.world(true);
        for (const std::string& mesh : meshes)
            scene.createNode("mesh", mesh.c_str()).parentTo(world);
        for (const std::string& target : references) {
            Node ref = scene.createNode("reference", ("ref_" + target).c_str());
            ref.setPath(folder().c_str(), target.c_str(), ".vsa");
            ref.parentTo(world);
        }
        if (withStaging) {
            Node settings = scene.settings(true);
            for (const String& type : stagingTypes()) {
                Node node = scene.createNode(type);
                const char* slot = type == "renderPass" ? nullptr : type.buf();
                if (type == "camera" || type == "environment" || type == "sun" ||
                    type == "groundPlane")
                    settings.input(slot).setNode(node);
            }
            settings.input("beautyPass").setNode(scene.createNode("beautyPass"));
        }
        scene.write(path(name).c_str());
    }

    // Moves the file's modification time a few seconds on, past any earlier one.
    void touch(const std::string& name) {
        m_shift += std::chrono::seconds(5);
        std::filesystem::last_write_time(path(name),
                                         std::filesystem::file_time_type::clock::now() + m_shift);
    }

    uint64 mtime(const std::string& name) const {
        struct stat info {};
        ::stat(path(name).c_str(), &info);
        return uint64(info.st_mtime);
    }

private:
    qm::testing::TempFolder m_folder;
    std::chrono::seconds m_shift{0};
};

// The scene a reference node's file was read into.
inline Scene referenceScene(Node reference) {
    auto* node = dynamic_cast<impl::Node*>(reference.impl());
    return Scene(node ? node->scene(true) : nullptr);
}

inline Node findByDisplayName(Scene scene, const char* displayName) {
    for (Node node : scene.nodes())
        if (node.displayName() == displayName) return node;
    return Node();
}

}  // namespace qm::vessa_sdk::testing

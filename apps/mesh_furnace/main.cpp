// Writes the mesh furnace: the furnace scene read from FURNACE with its sphere replaced by the
// 10^6-triangle mesh (mesh_furnace.h), saved as OUTPUT in the format its extension names. The
// render tests make it in the build tree at their start, so no large file is kept in the
// repository.
// Usage: mesh_furnace FURNACE OUTPUT
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "apps/mesh_furnace/mesh_furnace.h"

namespace {

int fail(const std::string& text) {
    std::fprintf(stderr, "mesh_furnace: %s\n", text.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mesh_furnace FURNACE OUTPUT\n");
        return 2;
    }
    const std::filesystem::path output = argv[2];
    qm::vessa_sdk::Engine engine;
    if (!engine.loadScene(argv[1])) return fail(std::string("cannot load ") + argv[1]);
    qm::vessa_sdk::Scene scene = engine.scene();
    if (!mesh_furnace::replaceSphereByMesh(scene))
        return fail(std::string("cannot make the sphere of ") + argv[1] + " a mesh");

    // Whole or not at all: a reader running beside (a benchmark, another test) never sees half a
    // file. The extension stays last, as the writer picks the format by it.
    std::error_code error;
    if (output.has_parent_path()) std::filesystem::create_directories(output.parent_path(), error);
    std::filesystem::path part = output;
    part.replace_filename(output.stem().string() + ".writing" + std::to_string(getpid()) +
                          output.extension().string());
    if (!scene.write(part.c_str())) {
        std::filesystem::remove(part, error);
        return fail("cannot write " + output.string());
    }
    std::filesystem::rename(part, output, error);
    if (error) {
        std::filesystem::remove(part, error);
        return fail("cannot write " + output.string() + ": " + error.message());
    }
    return 0;
}

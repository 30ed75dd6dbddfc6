// Writes the mesh furnace: the furnace scene read from FURNACE with its sphere replaced by the
// 10^6-triangle mesh (mesh_furnace.h), saved as OUTPUT in the format its extension names. The
// render tests make it in the build tree at their start, so no large file is kept in the
// repository.
// Usage: mesh_furnace FURNACE OUTPUT
#include <cstdio>

#include "apps/mesh_furnace/mesh_furnace.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mesh_furnace FURNACE OUTPUT\n");
        return 2;
    }
    qm::vessa_sdk::Engine engine;
    if (!engine.loadScene(argv[1])) {
        std::fprintf(stderr, "mesh_furnace: cannot load %s\n", argv[1]);
        return 1;
    }
    if (!mesh_furnace::replaceSphereByMesh(engine.scene())) {
        std::fprintf(stderr, "mesh_furnace: cannot make the sphere of %s a mesh\n", argv[1]);
        return 1;
    }
    return mesh_furnace::writeWhole(engine.scene(), argv[2]) ? 0 : 1;
}

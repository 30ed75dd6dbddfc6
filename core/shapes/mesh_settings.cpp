/*
 * Works out what differs between two successive readings of a mesh's inputs and which update steps
 * must run again, and sorts the render-as word into shapes. compare() fills `changed`, which
 * redoSubdivision() and redoDisplacement() read, so it has to run before them.
 */
#include "core/shapes/mesh_settings.h"

namespace qm::vessa {

void MeshSettings::compare(const MeshSettings& previous) {
    MeshChanges& c = changed;
    // A buffer at a new address counts as moved even when its hash is the same.
    c.buffersMoved =
        polygonsView.ptr != previous.polygonsView.ptr ||
        pointsView.ptr != previous.pointsView.ptr || normalsView.ptr != previous.normalsView.ptr ||
        uvsView.ptr != previous.uvsView.ptr || tangentsView.ptr != previous.tangentsView.ptr;
    c.renderAs = renderAs != previous.renderAs;
    // The order matters: geometry feeds subdivision, subdivision feeds displacement, and all three
    // feed normals. Computed earlier, a flag would use stale values.
    c.geometry = bufferHash != previous.bufferHash || c.buffersMoved || c.renderAs ||
                 flipNormals != previous.flipNormals;
    c.subdivision = subdivide != previous.subdivide ||
                    subdivisionLevel != previous.subdivisionLevel ||
                    subdivisionHash != previous.subdivisionHash || c.geometry;
    c.displacement = displace != previous.displace ||
                     displacementHash != previous.displacementHash || c.subdivision;
    c.normals = recompute != previous.recompute || smoothAngle != previous.smoothAngle ||
                flipNormals != previous.flipNormals || c.geometry || c.subdivision ||
                c.displacement;
}

bool MeshSettings::redoSubdivision() const {
    return subdivide && subdivisionLevel > 0 &&
           (changed.geometry || changed.subdivision || changed.displacement);
}

bool MeshSettings::redoDisplacement() const {
    return displace && (changed.geometry || changed.displacement ||
                        (subdivide && subdivisionLevel > 0 && changed.subdivision));
}

bool MeshSettings::rendersAsMesh() const {
    // Any word outside this list, even a misspelt one, renders as a mesh.
    for (const char* shape : {"box", "infinityCove", "sphere", "cylinder", "plane", "disk"})
        if (isWord(renderAs, shape)) return false;
    return true;
}

bool MeshSettings::rendersAsBox() const {
    return isWord(renderAs, "box") || isWord(renderAs, "infinityCove");
}

bool MeshSettings::rendersAsDisk() const {
    return isWord(renderAs, "disk");
}

bool MeshSettings::rendersAsPlane() const {
    return isWord(renderAs, "plane");
}

}  // namespace qm::vessa

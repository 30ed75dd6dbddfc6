#pragma once

#include "corelib/ds_vector.h"
#include "corelib/file.h"
#include "corelib/string.h"
#include "corelib/types.h"
#include "sdk/api/interfaces/i_node.h"

namespace qm::vessa_sdk::impl {

// The header of a sample-image file, in which a render keeps its accumulated samples so that a
// later render of the same beauty pass can continue. Fields in file order; those an older
// version lacks stay 0.
struct VsiHeader {
    char id[3] = {0, 0, 0};
    uint64 version = 0;
    uint64 sceneHash = 0;
    uint64 iterations = 0;
    uint32 previewXres = 0;
    uint32 previewYres = 0;
    ds::Vector<unsigned char> preview;  // previewXres x previewYres 8-bit RGB
    uint32 xRes = 0;
    uint32 yRes = 0;
    float samplingFactor = 0.0f;
    float sharpness = 0.0f;
    uint32 flags = 0;
    uint32 numHosts = 0;
    uint64 idSolver = 0;  // hash of the beauty pass's "solver" text, from version 6 on

    // Reads the header of the file at `path` on `file`, which then stands at the first byte of
    // the sample data. On failure the reason goes into `error` (when given); nothing is logged.
    bool readFrom(const String& path, File& file, String* error);
    bool read(const String& path, String* error);
    // Writes the header as the current version (7) to `file`, open for binary writing; the
    // preview goes with it only when its bytes match its size. idSolver is taken from `pass`'s
    // "solver" text when it is a beauty pass, else 0. The first field that cannot be written
    // stops it, its reason in `error` (when given).
    bool writeTo(interfaces::INode* pass, File& file, String* error);
    // Whether a render of `pass` in a scene of hash `sceneHash` may continue from this header.
    bool checkResume(interfaces::INode* pass, uint64 sceneHash) const;
};

// Reads the header of the file at `path` and checks it; a file that cannot be read refuses,
// silently.
bool canResumeVsi(const String& path, interfaces::INode* pass, uint64 sceneHash);

}  // namespace qm::vessa_sdk::impl

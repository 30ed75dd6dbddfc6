// The definition image (sdk/defs/defs_image_format.h): the finished built-in definition set,
// written at build time and read by the first scene of each process.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "corelib/os/module.h"
#include "corelib/string.h"
#include "corelib/types.h"
#include "sdk/defs/lib_info.h"

namespace qm::vessa_sdk::impl {

class Node;
class SceneReactions;

// The text an image was made from: its byte size and its CRC-32.
struct DefsImageSource {
    uint64 size = 0;
    uint32 digest = 0;
};

// The image of the definitions, in their order, with the library record; false with `error` when
// a definition holds what an image cannot (a connection, a node reference, buffer data, an input
// shared with other nodes, a list of choices whose function has no exported name).
bool writeDefsImage(std::span<Node* const> definitions, const LibRecord& record,
                    const DefsImageSource& source, std::string& image, String& error);

// The record an image holds, when its header is whole, of this version and made from `source`.
bool readDefsImageRecord(std::span<const unsigned char> image, const DefsImageSource& source,
                         LibRecord& record, String& error);
// The definitions an image holds, made for `scene`, one reference each, in the image's order;
// the lists of choices they name are looked up in `module`. False with `error` (and nothing
// made) when the image is damaged in any way, of another version, made from another text, or
// names a function `module` does not export.
bool readDefsImage(std::span<const unsigned char> image, const DefsImageSource& source,
                   SceneReactions* scene, os::ModuleHandle module, std::vector<Node*>& definitions,
                   String& error);

}  // namespace qm::vessa_sdk::impl

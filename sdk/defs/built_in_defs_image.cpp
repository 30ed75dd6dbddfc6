#include "sdk/defs/built_in_defs_image.h"

#include "nodes/core_defs.h"

namespace qm::vessa_sdk::impl {

std::span<const unsigned char> builtInDefsImage() {
    const ds::Vector<unsigned char>& image = coreDefsImage();
    return {image.data(), image.size()};
}

DefsImageSource builtInDefsSource() {
    return {coreDefsBlobSize(), coreDefsBlobDigest()};
}

const LibRecord* builtInLibRecord() {
    static const LibRecord* const record = []() -> const LibRecord* {
        LibRecord read;
        String error;
        if (!readDefsImageRecord(builtInDefsImage(), builtInDefsSource(), read, error))
            return nullptr;
        return new LibRecord(read);
    }();
    return record;
}

}  // namespace qm::vessa_sdk::impl

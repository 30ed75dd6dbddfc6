// What the mesh fuzz targets share: the input read as bytes and as a few distinct coordinates,
// and step buffers filled from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "corelib/buf_ref.h"
#include "corelib/data_type.h"
#include "sdk/model/input.h"

namespace vessa_fuzz {

// The input read front to back; past its end every byte is 0.
struct MeshBytes {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t next() { return at < size ? data[at++] : 0; }
    // Few distinct values, so that points coincide and areas vanish, and the values a mesh
    // should not hold.
    float coordinate() {
        const uint8_t b = next();
        if (b == 0x7F) return __builtin_nanf("");
        if (b == 0x7E) return 3e9f;
        if (b == 0x81) return -3e9f;
        return static_cast<float>(static_cast<int8_t>(b)) * 0.25f;
    }
};

// The buffer member `name` of a step: `floats` coordinates read as elements of `type`.
inline void setFloats(qm::vessa_sdk::impl::Input* step, const char* name, qm::DataType type,
                      size_t floats, MeshBytes& bytes) {
    std::vector<float> values(floats);
    for (float& v : values) v = bytes.coordinate();
    const size_t count = floats * sizeof(float) / qm::typeSize(type);
    step->createInput(name, qm::vessa_sdk::AttrType_Buffer)
        ->setBuffer(qm::BufRef{values.data(), type, count, 0, 0, false});
}

}  // namespace vessa_fuzz

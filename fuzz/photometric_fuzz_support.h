// Shared body of the photometric file targets: arbitrary bytes are written as a file of the
// reader's extension, loaded into a light's table and looked up over a sweep of directions
// (the ends of both ranges, NaN and angles outside them included). Any crash or sanitizer
// report is a bug; so is a loaded table whose value count is not its rows times its values per
// row, or a lookup that is not finite where every value of the table is.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/lights/photometric/photometric_loader.h"
#include "fuzz/fuzz_support.h"

namespace vessa_fuzz {

inline int loadAndLookUp(const char* extension, const uint8_t* data, size_t size) {
    static const std::string path = workFolder() + "/input" + extension;
    writeInput(path, data, size);
    qm::vessa::PhotometricTable table;
    if (!qm::vessa::PhotometricLoader::load(table, qm::String(path.c_str()))) {
        check(table.values.empty() || table.symmetry == qm::vessa::PhotometricTable::kUnsupported);
        return 0;
    }
    check(table.values.size() == qm::uint64(table.horizontalCount) * table.verticalCount);
    bool finite = true;
    for (float value : table.values)
        finite = finite && std::isfinite(value) && std::fabs(value) < 1e30f;
    const float angles[] = {0.0f,       1e-7f,      0.5f,      1.5707963f, 1.5707964f,
                            3.1415925f, 3.1415927f, 4.712389f, 6.2831850f, 6.2831855f,
                            -1.0f,      100.0f,     NAN,       INFINITY,   -INFINITY};
    for (float theta : angles)
        for (float phi : angles) {
            const float value = table.lookup(theta, phi);
            if (finite) check(std::isfinite(value));
        }
    for (int i = 0; i <= 64; ++i)
        for (int j = 0; j <= 64; ++j) {
            const float value =
                table.lookup(table.verticalMin + (table.verticalMax - table.verticalMin) * i / 64,
                             6.2831855f * j / 64);
            if (finite) check(std::isfinite(value));
        }
    return 0;
}

}  // namespace vessa_fuzz

// A scene buffer of (wavelength, value) pairs of doubles that a test keeps alive, as the optics
// read tabulated indices and coating curves.
#pragma once

#include <vector>

#include "corelib/buf_ref.h"

namespace qm::vessa::testing {

struct PairBuffer {
    std::vector<double> values;  // wavelength, value, wavelength, value, ...

    BufRef buffer() const {
        BufRef ref;
        ref.ptr = const_cast<double*>(values.data());
        ref.type = DataType::Vec2d;
        ref.count = values.size() / 2;
        return ref;
    }
};

}  // namespace qm::vessa::testing

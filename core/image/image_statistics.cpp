/*
 * Sums, scales and combines texels in one pass over the flat array; the two normalize forms divide
 * by the sum taken in their own precision.
 */
#include <cfloat>

#include "core/image/image_float.h"

namespace qm::vessa {

double ImageFloat::sum() const {
    double total = 0;
    for (uint64 i = 0, n = elementCount(); i < n; ++i) total += data[i];
    return total;
}

double ImageFloat::sumFloat() const {
    // The running total stays in float and widens only on return, so small texels can vanish
    // beside a large total.
    float total = 0;
    for (uint64 i = 0, n = elementCount(); i < n; ++i) total += data[i];
    return total;
}

float ImageFloat::maxValue() const {
    float largest = FLT_MIN;
    for (uint64 i = 0, n = elementCount(); i < n; ++i)
        if (data[i] > largest) largest = data[i];
    return largest;
}

void ImageFloat::normalize() {
    const double total = sum();
    // A zero, negative or NaN total leaves the texels as they are.
    if (total > 0) scale(float(1.0 / total));
}

void ImageFloat::normalizeFloat() {
    const double total = sumFloat();
    if (total > 0) scale(float(1.0 / total));
}

void ImageFloat::scale(float k) {
    for (uint64 i = 0, n = elementCount(); i < n; ++i) data[i] *= k;
}

bool ImageFloat::add(const ImageFloat& other) {
    // Both sides must match: 8 x 4 and 4 x 8 have equal counts but are refused, with no texel
    // changed.
    if (other.width != width || other.height != height) return false;
    for (uint64 i = 0, n = elementCount(); i < n; ++i) data[i] += other.data[i];
    return true;
}

bool ImageFloat::multiply(const ImageFloat& other) {
    if (other.width != width || other.height != height) return false;
    for (uint64 i = 0, n = elementCount(); i < n; ++i) data[i] *= other.data[i];
    return true;
}

}  // namespace qm::vessa

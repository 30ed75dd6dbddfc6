#pragma once

#include <cstring>

#include "corelib/math_vectors.h"

namespace qm::vessa {

// A 4x4 float matrix stored column by column: row r of column c is m[4c + r], as GPU programs
// take it.
struct float4x4 {
    float m[16] = {};

    // this x other.
    float4x4 operator*(const float4x4& other) const {
        float4x4 product;
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) {
                float sum = 0;
                for (int k = 0; k < 4; ++k) sum += m[i + 4 * k] * other.m[k + 4 * j];
                product.m[i + 4 * j] = sum;
            }
        return product;
    }

    void identity() {
        zero();
        m[0] = m[5] = m[10] = m[15] = 1;
    }
    void zero() { std::memset(m, 0, sizeof(m)); }
    void assign(const float4x4& source) { std::memcpy(m, source.m, sizeof(m)); }
    void fromColumns(const math::Vec4f& c0, const math::Vec4f& c1, const math::Vec4f& c2,
                     const math::Vec4f& c3) {
        const math::Vec4f* columns[] = {&c0, &c1, &c2, &c3};
        for (int c = 0; c < 4; ++c) {
            m[4 * c + 0] = columns[c]->x;
            m[4 * c + 1] = columns[c]->y;
            m[4 * c + 2] = columns[c]->z;
            m[4 * c + 3] = columns[c]->w;
        }
    }
};

}  // namespace qm::vessa

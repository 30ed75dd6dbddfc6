#pragma once

#include "corelib/types.h"

namespace qm::vessa {

// The reads of a one-channel float image that the height-field grid is built from. Columns and
// rows count samples from the top-left corner.
class ImageFloat {
public:
    virtual ~ImageFloat() = default;

    uint32 width() const { return m_width; }
    uint32 height() const { return m_height; }

    // The sample at (column, row), which must lie inside the image.
    virtual float at(uint32 column, uint32 row) const = 0;
    // The sample at (column, row) moved to the nearest edge sample when it lies outside.
    virtual float atClamped(int64 column, int64 row) const = 0;
    // Bilinear between samples, the image repeating in both directions.
    virtual float sampleBilinearWrapped(float x, float y) const = 0;
    // Bilinear at sample coordinates, positions outside taking the edge samples.
    virtual float sampleBilinearClamped(int64 column, int64 row) const = 0;

protected:
    ImageFloat(uint32 width, uint32 height) : m_width(width), m_height(height) {}

private:
    uint32 m_width;
    uint32 m_height;
};

// A height map: one height per sample. Loading one from an image file or generating one from
// noise belongs to the image pipeline.
class HeightMap : public ImageFloat {
protected:
    using ImageFloat::ImageFloat;
};

}  // namespace qm::vessa

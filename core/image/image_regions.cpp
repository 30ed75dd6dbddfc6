/*
 * Copies, pads, crops and trims rectangles of texels. The clipping sits in copyRegion; padTo and
 * cropInto fill a fresh image through it and move that image into the output last, so the output
 * may be the source itself. trimBounds reports inclusive corners, the form that crop and cropInto
 * take, and frees the image when it reports none.
 */
#include <algorithm>
#include <cstring>

#include "core/image/image_float.h"

namespace qm::vessa {

namespace {

// How many of `count` texels from `start` lie inside `extent`.
uint64 insideCount(uint64 start, uint64 count, uint64 extent) {
    // The comparison comes first because extent - start would wrap for a start past the end. Start
    // 2, count 10, extent 7 gives min(10, 5) = 5.
    return start < extent ? std::min(count, extent - start) : 0;
}

// Above the threshold, or NaN.
bool exceeds(float value, float threshold) {
    return !(value <= threshold);
}

}  // namespace

void ImageFloat::copyRegion(math::Vec2u dst, math::Vec2u src, math::Vec2u size,
                            const ImageFloat& from) {
    if (&from == this) {
        // Source and target rows may overlap here, so the texels are read from a snapshot. If its
        // element count differs from this image's, nothing is copied.
        const ImageFloat source(from);
        if (source.elementCount() == elementCount()) copyRegion(dst, src, size, source);
        return;
    }
    const uint64 columns =
        std::min(insideCount(dst.x, size.x, width), insideCount(src.x, size.x, from.width));
    const uint64 rows =
        std::min(insideCount(dst.y, size.y, height), insideCount(src.y, size.y, from.height));
    // With no columns the loop body never runs, so no pointer is formed from a start outside an
    // image. The 64-bit j also keeps the row offsets from wrapping at 32 bits.
    for (uint64 j = 0; j < rows && columns; ++j)
        std::memcpy(data + dst.x + (dst.y + j) * width,
                    from.data + src.x + (src.y + j) * from.width, columns * sizeof(float));
}

bool ImageFloat::padTo(ImageFloat& out, math::Vec2u size, float value) const {
    ImageFloat canvas;
    if (!canvas.create(size)) return false;
    canvas.fill(value);
    // The parameter hides the member function size(), hence this->. A canvas smaller than the
    // image is handled by the clipping.
    canvas.copyRegion({0, 0}, {0, 0}, this->size(), *this);
    out = std::move(canvas);
    return true;
}

bool ImageFloat::cropInto(ImageFloat& out, math::Vec2u corner0, math::Vec2u corner1) const {
    // This must precede the clamping below, where width - 1 would wrap for a width of 0.
    if (isEmpty()) {
        out.free();
        return false;
    }
    const uint32 x0 = std::min(corner0.x, width - 1), x1 = std::min(corner1.x, width - 1);
    const uint32 y0 = std::min(corner0.y, height - 1), y1 = std::min(corner1.y, height - 1);
    // Tested after clamping: in an image 6 wide, columns 9 and 7 both become 5 and still give a
    // one-column crop.
    if (x0 > x1 || y0 > y1) {
        out.free();
        return false;
    }
    ImageFloat cropped;
    if (!cropped.create({x1 - x0 + 1, y1 - y0 + 1})) return false;
    cropped.copyRegion({0, 0}, {x0, y0}, cropped.size(), *this);
    out = std::move(cropped);
    return true;
}

bool ImageFloat::crop(math::Vec2u corner0, math::Vec2u corner1) {
    return cropInto(*this, corner0, corner1);
}

// Tests the border ring, then the next ring inward, until one holds a texel that exceeds the
// threshold. ew and eh are last offsets, not sizes: a 6 x 5 image starts with 5 and 4, and its
// second ring runs from (1, 1) to (4, 3).
bool ImageFloat::trimBounds(float threshold, math::Vec2u& corner0, math::Vec2u& corner1) {
    if (!isEmpty()) {
        uint32 ox = 0, oy = 0, ew = width - 1, eh = height - 1;
        for (;;) {
            bool found = false;
            for (uint32 y = oy; y <= oy + eh && !found; ++y)
                found = exceeds(at(ox, y), threshold) || exceeds(at(ox + ew, y), threshold);
            for (uint32 x = ox; x <= ox + ew && !found; ++x)
                found = exceeds(at(x, oy), threshold) || exceeds(at(x, oy + eh), threshold);
            if (found) {
                if (ew == 0 || eh == 0) break;
                corner0 = {ox, oy};
                corner1 = {ox + ew, oy + eh};
                return true;
            }
            // The ring's extents shrink by two; one that reaches 0 is never tested, so a lone
            // texel at the centre of an odd square is not found.
            ew = ew > 2 ? ew - 2 : 0;
            eh = eh > 2 ? eh - 2 : 0;
            if (ew == 0 || eh == 0) break;
            ++ox;
            ++oy;
        }
    }
    free();
    return false;
}

}  // namespace qm::vessa

#pragma once

#include "corelib/buf_ref.h"
#include "corelib/export.h"
#include "corelib/math_colors.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/types.h"

namespace qm::vessa_sdk::interfaces {

// An SVG document rendered to an 8-bit bitmap of four bytes a pixel: red, green, blue and alpha,
// not premultiplied, or blue, green, red and alpha when rendered with bgr false. Operations in
// slot order, after the three of IRefCounted.
class QM_API ISvg : public IRefCounted {
public:
    // Parses `svg` (empty: the current text again) and renders it scaled to max(xres, 10) by
    // max(yres, 10) pixels over the background colour bg (0xRRGGBBAA, 0 for none).
    virtual bool render(int xres, int yres, const String& svg, uint32 bg, bool bgr) = 0;
    virtual void clear() = 0;
    virtual String svg() const = 0;
    virtual bool ok() const = 0;
    // Why the last render failed; empty after a success.
    virtual String status() const = 0;
    virtual int xres() const = 0;
    virtual int yres() const = 0;
    virtual BufRef buf() const = 0;
    virtual uint32 bg() const = 0;
    virtual bool bgr() const = 0;
    // Exchanges red and blue in every pixel and toggles bgr; false without a rendered bitmap.
    virtual bool swapRB() = 0;
    // The four bytes of the pixel nearest to (x, y), in buffer order.
    virtual math::Rgba8 getPixel(int x, int y) const = 0;
    // Writes the bitmap to a PNG file, as red, green, blue and alpha.
    virtual bool write(const String& path) const = 0;

protected:
    ~ISvg() override = default;
};

}  // namespace qm::vessa_sdk::interfaces

#pragma once

#include "corelib/buf_ref.h"
#include "corelib/export.h"
#include "corelib/math_colors.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/types.h"
#include "sdk/api/handle_vectors.h"
#include "sdk/api/interfaces/i_svg.h"

namespace qm::vessa_sdk {

// The host's handle of an SVG document rendered to an 8-bit bitmap. Copies share one document.
// Unlike the other handles, the default constructor makes a new, empty document; an orphan comes
// only from a null pointer. An orphan answers false, 0, empty or null (-1 for xres and yres) and
// says nothing.
class QM_API Svg : public RefersTo<interfaces::ISvg> {
public:
    Svg();
    Svg(interfaces::ISvg* svg);

    // Renders `svg` (empty: the current text again) at max(xres, 10) by max(yres, 10) pixels over
    // the background bg (0xRRGGBBAA, 0 for none). Each pixel of buf() is four bytes: with bgr
    // false (the default) blue first, as B, G, R, A; with bgr true red first, as R, G, B, A. An
    // opaque red pixel is {0, 0, 255, 255} by default and {255, 0, 0, 255} with bgr true.
    bool render(int xres, int yres, String svg = String(), uint32 bg = 0, bool bgr = false);
    void clear();
    String svg() const;
    bool ok() const;
    // Why the last render failed; empty after a success.
    String status() const;
    int xres() const;  // -1 on an orphan
    int yres() const;  // -1 on an orphan
    BufRef buf() const;
    uint32 bg() const;
    bool bgr() const;
    bool swapRB();
    math::Rgba8 getPixel(int x, int y) const;
    // Writes a PNG file of red, green, blue and alpha bytes; only ".png" paths are accepted.
    bool write(String path) const;
};

}  // namespace qm::vessa_sdk

// Feeds arbitrary text to an SVG document as node libraries and hosts hand it over: parsed
// without a base file, drawn into a small bitmap in both byte orders, read back and swapped.
// Any crash or sanitizer report is a bug; so is a success without a bitmap of the asked size,
// or a failure without a status.
#include <cstddef>
#include <cstdint>

#include "corelib/string.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"
#include "sdk/svg/svg.h"

namespace svg_fuzz {

namespace impl = qm::vessa_sdk::impl;
using vessa_fuzz::check;

int initialize(int*, char***) {
    vessa_fuzz::quietLog();
    return 0;
}

int run(const uint8_t* data, size_t size) {
    const qm::String text = vessa_fuzz::fuzzText(data, size);
    qm::vessa_sdk::interfaces::ISvg* svg = impl_createSvg();
    svg->incRef();
    for (const bool bgr : {false, true}) {
        const bool ok = svg->render(size % 7, 12, text, bgr ? 0x80808080u : 0u, bgr);
        check(ok == svg->ok() && ok == svg->status().isEmpty());
        check(ok ? svg->xres() == 10 && svg->yres() == 12 : svg->xres() == 0);
        check(svg->buf().count == uint64_t(svg->xres()) * uint64_t(svg->yres()));
        const qm::math::Rgba8 before = svg->getPixel(3, 4);
        check(svg->swapRB() == ok);
        const qm::math::Rgba8 after = svg->getPixel(3, 4);
        check(before.r == after.b && before.b == after.r && before.a == after.a);
    }
    svg->decRef();
    return 0;
}

}  // namespace svg_fuzz

VESSA_FUZZ_TARGET(svg_fuzz, svg_fuzz::initialize, svg_fuzz::run);

#pragma once

#include <cstddef>

#include "corelib/types.h"

// SVG drawing behind an interface of plain types. The implementation lies in a private module of
// its own beside the library (vessa/vessa_svg_render.so), opened on the first rendering: the SVG
// library brings some fifty others (cairo, pango, glib), which programs that draw no icon should
// not load. It is a module apart from the image module: icons are drawn far more often than
// images are read, the image library's chain costs some twenty times as much to load, and one of
// its libraries runs, when loaded, an instruction that valgrind cannot emulate on some processors,
// which would stop the SVG fuzz target's checked runs.
namespace qm::vessa_sdk::impl {

// Where a rendering's pixels go: asked once, after the drawing succeeded, for `bytes` bytes;
// null when that memory cannot be had.
class SvgBitmapMemory {
public:
    virtual unsigned char* allocate(uint64 bytes) = 0;

protected:
    ~SvgBitmapMemory() = default;
};

enum class SvgRenderResult : int32 { Drawn, ParseFailed, NoBitmap };

class SvgRenderer {
public:
    virtual ~SvgRenderer() = default;
    // Parses `length` bytes of SVG text with no base file or URL (what it names outside itself is
    // not read) and draws the whole document scaled to width x height over `background`
    // (0xRRGGBBAA; 0 draws none). The pixels are straight 8-bit, red first with `redFirst`, else
    // blue first, in rows of width * 4 bytes.
    virtual SvgRenderResult render(const char* text, size_t length, int width, int height,
                                   uint32 background, bool redFirst,
                                   SvgBitmapMemory& memory) const = 0;
};

// The module's entry point: a new renderer.
using CreateSvgRenderer = SvgRenderer* (*)();
constexpr const char* kSvgRenderModule = "vessa_svg_render.so";
constexpr const char* kCreateSvgRenderer = "vessa_createSvgRenderer";

// The process's renderer, loaded once on first use; null, after one logged error, when the module
// cannot be loaded.
const SvgRenderer* svgRenderer();

}  // namespace qm::vessa_sdk::impl

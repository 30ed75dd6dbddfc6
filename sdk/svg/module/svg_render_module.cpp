// The SVG rendering module: the library's SvgRenderer through librsvg into cairo image surfaces.
// It links only those and the standard library; the library loads it on first use (see
// sdk/svg/svg_renderer.h).
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "corelib/export.h"
#include "sdk/svg/svg_renderer.h"

namespace qm::vessa_sdk::impl {
namespace {

struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextRelease {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};
struct DocumentRelease {
    void operator()(RsvgHandle* document) const { g_object_unref(document); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;
using Context = std::unique_ptr<cairo_t, ContextRelease>;
using Document = std::unique_ptr<RsvgHandle, DocumentRelease>;

bool usableSize(double width, double height) {
    return std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0;
}

// The document's own size in pixels: its width and height when they are absolute, else its view
// box, else the extent of what it draws. False when it has none to scale from.
bool naturalSize(RsvgHandle* document, double& width, double& height) {
    if (rsvg_handle_get_intrinsic_size_in_pixels(document, &width, &height))
        return usableSize(width, height);
    gboolean hasViewBox = FALSE;
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(document, nullptr, nullptr, nullptr, nullptr, &hasViewBox,
                                         &viewBox);
    if (hasViewBox) {
        width = viewBox.width;
        height = viewBox.height;
        return usableSize(width, height);
    }
    // Without either, user units are pixels and the drawing's extent gives the size; as the
    // library's own converter does, the origin stays where it is.
    const RsvgRectangle unitViewport{0, 0, 1, 1};
    RsvgRectangle ink{};
    if (!rsvg_handle_get_geometry_for_layer(document, nullptr, &unitViewport, &ink, nullptr,
                                            nullptr))
        return false;
    width = ink.width;
    height = ink.height;
    return usableSize(width, height);
}

// A premultiplied channel over alpha as a straight channel, rounded to nearest.
unsigned char straight(uint32 channel, uint32 alpha) {
    if (alpha == 0) return 0;
    return static_cast<unsigned char>(std::min<uint32>(255, (channel * 255 + alpha / 2) / alpha));
}

double channelOf(uint32 rgba, int shift) {
    return double((rgba >> shift) & 0xFF) / 255.0;
}

// Draws the parsed document into a new surface of that size; null when none can be made.
Surface draw(RsvgHandle* document, int width, int height, uint32 background) {
    // Cairo refuses sizes it cannot address (and memory it cannot get) with an error surface.
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    double naturalWidth = 0, naturalHeight = 0;
    if (!naturalSize(document, naturalWidth, naturalHeight)) return nullptr;
    {
        const Context context(cairo_create(surface.get()));
        if (background) {
            cairo_set_source_rgba(context.get(), channelOf(background, 24),
                                  channelOf(background, 16), channelOf(background, 8),
                                  channelOf(background, 0));
            cairo_paint(context.get());
        }
        // Each axis scaled on its own, so the whole document fills the bitmap.
        cairo_scale(context.get(), width / naturalWidth, height / naturalHeight);
        const RsvgRectangle viewport{0, 0, naturalWidth, naturalHeight};
        if (!rsvg_handle_render_document(document, context.get(), &viewport, nullptr))
            return nullptr;
        if (cairo_status(context.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    }
    cairo_surface_flush(surface.get());
    return surface;
}

// Cairo keeps each pixel as one native 32-bit word, premultiplied, alpha in the top byte.
void copyStraight(cairo_surface_t* surface, int width, int height, bool redFirst,
                  unsigned char* out) {
    const unsigned char* rows = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int red = redFirst ? 0 : 2;
    const int blue = 2 - red;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32*>(rows + int64(y) * stride);
        for (int x = 0; x < width; ++x, out += 4) {
            const uint32 word = row[x];
            const uint32 alpha = word >> 24;
            out[red] = straight((word >> 16) & 0xFF, alpha);
            out[1] = straight((word >> 8) & 0xFF, alpha);
            out[blue] = straight(word & 0xFF, alpha);
            out[3] = static_cast<unsigned char>(alpha);
        }
    }
}

class RsvgRenderer final : public SvgRenderer {
public:
    SvgRenderResult render(const char* text, size_t length, int width, int height,
                           uint32 background, bool redFirst,
                           SvgBitmapMemory& memory) const override {
        GError* error = nullptr;
        const Document document(
            rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text), length, &error));
        if (error) g_error_free(error);
        if (!document) return SvgRenderResult::ParseFailed;
        const Surface surface = draw(document.get(), width, height, background);
        if (!surface) return SvgRenderResult::NoBitmap;
        unsigned char* out = memory.allocate(uint64(width) * uint64(height) * 4);
        if (!out) return SvgRenderResult::NoBitmap;
        copyStraight(surface.get(), width, height, redFirst, out);
        return SvgRenderResult::Drawn;
    }
};

}  // namespace
}  // namespace qm::vessa_sdk::impl

QM_C_API qm::vessa_sdk::impl::SvgRenderer* vessa_createSvgRenderer() {
    return new (std::nothrow) qm::vessa_sdk::impl::RsvgRenderer();
}

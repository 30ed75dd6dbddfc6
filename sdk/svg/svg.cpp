#include "sdk/svg/svg.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "corelib/log.h"
#include "sdk/svg/svg_icons.h"

namespace qm::vessa_sdk::impl {

namespace {

// Neither side of a bitmap is smaller, so an icon asked for at 0 x 0 still shows.
constexpr int kMinimumSide = 10;

constexpr const char* kBlankText = "The given SVG text was blank.";
constexpr const char* kParseFailed = "Failed to parse the SVG text.";
constexpr const char* kNoBitmap = "The rendered SVG bitmap is null.";

struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextRelease {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;
using Context = std::unique_ptr<cairo_t, ContextRelease>;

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

void exchangeRedAndBlue(unsigned char* pixels, uint64 count) {
    for (uint64 i = 0; i < count; ++i) std::swap(pixels[i * 4], pixels[i * 4 + 2]);
}

}  // namespace

Svg::~Svg() {
    clear();
}

void Svg::clear() {
    m_svg = String();
    m_status = String();
    m_ok = false;
    m_bg = 0;
    m_bgr = false;
    if (m_document) g_object_unref(m_document);
    m_document = nullptr;
    m_bitmap = ds::Vector<unsigned char>();
    m_width = m_height = 0;
}

bool Svg::fail(const char* status) {
    m_status = status;
    return false;
}

bool Svg::render(int xres, int yres, const String& svg, uint32 bg, bool bgr) {
    const String text = svg.isEmpty() ? m_svg : svg;
    clear();
    m_svg = text.removeUtf8Bom();
    m_bg = bg;
    m_bgr = bgr;
    if (m_svg.isEmpty()) return fail(kBlankText);

    // No base file or URL: references to other files and URLs resolve to nothing.
    GError* error = nullptr;
    m_document = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(m_svg.buf()),
                                           m_svg.len(), &error);
    if (error) g_error_free(error);
    if (!m_document) return fail(kParseFailed);

    if (!rasterize(std::max(xres, kMinimumSide), std::max(yres, kMinimumSide)))
        return fail(kNoBitmap);
    m_ok = true;
    return true;
}

bool Svg::rasterize(int width, int height) {
    // Cairo refuses sizes it cannot address (and memory it cannot get) with an error surface.
    const Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
    double naturalWidth = 0, naturalHeight = 0;
    if (!naturalSize(m_document, naturalWidth, naturalHeight)) return false;
    {
        const Context context(cairo_create(surface.get()));
        if (m_bg) {
            cairo_set_source_rgba(context.get(), channelOf(m_bg, 24), channelOf(m_bg, 16),
                                  channelOf(m_bg, 8), channelOf(m_bg, 0));
            cairo_paint(context.get());
        }
        // Each axis scaled on its own, so the whole document fills the bitmap.
        cairo_scale(context.get(), width / naturalWidth, height / naturalHeight);
        const RsvgRectangle viewport{0, 0, naturalWidth, naturalHeight};
        if (!rsvg_handle_render_document(m_document, context.get(), &viewport, nullptr))
            return false;
        if (cairo_status(context.get()) != CAIRO_STATUS_SUCCESS) return false;
    }
    cairo_surface_flush(surface.get());

    const uint64 pixelCount = uint64(width) * uint64(height);
    try {
        m_bitmap = ds::Vector<unsigned char>(pixelCount * 4, false, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Cairo keeps each pixel as one native 32-bit word, alpha in the top byte.
    const unsigned char* rows = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    const int red = m_bgr ? 0 : 2;
    const int blue = 2 - red;
    unsigned char* out = m_bitmap.data();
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
    m_width = width;
    m_height = height;
    return true;
}

BufRef Svg::buf() const {
    BufRef ref;
    if (m_bitmap.empty()) return ref;
    ref.ptr = const_cast<unsigned char*>(m_bitmap.data());
    ref.type = DataType::Rgba8;
    ref.count = uint64(m_width) * uint64(m_height);
    ref.stride = 4;
    return ref;
}

bool Svg::swapRB() {
    if (!m_ok) return false;
    exchangeRedAndBlue(m_bitmap.data(), uint64(m_width) * uint64(m_height));
    m_bgr = !m_bgr;
    return true;
}

math::Rgba8 Svg::getPixel(int x, int y) const {
    if (!m_ok) return {};
    const uint64 column = uint64(std::clamp(x, 0, m_width - 1));
    const uint64 row = uint64(std::clamp(y, 0, m_height - 1));
    const unsigned char* pixel = m_bitmap.data() + (row * uint64(m_width) + column) * 4;
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

bool Svg::write(const String& path) const {
    if (!path.endsWith(".png", true)) {
        logError("Svg::write currently supports writing to PNG only.");
        return false;
    }
    if (!m_ok) {
        logError("Svg::write cannot be called when ok()==false. [status: %s]", m_status.buf());
        return false;
    }
    return writePng(path);
}

// The file always holds red, green, blue and alpha, whichever order the bitmap is in.
bool Svg::writePng(const String& path) const {
    auto output = OIIO::ImageOutput::create("png");
    if (!output) {
        (void)OIIO::geterror();
        return false;
    }
    OIIO::ImageSpec spec(m_width, m_height, 4, OIIO::TypeDesc::UINT8);
    // The pixels are straight already; without this the writer would divide by alpha again.
    spec.attribute("oiio:UnassociatedAlpha", 1);
    bool written = output->open(path.buf(), spec);
    ds::Vector<unsigned char> row;
    try {
        row = ds::Vector<unsigned char>(uint64(m_width) * 4, false, 0);
    } catch (const std::bad_alloc&) {
        written = false;
    }
    for (int y = 0; written && y < m_height; ++y) {
        std::copy_n(m_bitmap.data() + uint64(y) * row.size(), row.size(), row.data());
        if (!m_bgr) exchangeRedAndBlue(row.data(), uint64(m_width));
        written = output->write_scanline(y, 0, OIIO::TypeDesc::UINT8, row.data());
    }
    written = output->close() && written;
    // The writer keeps its errors until they are read; the result is the report.
    (void)output->geterror();
    return written;
}

interfaces::ISvg* renderSvgText(const String& svg, int xres, int yres, uint32 bg, bool bgr) {
    auto* document = new (std::nothrow) Svg();
    if (document) document->render(xres, yres, svg, bg, bgr);
    return document;
}

interfaces::ISvg* renderSvg(const String& name, int xres, int yres, uint32 bg, bool bgr) {
    const String text = findSvg(name);
    if (text.isEmpty()) return new (std::nothrow) Svg();
    return renderSvgText(text, xres, yres, bg, bgr);
}

}  // namespace qm::vessa_sdk::impl

QM_C_API qm::vessa_sdk::interfaces::ISvg* impl_createSvg() {
    return new (std::nothrow) qm::vessa_sdk::impl::Svg();
}

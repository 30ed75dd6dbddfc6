/*
 * Turns SVG text into a bitmap of four bytes a pixel and lets callers read it, swap its channels
 * or save it as PNG. A render first resets the document, then stores the text and settings, and
 * the renderer from the separately loaded module fills the vector through a small allocator; size
 * and the ok flag are set last, on success only. The accessors test that flag or the vector before
 * they touch pixels. Functions that render into a new document return it even when rendering
 * failed, so the outcome is in ok() and status().
 */
#include "sdk/svg/svg.h"

#include <algorithm>
#include <new>
#include <string>

#include "corelib/log.h"
#include "corelib/private_module.h"
#include "sdk/colour/image_io.h"
#include "sdk/svg/svg_icons.h"
#include "sdk/svg/svg_renderer.h"

namespace qm::vessa_sdk::impl {

namespace {

// Neither side of a bitmap is smaller, so an icon asked for at 0 x 0 still shows.
constexpr int kMinimumSide = 10;

constexpr const char* kBlankText = "The given SVG text was blank.";
constexpr const char* kParseFailed = "Failed to parse the SVG text.";
constexpr const char* kNoBitmap = "The rendered SVG bitmap is null.";

constexpr const char* kNoRenderer = "SVG rendering is not available: its module failed to load.";

// The document's bitmap, sized when the renderer asks for it.
class BitmapMemory final : public SvgBitmapMemory {
public:
    explicit BitmapMemory(ds::Vector<unsigned char>& bitmap) : m_bitmap(bitmap) {}
    unsigned char* allocate(uint64 bytes) override {
        try {
            m_bitmap = ds::Vector<unsigned char>(bytes, false, 0);
        } catch (const std::bad_alloc&) {
            // Null makes the renderer report NoBitmap, so the exception does not pass through its
            // module.
            return nullptr;
        }
        return m_bitmap.data();
    }

private:
    ds::Vector<unsigned char>& m_bitmap;
};

// Its own inverse: 10, 20, 30, 255 becomes 30, 20, 10, 255 and back.
void exchangeRedAndBlue(unsigned char* pixels, uint64 count) {
    for (uint64 i = 0; i < count; ++i) std::swap(pixels[i * 4], pixels[i * 4 + 2]);
}

}  // namespace

// Loaded on the first call from any thread, once; the module is never released.
const SvgRenderer* svgRenderer() {
    // A null result is kept too, so a failed load is not tried again.
    static const SvgRenderer* const renderer =
        makeFromPrivateModule<CreateSvgRenderer>(kSvgRenderModule, kCreateSvgRenderer);
    return renderer;
}

Svg::~Svg() {
    clear();
}

void Svg::clear() {
    m_svg = String();
    m_status = String();
    m_ok = false;
    m_bg = 0;
    m_bgr = false;
    m_bitmap = ds::Vector<unsigned char>();
    m_width = m_height = 0;
}

bool Svg::fail(const char* status) {
    m_status = status;
    return false;
}

bool Svg::render(int xres, int yres, const String& svg, uint32 bg, bool bgr) {
    // Taken before clear() empties m_svg, so that an empty argument draws the stored text again
    // with the new size and colours.
    const String text = svg.isEmpty() ? m_svg : svg;
    clear();
    m_svg = text.removeUtf8Bom();
    m_bg = bg;
    m_bgr = bgr;
    if (m_svg.isEmpty()) return fail(kBlankText);

    const SvgRenderer* renderer = svgRenderer();
    if (!renderer) return fail(kNoRenderer);
    const int width = std::max(xres, kMinimumSide);
    const int height = std::max(yres, kMinimumSide);
    BitmapMemory memory(m_bitmap);
    // bgr arrives as the renderer's redFirst: true puts red in byte 0 and blue in byte 2, false
    // the other way round.
    switch (renderer->render(m_svg.buf(), m_svg.len(), width, height, bg, bgr, memory)) {
        case SvgRenderResult::ParseFailed:
            return fail(kParseFailed);
        case SvgRenderResult::NoBitmap:
            // buf() goes by the vector alone, so a failed rendering must leave it empty.
            m_bitmap = ds::Vector<unsigned char>();
            return fail(kNoBitmap);
        case SvgRenderResult::Drawn:
            break;
    }
    m_width = width;
    m_height = height;
    m_ok = true;
    return true;
}

BufRef Svg::buf() const {
    BufRef ref;
    if (m_bitmap.empty()) return ref;
    // The caller gets the document's own memory, not a copy; the next render() or clear() replaces
    // it.
    ref.ptr = const_cast<unsigned char*>(m_bitmap.data());
    ref.type = DataType::Rgba8;
    ref.count = uint64(m_width) * uint64(m_height);
    ref.stride = 4;
    return ref;
}

bool Svg::swapRB() {
    if (!m_ok) return false;
    exchangeRedAndBlue(m_bitmap.data(), uint64(m_width) * uint64(m_height));
    // The flag must follow the bytes, since writePng() decides by it whether to swap.
    m_bgr = !m_bgr;
    return true;
}

math::Rgba8 Svg::getPixel(int x, int y) const {
    if (!m_ok) return {};
    // With a width of 64, x = -3 reads column 0 and x = 100 column 63.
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
    const ImageIo* io = imageIo();
    if (!io) return false;
    ds::Vector<unsigned char> rgba;
    try {
        rgba = ds::Vector<unsigned char>(m_bitmap.size(), false, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The swap below works on this copy, so the document's own pixels keep their order.
    std::copy_n(m_bitmap.data(), m_bitmap.size(), rgba.data());
    if (!m_bgr) exchangeRedAndBlue(rgba.data(), uint64(m_width) * uint64(m_height));
    // The writer's reason is dropped: the result is the report.
    std::string error;
    return io->writeImage(path.buf(), {rgba.data(), m_width, m_height, 4, PixelType::UInt8}, error);
}

interfaces::ISvg* renderSvgText(const String& svg, int xres, int yres, uint32 bg, bool bgr) {
    auto* document = new (std::nothrow) Svg();
    if (document) document->render(xres, yres, svg, bg, bgr);
    return document;
}

interfaces::ISvg* renderSvg(const String& name, int xres, int yres, uint32 bg, bool bgr) {
    const String text = findSvg(name);
    // An unknown name leaves the status empty, whereas rendering the empty text would report it as
    // blank.
    if (text.isEmpty()) return new (std::nothrow) Svg();
    return renderSvgText(text, xres, yres, bg, bgr);
}

}  // namespace qm::vessa_sdk::impl

QM_C_API qm::vessa_sdk::interfaces::ISvg* impl_createSvg() {
    return new (std::nothrow) qm::vessa_sdk::impl::Svg();
}

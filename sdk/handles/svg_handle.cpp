/*
 * Forwards the calls of an SVG handle to the document it refers to. A default handle makes a
 * document of its own, while one made from a null pointer is an orphan, whose calls do nothing and
 * return false, an empty value or, for the sizes, -1.
 */
#include "sdk/api/svg_handle.h"

#include "sdk/svg/svg.h"

namespace qm::vessa_sdk {

Svg::Svg() : RefersTo(impl_createSvg()) {}

Svg::Svg(interfaces::ISvg* svg) : RefersTo(svg) {}

bool Svg::render(int xres, int yres, String svg, uint32 bg, bool bgr) {
    return m_impl && m_impl->render(xres, yres, svg, bg, bgr);
}

void Svg::clear() {
    if (m_impl) m_impl->clear();
}

String Svg::svg() const {
    return m_impl ? m_impl->svg() : String();
}

bool Svg::ok() const {
    return m_impl && m_impl->ok();
}

String Svg::status() const {
    return m_impl ? m_impl->status() : String();
}

int Svg::xres() const {
    // The -1 tells an orphan from an empty document, whose width is 0.
    return m_impl ? m_impl->xres() : -1;
}

int Svg::yres() const {
    return m_impl ? m_impl->yres() : -1;
}

BufRef Svg::buf() const {
    return m_impl ? m_impl->buf() : BufRef();
}

uint32 Svg::bg() const {
    return m_impl ? m_impl->bg() : 0;
}

bool Svg::bgr() const {
    return m_impl && m_impl->bgr();
}

bool Svg::swapRB() {
    return m_impl && m_impl->swapRB();
}

math::Rgba8 Svg::getPixel(int x, int y) const {
    return m_impl ? m_impl->getPixel(x, y) : math::Rgba8();
}

bool Svg::write(String path) const {
    return m_impl && m_impl->write(path);
}

}  // namespace qm::vessa_sdk

#pragma once

#include "corelib/ds_vector.h"
#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/types.h"
#include "sdk/api/interfaces/i_svg.h"

namespace qm::vessa_sdk::impl {

// An SVG document and its last rendering. Created by impl_createSvg with no reference; the
// public handle takes the first. One thread at a time uses a document; documents are
// independent, so several threads may render at once.
//
// Texts come from node libraries and hosts, so the document is parsed with no base file or URL:
// whatever it names outside itself is not read.
class Svg final : public RefCounted, public interfaces::ISvg {
public:
    Svg() = default;
    Svg(const Svg&) = delete;
    Svg& operator=(const Svg&) = delete;

    void incRef() override { RefCounted::incRef(); }
    void decRef() override { RefCounted::decRef(); }

    // ---- ISvg ----
    bool render(int xres, int yres, const String& svg, uint32 bg, bool bgr) override;
    void clear() override;
    String svg() const override { return m_svg; }
    bool ok() const override { return m_ok; }
    String status() const override { return m_status; }
    int xres() const override { return m_width; }
    int yres() const override { return m_height; }
    BufRef buf() const override;
    uint32 bg() const override { return m_bg; }
    bool bgr() const override { return m_bgr; }
    bool swapRB() override;
    math::Rgba8 getPixel(int x, int y) const override;
    bool write(const String& path) const override;

private:
    ~Svg() override;

    bool fail(const char* status);
    bool writePng(const String& path) const;

    String m_svg;
    bool m_ok = false;
    String m_status;
    uint32 m_bg = 0;
    bool m_bgr = false;
    // Four bytes a pixel, rows of exactly m_width * 4 bytes.
    ds::Vector<unsigned char> m_bitmap;
    int m_width = 0;
    int m_height = 0;
};

// A new document with `svg` rendered into it as Svg::render does; null only when no document
// can be made. No reference is taken: the caller's handle takes the first.
interfaces::ISvg* renderSvgText(const String& svg, int xres, int yres, uint32 bg, bool bgr);

// A new document holding the SVG text of the icon `name` (the SDK's icons, then the core
// library's) rendered as Svg::render does; it stays empty when no icon has that name. No
// reference is taken: the caller's handle takes the first.
interfaces::ISvg* renderSvg(const String& name, int xres, int yres, uint32 bg, bool bgr);

}  // namespace qm::vessa_sdk::impl

// A new, empty SVG document with no reference; the caller takes the first.
QM_C_API qm::vessa_sdk::interfaces::ISvg* impl_createSvg();

/*
 * Builds SVG documents from path fragments and serves them by name. Small helpers wrap a fragment
 * in a document of fixed size, and a constexpr table pairs each name with the function that draws
 * it. The first lookup, or the first request for the node default, draws the whole table into one
 * shared set that is only read afterwards. Listing the names reads the table alone and leaves that
 * set unbuilt.
 */
#include "corelib/icons.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "corelib/hash_map.h"

namespace qm::icons {

namespace {

// An SVG 1.1 document of the given size around `body`.
String document(const char* width, const char* height, const char* viewBox, const char* body) {
    String text(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
        "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
        "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" baseProfile=\"full\" width=\"");
    // The arguments go in unescaped, so `body` must already be well-formed markup and the sizes
    // must hold no quotes.
    text << width << "\" height=\"" << height << "\" viewBox=\"" << viewBox << "\">\n"
         << body << "</svg>\n";
    return text;
}

String square288(const char* body) {
    return document("288", "288", "0 0 288 288", body);
}
String square224(const char* body) {
    return document("224", "224", "0 0 224 224", body);
}

// The flag icons: one rounded square in a colour of its own.
String roundedSquare(const char* colour) {
    // The outline runs from 16 to 48 + 160 + 32 = 240 across, a margin of 16 on both sides; the
    // 159.999 side makes the height match the 255.999 view box.
    String body("<path fill=\"");
    body << colour
         << "\" d=\"M48 16h160a32 32 0 0 1 32 32v159.999a32 32 0 0 1-32 32H48a32 32 0 0 "
            "1-32-32V48a32 32 0 0 1 32-32Z\"/>\n";
    return document("256", "255.999", "0 0 256 255.999", body.buf());
}

String diagonalCross(const char* colour) {
    String body("<path fill=\"");
    // The arms reach from 32 to 192 on both axes, which centres the cross on 112, the middle of
    // the 224 square.
    body
        << colour
        << "\" d=\"M48 32l64 64 64-64 16 16-64 64 64 64-16 16-64-64-64 64-16-16 64-64-64-64Z\"/>\n";
    return square224(body.buf());
}

// Two circles about (144, 144) with radii 120 and 96: under the even-odd rule the inner one is a
// hole, leaving a band 24 wide.
constexpr const char* kRing =
    "<path fill=\"#A0A0A0\" fill-rule=\"evenodd\" d=\"M144 24a120 120 0 1 0 0 240a120 120 0 1 0 "
    "0-240Zm0 24a96 96 0 1 1 0 192a96 96 0 1 1 0-192Z\"/>\n";

// The question mark and its dot in one colour; `transform` places it (empty: as drawn).
String questionMark(const char* colour, const char* transform) {
    String group("<g fill=\"");
    group << colour << "\"";
    // Reads the first character, so `transform` must not be null; an empty text leaves the
    // attribute out.
    if (*transform) group << " transform=\"" << transform << "\"";
    group << ">\n<path d=\"M104 112a40 40 0 1 1 56 36.7c-4 1.8-4 5-4 11.3v12h-24v-12c0-16 4-24 "
             "16-30a16 16 0 1 0-20-18Z\"/>\n<ellipse cx=\"144\" cy=\"200\" rx=\"14\" "
             "ry=\"14\"/>\n</g>\n";
    return group;
}

String help() {
    String body(kRing);
    body << questionMark("#A0A0A0", "");
    return square288(body.buf());
}

String info() {
    String body(kRing);
    body << "<ellipse fill=\"#A0A0A0\" cx=\"144\" cy=\"92\" rx=\"16\" ry=\"16\"/>\n"
         << "<path fill=\"#A0A0A0\" d=\"M128 124h32v92h-32Z\"/>\n";
    return square288(body.buf());
}

// The fallback: the question mark alone, drawn larger about the centre.
String questionMarkAlone() {
    // Scaling by 1.6 moves the centre 144 to 230.4, and the shift of -86.4 brings it back to 144.
    // The temporary String lives until the full expression ends, so its buffer is still valid
    // inside square288.
    return square288(questionMark("#B6B6B6", "matrix(1.6 0 0 1.6 -86.4 -86.4)").buf());
}

// A rounded box with three ports on its left side, optionally followed by three loose boxes.
String nodeBox(bool withCopies) {
    String body(
        "<path fill=\"#B4B4B4\" stroke=\"#888888\" stroke-width=\"8\" d=\"M88 72h80a24 24 0 0 1 "
        "24 24v96a24 24 0 0 1-24 24H88a24 24 0 0 1-24-24V96a24 24 0 0 1 24-24Z\"/>\n");
    // Each y is the top of a circle of radius 12 centred on x = 64, the box's left edge: 96 gives
    // a centre at y = 108. They follow the box in the text, so they are painted over its edge.
    for (const char* y : {"96", "132", "168"})
        body << "<path fill=\"#888888\" d=\"M64 " << y
             << "a12 12 0 1 1 0 24a12 12 0 1 1 0-24Z\"/>\n";
    if (withCopies) {
        // The copies are 32 high and 56 apart, so the first starts at the box's top, 72, and the
        // last ends at its bottom, 184 + 32 = 216.
        for (const char* y : {"72", "128", "184"})
            body << "<path fill=\"#B4B4B4\" stroke=\"#888888\" stroke-width=\"6\" d=\"M216 " << y
                 << "h40v32h-40Z\"/>\n";
    }
    return square288(body.buf());
}

constexpr const char* kExport =
    "<path fill=\"#888888\" d=\"M40 56h120v32H72v112h88v32H40Z\"/>\n"
    "<path fill=\"#B4B4B4\" d=\"M120 128h72V92l64 52-64 52v-36h-72Z\"/>\n";
constexpr const char* kImport =
    "<path fill=\"#888888\" d=\"M128 56h120v176H128v-32h88V88h-88Z\"/>\n"
    "<path fill=\"#B4B4B4\" d=\"M32 128h72V92l64 52-64 52v-36H32Z\"/>\n";
// Later shapes cover earlier ones, so the lighter ellipse overlaps the darker.
constexpr const char* kCopy =
    "<ellipse fill=\"#888888\" cx=\"116\" cy=\"144\" rx=\"76\" ry=\"96\"/>\n"
    "<ellipse fill=\"#B4B4B4\" cx=\"172\" cy=\"144\" rx=\"76\" ry=\"96\"/>\n";
constexpr const char* kMisc =
    "<rect fill=\"#B4B4B4\" x=\"56\" y=\"40\" width=\"48\" height=\"48\" rx=\"8\"/>\n"
    "<rect fill=\"#B4B4B4\" x=\"120\" y=\"40\" width=\"48\" height=\"48\" rx=\"8\"/>\n"
    "<rect fill=\"#B4B4B4\" x=\"184\" y=\"40\" width=\"48\" height=\"48\" rx=\"8\"/>\n"
    "<path fill=\"#B4B4B4\" d=\"M40 120h40v24H64v80h16v24H40Z\"/>\n"
    "<path fill=\"#B4B4B4\" d=\"M248 120h-40v24h16v80h-16v24h40Z\"/>\n";
constexpr const char* kOutputLink =
    "<path fill=\"#666666\" stroke=\"#666666\" stroke-width=\"4\" "
    "d=\"M40 72h64v16H56v80h80v-48h16v64H40Z\"/>\n"
    "<path fill=\"#666666\" stroke=\"#666666\" stroke-width=\"4\" "
    "d=\"M112 40h72v72l-26-26-46 46-20-20 46-46Z\"/>\n";

// The product mark: a V.
constexpr const char* kMark =
    "<path fill=\"#007ED8\" d=\"M0 0h9.5l7.4 30.2L24.3 0h9.45L21.6 49.77h-9.45Z\"/>\n";
// Coordinates are for the 288 square: the shape spans 76 to 212 across and 40 to 248 down, centred
// on 144.
constexpr const char* kMarkOnSquare =
    "<path fill=\"#007ED8\" d=\"M76 40h52l16 130 16-130h52L176 248h-64Z\"/>\n";

// Each icon's name and the drawing of its document, in ascending byte order of the names: the
// names are listed without drawing any icon (a definition load asks for them first).
struct IconMaker {
    const char* name;
    // A plain function pointer: the lambdas in the table capture nothing and so convert to it,
    // which lets the table be constexpr.
    String (*draw)();
};
constexpr IconMaker kIcons[] = {
    {"clone-all", [] { return nodeBox(true); }},
    {"clone-one", [] { return nodeBox(false); }},
    {"close", [] { return diagonalCross("#A10000"); }},
    {"copy", [] { return square288(kCopy); }},
    {"export", [] { return square288(kExport); }},
    {"help", help},
    {"hidden", [] { return roundedSquare("#4D4D4D"); }},
    {"import", [] { return square288(kImport); }},
    {"info", info},
    {"inherit", [] { return roundedSquare("#007ED8"); }},
    {"misc", [] { return square288(kMisc); }},
    {"node-help", help},
    {"output-link", [] { return square224(kOutputLink); }},
    {"remove", [] { return diagonalCross("#D50000"); }},
    {"vessa", [] { return document("33.7539", "49.7734", "0 0 33.75 49.77", kMark); }},
    {"vessa-b", [] { return square288(kMarkOnSquare); }},
    {"visible", [] { return roundedSquare("#F7DA6D"); }},
    {"x", [] { return diagonalCross("#A10000"); }},
};
// A name put in the wrong place stops the build. Equal neighbours would still pass, since the
// check only rejects a name smaller than the one before it.
static_assert(std::is_sorted(std::begin(kIcons), std::end(kIcons),
                             [](const IconMaker& a, const IconMaker& b) {
                                 // The views compare characters; comparing the bare pointers would
                                 // compare addresses. A prefix sorts first, so "vessa" comes
                                 // before "vessa-b".
                                 return std::string_view(a.name) < std::string_view(b.name);
                             }));

struct IconSet {
    ds::HashMap<String, String> byName;
    String fallback;
    String nodeDefault;
};

// Built on first use and never destroyed, so no unload order applies.
const IconSet& iconSet() {
    // The language runs this initialiser once, even when several threads make the first call
    // together; the others wait for it to finish.
    static const IconSet* const set = [] {
        auto* made = new IconSet{{}, questionMarkAlone(), questionMarkAlone()};
        for (const IconMaker& icon : kIcons) made->byName.set(icon.name, icon.draw());
        return made;
    }();
    return *set;
}

}  // namespace

String svgIcon(const String& name) {
    const IconSet& set = iconSet();
    // A miss gives null, which selects the fallback below.
    const auto* entry = set.byName.find(name);
    return entry ? entry->value : set.fallback;
}

StringVector svgIconNames() {
    StringVector list;
    // One reservation covers the list, as its length is the table's.
    list.reserve(std::size(kIcons));
    for (const IconMaker& icon : kIcons) list << String(icon.name);
    return list;
}

String defaultNodeSvgIcon() {
    return iconSet().nodeDefault;
}

}  // namespace qm::icons

/*
 * Supplies what surrounds the type sections on a help page: the document start with its style
 * sheet, the header bar, the side-bar index and the footer, along with the logo and the glyph for
 * types without an icon. Each function returns its piece as a string, and the caller joins the
 * pieces in order. The style sheet goes by ids and class names that the markup here and in the
 * section writers repeats, so a renamed one must change in both places.
 */
#include "sdk/help/node_help_page.h"

#include "corelib/string_io.h"
#include "corelib/time_stamp.h"
#include "corelib/version.h"
#include "sdk/help/node_help.h"

namespace qm::vessa_sdk::impl {

namespace {

// The bars, the index and the help pane are fixed in the window, so the index and the pane scroll
// on their own while the body stays still. Their measures depend on each other: the pane starts
// 300px from the left because the side bar is 300px wide, and both start below the 4em header.
constexpr const char* kStyle = R"(
<style type="text/css">
body { background-color: #111; color: #ccc; font-family: sans-serif; margin: 0; }
a { color: #ccc; }
#vessa-header { position: fixed; top: 0; left: 0; right: 0; height: 4em; background-color: #222;
  z-index: 1000; }
#vessa-logo img { height: 3em; margin: 0.5em 1em; float: left; }
#vessa-app-info { float: right; margin: 1.4em 1em; }
#vessa-footer { position: fixed; bottom: 0; left: 0; right: 0; height: 1em; font-size: small;
  background-color: #222; z-index: 1000; text-align: center; }
#side-bar { position: fixed; top: 5em; bottom: 1em; left: 0; width: 300px; overflow-y: scroll;
  scrollbar-width: none; }
#side-bar::-webkit-scrollbar { display: none; }
#vessa-toc-header { font-weight: bold; margin: 0 10px; }
.vessa-toc-cat-header { margin: 0.5em 10px 0; font-weight: bold; }
.vessa-toc-cat-list { list-style: none; margin: 0; padding-left: 20px; }
#help-pane { position: fixed; top: 7em; bottom: 1em; left: 300px; right: 0; overflow-y: scroll;
  scrollbar-width: none; padding: 0 1em; }
#help-pane::-webkit-scrollbar { display: none; }
.vessa-node-header { overflow: hidden; margin-top: 2em; }
.vessa-node-header img { width: 3em; height: 3em; float: left; margin-right: 1em; }
.vessa-node-info { font-size: small; }
.vessa-node-label { display: inline; font-size: x-large; }
.vessa-node-name { font-size: small; }
.vessa-abstract, .vessa-internal, .vessa-italic { font-style: italic; }
/* The marks of definitions whose authors wrote no help. */
.vessa-todo { font-weight: bold; color: goldenrod; }
table { width: 100%; border-collapse: collapse; table-layout: fixed; margin-bottom: 1em; }
th { text-align: left; background-color: #222; padding: 0.3em; }
td { vertical-align: top; padding: 0.3em; border-bottom: 1px solid #222; }
.vessa-th-name, .vessa-td-name, .vessa-td-enum-name { width: 14em; }
.vessa-th-info, .vessa-td-info, .vessa-td-enum-info { width: 99%; }
.vessa-th-type, .vessa-td-type, .vessa-layout-header-type { width: 8em; }
.vessa-th-def, .vessa-td-def, .vessa-layout-header-def, .vessa-td-enum-value { width: 12em; }
.vessa-td-type, .vessa-td-def, .vessa-td-enum-value { overflow: hidden; white-space: nowrap;
  text-overflow: ellipsis; }
.vessa-td-name span { font-size: small; color: #888; }
.vessa-tr-enum-row td { font-size: small; color: #aaa; }
</style>
)";

// The product mark: a lens over three spectral bands and the product name.
constexpr const char* kLogo =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 171.20 64.00">)"
    R"(<rect x="4" y="40" width="56" height="6" fill="#D9534F"/>)"
    R"(<rect x="4" y="48" width="56" height="6" fill="#5CB85C"/>)"
    R"(<rect x="4" y="56" width="56" height="6" fill="#428BCA"/>)"
    R"(<circle cx="32" cy="24" r="18" fill="none" stroke="#CCCCCC" stroke-width="5"/>)"
    R"(<text x="70" y="44" font-family="sans-serif" font-size="34" fill="#CCCCCC">vessa</text>)"
    R"(</svg>)";

// A grey sphere on a stand: the stand-in for a node type without an icon.
constexpr const char* kMissingIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 288.00 288.00">)"
    R"(<circle cx="144" cy="120" r="88" fill="none" stroke="#B6B6B6" stroke-width="16"/>)"
    R"(<circle cx="112" cy="92" r="22" fill="#B6B6B6"/>)"
    R"(<path d="M88 256 L200 256 L176 216 L112 216 Z" fill="#B6B6B6"/>)"
    R"(</svg>)";

}  // namespace

String htmlHelpStyle() {
    // Made once, on the first call; C++ guarantees this for a local static even when several
    // threads arrive together.
    static const String text(kStyle);
    return text;
}

// The style sheet fixes only the logo's height, so its width follows from the view box: 3em *
// 171.2 / 64 is about 8em.
String htmlHelpLogoSymbol() {
    static const String text(kLogo);
    return text;
}

// The text starts with "<svg" and has no "SVGID_" ids, so the steps in htmlHelpIcon leave it
// unchanged.
String htmlHelpMissingIconSymbol() {
    static const String text(kMissingIcon);
    return text;
}

// The page links only where a target exists: its own sections. The logo and the version are
// plain marks.
String htmlHelpHeader() {
    StringIO out;
    // The logo's box is closed before the version's box opens, since the style sheet floats them
    // to opposite sides of the bar.
    out << "<div id=vessa-header>\n<div id=vessa-logo>" << htmlSvgImage(htmlHelpLogoSymbol())
        << "</div>\n<div id=vessa-app-info>\nVessa " << vessaSdkVersion().toString(true)
        << "\n</div>\n</div>\n";
    return out.str();
}

// Leaves the body and html elements open; the caller has to add the closing tags after its
// content, as nodeHtmlHelp does.
String htmlHelpDocumentStart(const String& title) {
    StringIO out;
    // The character set is declared ahead of the title so that a title with non-ASCII letters is
    // already read as UTF-8.
    out << "<!DOCTYPE html>\n<html><head>\n<meta charset=\"utf-8\">\n<title>" << htmlEscape(title)
        << "</title>\n"
        << htmlHelpStyle() << "</head><body>\n";
    return out.str();
}

// The list of categories sets the order of the index; the map only supplies the nodes, and a
// category found in the map but not in the list is left out.
String htmlHelpJumpTo(const StringVector& categories,
                      const ds::HashMap<String, NodeVector>& nodesByCategory) {
    StringIO out;
    out << "<div id=side-bar>\n<div id=vessa-toc-header>Node Definitions</div>\n";
    for (const String& category : categories) {
        const auto* nodes = nodesByCategory.find(category);
        // Tested before the heading is written, so a category that is unknown or has no nodes
        // leaves no empty heading behind.
        if (!nodes || nodes->value.empty()) continue;
        // Title case is for display only; the lookup above used the category as given.
        out << "<div class=vessa-toc-cat-header>" << htmlEscape(category.titleCased(true))
            << "</div>\n<ul class=vessa-toc-cat-list>\n";
        // Each link must match the id that writeSectionHead gives the section. Both escape the
        // type alike: "a&b" is written as "a&amp;b" in either place, and the browser reads both
        // back as "a&b".
        for (const Node& node : nodes->value)
            out << "<li><a href=#" << htmlEscape(node.type()) << ">"
                << htmlEscape(node.label("auto")) << "</a></li>\n";
        out << "</ul>\n";
    }
    // Closes the side bar even when no category was written, which leaves just the heading.
    out << "</div>\n";
    return out.str();
}

String htmlHelpFooter() {
    // The year is read at each call, so the same definitions give a different footer in another
    // year. The cast matches the argument to %llu, which a variadic call does not convert by
    // itself.
    return String::format("<div id=vessa-footer>Vessa node reference, generated %llu.</div>\n",
                          static_cast<unsigned long long>(sys::Time::year()));
}

}  // namespace qm::vessa_sdk::impl

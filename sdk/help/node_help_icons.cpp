#include "corelib/base64.h"
#include "corelib/file.h"
#include "corelib/path.h"
#include "sdk/help/node_help_page.h"

namespace qm::vessa_sdk::impl {

namespace {

String readTextFile(const String& path) {
    if (!qm::Path(path, true).isFile()) return String();
    File file;
    return file.openReadText(path) ? file.read() : String();
}

// An icon kept beside a library file: "<dir>/<lib>/<type>.svg" for "<dir>/<lib>.vnl", or the
// first base's file there.
String libraryIcon(const Node& node) {
    const qm::Path library(node.libPath(), true);
    if (!library.isFile()) return String();
    const String folder = qm::Path::join(library.dir(), library.file(false));
    if (!qm::Path(folder, true).isDir()) return String();
    StringVector candidates{node.type()};
    for (const String& base : node.bases()) candidates.push_back(base);
    for (const String& name : candidates) {
        const String icon = readTextFile(qm::Path::join(folder, name + ".svg"));
        if (!icon.isEmpty()) return icon;
    }
    return String();
}

}  // namespace

String htmlSvgImage(const String& svg) {
    return String("<img src=\"data:image/svg+xml;base64,") + base64Encode(svg.buf(), svg.len()) +
           "\">";
}

String htmlHelpIcon(const Node& node) {
    String icon = node.svgIcon(true);
    if (icon.isEmpty()) icon = libraryIcon(node);
    if (icon.isEmpty()) icon = htmlHelpMissingIconSymbol();
    // Every type's icon sits on one page: ids must not meet those of another type.
    icon = icon.replace("SVGID_", String("SVGID_") + node.id());
    const int64 start = icon.find("<svg");
    if (start > 0) icon = icon.substring(uint64(start));
    return htmlSvgImage(icon);
}

}  // namespace qm::vessa_sdk::impl

#include "sdk/defs/lib_info.h"

#include "corelib/digest.h"
#include "corelib/log.h"
#include "corelib/path.h"
#include "corelib/string_io.h"
#include "sdk/svg/svg.h"

namespace qm::vessa_sdk::impl {

LibInfo::LibInfo() {
    incRef();
}

LibInfo::~LibInfo() {
    unload();
}

NodeEntryPoints LibInfo::entryPoints(const String& type) const {
    const auto* entry = m_entryPoints.find(type);
    return entry ? entry->value : NodeEntryPoints();
}

String LibInfo::file() const {
    return m_name.isEmpty() ? String() : Path::file(m_libPath, false, false);
}

// Versions of one library share the name up to their first "-", and so their id. The cut text
// is digested as bytes: it never stands for a file, whatever the current folder holds.
String LibInfo::id() const {
    const String cut = Path::file(m_libPath, false, false).toFirst('-', true);
    return cut.isEmpty() ? String() : sha256(cut.buf(), cut.len());
}

String LibInfo::summary(interfaces::IScene* scene) const {
    const bool builtIn = isBuiltIn();
    StringIO out;
    const auto line = [&out](const char* label, const String& value) {
        out << String::format("   %-15s%s\n", label, value.buf());
    };
    out << Path::file(m_libPath, false, true) << "\n\n";
    line("Name:", m_name);
    line("Author:", m_author);
    line("Description:", m_description);
    line("URL:", m_url);
    line("Path:", m_libPath);
    line("ID:", id());
    line("Hash:", m_libHash);
    if (!builtIn) line("Prefix:", m_prefix);
    line("Version:", m_version);
    line("SDK Version:", m_sdkVersion);
    line("Status:", m_status.isEmpty() ? String("OK") : m_status);
    if (!builtIn) {
        // The scene lists its definitions once the scene document is built; until then the
        // line stays empty, as for no scene at all.
        if (scene) {
            logError("Library '%s': the scene's node types cannot be listed in this build.",
                     m_libPath.buf());
        }
        line("Types:", String());
    }
    return out.str();
}

interfaces::ISvg* LibInfo::renderSvg(int xres, int yres, uint32 background, bool bgr) const {
    return renderSvgText(m_svgIcon, xres, yres, background, bgr);
}

}  // namespace qm::vessa_sdk::impl

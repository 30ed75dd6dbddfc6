#include "sdk/defs/lib_info.h"

#include "corelib/digest.h"
#include "corelib/os/module.h"
#include "corelib/path.h"
#include "corelib/string_io.h"
#include "corelib/string_vector.h"
#include "sdk/api/interfaces/i_node.h"
#include "sdk/api/interfaces/i_node_iterator.h"
#include "sdk/api/interfaces/i_scene.h"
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

// The digest of the SDK library's own file (the module serving the built-in set), taken on first
// use and once: reading the whole library costs more than every scene's definitions, and the
// library does not change under a running process.
String LibInfo::libHash() const {
    if (!isBuiltIn()) return m_libHash;
    static const String hash = sha256File(os::modulePath(nullptr));
    return hash;
}

String LibInfo::file() const {
    return m_record.name.isEmpty() ? String() : Path::file(m_libPath, false, false);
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
    line("Name:", m_record.name);
    line("Author:", m_record.author);
    line("Description:", m_record.description);
    line("URL:", m_record.url);
    line("Path:", m_libPath);
    line("ID:", id());
    line("Hash:", m_libHash);
    if (!builtIn) line("Prefix:", m_record.prefix);
    line("Version:", m_record.version);
    line("SDK Version:", m_record.sdkVersion);
    line("Status:", m_status.isEmpty() ? String("OK") : m_status);
    if (!builtIn) line("Types:", listedTypes(scene));
    return out.str();
}

// The types the scene holds for this library that a user makes nodes of, in the scene's order.
String LibInfo::listedTypes(interfaces::IScene* scene) const {
    StringVector types;
    interfaces::INodeIterator* definitions =
        scene ? scene->defs(const_cast<LibInfo*>(this)) : nullptr;
    if (!definitions) return String();
    for (interfaces::INode* definition = definitions->first(); definition;
         definition = definitions->next())
        if (!definition->isAbstract() && !definition->isInternal())
            types.push_back(definition->type());
    definitions->decRef();
    return types.join(", ");
}

interfaces::ISvg* LibInfo::renderSvg(int xres, int yres, uint32 background, bool bgr) const {
    return renderSvgText(m_record.svgIcon, xres, yres, background, bgr);
}

}  // namespace qm::vessa_sdk::impl

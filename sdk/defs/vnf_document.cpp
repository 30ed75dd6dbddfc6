/*
 * Turns a document's text into node types of a scene, ending at the first error with a logged line
 * and a false result. parseVnf catches what parseDocument throws; parseDocument runs the steps in
 * order: library facts, JSON, "libInfo" checks, type names, bases, then the node types themselves.
 * The remaining functions are helpers for logging, for reading JSON values and for counting, per
 * thread, the results that a copy cannot repeat.
 */
#include <exception>
#include <limits>

#include "corelib/log.h"
#include "sdk/api/interfaces/i_node.h"
#include "sdk/defs/lib_info.h"
#include "sdk/defs/vnf_parser.h"
#include "sdk/defs/vnf_stages.h"

// The document as a whole: the text, the root object, the library's "libInfo" checks and the
// collection of the node types, which the node-type stage then defines.
namespace qm::vessa_sdk::impl {

namespace {

// The library facts the parse depends on, and the text it reads.
VnfLibrary libraryFacts(const LibInfo* libInfo, String& text) {
    VnfLibrary library;
    // Without a library the facts keep their defaults and the caller's text is parsed; with one,
    // the caller's text is replaced below.
    if (!libInfo) return library;
    library.path = libInfo->libPath();
    library.core = libInfo->isBuiltIn();
    library.prefix = libInfo->prefix();
    library.version = libInfo->version();
    library.sdkVersion = libInfo->sdkVersion();
    library.id = library.core ? String() : libInfo->id();
    library.module = libInfo->module();
    // The built-in set reports no text of its own; the record holds it, or nothing when it is
    // the embedded text, which the parse then reads from its pre-parsed form.
    text = library.core ? libInfo->text() : libInfo->vnfText();
    return library;
}

// A missing key, a value that is not a string and a null "libInfo" all give an empty text, so
// checkLibInfo reports them as missing attributes. A prefix of 7, for instance, reads as empty.
String libInfoText(const VnfJson& info, const char* key) {
    return info.is_object() ? jsonText(info.value(key, VnfJson())).trim() : String();
}

bool checkLibInfo(const VnfJson& root, const VnfLibrary& library) {
    const auto found = root.find("libInfo");
    if (found == root.end())
        return vnfError(
            String::format("Node library must provide a libInfo object: %s", library.path.buf()));
    const VnfJson& info = *found;
    // Null is let through here and ends at the version check at the latest, as all its attributes
    // read as empty.
    if (!info.is_object() && !info.is_null())
        return vnfError(String::format("libInfo must be an object, not %s in %s",
                                       jsonKind(info).buf(), library.path.buf()));
    const String prefix = libInfoText(info, "prefix");
    const String version = libInfoText(info, "version");
    const String sdkVersion = libInfoText(info, "sdkVersion");
    const char* path = library.path.buf();
    if (prefix.isEmpty() && !library.core)
        return vnfError(String::format("libInfo missing required prefix attr: %s", path));
    if (version.isEmpty())
        return vnfError(String::format("libInfo missing required version attr: %s", path));
    if (sdkVersion.isEmpty())
        return vnfError(String::format("libInfo missing required sdkVersion attr: %s", path));
    const struct {
        const char* what;
        const String& own;
        const String& declared;
    } pairs[] = {{"prefix", library.prefix, prefix},
                 {"version", library.version, version},
                 {"sdkVersion", library.sdkVersion, sdkVersion}};
    for (const auto& pair : pairs)
        if (!pair.own.isEmpty() && pair.own != pair.declared)
            return vnfError(String::format("libInfo %s mismatch (lib=%s vnf=%s): %s", pair.what,
                                           pair.own.buf(), pair.declared.buf(), path));
    return true;
}

// The document's node types, in member order, after the prefix and duplicate checks.
bool collectTypes(interfaces::IScene* scene, const VnfJson& root, const VnfLibrary& library,
                  StringVector& documentTypes, VnfTypeGraph& graph) {
    const StringVector sceneTypes = scene->nodeTypes();
    for (const auto& [key, body] : root.items()) {
        // Skipped before the prefix check, so a member that is not an object may have any name.
        if (!body.is_object()) continue;
        const String name(key.c_str(), key.size());
        if (!library.prefix.isEmpty() && !name.startsWith(library.prefix))
            return vnfError(String::format("node type '%s' must have prefix '%s' in %s", name.buf(),
                                           library.prefix.buf(), library.path.buf()));
        if (sceneTypes.contains(name, false)) {
            const interfaces::INode* existing = scene->findDef(name);
            // A name can be listed by the scene without findDef returning its definition; the
            // message still needs a place to name.
            const String where = existing ? existing->libPath() : String("unknown");
            return vnfError(
                String::format("duplicate definition of type '%s' in %s, already "
                               "defined in %s",
                               name.buf(), library.path.buf(), where.buf()));
        }
        documentTypes.push_back(name);
        graph.addType(name);
    }
    return true;
}

bool parseDocument(interfaces::IScene* scene, String text, const LibInfo* libInfo) {
    if (!scene) return vnfError("input scene is null");
    const VnfLibrary library = libraryFacts(libInfo, text);

    VnfJson root;
    try {
        // Caught here so that a syntax error is logged in the reader's own words; parseVnf's
        // handler would put "malformed node definitions" before them.
        root = parseVnfText(text, library.core);
    } catch (const VnfJson::parse_error& error) {
        return vnfError(error.what());
    }
    if (!root.is_object()) return vnfError("input invalid (not a JSON object)");

    if (libInfo && !checkLibInfo(root, library)) return false;
    // Taken out before the types are collected, since as an object it would otherwise be taken for
    // a node type. This happens without a library too.
    root.erase("libInfo");

    StringVector documentTypes;
    VnfTypeGraph graph;
    // Only the local list and graph are filled here, so a wrong prefix or a duplicate anywhere in
    // the document is found before parseVnfNodeTypes runs.
    if (!collectTypes(scene, root, library, documentTypes, graph)) return false;
    if (!readVnfBases(scene, graph, root, documentTypes)) return false;
    return parseVnfNodeTypes(scene, graph, root, library);
}

}  // namespace

bool vnfError(const String& message) {
    logError("VNF: %s.", message.buf());
    // Always false, so that a check can log and fail in one return statement.
    return false;
}

namespace {
// Only ever raised, so a single reading says nothing; two readings on the same thread tell whether
// something was noted between them.
thread_local uint64 t_unrepeatable = 0;
}  // namespace

void vnfWarning(const String& message) {
    // A copy of a finished input or output would not log the warning again, so each warning counts
    // as unrepeatable.
    noteVnfUnrepeatable();
    logWarning("%s", message.buf());
}

void noteVnfUnrepeatable() {
    ++t_unrepeatable;
}

uint64 vnfUnrepeatableCount() {
    return t_unrepeatable;
}

String jsonKind(const VnfJson& value) {
    return value.type_name();
}

String jsonText(const VnfJson& value) {
    if (!value.is_string()) return String();
    const std::string& text = value.get_ref<const std::string&>();
    return String(text.c_str(), text.size());
}

// A member that is present but null counts as absent, and a value that is not an object has no
// members.
bool hasMember(const VnfJson& value, std::string_view name) {
    if (!value.is_object()) return false;
    const auto found = value.find(name);
    return found != value.end() && !found->is_null();
}

const String& vnfEnglish() {
    // Allocated once and never freed, so the reference stays valid even for code that runs during
    // static destruction.
    static const String& code = *new String("en");
    return code;
}

const String& vnfAutoLanguage() {
    static const String& code = *new String("auto");
    return code;
}

int64 vnfLow32(const VnfJson& number, const std::function<String()>& where) {
    const uint64 bits =
        number.is_number_unsigned() ? number.get<uint64>() : uint64(number.get<int64>());
    const int64 low = int32(uint32(bits));
    // Unsigned numbers need their own test: 18446744073709551615 has the bits of -1, which would
    // equal its low half. Values are kept by their low 32 bits, so 4294967295 is read as -1 with a
    // warning, while a signed -1 fits and draws none.
    const bool fits = number.is_number_unsigned()
                          ? bits <= uint64(std::numeric_limits<int32>::max())
                          : int64(bits) == low;
    if (!fits)
        vnfWarning(String::format("integer %s at %s does not fit in 32 bits, read as %lld",
                                  number.dump().c_str(), where().buf(),
                                  static_cast<long long>(low)));
    return low;
}

// The reader's own type errors (a value of a kind read without a check, such as a non-boolean
// "abstract") and exhausted memory end the document like any other error.
bool parseVnf(interfaces::IScene* scene, String text, LibInfo* libInfo) {
    try {
        return parseDocument(scene, text, libInfo);
    } catch (const VnfJson::exception& error) {
        return vnfError(String::format("malformed node definitions: %s", error.what()));
    } catch (const std::exception& error) {
        return vnfError(String::format("node definitions not read: %s", error.what()));
    }
}

}  // namespace qm::vessa_sdk::impl

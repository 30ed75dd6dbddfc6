#include <mutex>
#include <nlohmann/json.hpp>

#include "corelib/digest.h"
#include "corelib/file.h"
#include "corelib/log.h"
#include "corelib/os/last_error.h"
#include "corelib/path.h"
#include "corelib/version.h"
#include "sdk/defs/built_in_defs_image.h"
#include "sdk/defs/core_defs_text.h"
#include "sdk/defs/lib_info.h"

namespace qm::vessa_sdk::impl {

namespace {

using Json = nlohmann::json;

// How many loads of each library path ran its libInit successfully and are not unloaded yet,
// across all scenes; the lock also serialises every libInit and libFree call. Created on first
// use and never destroyed, so that a library unloaded late in the process still finds it.
struct LibInitState {
    std::mutex mutex;
    ds::HashMap<String, int64> counts;
};

LibInitState& libInitState() {
    static LibInitState& state = *new LibInitState;
    return state;
}

// libInit and libFree run behind this guard. It turns a C++ exception into -1; a plug-in that
// crashes (a signal) is not caught and takes the process down.
int callGuarded(int (*function)()) {
    try {
        return function();
    } catch (...) {
        return -1;
    }
}

String fileName(const String& path) {
    return Path::file(path, false, true);
}

String trimmedText(const Json& value) {
    if (!value.is_string()) return String();
    const std::string& text = value.get_ref<const std::string&>();
    return String(text.c_str(), text.size()).trim();
}

// The document with its top-level "libInfo" member alone: the node types, nearly all of the
// text, are checked for syntax but not built.
Json parseLibInfoOnly(const String& text) {
    const String stripped = text.stripComments();
    const Json::parser_callback_t keepLibInfo = [](int depth, Json::parse_event_t event,
                                                   Json& parsed) {
        return depth != 1 || event != Json::parse_event_t::key || parsed == "libInfo";
    };
    return Json::parse(stripped.buf(), stripped.buf() + stripped.len(), keepLibInfo);
}

}  // namespace

bool LibInfo::load(const String& path, const String& text) {
    return load(path, text, false);
}

bool LibInfo::loadBuiltIn() {
    return load(kBuiltInLibPath, String(), true);
}

bool LibInfo::load(const String& path, const String& text, bool embedded) {
    unload();
    m_text = text;
    m_embeddedText = embedded;
    if (openLibrary(path) && takeText() && readLibInfo() && checkLibInfo()) initModule();
    m_ok = m_status.isEmpty();
    return m_ok;
}

bool LibInfo::openLibrary(const String& path) {
    if (path == kBuiltInLibPath) {
        m_libPath = path;
        m_module = os::qmOpen(String());
        return true;
    }
    m_libPath = Path::canonical(path);
    if (!Path::isFile(m_libPath, true)) {
        m_status = String::format("failed to find %s: %s", fileName(path).buf(), m_libPath.buf());
        return false;
    }
    const bool definitionFile = m_libPath.endsWith(".vnf", true);
    if (!definitionFile && !m_libPath.endsWith(".vnl", true)) {
        m_status = String::format("unknown file type (must be %s or %s): %s (%s)", ".vnf", ".vnl",
                                  fileName(m_libPath).buf(), m_libPath.buf());
        return false;
    }
    m_libHash = sha256File(m_libPath);
    if (definitionFile) return true;
    m_module = os::qmOpen(m_libPath);
    if (!m_module) {
        m_status = String::format("failed to load %s: %s (%s)", fileName(m_libPath).buf(),
                                  os::currentErrorMessage().buf(), m_libPath.buf());
        return false;
    }
    return true;
}

bool LibInfo::takeText() {
    if (m_embeddedText) return true;
    if (m_text.isEmpty() && m_module) {
        using TextFn = const char* (*)();
        if (auto vnfText = reinterpret_cast<TextFn>(findSymbol("vnfText"))) {
            m_text = String(vnfText()).trim();
        }
    } else if (m_text.isEmpty()) {
        File file;
        if (file.openReadText(m_libPath)) m_text = file.read().trim();
    }
    if (m_text.isEmpty()) {
        m_status = "failed to get VNF text.";
        return false;
    }
    return true;
}

bool LibInfo::readLibInfo() {
    // The built-in set's record comes from its image, read once per process for every scene.
    if (m_embeddedText) {
        if (const LibRecord* record = builtInLibRecord()) {
            m_record = *record;
            return true;
        }
    }
    Json doc;
    try {
        doc = parseLibInfoOnly(m_embeddedText ? coreDefsText() : m_text);
    } catch (const Json::exception& error) {
        m_status = String::format("failed to parse VNF: %s", error.what());
        return false;
    }
    if (!doc.is_object()) {
        m_status = "VNF doc is invalid (not a JSON object).";
        return false;
    }
    const auto found = doc.find("libInfo");
    if (found == doc.end()) {
        m_status = "VNF must provide a libInfo object.";
        return false;
    }
    const Json& info = *found;
    if (!info.is_object() && !info.is_null()) {
        m_status =
            String::format("VNF libInfo is invalid (a JSON %s, not an object).", info.type_name());
        return false;
    }
    // A null record reads like an empty one; the required-members check reports it.
    const auto member = [&info](const char* key) {
        return info.is_object() && info.contains(key) ? trimmedText(info[key]) : String();
    };
    m_record = {member("name"),   member("author"),  member("description"), member("url"),
                member("prefix"), member("version"), member("sdkVersion"),  member("svgIcon")};
    return true;
}

bool LibInfo::checkLibInfo() {
    StringVector missing;
    if (m_record.prefix.isEmpty() && !isBuiltIn()) missing.push_back("prefix");
    if (m_record.version.isEmpty()) missing.push_back("version");
    if (m_record.sdkVersion.isEmpty()) missing.push_back("sdkVersion");
    if (!missing.empty()) {
        m_status =
            String::format("VNF libInfo missing required attrs: %s", missing.join(", ").buf());
        return false;
    }
    if (!m_record.prefix.isEmpty() && !m_record.prefix.isSimpleCID()) {
        m_status = String::format("VNF libInfo prefix '%s' is not a valid C identifier.",
                                  m_record.prefix.buf());
        return false;
    }
    const Version wanted(m_record.sdkVersion);
    if (wanted > vessaSdkVersion()) {
        m_status =
            String::format("VNF SDK version %s is too new for Vessa SDK version %s.",
                           wanted.toString(true).buf(), vessaSdkVersion().toString(true).buf());
        return false;
    }
    return true;
}

// The count of a path goes up only when its libInit ran and succeeded (or had run before), so a
// failed libInit leaves no libFree behind and the next load tries libInit again.
bool LibInfo::initModule() {
    LibInitState& state = libInitState();
    std::lock_guard lock(state.mutex);
    int64& count = state.counts[m_libPath];
    if (!m_module) return true;
    m_libInit = reinterpret_cast<LibFn>(findSymbol("libInit"));
    m_libFree = reinterpret_cast<LibFn>(findSymbol("libFree"));
    if (!m_libInit) return true;
    if (!m_libFree) logWarning("Found libInit function, but not libFree: %s.", m_libPath.buf());
    if (count == 0) {
        const int result = callGuarded(m_libInit);
        if (result == -1) {
            m_status = "exception in libInit()";
            return false;
        }
        if (result != 0) {
            m_status = String::format("libInit() returned %d", result);
            return false;
        }
    }
    ++count;
    m_counted = true;
    return true;
}

bool LibInfo::unload() {
    if (m_counted) {
        LibInitState& state = libInitState();
        std::lock_guard lock(state.mutex);
        int64& count = state.counts[m_libPath];
        if (--count == 0 && m_libFree) {
            const int result = callGuarded(m_libFree);
            if (result == -1) {
                logError("Exception in libFree() for %s", m_libPath.buf());
            } else if (result != 0) {
                logError("libFree() returned %d for %s", result, m_libPath.buf());
            }
        }
        m_counted = false;
    }
    const bool closed = m_module ? os::qmClose(m_module) : false;
    m_ok = false;
    m_record = LibRecord();
    for (String* field : {&m_status, &m_libPath, &m_libHash, &m_text}) *field = String();
    m_embeddedText = false;
    m_module = nullptr;
    m_libInit = nullptr;
    m_libFree = nullptr;
    m_entryPoints = ds::HashMap<String, NodeEntryPoints>();
    return closed;
}

}  // namespace qm::vessa_sdk::impl

#include "corelib/file.h"
#include "corelib/file_system.h"
#include "corelib/os/environment.h"
#include "corelib/path.h"
#include "corelib/user_dirs.h"
#include "sdk/api/color_config.h"
#include "sdk/colour/color_processors.h"

namespace qm::vessa_sdk {
namespace {

// The canonical path when `path` names an existing file, else empty.
String existingFile(const String& path) {
    if (path.isEmpty()) return String();
    const Path resolved(path, true);
    return resolved.isFile() ? resolved.canonical() : String();
}

// One step of the search: either a configuration found, or the message that says why not.
struct Lookup {
    String config;
    String message;
};

// Letters, digits and underscores, not starting with a digit: a spec of any other shape (a path
// that names no file, above all) is no variable's name, and its own message must stay.
bool isVariableName(const String& text) {
    const char* c = text.buf();
    if (!*c || (*c >= '0' && *c <= '9')) return false;
    for (; *c; ++c) {
        const bool letter = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z');
        if (!letter && !(*c >= '0' && *c <= '9') && *c != '_') return false;
    }
    return true;
}

// The spec read as the name of an environment variable, "$NAME" and "%NAME%" allowed. The
// variable's value is shown only when it names a file: a scene may name any variable, and its
// value must not reach a host's log or interface.
Lookup fromVariableNamedBy(const String& spec) {
    const String variable = spec.trimCharsStart("$%").trimCharsEnd("%");
    if (!isVariableName(variable)) return {};
    const String value = os::getEnv(variable);
    const String config = existingFile(value);
    if (!config.isEmpty())
        return {config, String::format("Using %s according to the '%s' env var.", config.buf(),
                                       variable.buf())};
    if (value.isEmpty())
        return {String(), String::format("'%s' env var not set, will use built-in color spaces.",
                                         variable.buf())};
    return {String(),
            String::format("Error: no OCIO config found at '%s' env var path", variable.buf())};
}

// "ocio.txt" in the user folder holds the path of a configuration.
Lookup fromPointerFile() {
    const String pointer = Path::join(fs::vessaUserDir(false), "ocio.txt");
    if (!fs::exists(pointer)) return {};
    const String pointerPath = Path::canonical(pointer);
    File file;
    if (!fs::isFile(pointer) || !file.openReadText(pointer))
        return {String(), String::format("Error: found %s but failed to open it for reading.",
                                         pointerPath.buf())};
    const String named = file.read().trim();
    const String config = existingFile(named);
    if (!config.isEmpty())
        return {config, String::format("Using OCIO config %s according to %s.", config.buf(),
                                       pointerPath.buf())};
    return {String(),
            String::format("Error: read %s but could not find the OCIO config it specifies: %s",
                           pointerPath.buf(), Path::normalize(named).buf())};
}

// Applies the configuration a step found; otherwise its message, if any, becomes the pending one.
bool applied(const Lookup& lookup, String& pending) {
    if (!lookup.config.isEmpty()) {
        impl::resetColorConfig(lookup.config);
        return true;
    }
    if (!lookup.message.isEmpty()) pending = lookup.message;
    return false;
}

}  // namespace

String ColorConfig::loadOcioConfig(String spec) {
    if (spec.startsWith("ocio://", true)) {
        impl::resetColorConfig(spec);
        return String::format(
            "Using specified OCIO config: %s (the library's own configuration %s stands for it)",
            spec.buf(), impl::builtInColorConfigPath().buf());
    }

    String pending;
    if (!spec.isEmpty()) {
        const String config = existingFile(spec);
        if (!config.isEmpty()) {
            impl::resetColorConfig(config);
            return String::format("Using specified OCIO config: %s", config.buf());
        }
        pending = String::format("The specified OCIO config file was not found: %s",
                                 Path::normalize(spec).buf());
    }

    const Lookup variable = fromVariableNamedBy(spec);
    if (applied(variable, pending)) return variable.message;
    const Lookup pointer = fromPointerFile();
    if (applied(pointer, pending)) return pointer.message;

    const String fromOcio = existingFile(os::getEnv("OCIO"));
    if (!fromOcio.isEmpty()) {
        impl::resetColorConfig(fromOcio);
        return String::format("Using %s according to the 'OCIO' env var.", fromOcio.buf());
    }

    if (pending.isEmpty()) pending = "No OCIO config found, will use built-in color spaces.";
    impl::resetColorConfig(String());
    return pending;
}

}  // namespace qm::vessa_sdk

#include <OpenColorIO/OpenColorIO.h>

#include <mutex>

#include "corelib/log.h"
#include "corelib/os/module.h"
#include "corelib/path.h"
#include "sdk/api/color_config.h"
#include "sdk/colour/color_processors.h"

namespace OCIO = OCIO_NAMESPACE;

namespace qm::vessa_sdk {
namespace impl {
namespace {

// Where the library's own configuration lies relative to the library's folder, both where it is
// installed and in the build tree.
constexpr const char* kOwnConfigFile = "vessa/ocio/config.ocio";

// The colour-space names, filled from the shared configuration on first request. Its mutex is
// taken before the configuration lock, never after it.
struct ColorSpaceList {
    std::mutex mutex;
    StringVector names;
};

ColorSpaceList& colorSpaceList() {
    static ColorSpaceList* const list = new ColorSpaceList();
    return *list;
}

// The configuration's names behind the three that the built-in processors convert, without
// repeats and without the placeholder names that configurations carry.
void fillColorSpaces(StringVector& names) {
    names << "linear"
          << "sRGB"
          << "Rec709";
    std::shared_lock lock(colorConfigLock());
    const OIIO::ColorConfig& config = sharedColorConfig();
    for (int i = 0, n = config.getNumColorSpaces(); i < n; ++i) {
        const char* name = config.getColorSpaceNameByIndex(i);
        if (!name || !*name) continue;
        const String text(name);
        if (text == "default" || text == "rgb" || text == "RGB") continue;
        if (!names.contains(text, true)) names.push_back(text);
    }
}

// The library's own configuration stands for every "ocio://" name, since this OpenColorIO has
// no built-in ones.
String resolveConfigPath(const String& path) {
    if (path.isEmpty() || path.startsWith("ocio://", true)) return builtInColorConfigPath();
    return path;
}

}  // namespace

void silenceOcioLogging() {
    static const bool silenced = [] {
        try {
            OCIO::SetLoggingLevel(OCIO::LOGGING_LEVEL_NONE);
        } catch (...) {
        }
        return true;
    }();
    (void)silenced;
}

std::shared_mutex& colorConfigLock() {
    static std::shared_mutex* const lock = new std::shared_mutex();
    return *lock;
}

String builtInColorConfigPath() {
    const String module = os::modulePath(nullptr);
    return Path::join(Path::dir(module, false), kOwnConfigFile);
}

OIIO::ColorConfig& sharedColorConfig() {
    static OIIO::ColorConfig* const config = [] {
        silenceOcioLogging();
        auto* made = new OIIO::ColorConfig(resolveConfigPath(String()).buf());
        const std::string error = made->geterror();
        if (!error.empty()) logError("OIIO failed to reset OCIO: %s", error.c_str());
        return made;
    }();
    return *config;
}

void resetColorConfig(const String& path) {
    ColorSpaceList& list = colorSpaceList();
    std::lock_guard listLock(list.mutex);
    list.names.clear();
    const String resolved = resolveConfigPath(path);
    {
        std::unique_lock lock(colorConfigLock());
        OIIO::ColorConfig& config = sharedColorConfig();
        std::string error;
        try {
            if (!config.reset(resolved.buf())) error = config.geterror();
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (!error.empty()) logError("OIIO failed to reset OCIO: %s", error.c_str());
    }
    fillColorSpaces(list.names);
}

}  // namespace impl

StringVector ColorConfig::colorSpaces() {
    impl::ColorSpaceList& list = impl::colorSpaceList();
    std::lock_guard lock(list.mutex);
    if (list.names.empty()) impl::fillColorSpaces(list.names);
    return list.names.dup();
}

}  // namespace qm::vessa_sdk

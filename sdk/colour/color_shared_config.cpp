#include <mutex>
#include <vector>

#include "corelib/log.h"
#include "corelib/private_module.h"
#include "sdk/api/color_config.h"
#include "sdk/colour/color_config_reader.h"
#include "sdk/colour/color_processors.h"

namespace qm::vessa_sdk {
namespace impl {
namespace {

// Where the library's own configuration lies relative to the library's folder, both where it is
// installed and in the build tree.
constexpr const char* kOwnConfigFile = "vessa/ocio/config.ocio";

// Another name a configuration gives a listed space (images and scenes of other configurations
// carry them), and the listed name it stands for.
struct ColorSpaceAlias {
    String alias;
    String name;
};

// The colour-space names and their aliases, filled from the shared configuration on first
// request. Its mutex is taken before the configuration lock, never after it.
struct ColorSpaceList {
    std::mutex mutex;
    StringVector names;
    std::vector<ColorSpaceAlias> aliases;

    void clear() {
        names.clear();
        aliases.clear();
    }
};

ColorSpaceList& colorSpaceList() {
    static ColorSpaceList* const list = new ColorSpaceList();
    return *list;
}

// The listed name equal to `name` ignoring case, or empty.
String listedName(const StringVector& names, const String& name) {
    for (const String& listed : names)
        if (listed.compareNoCase(name) == 0) return listed;
    return String();
}

// The configuration in force (the library's own until a host resets it) and the image module
// once it is loaded, which must be told of every reset. The mutex is taken after the list's,
// never before it.
struct ConfigInForce {
    std::mutex mutex;
    String path;
    ImageIo* loadedModule = nullptr;
};

ConfigInForce& configInForce() {
    static ConfigInForce* const config = new ConfigInForce();
    return *config;
}

String configPathInForce() {
    ConfigInForce& config = configInForce();
    std::lock_guard lock(config.mutex);
    return config.path;
}

// The library's own configuration stands for every "ocio://" name, since this OpenColorIO has
// no built-in ones.
String resolveConfigPath(const String& path) {
    if (path.isEmpty() || path.startsWith("ocio://", true)) return builtInColorConfigPath();
    return path;
}

// The configuration's names behind the three that the built-in processors convert, without
// repeats and without the placeholder names that configurations carry; then the aliases of the
// listed spaces. Read with OpenColorIO itself, so that listing names (every scene's definitions
// do) never loads the image module.
void fillColorSpaces(ColorSpaceList& list) {
    StringVector& names = list.names;
    names << "linear"
          << "sRGB"
          << "Rec709";
    const ColorConfigReader* reader = colorConfigReader();
    if (!reader) return;
    const String path = resolveConfigPath(configPathInForce());
    std::vector<ColorSpaceNames> spaces;
    std::string error;
    if (!reader->readSpaces(path.buf(), spaces, error)) {
        logError("Failed to read the color configuration %s: %s", path.buf(), error.c_str());
        return;
    }
    for (const ColorSpaceNames& space : spaces) {
        const String text(space.name.c_str());
        if (text.isEmpty() || text == "default" || text == "rgb" || text == "RGB") continue;
        const String listed = listedName(names, text);
        if (listed.isEmpty()) names.push_back(text);
        for (const std::string& alias : space.aliases)
            list.aliases.push_back({String(alias.c_str()), listed.isEmpty() ? text : listed});
    }
}

// The list, filled when it is empty; the caller holds its mutex.
ColorSpaceList& filledList(ColorSpaceList& list) {
    if (list.names.empty()) fillColorSpaces(list);
    return list;
}

// Makes the configuration at `path` (resolved as above) the one in force.
void applyConfig(ImageIo& io, const String& path) {
    silenceOcioLogging();
    std::unique_lock lock(colorConfigLock());
    std::string error;
    if (!io.resetColorConfig(resolveConfigPath(path).buf(), error))
        logError("OIIO failed to reset OCIO: %s", error.c_str());
}

}  // namespace

void silenceOcioLogging() {
    // Loading the reader's module silences it.
    colorConfigReader();
}

// Loaded on the first call from any thread, once; the module is never released.
const ColorConfigReader* colorConfigReader() {
    static const ColorConfigReader* const reader = makeFromPrivateModule<CreateColorConfigReader>(
        kColorConfigModule, kCreateColorConfigReader);
    return reader;
}

std::shared_mutex& colorConfigLock() {
    static std::shared_mutex* const lock = new std::shared_mutex();
    return *lock;
}

String builtInColorConfigPath() {
    return besideLibrary(kOwnConfigFile);
}

// Loaded on the first call from any thread, once; the module is never released.
ImageIo* imageIo() {
    static ImageIo* const io = []() -> ImageIo* {
        ImageIo* made = makeFromPrivateModule<CreateImageIo>(kImageIoModule, kCreateImageIo);
        if (made) {
            ConfigInForce& config = configInForce();
            std::lock_guard lock(config.mutex);
            applyConfig(*made, config.path);
            config.loadedModule = made;
        }
        if (made) applySharedImageCache(*made);
        return made;
    }();
    return io;
}

void resetColorConfig(const String& path) {
    {
        // A module not loaded yet takes the configuration in force when it loads.
        ConfigInForce& config = configInForce();
        std::lock_guard lock(config.mutex);
        config.path = path;
        if (config.loadedModule) applyConfig(*config.loadedModule, path);
    }
    ColorSpaceList& list = colorSpaceList();
    std::lock_guard listLock(list.mutex);
    list.clear();
    fillColorSpaces(list);
}

String colorSpaceOfAlias(const String& alias) {
    ColorSpaceList& list = colorSpaceList();
    std::lock_guard lock(list.mutex);
    for (const ColorSpaceAlias& entry : filledList(list).aliases)
        if (entry.alias.compareNoCase(alias) == 0) return entry.name;
    return String();
}

}  // namespace impl

StringVector ColorConfig::colorSpaces() {
    impl::ColorSpaceList& list = impl::colorSpaceList();
    std::lock_guard lock(list.mutex);
    return impl::filledList(list).names.dup();
}

}  // namespace qm::vessa_sdk

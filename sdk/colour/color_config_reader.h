#pragma once

#include <string>
#include <vector>

// What the library reads of colour configurations through the colour library itself, behind one
// interface of plain types: the names a configuration lists and what the colour library's own
// current configuration makes of a text. The implementation lies in a private module beside the
// library (vessa/vessa_color_config.so), opened on the first such question: the colour library
// and what it links would otherwise cost every program that links the SDK several milliseconds
// at start.
namespace qm::vessa_sdk::impl {

// One colour space of a configuration: its name (empty when it has none) and its aliases.
struct ColorSpaceNames {
    std::string name;
    std::vector<std::string> aliases;
};

class ColorConfigReader {
public:
    virtual ~ColorConfigReader() = default;
    // The spaces of the configuration file at `path` in its order; false with `error` set when
    // the file cannot be read as a configuration.
    virtual bool readSpaces(const char* path, std::vector<ColorSpaceNames>& spaces,
                            std::string& error) const = 0;
    // The space that the colour library's current configuration (from its environment variable,
    // or none) names in `text`, and that configuration's default space (empty when it has none);
    // false when there is no such configuration or it fails.
    virtual bool parseWithCurrentConfig(const char* text, std::string& name,
                                        std::string& defaultSpace) const = 0;
};

// The module's entry point: a new reader, the colour library's logging already silenced.
using CreateColorConfigReader = ColorConfigReader* (*)();
constexpr const char* kColorConfigModule = "vessa_color_config.so";
constexpr const char* kCreateColorConfigReader = "vessa_createColorConfigReader";

// The process's reader, loaded once on first use from any thread; null, after one logged error,
// when the module cannot be loaded.
const ColorConfigReader* colorConfigReader();

}  // namespace qm::vessa_sdk::impl

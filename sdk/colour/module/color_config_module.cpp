#include <OpenColorIO/OpenColorIO.h>

#include <exception>
#include <new>

#include "corelib/export.h"
#include "sdk/colour/color_config_reader.h"

namespace OCIO = OCIO_NAMESPACE;

namespace qm::vessa_sdk::impl {
namespace {

class OcioConfigReader final : public ColorConfigReader {
public:
    bool readSpaces(const char* path, std::vector<ColorSpaceNames>& spaces,
                    std::string& error) const override {
        try {
            const OCIO::ConstConfigRcPtr config = OCIO::Config::CreateFromFile(path);
            for (int i = 0, n = config->getNumColorSpaces(); i < n; ++i) {
                const char* name = config->getColorSpaceNameByIndex(i);
                ColorSpaceNames& space = spaces.emplace_back();
                space.name = name ? name : "";
                const OCIO::ConstColorSpaceRcPtr found =
                    name ? config->getColorSpace(name) : OCIO::ConstColorSpaceRcPtr();
                for (size_t a = 0, count = found ? found->getNumAliases() : 0; a < count; ++a)
                    space.aliases.emplace_back(found->getAlias(a));
            }
            return true;
        } catch (const std::exception& e) {
            error = e.what();
            return false;
        }
    }

    bool parseWithCurrentConfig(const char* text, std::string& name,
                                std::string& defaultSpace) const override {
        try {
            const OCIO::ConstConfigRcPtr config = OCIO::GetCurrentConfig();
            if (!config) return false;
            const OCIO::ConstColorSpaceRcPtr space = config->getColorSpace(OCIO::ROLE_DEFAULT);
            defaultSpace = space && space->getName() ? space->getName() : "";
            // The name search of old, not the file rules that replace it: the text need not be a
            // file name, and a rule's fallback space would hide "no space named here".
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
            const char* found = config->parseColorSpaceFromString(text);
#pragma GCC diagnostic pop
            name = found ? found : "";
            return true;
        } catch (...) {
            return false;
        }
    }
};

}  // namespace
}  // namespace qm::vessa_sdk::impl

QM_C_API qm::vessa_sdk::impl::ColorConfigReader* vessa_createColorConfigReader() {
    // The library reports failures itself; the colour library's own messages would only repeat
    // them on the console.
    try {
        OCIO::SetLoggingLevel(OCIO::LOGGING_LEVEL_NONE);
    } catch (...) {
    }
    return new (std::nothrow) qm::vessa_sdk::impl::OcioConfigReader();
}

/*
 * Forwards each call to the implementation behind the handle, m_impl. An orphan, a handle whose
 * m_impl is null, answers false, an empty text or an Svg built from null, without any message, so
 * a caller cannot tell an orphan from an empty answer by the text alone.
 */
#include "sdk/api/lib_info_handle.h"

namespace qm::vessa_sdk {

bool LibInfo::load(String path) {
    return m_impl && m_impl->load(path);
}

bool LibInfo::ok() const {
    return m_impl && m_impl->ok();
}

Svg LibInfo::renderSvg(int xres, int yres, uint32 bg, bool bgr) const {
    return m_impl ? Svg(m_impl->renderSvg(xres, yres, bg, bgr)) : Svg(nullptr);
}

String LibInfo::summary(Scene scene) const {
    return m_impl ? m_impl->summary(scene.impl()) : String();
}

// The texts, each read by the operation of its name.
#define VESSA_SDK_LIB_INFO_TEXTS(X) \
    X(status)                       \
    X(name)                         \
    X(author)                       \
    X(description)                  \
    X(url)                          \
    X(prefix)                       \
    X(version)                      \
    X(sdkVersion)                   \
    X(id)                           \
    X(file)                         \
    X(libPath)                      \
    X(libHash)                      \
    X(vnfText)                      \
    X(svgIcon)

// One name serves as both handle method and implementation operation: X(url) becomes
// LibInfo::url() calling m_impl->url(). A name that LibInfo does not declare stops the build.
#define VESSA_SDK_LIB_INFO_TEXT(operation)              \
    String LibInfo::operation() const {                 \
        return m_impl ? m_impl->operation() : String(); \
    }
VESSA_SDK_LIB_INFO_TEXTS(VESSA_SDK_LIB_INFO_TEXT)
#undef VESSA_SDK_LIB_INFO_TEXT
#undef VESSA_SDK_LIB_INFO_TEXTS

}  // namespace qm::vessa_sdk

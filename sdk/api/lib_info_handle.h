#pragma once

#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "sdk/api/interfaces/i_lib_info.h"
#include "sdk/api/scene_handle.h"
#include "sdk/api/svg_handle.h"

namespace qm::vessa_sdk {

// One node library: the built-in set, a node-definition file or a node-library module, with the
// information its definition text declares and the outcome of its loading.
class QM_API LibInfo : public RefersTo<interfaces::ILibInfo> {
public:
    using RefersTo::RefersTo;

    // Loads a node-definition file or a node-library module into this object.
    bool load(String path);
    bool ok() const;
    // What failed in the last load; empty when the library is fine.
    String status() const;
    // A description of several lines, for the scene's library list.
    String summary(Scene scene) const;
    String name() const;
    String author() const;
    String description() const;
    String url() const;
    String prefix() const;
    String version() const;
    String sdkVersion() const;
    String id() const;
    String file() const;
    String libPath() const;
    String libHash() const;
    String vnfText() const;
    String svgIcon() const;
    // A new document with the library's icon rendered into it (Svg::render); an orphan gives an
    // orphan.
    Svg renderSvg(int xres, int yres, uint32 bg = 0, bool bgr = false) const;
};

}  // namespace qm::vessa_sdk

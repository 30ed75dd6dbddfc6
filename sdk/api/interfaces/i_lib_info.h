#pragma once

#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/types.h"
#include "sdk/api/interfaces/forward_types.h"

namespace qm::vessa_sdk::interfaces {

// One node library: the built-in set, a node-definition file or a node-library module, with the
// information its definition text declares about it. Operations in slot order, after the three
// of IRefCounted.
class QM_API ILibInfo : public IRefCounted {
public:
    virtual bool load(const String& path) = 0;
    // Whether the last load succeeded, and what failed when it did not.
    virtual bool ok() const = 0;
    virtual String status() const = 0;
    // A description of several lines, for the scene's library list.
    virtual String summary(IScene* scene) const = 0;
    virtual String name() const = 0;
    virtual String author() const = 0;
    virtual String description() const = 0;
    virtual String url() const = 0;
    virtual String prefix() const = 0;
    virtual String version() const = 0;
    virtual String sdkVersion() const = 0;
    virtual String id() const = 0;
    virtual String file() const = 0;
    virtual String libPath() const = 0;
    virtual String libHash() const = 0;
    virtual String vnfText() const = 0;
    virtual String svgIcon() const = 0;
    virtual ISvg* renderSvg(int xres, int yres, uint32 background, bool bgr) const = 0;

protected:
    ~ILibInfo() override = default;
};

}  // namespace qm::vessa_sdk::interfaces

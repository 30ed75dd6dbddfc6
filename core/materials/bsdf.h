// The scattering functions that the layered materials own: a microfacet lobe with its interior
// medium, a rough diffuse lobe, a random-walk subsurface lobe. Each fills a per-hit record of its
// own size in the caller's scratch and is read-only while rendering.
#pragma once

#include "corelib/types.h"

namespace qm::vessa {

struct ShadingState;

// Objects are owned and destroyed through their concrete classes, so the interface has no
// virtual destructor.
class Bsdf {
public:
    virtual bool reflects() const = 0;
    virtual bool transmits() const = 0;
    // Transmits without refracting: light passes straight through a thin sheet.
    virtual bool isThinTransmitter() const = 0;
    virtual bool refracts() const = 0;
    // The range of the smoothness the function can have at a hit (1 - roughness).
    virtual float minSmoothness() const = 0;
    virtual float maxSmoothness() const = 0;
    // Whether the function's colour varies over the surface.
    virtual bool isTextured() const = 0;
    // The bytes of the per-hit record `setup` fills; materials size their scratch by it.
    virtual uint32 recordSize() const = 0;
    // Fills `record` (recordSize() bytes, 16-byte aligned) for a hit of `state`: etaView holds
    // the indices on the view side, etaFar (null: the function's own) those on the far side,
    // heroIndex the path's hero wavelength (0..7). With `withMedium` the function publishes its
    // interior medium's spectra into the state.
    virtual void setup(void* record, ShadingState& state, const float (&etaView)[8],
                       const float* etaFar, uint8 heroIndex, bool withMedium) const = 0;

protected:
    ~Bsdf() = default;
};

}  // namespace qm::vessa

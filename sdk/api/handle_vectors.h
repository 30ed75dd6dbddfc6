#pragma once

#include "corelib/export.h"
#include "sdk/api/handle_vector.h"

namespace qm::vessa_sdk {

// Declared exported here too: a vector of a class seen hidden would be hidden in the library.
class QM_API EnumItem;
class QM_API Input;
class QM_API Layout;
class QM_API Node;
class QM_API Output;
class QM_API Path;
class QM_API Svg;

// The vectors of the scene model's handles, one per element class; the library holds their
// members, so hosts call them rather than compiling copies of their own.
#define VESSA_SDK_HANDLE_VECTORS(X) \
    X(EnumItem)                     \
    X(Input)                        \
    X(Layout)                       \
    X(Node)                         \
    X(Output)                       \
    X(Path)

#define VESSA_SDK_DECLARE_HANDLE_VECTOR(Element) \
    extern template class HandleVector<Element>; \
    using Element##Vector = HandleVector<Element>;
VESSA_SDK_HANDLE_VECTORS(VESSA_SDK_DECLARE_HANDLE_VECTOR)
#undef VESSA_SDK_DECLARE_HANDLE_VECTOR

// An SvgVector's unused slots, and its reads past the size, hold new empty documents rather than
// orphans: what Svg's default constructor makes.
struct QM_API NewSvgDocument {
    static Svg make();
};
extern template class HandleVector<Svg, NewSvgDocument>;
using SvgVector = HandleVector<Svg, NewSvgDocument>;

}  // namespace qm::vessa_sdk

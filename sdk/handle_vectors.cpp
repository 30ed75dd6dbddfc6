/*
 * Instantiates HandleVector for the listed element types, so the member templates are compiled in
 * this source.
 */
#include "sdk/handle_vectors.h"

#include "sdk/enum_item_handle.h"
#include "sdk/handle_vector_members.h"
#include "sdk/input_handle.h"
#include "sdk/layout_handle.h"
#include "sdk/node_handle.h"
#include "sdk/output_handle.h"
#include "sdk/path_handle.h"
#include "sdk/svg_handle.h"

namespace qm::vessa_sdk {

#define VESSA_SDK_DEFINE_HANDLE_VECTOR(Element) template class HandleVector<Element>;
VESSA_SDK_HANDLE_VECTORS(VESSA_SDK_DEFINE_HANDLE_VECTOR)
#undef VESSA_SDK_DEFINE_HANDLE_VECTOR

Svg NewSvgDocument::make() {
    return Svg();
}
// Svg names its own maker, so out-of-range reads return what NewSvgDocument::make() builds.
template class HandleVector<Svg, NewSvgDocument>;

}  // namespace qm::vessa_sdk

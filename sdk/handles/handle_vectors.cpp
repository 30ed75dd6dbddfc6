/*
 * Explicitly instantiates HandleVector for each listed element type, so that code elsewhere can
 * link to the members without compiling their bodies.
 */
#include "sdk/api/handle_vectors.h"

#include "sdk/api/enum_item_handle.h"
#include "sdk/handles/handle_vector_members.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/layout_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/output_handle.h"
#include "sdk/api/path_handle.h"
#include "sdk/api/svg_handle.h"

namespace qm::vessa_sdk {

#define VESSA_SDK_DEFINE_HANDLE_VECTOR(Element) template class HandleVector<Element>;
VESSA_SDK_HANDLE_VECTORS(VESSA_SDK_DEFINE_HANDLE_VECTOR)
#undef VESSA_SDK_DEFINE_HANDLE_VECTOR

Svg NewSvgDocument::make() {
    return Svg();
}
// Written out by itself because it names a second template argument, which the list's macro does
// not pass.
template class HandleVector<Svg, NewSvgDocument>;

}  // namespace qm::vessa_sdk

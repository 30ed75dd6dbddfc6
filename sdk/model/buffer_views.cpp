#include "sdk/model/buffer_views.h"

#include "sdk/api/interfaces/i_attr.h"

namespace qm::vessa_sdk {

BufRef viewAs(const BufRef& buffer, DataType type) {
    BufRef view = buffer;
    view.type = type;
    view.takeOwnership = false;
    if (buffer.type == type ||
        (buffer.typeSize() == typeSize(type) && buffer.typeElemSize() == typeElemSize(type)))
        return view;
    const double scale = static_cast<double>(buffer.typeSize()) / typeSize(type);
    view.count = static_cast<uint64>(static_cast<double>(buffer.count) * scale);
    view.offset = static_cast<uint64>(static_cast<double>(buffer.offset) * scale);
    view.stride = typeSize(type);
    return view;
}

BufRef storedBufferAs(const interfaces::IInput* input, DataType type) {
    // The kind is asked first: reading another kind as a buffer would log a refusal.
    const auto* attr = dynamic_cast<const interfaces::IAttr*>(input);
    BufRef buffer;
    if (!attr || !attr->isBuffer(DataType::Null) || !input->asBuffer(buffer, false, nullptr))
        return BufRef{nullptr, type, 0, 0, 0, false};
    return viewAs(buffer, type);
}

}  // namespace qm::vessa_sdk

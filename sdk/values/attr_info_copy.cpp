#include "sdk/values/attr_info.h"

namespace qm::vessa_sdk::impl {

namespace {

// A value that holds nothing of `from`'s: texts, buffers, matrices and node references are
// copied or taken again.
Value copied(const Value& from) {
    Value to(from.tag);
    switch (from.tag) {
        case AttrType_String:
            to.setString(from.asString(String()));
            break;
        case AttrType_Node: {
            interfaces::INode* node = nullptr;
            from.getNode(node);
            to.setNode(node);
            break;
        }
        case AttrType_Buffer: {
            BufRef data;
            from.getBuffer(data);
            to.setBuffer(data);
            break;
        }
        case AttrType_Array:
        case AttrType_Object:
            // A description keeps the element kind of a list, never the elements.
            to.payload[Value::kElementTypeWord] = from.payload[Value::kElementTypeWord];
            break;
        case AttrType_Mat3:
        case AttrType_Mat4:
            // The components live in a block of the value's own.
            to = from;
            to.detachMatrix();
            break;
        default:
            to = from;
            break;
    }
    return to;
}

}  // namespace

AttrInfo* AttrInfo::copy() const {
    auto* result = new AttrInfo(m_boundsKind);
    result->m_defaultValue = copied(m_defaultValue);
    if (m_bounds)
        result->m_bounds.reset(new Bounds{copied(m_bounds->min), copied(m_bounds->max),
                                          copied(m_bounds->softMin), copied(m_bounds->softMax)});
    // Items get their own copies too: the enum parser adds languages to an item's texts. A
    // list still to be read on first use stays unread in the copy (reading a colour
    // configuration is costly); the lock keeps a reader from adding it meanwhile.
    {
        std::lock_guard lock(pendingItemsLock());
        for (const EnumItem* item : m_enumItems) {
            auto* twin =
                new EnumItem(item->index(), item->intValue(), item->realValue(), item->strValue());
            twin->labels() = const_cast<EnumItem*>(item)->labels();
            twin->helps() = const_cast<EnumItem*>(item)->helps();
            result->m_enumItems.push_back(twin);
        }
        result->m_pendingItems.store(m_pendingItems.load(std::memory_order_relaxed),
                                     std::memory_order_relaxed);
    }
    result->m_accepted = m_accepted.dup();
    result->m_precision = m_precision;
    result->m_step = m_step;
    result->m_realtime = m_realtime;
    result->m_units = m_units;
    result->m_labels = m_labels;
    result->m_helps = m_helps;
    return result;
}

AttrInfo* AttrInfo::detachIfShared(interfaces::IAttrInfo*& slot) {
    auto* shared = static_cast<AttrInfo*>(slot);
    if (!shared || (!shared->isLifelong() && shared->refCount() <= 1)) return shared;
    AttrInfo* own = shared->copy();
    own->incRef();
    slot = own;
    shared->decRef();
    return own;
}

AttrInfo* AttrInfo::own(interfaces::IAttrInfo*& slot, AttrType kind) {
    if (!slot) {
        slot = new AttrInfo(kind);
        slot->incRef();
    }
    return detachIfShared(slot);
}

}  // namespace qm::vessa_sdk::impl

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "corelib/log.h"
#include "sdk/api/interfaces/i_attr_info.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"

// The setters of the kinds an input owns storage for: text, node references and buffers.
namespace qm::vessa_sdk::impl {

namespace {

const char* storedText(const Value& value) {
    const auto* text = reinterpret_cast<const char*>(value.payload[Value::kPointerWord]);
    return text ? text : "";
}

void* storedBlock(const Value& value) {
    return value.tag == AttrType_Buffer
               ? reinterpret_cast<void*>(value.payload[Value::kPointerWord])
               : nullptr;
}

String bufferText(const BufRef& buffer) {
    return String::format("type=%s count=%s stride=%s offset=%s takeOwnership=%s",
                          dataTypeName(buffer.type), String(buffer.count).buf(),
                          String(buffer.stride).buf(), String(buffer.offset).buf(),
                          buffer.takeOwnership ? "true" : "false");
}

}  // namespace

// ---- Text ----

bool Input::setString(String value) {
    return set(value.buf());
}

bool Input::set(const char* text) {
    const char* incoming = text ? text : "";
    if (m_value.tag == AttrType_String && std::strcmp(storedText(m_value), incoming) == 0)
        return true;
    typeAdHoc(AttrType_String, true);
    if (m_value.tag != AttrType_String) {
        logError("Cannot set %s '%s' to '%s'.", attrTypeName(m_value.tag), path().buf(),
                 text ? text : "<null>");
        return false;
    }
    // An ad hoc input typed by an empty text holds what it held: no text.
    if (!*incoming && !*storedText(m_value)) return true;
    if (*incoming && m_info && m_info->isEnum() && !m_info->findEnumItem(String(incoming)) &&
        m_name != "colorSpace")
        logWarning("Setting %s '%s' to non-existent enum value '%s'.", attrTypeName(m_value.tag),
                   path().buf(), incoming);
    // The previous text is handed to the node's observers and undo, so it stays alive until then.
    Value previous = m_value;
    m_value = Value(AttrType_String);
    m_value.setString(String(incoming));
    if (m_node) m_node->notifyInputChanged(this, previous);
    previous.clear();
    return true;
}

// ---- Node references ----

bool Input::setNode(interfaces::INode* node) {
    interfaces::INode* current = nullptr;
    if (m_value.getNode(current) && current == node) return true;
    // Cast once: the cycle test and the referrer list both need the model's node.
    Node* target = modelNode(node);
    if (node && m_node) {
        if (node->scene(false) != m_node->scene(false)) {
            logError("Cannot assign '%s' to '%s', it is in a different scene.", node->name().buf(),
                     path().buf());
            return false;
        }
        if (node == m_node) {
            logError("Cannot assign '%s' to itself at '%s'.", node->name().buf(), path().buf());
            return false;
        }
        if (target && Node::dependsOn(target, m_node)) {
            logError("Cannot assign '%s' to '%s', as it would create a cycle.", node->name().buf(),
                     path().buf());
            return false;
        }
    }
    typeAdHoc(AttrType_Node, true);
    if (m_value.tag != AttrType_Node) {
        logError("Cannot set %s '%s' to Node.", attrTypeName(m_value.tag), path().buf());
        return false;
    }
    if (node) {
        node->incRef();
        node->setDirty(true);
    }
    // The previous value keeps its reference through the notification.
    const Value previous = m_value;
    releaseHeldNode();
    m_value.payload[Value::kPointerWord] = reinterpret_cast<uint64>(node);
    trackHeldNode(target);
    if (m_node) m_node->notifyInputChanged(this, previous);
    if (current) {
        current->setDirty(true);
        current->decRef();
    }
    return true;
}

void Input::trackHeldNode() {
    interfaces::INode* held = nullptr;
    m_value.getNode(held);
    trackHeldNode(modelNode(held));
}

// Every change of the value released the node it held first, so a listed input still holds the
// node that lists it.
void Input::trackHeldNode(Node* node) {
    if (m_listed || !node) return;
    node->addReferrer(this);
    m_listed = true;
}

Node* Input::heldNode() const {
    if (!m_listed) return nullptr;
    // Listed only for a model node (trackHeldNode), whose pointer the value keeps as an INode.
    return static_cast<Node*>(
        reinterpret_cast<interfaces::INode*>(m_value.payload[Value::kPointerWord]));
}

void Input::releaseHeldNode() {
    if (!m_listed) return;
    heldNode()->dropReferrer(this);
    m_listed = false;
}

// ---- Buffers ----

// The caller passed the block this input holds. It stays when the new elements lie densely
// within its bytes; otherwise they are copied, as far as the block reaches, into a new block,
// so that a larger count never reads past the old one.
bool Input::resetStoredBuffer(const BufRef& buffer) {
    const uint64 elementSize = typeSize(buffer.type);
    const uint64 byteSize = buffer.count * elementSize;
    const uint64 heldBytes = m_value.payload[Value::kByteSizeWord];
    const Value previous = m_value;
    const bool dense = buffer.effectiveStride() == elementSize && buffer.offset == 0;
    if (!dense || byteSize > heldBytes) {
        auto* copy = static_cast<char*>(std::calloc(1, byteSize + Value::kBufferSlack));
        if (!copy) {
            logError("Cannot set %s '%s' to  BufRef [%s].", attrTypeName(m_value.tag), path().buf(),
                     bufferText(buffer).buf());
            return false;
        }
        const auto* held = static_cast<const char*>(buffer.ptr);
        for (uint64 k = 0; k < buffer.count; ++k) {
            const uint64 from = buffer.offset + k * buffer.effectiveStride();
            if (from > heldBytes || heldBytes - from < elementSize) break;
            std::memcpy(copy + k * elementSize, held + from, elementSize);
        }
        m_value.payload[Value::kPointerWord] = reinterpret_cast<uint64>(copy);
    }
    m_value.payload[Value::kCountWord] = buffer.count;
    m_value.payload[Value::kByteSizeWord] = byteSize;
    m_value.payload[Value::kElementTypeWord] = static_cast<uint32>(buffer.type);
    m_value.payload[Value::kOffsetWord] = 0;
    const bool changed =
        previous.payload[Value::kCountWord] != buffer.count ||
        previous.payload[Value::kElementTypeWord] != m_value.payload[Value::kElementTypeWord];
    if (changed && m_node) m_node->notifyInputChanged(this, previous);
    if (storedBlock(previous) != storedBlock(m_value)) std::free(storedBlock(previous));
    return true;
}

bool Input::setBuffer(BufRef buffer) {
    typeAdHoc(AttrType_Buffer, true);
    dropStash();
    void* held = storedBlock(m_value);
    // A block handed over with a refused buffer is freed here: the caller gave it up.
    auto refuse = [&] {
        if (buffer.takeOwnership && buffer.ptr != held) std::free(buffer.ptr);
        return false;
    };
    auto refuseLogged = [&] {
        logError("Cannot set %s '%s' to  BufRef [%s].", attrTypeName(m_value.tag), path().buf(),
                 bufferText(buffer).buf());
        return refuse();
    };
    if (m_value.tag != AttrType_Buffer) return refuseLogged();
    const bool hasData = buffer.ptr && buffer.count != 0;
    if (!hasData) {
        const Value previous = m_value;
        m_value = Value(AttrType_Buffer);
        m_value.payload[Value::kElementTypeWord] = static_cast<uint32>(buffer.type);
        if (held && m_node) m_node->notifyInputChanged(this, previous);
        std::free(held);
        if (buffer.takeOwnership && buffer.ptr != held) std::free(buffer.ptr);
        return true;
    }
    const uint64 elementSize = typeSize(buffer.type);
    if (elementSize == 0 || buffer.count > (UINT64_MAX - Value::kBufferSlack) / elementSize)
        return refuseLogged();
    if (buffer.effectiveStride() < elementSize) {
        logError("cannot use stride=%s with %s buffer (elemSize=%zu).", String(buffer.stride).buf(),
                 dataTypeName(buffer.type), static_cast<size_t>(elementSize));
        return refuse();
    }
    if (buffer.takeOwnership && buffer.effectiveStride() != elementSize) {
        logError("cannot take ownership of %s buffer with elemSize=%zu and stride=%s.",
                 dataTypeName(buffer.type), static_cast<size_t>(elementSize),
                 String(buffer.stride).buf());
        return refuse();
    }
    if (held && buffer.ptr == held) return resetStoredBuffer(buffer);
    Value next(AttrType_Buffer);
    if (!next.setBuffer(buffer)) return refuseLogged();
    Value previous = m_value;
    storeChanged(next, previous);
    previous.clear();
    return true;
}

}  // namespace qm::vessa_sdk::impl

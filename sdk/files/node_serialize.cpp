// A node's text form is the scene files' work; the node model only names the operation.
#include "corelib/string_io.h"
#include "sdk/files/vsa_writer.h"
#include "sdk/model/node.h"

namespace qm::vessa_sdk::impl {

String Node::serialize(bool withDependencies, bool writeDefaults) {
    const bool wasSerializing = m_serializing;
    m_serializing = true;
    StringIO text;
    writeVsaNode(this, text, writeDefaults, withDependencies);
    m_serializing = wasSerializing;
    return text.str();
}

}  // namespace qm::vessa_sdk::impl

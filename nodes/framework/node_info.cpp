#include "nodes/framework/node_info.h"

#include "corelib/log.h"
#include "sdk/api/interfaces/i_attr.h"
#include "sdk/api/interfaces/i_output.h"

namespace qm::vessa_sdk::nodes {

namespace {

bool initFailed(const String& name) {
    logWarning("nodeInit() failed for %s", name.buf());
    return false;
}

}  // namespace

bool bindInput(const interfaces::INode& node, const String& name, AttrType type,
               const interfaces::IInput*& input, bool& uvCoord) {
    const interfaces::IInput* found = node.findInput(name);
    if (!found) {
        logError("Input '%s' not found on node '%s'.", name.buf(), node.name().buf());
        return initFailed(name);
    }
    // Init is the one place that asks an input for its kind; the cast is not on a hot path.
    const auto* attr = dynamic_cast<const interfaces::IAttr*>(found);
    if (!attr || attr->type() != type) {
        logError("Wrong type for '%s': %s.", attr ? attr->path().buf() : name.buf(),
                 attr ? attr->typeString().buf() : "unknown");
        return initFailed(name);
    }
    uvCoord = attr->name() == "uvCoord";
    input = found;
    return true;
}

bool bindOutput(const interfaces::INode& node, OutputInfo& binding) {
    binding.output = node.output(binding.name);
    if (binding.output) return true;
    logError("Output '%s' not found on node '%s'.", binding.name.buf(), node.name().buf());
    return initFailed(binding.name);
}

bool prepFailed(const String& name, bool nullInput) {
    if (nullInput) logError("Cannot prep '%s' due to null input.", name.buf());
    logWarning("nodePrep() failed for %s", name.buf());
    return false;
}

bool outOfMemory(const char* step, const interfaces::INode* node) {
    // Logging allocates too; when even that fails the false result has to speak for itself.
    try {
        logError("%s() failed for node '%s': out of memory.", step, node->name().buf());
    } catch (...) {
    }
    return false;
}

}  // namespace qm::vessa_sdk::nodes

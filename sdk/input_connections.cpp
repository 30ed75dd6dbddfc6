#include "sdk/input.h"
#include "sdk/output.h"

// An input's connection to an output of another node. The output keeps the list of its
// connected inputs and one reference to each. Making connections checks kinds and cycles through
// the dependency walk of the hierarchy, and disabled outputs live in the meta area: both come
// with those parts of the node model and fail with a message until then.
namespace qm::vessa_sdk::impl {

interfaces::IOutput* Input::output() const {
    return m_output;
}

void Input::disconnect() {
    if (m_output) m_output->disconnect(this);
}

bool Input::canConnect(interfaces::IOutput* /*output*/) const {
    logUnavailable("connecting");
    return false;
}

bool Input::connect(interfaces::IOutput* /*output*/) {
    logUnavailable("connecting");
    return false;
}

bool Input::canDisableOutput() const {
    logUnavailable("disabling outputs");
    return false;
}

bool Input::outputDisabled() const {
    logUnavailable("disabling outputs");
    return false;
}

bool Input::disableOutput(bool /*disable*/) {
    logUnavailable("disabling outputs");
    return false;
}

interfaces::IOutput* Input::disabledOutput() const {
    logUnavailable("disabling outputs");
    return nullptr;
}

bool Input::isDisabledOutputMeta() const {
    logUnavailable("disabling outputs");
    return false;
}

interfaces::IInput* Input::disabledInput() const {
    logUnavailable("disabling outputs");
    return nullptr;
}

}  // namespace qm::vessa_sdk::impl

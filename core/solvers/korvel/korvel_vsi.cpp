#include "core/solvers/korvel/korvel_vsi.h"

#include "corelib/log.h"

namespace qm::vessa::korvel::cpu {

bool Vsi::buildDenoiseAux2x() {
    return m_denoise && unavailable();
}

bool Vsi::buildDenoiseAux() {
    return m_denoise && unavailable();
}

bool Vsi::unavailable() const {
    logError("Image output is not available in this build.");
    return false;
}

}  // namespace qm::vessa::korvel::cpu

#include "core/shapes/subdivision_refiner.h"

#include "corelib/log.h"
#include "corelib/log_dev.h"
#include "corelib/private_module.h"

namespace qm::vessa::subdiv {
namespace {

void reportError(const char* message) {
    logError("Subdivision: %s", message);
}
void reportWarning(const char* message) {
    logDevWarning("Subdivision: %s", message);
}

}  // namespace

// Loaded on the first call from any thread, once; the module is never released.
const Refiner* refiner() {
    static const Refiner* const made =
        makeFromPrivateModule<CreateRefiner>(kModule, kCreateRefiner, &reportError, &reportWarning);
    return made;
}

}  // namespace qm::vessa::subdiv

#pragma once

#include <functional>

#include "corelib/scoped_registration.h"

namespace qm::vessa {

// Builds the internal multiple-scattering tables of the BSDFs; true on success. The materials
// subsystem registers it.
using BsdfTableBuilder = std::function<bool()>;

// Registers the table builder for the life of the object, then restores the earlier one. Each
// registration starts a fresh once-per-process build, so the tables are built again for it.
class ScopedBsdfTableBuilder {
public:
    explicit ScopedBsdfTableBuilder(BsdfTableBuilder builder);

private:
    ScopedRegistration<BsdfTableBuilder> m_registration;
};

// Builds the tables once with the registered builder under a process-wide lock and answers the
// stored result afterwards. False without a registered builder (nothing is stored then, so a
// later registration can still build them).
bool initBsdfData();

}  // namespace qm::vessa

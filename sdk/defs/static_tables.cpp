#include "sdk/defs/static_tables.h"

namespace qm::vessa_sdk::impl {

const String sourceNameKey("aiName");

}  // namespace qm::vessa_sdk::impl

/*
 * Both objects are built during static initialization, the list empty.
 */
#include "sdk/defs/static_tables.h"

namespace qm::vessa_sdk::impl {

const String sourceNameKey("aiName");

StringVector pbrImageExts;

}  // namespace qm::vessa_sdk::impl

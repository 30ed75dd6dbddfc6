#pragma once

#include "corelib/export.h"
#include "corelib/hash_map.h"
#include "corelib/string.h"

// The choice of localized texts.
namespace qm::os {

// The language code used for localized texts: "en", fixed for the life of the process.
QM_API String currentLocale();

// The text for `language`; else the one for the current locale; else the English one; else the
// empty text. Language codes are compared exactly.
QM_API String localizedItem(const ds::HashMap<String, String>& items, const String& language);

}  // namespace qm::os

/*
 * Picks a localized text by trying language keys in order.
 */
#include "corelib/os/locale.h"

namespace qm::os {

String currentLocale() {
    // Never deleted, so it stays valid during static destruction.
    static const String* const code = new String("en");
    return *code;
}

String localizedItem(const ds::HashMap<String, String>& items, const String& language) {
    for (const String& key : {language, currentLocale(), String("en")}) {
        if (const auto* entry = items.find(key)) return entry->value;
    }
    return String();
}

}  // namespace qm::os

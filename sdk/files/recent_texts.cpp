#include "sdk/files/recent_texts.h"

#include "corelib/fnv.h"
#include "corelib/string_impl.h"

namespace qm::vessa_sdk::impl {

const String& RecentTexts::of(std::string_view text) {
    if (text.size() > kLongest) {
        m_long = qm::impl::fromBytes(text);
        return m_long;
    }
    String& recent = m_slots[fnv1a64(text.data(), text.size()) % kSlots];
    if (qm::impl::bytesOf(recent) != text) recent = qm::impl::fromBytes(text);
    return recent;
}

}  // namespace qm::vessa_sdk::impl

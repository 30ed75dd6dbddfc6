#pragma once

#include <string_view>

#include "corelib/string.h"
#include "corelib/string_impl.h"

namespace qm::vessa_sdk::impl {

// An input's name in one word: one counted reference to the text's record, where a String
// handle takes two words (its table pointer beside the record), and a scene holds millions of
// inputs. Compares and reads as the String it was made from, without a counted copy; `text()`
// hands that String out, as does the conversion where a String is wanted.
class InputName {
public:
    explicit InputName(const String& text) : m_record(recordOf(text)) { m_record->incRef(); }
    InputName(const InputName& other) : m_record(other.m_record) { m_record->incRef(); }
    InputName& operator=(const InputName&) = delete;
    ~InputName() { m_record->decRef(); }

    // The new record is taken before the old one goes, so a name set to itself survives.
    InputName& operator=(const String& text) {
        qm::impl::String* record = recordOf(text);
        record->incRef();
        m_record->decRef();
        m_record = record;
        return *this;
    }

    String text() const { return qm::impl::String::handle(m_record); }
    operator String() const { return text(); }
    std::string_view bytes() const { return {buf(), m_record->length()}; }
    uint64 len() const { return m_record->length(); }
    // As String::buf(): never null.
    const char* buf() const {
        const char* characters = m_record->characters();
        return characters ? characters : "";
    }

    bool operator==(const String& other) const {
        return m_record == recordOf(other) || bytes() == qm::impl::bytesOf(other);
    }
    bool operator==(const InputName& other) const {
        return m_record == other.m_record || bytes() == other.bytes();
    }
    int compareNoCase(const String& other) const { return compareNoCase(qm::impl::bytesOf(other)); }
    int compareNoCase(const InputName& other) const { return compareNoCase(other.bytes()); }

private:
    int compareNoCase(std::string_view theirs) const {
        const std::string_view mine = bytes();
        return qm::impl::compareBytes(mine.data(), mine.size(), theirs.data(), theirs.size(), true);
    }
    // A String never holds null: the empty one refers to the shared empty text.
    static qm::impl::String* recordOf(const String& text) {
        return const_cast<qm::impl::String*>(static_cast<const qm::impl::String*>(text.impl()));
    }

    qm::impl::String* m_record;
};

}  // namespace qm::vessa_sdk::impl

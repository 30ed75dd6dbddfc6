#include "sdk/defs/vnf_tape.h"

#include <cstring>
#include <string>

#include "sdk/defs/vnf_tape_format.h"

namespace qm::vessa_sdk::impl {

namespace {

// Arrays and objects nested deeper than this end the read: a tape is made from a definition
// document, which nests a few levels, and the reader recurses once per level.
constexpr int kMaxTapeDepth = 256;

class TapeReader {
public:
    explicit TapeReader(std::span<const unsigned char> tape)
        : m_at(tape.data()), m_left(tape.size()) {}

    bool done() const { return m_left == 0; }

    template <class T>
    bool number(T& out) {
        if (m_left < sizeof(T)) return false;
        std::memcpy(&out, m_at, sizeof(T));
        skip(sizeof(T));
        return true;
    }

    bool bytes(const void* expected, uint64 size) {
        if (m_left < size || std::memcmp(m_at, expected, size) != 0) return false;
        skip(size);
        return true;
    }

    // A length or count: at most five bytes, the last of them holding at most the top four
    // bits of 32.
    bool varying(uint32& out) {
        uint64 read = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            unsigned char byte = 0;
            if (!number(byte)) return false;
            read |= uint64(byte & 0x7f) << shift;
            if (!(byte & 0x80)) {
                if (read > 0xffffffffu) return false;
                out = uint32(read);
                return true;
            }
        }
        return false;
    }

    bool text(std::string& out) {
        uint32 size = 0;
        if (!varying(size) || m_left < size) return false;
        out.assign(reinterpret_cast<const char*>(m_at), size);
        skip(size);
        return true;
    }

    // A count of items of at least `itemBytes` bytes each, checked against the bytes left.
    bool count(uint32& out, uint64 itemBytes) { return varying(out) && out <= m_left / itemBytes; }

    bool value(VnfJson& out, int depth) {
        unsigned char kind = 0;
        if (!number(kind)) return false;
        switch (kind) {
            case vnf_tape::kNull:
                out = nullptr;
                return true;
            case vnf_tape::kFalse:
            case vnf_tape::kTrue:
                out = kind == vnf_tape::kTrue;
                return true;
            case vnf_tape::kInteger:
                return scalar<int64>(out);
            case vnf_tape::kUnsigned:
                return scalar<uint64>(out);
            case vnf_tape::kReal:
                return scalar<double>(out);
            case vnf_tape::kString: {
                std::string read;
                if (!text(read)) return false;
                out = std::move(read);
                return true;
            }
            case vnf_tape::kArray:
                return depth < kMaxTapeDepth && array(out, depth + 1);
            case vnf_tape::kObject:
                return depth < kMaxTapeDepth && object(out, depth + 1);
            default:
                return false;
        }
    }

private:
    void skip(uint64 size) {
        m_at += size;
        m_left -= size;
    }

    template <class T>
    bool scalar(VnfJson& out) {
        T read{};
        if (!number(read)) return false;
        out = read;
        return true;
    }

    bool array(VnfJson& out, int depth) {
        uint32 size = 0;
        if (!count(size, 1)) return false;
        out = VnfJson::array();
        // Not reserved: a damaged count, though bounded by the bytes left, would ask for 16
        // bytes per byte at every level of nesting at once.
        auto& elements = out.get_ref<VnfJson::array_t&>();
        for (uint32 i = 0; i < size; ++i)
            if (!value(elements.emplace_back(), depth)) return false;
        return true;
    }

    // Members come in the tree's order, which is the map's: each goes in at the end without a
    // search. A key repeated or out of order (a tape not made by the tool) is refused.
    bool object(VnfJson& out, int depth) {
        uint32 size = 0;
        // A member is at least a key's length and a kind byte.
        if (!count(size, 2)) return false;
        out = VnfJson::object();
        auto& members = out.get_ref<VnfJson::object_t&>();
        std::string key;
        for (uint32 i = 0; i < size; ++i) {
            if (!text(key)) return false;
            if (!members.empty() && !(members.rbegin()->first < key)) return false;
            auto placed = members.emplace_hint(members.end(), std::move(key), VnfJson());
            if (!value(placed->second, depth)) return false;
            key = std::string();
        }
        return true;
    }

    const unsigned char* m_at;
    uint64 m_left;
};

}  // namespace

bool readVnfTape(std::span<const unsigned char> tape, uint64 textLength, VnfJson& document) {
    TapeReader reader(tape);
    uint64 madeFrom = 0;
    VnfJson read;
    const bool whole = reader.bytes(vnf_tape::kMagic, sizeof(vnf_tape::kMagic)) &&
                       reader.number(madeFrom) && madeFrom == textLength && reader.value(read, 0) &&
                       reader.done();
    document = whole ? std::move(read) : VnfJson();
    return whole;
}

}  // namespace qm::vessa_sdk::impl

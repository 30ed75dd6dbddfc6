#include "sdk/files/vsx_format.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "corelib/compression.h"
#include "corelib/little_endian.h"
#include "corelib/log.h"
#include "corelib/string_impl.h"
#include "sdk/values/value.h"

namespace qm::vessa_sdk::impl {

namespace {

constexpr unsigned char kMagic[3] = {'V', 'S', 'X'};
constexpr const char* kMagicNames[3] = {"'V' id", "'S' id", "'X' id"};

// Deflate cannot expand data by more than about 1032 to 1: a compressed run announcing more
// than that over the bytes left cannot be whole.
constexpr uint64 kLargestInflation = 1032;

// The file object's own words for a read past its end.
constexpr const char* kBeyondTheFile = "Attempted to read beyond file size.";

bool writeCode(File& file, VsxCommandCode code, const char* name) {
    return writeVsxField(file, static_cast<uint32>(code), name);
}

uint64 bytesLeft(const File& file) {
    return file.pos() < file.len() ? file.len() - file.pos() : 0;
}

}  // namespace

bool writeVsxMagic(File& file) {
    for (int i = 0; i < 3; ++i)
        if (!writeVsxField(file, kMagic[i], kMagicNames[i])) return false;
    return true;
}

VsxMagic probeVsxMagic(File& file) {
    for (int i = 0; i < 3; ++i) {
        unsigned char letter = 0;
        if (!readVsxField(file, letter, kMagicNames[i])) return VsxMagic::Unreadable;
        if (letter != kMagic[i]) return VsxMagic::Absent;
    }
    return VsxMagic::Found;
}

bool readVsxMagic(File& file) {
    return probeVsxMagic(file) == VsxMagic::Found;
}

void logVsxReadFailure(const File& file, const String& name, const String& reason) {
    const String why = reason.isEmpty() ? file.error() : reason;
    logError("Failed to read value: %s (pos: %llu, err: %s).", name.buf(),
             static_cast<unsigned long long>(file.pos()), why.buf());
}

void logVsxWriteFailure(const File& file, const String& name) {
    logError("Failed to write value: %s (file offset %llu).", name.buf(),
             static_cast<unsigned long long>(file.pos()));
}

// Reserved bytes pass through a block of the largest reserved size, not one made per record.
bool readVsxReserved(File& file, uint64 size, const char* name) {
    unsigned char skipped[kVsxHeaderReserved];
    for (uint64 left = size; left != 0;) {
        const uint64 step = std::min<uint64>(left, sizeof skipped);
        if (!file.read(skipped, step)) {
            logError("Failed to read buffer: %s (pos: %llu, err: %s).", name,
                     static_cast<unsigned long long>(file.pos()), file.error().buf());
            return false;
        }
        left -= step;
    }
    return true;
}

bool writeVsxReserved(File& file, uint64 size, const char* name) {
    static const ds::Vector<unsigned char> kFilled(kVsxHeaderReserved, true, 0xFF);
    for (uint64 left = size; left != 0;) {
        const uint64 step = std::min<uint64>(left, kFilled.size());
        if (!file.write(kFilled.data(), step, Compression::None)) {
            logError("Failed to write buffer: %s (file offset %llu).", name,
                     static_cast<unsigned long long>(file.pos()));
            return false;
        }
        left -= step;
    }
    return true;
}

bool writeVsxText(File& file, std::string_view text, const char* name) {
    const std::string_view bytes = text.substr(0, text.find('\0'));
    const uint64 length = bytes.size();
    if (file.write(length) && (length == 0 || file.write(bytes.data(), length, Compression::None)))
        return true;
    logVsxWriteFailure(file, name);
    return false;
}

namespace {

// The bytes of a text whose length has been read, and in the same read the `after` bytes that
// follow it (the command's reserved block), which are then dropped; `left` bytes of the file
// are left to read.
bool readTextBytes(File& file, uint64 length, uint64 after, uint64 left, std::string& text,
                   String& reason) {
    if (length > left) {
        reason = kBeyondTheFile;
        return false;
    }
    try {
        text.resize(length + after);
    } catch (const std::bad_alloc&) {
        reason = "Failed to read file.";
        return false;
    }
    if (length + after != 0 && !file.read(text.data(), length + after)) return false;
    text.resize(length);
    // A String of the bytes ends at the first NUL among them, as a C text would.
    if (const size_t end = text.find('\0'); end != std::string::npos) text.resize(end);
    return true;
}

// The same for a text and the `after` bytes behind it that the file's buffer holds, taken in
// place; false, with nothing consumed, where the buffer holds less (or the text is long: its
// room is had before the bytes are taken), and the caller reads them as usual.
bool takeHeldText(File& file, uint64 length, uint64 after, std::string& text) {
    constexpr uint64 kLongestHeld = 4096;
    if (length > kLongestHeld) return false;
    try {
        text.resize(length);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const unsigned char* bytes = file.readHeld(length + after);
    if (!bytes) return false;
    std::memcpy(text.data(), bytes, length);
    if (const size_t end = text.find('\0'); end != std::string::npos) text.resize(end);
    return true;
}

uint64 heldLength(const unsigned char* bytes) {
    return qm::impl::loadLittleEndian(bytes, sizeof(uint64));
}

}  // namespace

bool readVsxText(File& file, std::string& text, String& reason) {
    uint64 length = 0;
    if (const unsigned char* head = file.readHeld(sizeof length)) {
        length = heldLength(head);
        if (takeHeldText(file, length, 0, text)) return true;
    } else if (!file.read(length)) {
        return false;
    }
    return readTextBytes(file, length, 0, bytesLeft(file), text, reason);
}

void VsxHeldBytes::consume(File& file) {
    if (m_parsed == 0) return;
    file.readHeld(m_parsed);
    m_bytes += m_parsed;
    m_count -= m_parsed;
    m_parsed = 0;
}

// ---- Records ----

bool VsxFileHeader::write(File& file) const {
    return writeVsxField(file, version, "file.version") && writeVsxField(file, time, "file.time") &&
           writeVsxReserved(file, kVsxHeaderReserved, "file.reserved");
}

bool VsxFileHeader::read(File& file) {
    return readVsxField(file, version, "file.version") && readVsxField(file, time, "file.time") &&
           readVsxReserved(file, kVsxHeaderReserved, "file.reserved");
}

bool VsxCreateCommand::write(File& file) const {
    return writeVsxCreate(file, nodeType, nodeName);
}

bool writeVsxCreate(File& file, const String& type, const String& name) {
    const std::string_view typeBytes = qm::impl::bytesOf(type), nameBytes = qm::impl::bytesOf(name);
    if (unsigned char* room = file.writeHeld(sizeof(uint32) + VsxRoom::textSize(typeBytes) +
                                             VsxRoom::textSize(nameBytes) + kVsxCommandReserved)) {
        VsxRoom(room).u32(kVsxCreate).text(typeBytes).text(nameBytes).reserved(kVsxCommandReserved);
        return true;
    }
    return writeCode(file, kVsxCreate, "create.command") &&
           writeVsxField(file, type, "create.type") && writeVsxField(file, name, "create.name") &&
           writeVsxReserved(file, kVsxCommandReserved, "create.reserved");
}

bool VsxCreateCommand::read(File& file) {
    String reason;
    if (!readVsxText(file, typeBytes, reason)) {
        logVsxReadFailure(file, "create.type", reason);
        return false;
    }
    if (std::string_view(nodeType.buf(), nodeType.len()) != typeBytes)
        nodeType = qm::impl::fromBytes(typeBytes);
    return readVsxField(file, nodeName, "create.name") &&
           readVsxReserved(file, kVsxCommandReserved, "create.reserved");
}

bool VsxCreateCommand::readHeld(VsxHeldBytes& held) {
    const uint64 start = held.parsed();
    std::string_view type;
    std::string_view name;
    if (!held.text(type) || !held.text(name) || !held.take(kVsxCommandReserved)) {
        held.rewind(start);
        return false;
    }
    if (qm::impl::bytesOf(nodeType) != type) nodeType = qm::impl::fromBytes(type);
    nodeName = qm::impl::fromBytes(name);
    return true;
}

bool VsxRemoveCommand::read(File& file) {
    return readVsxField(file, nodeName, "remove.name") &&
           readVsxReserved(file, kVsxCommandReserved, "remove.reserved");
}

bool VsxAssignCommand::write(File& file) const {
    return writeVsxAssign(file, valueType, {inputPath.buf(), inputPath.len()});
}

bool writeVsxAssign(File& file, AttrType type, std::string_view path) {
    const std::string_view bytes = path.substr(0, path.find('\0'));
    if (unsigned char* room =
            file.writeHeld(2 * sizeof(uint32) + VsxRoom::textSize(bytes) + kVsxCommandReserved)) {
        VsxRoom(room)
            .u32(kVsxAssign)
            .u32(static_cast<uint32>(type))
            .text(bytes)
            .reserved(kVsxCommandReserved);
        return true;
    }
    return writeCode(file, kVsxAssign, "assign.command") &&
           writeVsxField(file, static_cast<uint32>(type), "assign.type") &&
           writeVsxText(file, path, "assign.path") &&
           writeVsxReserved(file, kVsxCommandReserved, "assign.reserved");
}

// A scene reads one of these for nearly every input it sets. Where the file's buffer holds the
// whole command it is taken from there in place. Else, where the file holds them, the type and
// the path's length come in one read, and the path and the reserved block in another; near the
// end of the file each field is read alone, so that a cut one fails as it would alone.
bool VsxAssignFields::read(File& file) {
    uint32 code = 0;
    uint64 length = 0;
    if (const unsigned char* head = file.readHeld(sizeof code + sizeof length)) {
        code = uint32(qm::impl::loadLittleEndian(head, sizeof code));
        length = heldLength(head + sizeof code);
    } else if (!readHead(file, code, length)) {
        return false;
    }
    valueType = static_cast<AttrType>(code);
    // Most commands of a scene carry no value: what a read of their path would find is only
    // whether the bytes are there.
    inputPath = {};
    if (carriesValue() ? takeHeldText(file, length, kVsxCommandReserved, m_room)
                       : length + kVsxCommandReserved >= length &&
                             file.readHeld(length + kVsxCommandReserved)) {
        if (carriesValue()) inputPath = m_room;
        return true;
    }
    const uint64 left = bytesLeft(file);
    const bool reservedHeld = length <= left && left - length >= kVsxCommandReserved;
    const uint64 after = reservedHeld ? kVsxCommandReserved : 0;
    String reason;
    if (!carriesValue() && length <= left) {
        const uint64 end = file.pos() + length + after;
        if (file.skip(int64(length + after)) != end) {
            logVsxReadFailure(file, "assign.path");
            return false;
        }
    } else if (!readTextBytes(file, length, after, left, m_room, reason)) {
        logVsxReadFailure(file, "assign.path", reason);
        return false;
    } else {
        inputPath = m_room;
    }
    return reservedHeld || readVsxReserved(file, kVsxCommandReserved, "assign.reserved");
}

bool VsxAssignFields::readHeld(VsxHeldBytes& held) {
    const uint64 start = held.parsed();
    uint32 code = 0;
    uint64 length = 0;
    if (!held.u32(code) || !held.u64(length)) {
        held.rewind(start);
        return false;
    }
    const auto type = static_cast<AttrType>(code);
    const unsigned char* path = held.take(length);
    if (!path || !held.take(kVsxCommandReserved)) {
        held.rewind(start);
        return false;
    }
    valueType = type;
    inputPath = {};
    if (carriesValue()) {
        inputPath = {reinterpret_cast<const char*>(path), length};
        inputPath = inputPath.substr(0, inputPath.find('\0'));
    }
    return true;
}

// The code, the type and the path's length are looked at together: most calls find a command
// that carries a value, or a create.
bool VsxAssignFields::passHeldWithoutValue(VsxHeldBytes& held) {
    constexpr uint64 kHead = sizeof(uint32) + sizeof(uint32) + sizeof(uint64);
    const unsigned char* head = held.peek(kHead);
    if (!head || qm::impl::loadLittleEndian(head, sizeof(uint32)) != kVsxAssign ||
        carriesValue(static_cast<AttrType>(qm::impl::loadLittleEndian(head + 4, sizeof(uint32)))))
        return false;
    const uint64 length = heldLength(head + 8);
    const uint64 start = held.parsed();
    if (held.take(kHead) && held.take(length) && held.take(kVsxCommandReserved)) return true;
    held.rewind(start);
    return false;
}

void VsxAssignFields::keepPath() {
    if (inputPath.data() == m_room.data()) return;
    m_room.assign(inputPath);
    inputPath = m_room;
}

bool VsxAssignFields::readHead(File& file, uint32& code, uint64& length) {
    unsigned char head[sizeof code + sizeof length];
    const bool headHeld = bytesLeft(file) >= sizeof head;
    if (headHeld ? !file.read(head, sizeof head) : !file.read(code)) {
        logVsxReadFailure(file, "assign.type");
        return false;
    }
    if (headHeld) {
        code = uint32(qm::impl::loadLittleEndian(head, sizeof code));
        length = heldLength(head + sizeof code);
    } else if (!file.read(length)) {
        logVsxReadFailure(file, "assign.path");
        return false;
    }
    return true;
}

bool VsxConnectCommand::write(File& file) const {
    return writeCode(file, kVsxConnect, "connect.command") &&
           writeVsxField(file, inputPath, "connect.input") &&
           writeVsxField(file, outputPath, "connect.output") &&
           writeVsxReserved(file, kVsxCommandReserved, "connect.reserved");
}

bool VsxConnectCommand::read(File& file) {
    return readVsxField(file, inputPath, "connect.input") &&
           readVsxField(file, outputPath, "connect.output") &&
           readVsxReserved(file, kVsxCommandReserved, "connect.reserved");
}

// ---- Buffer elements ----

bool vsxBufferBytes(DataType type, uint64 count, uint64& bytes) {
    const uint64 size = typeSize(type);
    if (size != 0 && count > UINT64_MAX / size) return false;
    bytes = count * size;
    return true;
}

bool writeVsxBufferData(File& file, const BufRef& compact) {
    // The file object writes each wider component little-endian by itself; where the host's
    // order is the same, the whole run goes out at once.
    const uint64 width = compact.typeElemSize();
    uint64 bytes = 0;
    if (width > 1 && std::endian::native == std::endian::little && compact.ptr &&
        compact.effectiveStride() == compact.typeSize() &&
        vsxBufferBytes(compact.type, compact.count, bytes))
        return file.write(compact.element(0), bytes, Compression::None);
    return file.write(compact, true);
}

bool readVsxBufferData(File& file, DataType type, uint64 byteSize, VsxBlock& block,
                       String& reason) {
    block.reset();
    if (byteSize == 0) return true;
    const uint64 left = bytesLeft(file);
    const uint64 width = typeElemSize(type);
    const bool compressed = width == 1 && left > 0 && file.peek() == '.';
    if (compressed ? byteSize / kLargestInflation > left : byteSize > left) {
        reason = compressed ? "Compressed block cannot hold that many bytes." : kBeyondTheFile;
        return false;
    }
    // Only the slack is cleared: the elements are overwritten by the read.
    block.reset(static_cast<unsigned char*>(std::malloc(byteSize + Value::kBufferSlack)));
    if (!block) {
        reason = "Out of memory.";
        return false;
    }
    std::memset(block.get() + byteSize, 0, Value::kBufferSlack);
    if (compressed) {
        try {
            // The block must announce exactly the buffer's bytes, which is all it may inflate to.
            ds::Vector<unsigned char> bytes;
            if (!file.read(bytes, Compression::Zlib, byteSize) || bytes.size() != byteSize) {
                block.reset();
                return false;
            }
            std::memcpy(block.get(), bytes.data(), byteSize);
            return true;
        } catch (const std::bad_alloc&) {
            reason = "Out of memory.";
            block.reset();
            return false;
        }
    }
    if (!file.read(block.get(), byteSize)) {
        block.reset();
        return false;
    }
    if constexpr (std::endian::native != std::endian::little) {
        unsigned char* bytes = block.get();
        for (uint64 at = 0; width > 1 && at + width <= byteSize; at += width)
            for (uint64 i = 0; i < width / 2; ++i)
                std::swap(bytes[at + i], bytes[at + width - 1 - i]);
    }
    return true;
}

}  // namespace qm::vessa_sdk::impl

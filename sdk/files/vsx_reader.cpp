#include "sdk/files/vsx_reader.h"

#include <string>
#include <string_view>

#include "corelib/log.h"
#include "corelib/string_impl.h"
#include "sdk/api/scene_progress.h"
#include "sdk/files/vsx_format.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/scene/scene.h"

// The command loop and the four commands. The path walk, the setting of values and the
// resolution of references and connections are in vsx_reader_inputs.cpp.
namespace qm::vessa_sdk::impl {

namespace {

// Files below this size read too fast for progress to matter.
constexpr uint64 kVsxProgressBytes = 20000000;

// The bytes of one assign value where the file's buffer holds them all, parsed as the file
// object reads each field; false, with nothing parsed, else. Buffers are left to ValueReader:
// the file reads their elements in blocks.
class HeldValueReader {
public:
    HeldValueReader(VsxHeldBytes& held, Value& value, std::string_view& nodeName,
                    math::Mat4& matrix)
        : m_held(held), m_value(value), m_nodeName(nodeName), m_matrix(matrix) {}

    bool read() {
        switch (m_value.tag) {
#define VESSA_SDK_VSX_READ_HELD_VALUE(Word, Type) \
    case AttrType_##Word:                         \
        return readAs(&Value::set##Word);
            VESSA_SDK_TYPED_VALUES(VESSA_SDK_VSX_READ_HELD_VALUE)
#undef VESSA_SDK_VSX_READ_HELD_VALUE
            default:
                return false;
        }
    }

private:
    // A bool is true for any non-zero byte.
    bool field(bool& value) {
        const unsigned char* byte = m_held.take(1);
        if (byte) value = *byte != 0;
        return byte;
    }
    bool field(int64& value) {
        uint64 bits = 0;
        if (!m_held.u64(bits)) return false;
        value = static_cast<int64>(bits);
        return true;
    }
    bool field(uint64& value) {
        return m_held.u64(value);
    }
    bool field(String& value) {
        std::string_view text;
        if (!m_held.text(text)) return false;
        value = qm::impl::fromBytes(text);
        return true;
    }
    template <class M>
    bool field(M& value) {
        return m_held.doubles(value);
    }

    template <class T>
    bool readAs(bool (Value::*store)(T)) {
        T read{};
        if (!field(read)) return false;
        (m_value.*store)(read);
        return true;
    }
    bool readAs(bool (Value::*)(interfaces::INode*)) {
        return m_held.text(m_nodeName);
    }
    bool readAs(bool (Value::*)(BufRef)) {
        return false;
    }
    // The components stay aside, for setVsxValue: the value holds none.
    bool readAs(bool (Value::*)(math::Mat4)) {
        return field(m_matrix);
    }

    VsxHeldBytes& m_held;
    Value& m_value;
    std::string_view& m_nodeName;
    math::Mat4& m_matrix;
};

// Reads the bytes of one assign value into `value` (of the command's kind), or the referenced
// node's name into `nodeName` for a Node value. Buffer elements are read into a block that the
// value takes over, and the input after it: the bytes are copied once, out of the file. The path
// names the fields in messages only.
class ValueReader {
public:
    ValueReader(File& file, std::string_view path, Value& value, std::string& nodeName)
        : m_file(file), m_path(path), m_value(value), m_nodeName(nodeName) {}

    bool read() {
        switch (m_value.tag) {
#define VESSA_SDK_VSX_READ_VALUE(Word, Type) \
    case AttrType_##Word:                    \
        return readAs(&Value::set##Word, #Word);
            VESSA_SDK_TYPED_VALUES(VESSA_SDK_VSX_READ_VALUE)
#undef VESSA_SDK_VSX_READ_VALUE
            default:
                logError("Impossible %s input type found near file pos %llu.",
                         attrTypeName(m_value.tag), static_cast<unsigned long long>(m_file.pos()));
                return false;
        }
    }

private:
    String path() const {
        return qm::impl::fromBytes(m_path);
    }
    String nameOf(const char* word) const {
        return path() + " (" + word + ")";
    }

    // The field's name (made by `name`) is needed only for the message of a failure.
    template <class T, class Name>
    bool field(T& value, Name name) {
        if (m_file.read(value)) return true;
        logVsxReadFailure(m_file, name());
        return false;
    }

    template <class T>
    bool readAs(bool (Value::*store)(T), const char* word) {
        T read{};
        if (!field(read, [&] { return nameOf(word); })) return false;
        (m_value.*store)(read);
        return true;
    }

    // The name waits for the resolution of references; the value stays without a node.
    bool readAs(bool (Value::*)(interfaces::INode*), const char* word) {
        String reason;
        if (readVsxText(m_file, m_nodeName, reason)) return true;
        logVsxReadFailure(m_file, nameOf(word), reason);
        return false;
    }

    // Whatever stride and offset the file names, its elements are packed, and the value holds
    // them compact.
    bool readAs(bool (Value::*)(BufRef), const char*) {
        uint32 code = 0;
        uint64 count = 0;
        uint32 stride = 0;
        uint32 offset = 0;
        if (!field(code, [&] { return path() + ".type"; }) ||
            !field(count, [&] { return path() + ".count"; }) ||
            !field(stride, [&] { return path() + ".stride"; }) ||
            !field(offset, [&] { return path() + ".offset"; }))
            return false;
        const auto type = static_cast<DataType>(code);
        // Elements without components (Null, unknown codes) have no bytes the file could hold.
        if (code >= static_cast<uint32>(kDataTypeCount) || (count > 0 && typeElemSize(type) == 0)) {
            logVsxReadFailure(m_file, path() + ".type",
                              String::format("Unknown element type %u.", code));
            return false;
        }
        uint64 byteSize = 0;
        if (!vsxBufferBytes(type, count, byteSize)) {
            logVsxReadFailure(m_file, path() + ".count", "Element count too large.");
            return false;
        }
        String reason;
        VsxBlock block;
        if (!readVsxBufferData(m_file, type, byteSize, block, reason)) {
            logVsxReadFailure(m_file, path() + ".buf", reason);
            return false;
        }
        BufRef elements;
        elements.type = type;
        if (byteSize != 0) {
            elements.ptr = block.get();
            elements.count = count;
            elements.takeOwnership = true;
        }
        if (!m_value.setBuffer(elements)) return false;
        block.release();
        return true;
    }

    File& m_file;
    std::string_view m_path;
    Value& m_value;
    std::string& m_nodeName;
};

// Releases what a value read from the file holds (a text, a buffer copy) on every exit, and the
// walk's hold on the matrix read aside.
struct ValueHold {
    Value value;
    VsxWalk& walk;
    math::Mat4 matrix;
    ~ValueHold() {
        value.clear();
        walk.matrix = nullptr;
    }
};

}  // namespace

Node* VsxCommandNode::find(Scene& scene, std::string_view name) {
    // Taken before the lookup: a change racing it moves the version past the one kept.
    const uint64 version = scene.namingVersion();
    if (m_found && version == m_version && name == m_name) return m_node;
    m_node = scene.findNodeByBytes(name);
    m_name.assign(name);
    m_version = version;
    m_found = true;
    return m_node;
}

bool readVsx(Scene* scene, File& file, SceneProgress* progress) {
    if (!scene) return false;
    VsxFileHeader header;
    if (!header.read(file)) return false;
    scene->setFileVersion(header.version);
    scene->setFileTime(header.time);
    scene->clearFileComments();
    return readVsxCommands(*scene, file, progress);
}

bool readVsxCommands(Scene& scene, File& file, SceneProgress* progress) {
    const uint64 length = file.len();
    const uint64 interval = length / kVsxProgressBytes;
    if (progress) progress->onProgress("Reading VSX", interval > 0 ? 0.0 : -1.0);

    VsxPendingReferences references;
    VsxPendingConnections connections;
    VsxWalk walk{file, {}, {}, {}, {}, {}, {}};
    VsxCreates creates;
    const auto progressDue = [&](uint64 k) {
        return progress && interval > 0 && k % interval == 0;
    };
    for (uint64 k = 0; !file.eof(); ++k) {
        if (progressDue(k))
            progress->onProgress("Reading VSX",
                                 static_cast<double>(file.pos()) / static_cast<double>(length));
        VsxHeldBytes held(file);
        // Most commands of a scene are assigns without a value (an array's, an object's), in
        // runs of a few: those the buffer holds whole are passed over together, each counted,
        // up to one due to report progress.
        uint64 passed = 0;
        while ((passed == 0 || !progressDue(k + passed)) &&
               VsxAssignFields::passHeldWithoutValue(held))
            ++passed;
        if (passed > 0) {
            held.consume(file);
            k += passed - 1;
            continue;
        }
        // The code stays unconsumed in `held` for the commands that read on from there.
        uint32 code = 0;
        if (!held.u32(code)) {
            held = VsxHeldBytes();
            if (!readVsxField(file, code, "VSX command")) return false;
        }
        if (code != kVsxCreate && code != kVsxAssign) held.consume(file);
        switch (code) {
            case kVsxCreate:
                if (readVsxCreate(creates, file, held, scene)) continue;
                logError("Failed to parse VSX create node command.");
                return false;
            case kVsxAssign:
                if (readVsxAssign(walk, held, scene, references)) continue;
                logError("Failed to parse VSX assign command.");
                return false;
            case kVsxConnect:
                if (readVsxConnect(file, connections)) continue;
                logError("Failed to parse VSX connect command.");
                return false;
            case kVsxRemove:
                if (readVsxRemove(file, scene)) continue;
                logError("Failed to parse VSX remove node command.");
                return false;
            case kVsxNoOp:
                continue;
            default:
                logError("Unrecognized VSX command '%llu' near file offset %llu.",
                         static_cast<unsigned long long>(code),
                         static_cast<unsigned long long>(file.pos()));
                return false;
        }
    }

    if (progress) progress->onProgress("Resolving references", -1.0);
    resolveVsxReferences(scene, references);
    if (progress) progress->onProgress("Resolving connections", -1.0);
    resolveVsxConnections(scene, walk, connections);
    return !walk.budget.spent();
}

bool readVsxCreate(VsxCreates& creates, File& file, VsxHeldBytes& held, Scene& scene) {
    VsxCreateCommand& command = creates.command;
    const bool whole = command.readHeld(held);
    held.consume(file);
    if (!whole && !command.read(file)) return false;
    const String& type = command.nodeType;
    const String& name = command.nodeName;
    if (name == kTakeOwnershipNode) {
        // Copies of a scene holding it would take the host's buffers over; files never make it,
        // and the commands that set it are passed over.
        logWarning("Skipped node %s: the name is reserved.", name.buf());
        return true;
    }
    interfaces::INode* node = scene.findNode(name);
    if (!node) {
        if (creates.definedType.isEmpty() || type != creates.definedType) {
            if (scene.findDef(type))
                creates.definedType = type;
            else
                logWarning("Node type missing for '%s': an ad hoc '%s' type will be created.",
                           name.buf(), type.buf());
        }
        node = scene.createNode(type, name, String());
        if (!node) {
            logError("Failed to create node '%s' of type '%s'.", name.buf(), type.buf());
            return false;
        }
    }
    if (node->type() != type)
        logWarning("Node type mismatch for '%s': expected '%s', found '%s'.", name.buf(),
                   type.buf(), node->type().buf());
    return true;
}

bool readVsxRemove(File& file, Scene& scene) {
    VsxRemoveCommand command(nullptr);
    if (!command.read(file)) return false;
    if (!scene.findNode(command.nodeName))
        logError("Failed to find node '%s' for removal from scene.", command.nodeName.buf());
    // False for a missing node and for the nodes the scene protects.
    return scene.removeNode(command.nodeName);
}

bool readVsxConnect(File& file, VsxPendingConnections& connections) {
    VsxConnectCommand command(nullptr);
    if (!command.read(file)) return false;
    connections.push_back({command.inputPath, command.outputPath});
    return true;
}

bool readVsxAssign(VsxWalk& walk, VsxHeldBytes& held, Scene& scene,
                   VsxPendingReferences& references) {
    File& file = walk.file;
    VsxAssignFields& command = walk.command;
    const bool headHeld = command.readHeld(held);
    if (!headHeld) {
        held.consume(file);
        if (!command.read(file)) return false;
    }
    if (!command.carriesValue()) {
        held.consume(file);
        return true;
    }
    const AttrType type = command.valueType;

    // A value the buffer holds is parsed before the node is looked up: nothing of it is logged,
    // and the whole command is consumed at once. Else the path leaves the buffer, which the
    // value's read may fill anew.
    ValueHold read{Value(type), walk, {}};
    walk.referenced = {};
    const bool valueHeld =
        headHeld && HeldValueReader(held, read.value, walk.referenced, read.matrix).read();
    if (valueHeld && type == AttrType_Mat4) walk.matrix = &read.matrix;
    held.consume(file);
    if (headHeld && !valueHeld) command.keepPath();

    std::string_view nodeName;
    const InputPath& path = walk.paths.split(command.inputPath, nodeName);
    Node* node = walk.node.find(scene, nodeName);
    if (!node && nodeName != kTakeOwnershipNode) {
        logError("Failed to find node '%s'.", qm::impl::fromBytes(nodeName).buf());
        return false;
    }

    if (!valueHeld) {
        walk.referencedRoom.clear();
        if (!ValueReader(file, command.inputPath, read.value, walk.referencedRoom).read())
            return false;
        walk.referenced = walk.referencedRoom;
    }
    if (!node) return true;  // a value of the reserved node, passed over
    if (!withinPathDepth(*node, path)) return false;

    Input* input = findOrCreateNodeInput(walk, *node, read.value, path);
    if (walk.budget.spent()) return false;
    if (!input) {
        logError(
            "Failed to find or create '%s' as %s (this likely means the type has been changed in "
            "the node definition).",
            qm::impl::fromBytes(command.inputPath).buf(), attrTypeName(type));
        return true;
    }
    if (input->type() == AttrType_Node)
        references.entries.emplace_back(input, references.names.keep(walk.referenced));
    return true;
}

}  // namespace qm::vessa_sdk::impl

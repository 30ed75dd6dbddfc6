#include "sdk/files/vsx_writer.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "corelib/log.h"
#include "corelib/string_impl.h"
#include "sdk/api/interfaces/i_node_iterator.h"
#include "sdk/api/scene_progress.h"
#include "sdk/files/definition_counts.h"
#include "sdk/files/level_path.h"
#include "sdk/files/vsx_format.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/model/output.h"
#include "sdk/model/type_run_answer.h"
#include "sdk/scene/scene.h"
#include "sdk/values/attr_info.h"

namespace qm::vessa_sdk::impl {

namespace {

// ---- Whether a value is worth its bytes ----

bool differs(bool value, bool fallback) {
    return value != fallback;
}
bool differs(int64 value, int64 fallback) {
    return value != fallback;
}
bool differs(uint64 value, uint64 fallback) {
    return value != fallback;
}
// A NaN on either side counts as equal: NaN is no setting worth keeping.
bool differs(double value, double fallback) {
    return !std::isnan(value) && !std::isnan(fallback) && value != fallback;
}
// Vectors, points, quaternions, colours and matrices: some component off by 1e-12 or more.
constexpr double kComponentTolerance = 1e-12;
template <class M>
requires std::is_same_v<typename M::Component, double>
bool differs(const M& value, const M& fallback) {
    constexpr uint64 kCount = sizeof(M) / sizeof(double);
    double a[kCount];
    double b[kCount];
    std::memcpy(a, &value, sizeof a);
    std::memcpy(b, &fallback, sizeof b);
    for (uint64 i = 0; i < kCount; ++i)
        if (std::fabs(a[i] - b[i]) >= kComponentTolerance) return true;
    return false;
}
bool differs(const String& value, const String& fallback) {
    return !(value == fallback);
}
bool differs(interfaces::INode* value, interfaces::INode* /*fallback*/) {
    return value != nullptr;
}
bool differs(const BufRef& value, const BufRef& /*fallback*/) {
    return value.count > 0;
}

// A text or a matrix stored as the kind its description's default holds, compared where both
// are stored: what the typed reads below answer for it, without copies of texts and blocks.
std::optional<bool> storedDiffers(const Input& input) {
    const Value& stored = *input.value();
    auto* info = static_cast<AttrInfo*>(input.attrInfo());
    if (!info || info->defaultValue().tag != stored.tag) return std::nullopt;
    const Value& fallback = info->defaultValue();
    switch (stored.tag) {
        case AttrType_String:
            return !stored.sameAs(fallback);
        case AttrType_Mat3:
        case AttrType_Mat4:
            for (int i = 0; i < stored.matrixSize(); ++i)
                if (std::fabs(stored.component(i) - fallback.component(i)) >= kComponentTolerance)
                    return true;
            return false;
        default:
            return std::nullopt;
    }
}

// Against the default the input's description gives (zero or empty without one); a value that
// cannot be read as its own kind is not written.
bool worthWriting(const Input& input) {
    if (const std::optional<bool> answer = storedDiffers(input)) return *answer;
    switch (input.type()) {
#define VESSA_SDK_VSX_WORTH_WRITING(Word, Type)                   \
    case AttrType_##Word: {                                       \
        Type value{};                                             \
        Type fallback{};                                          \
        if (!input.as##Word(value, false, nullptr)) return false; \
        input.defaultAs##Word(fallback);                          \
        return differs(value, fallback);                          \
    }
        VESSA_SDK_TYPED_VALUES(VESSA_SDK_VSX_WORTH_WRITING)
#undef VESSA_SDK_VSX_WORTH_WRITING
        case AttrType_Array:
        case AttrType_Object:
            return true;
        default:
            return false;
    }
}

// ---- Value bytes ----

// `path` names the input, with the field's suffix, in the message of a failure.
bool valueWriteFailed(const File& file, std::string_view path, const char* field = "") {
    logError("Failed to write value for %s%s (offset: %llu, error: %s).",
             qm::impl::fromBytes(path).buf(), field, static_cast<unsigned long long>(file.pos()),
             file.error().buf());
    return false;
}

template <class T>
bool writeValue(File& file, const T& value, std::string_view path, const char* field = "") {
    return file.write(value) || valueWriteFailed(file, path, field);
}

// A scene's own node without a counted copy of its name.
bool writeValue(File& file, interfaces::INode* node, std::string_view path) {
    if (const Node* model = modelNode(node)) return writeValue(file, model->nameText(), path);
    return writeValue(file, node ? node->name() : String(), path);
}

// The header names each field after the input; the elements follow only when there are any.
bool writeValue(File& file, const BufRef& buffer, std::string_view path) {
    const uint32 type = static_cast<uint32>(buffer.type);
    const uint32 stride = static_cast<uint32>(buffer.effectiveStride());
    const uint32 offset = static_cast<uint32>(buffer.offset);
    if (!writeValue(file, type, path, ".type") ||
        !writeValue(file, uint64{buffer.count}, path, ".count") ||
        !writeValue(file, stride, path, ".stride") || !writeValue(file, offset, path, ".offset"))
        return false;
    if (buffer.count == 0 || !buffer.ptr) return true;
    return writeVsxBufferData(file, buffer) || valueWriteFailed(file, path);
}

// The assign command and the value bytes of its kind; Array, Object and Null carry none. `room`
// holds the command's path when it is not the input's own.
bool writeAssign(File& file, const Input& input, std::string_view path, std::string& room) {
    const bool nodeElement = input.isArrayElement(AttrType_Node);
    if (!writeVsxAssign(file, input.type(), vsxAssignPath(path, nodeElement, room))) return false;
    switch (input.type()) {
#define VESSA_SDK_VSX_WRITE_VALUE(Word, Type)                     \
    case AttrType_##Word: {                                       \
        Type value{};                                             \
        if (!input.as##Word(value, false, nullptr)) return false; \
        return writeValue(file, value, path);                     \
    }
        VESSA_SDK_TYPED_VALUES(VESSA_SDK_VSX_WRITE_VALUE)
#undef VESSA_SDK_VSX_WRITE_VALUE
        default:
            return true;
    }
}

// The walk over one node's inputs. The inputs are read as stored: one shared with the nodes made
// from the same source belongs to none of them, so the node and the path come from the walk.
// One serves every node of a write, so that its texts keep their room.
struct NodeWrite {
    explicit NodeWrite(File& target) : file(target) {}

    File& file;
    DefinitionCounts counts;
    // The typeDefinition of the node being written.
    const Node* definition = nullptr;
    // The path of the input the walk stands at (LevelPath).
    std::string path;
    // Where an assign command's path is made when it is not its input's.
    std::string assignPath;
};

// The walk's path as a String of it would hold it: cut at a NUL among its bytes.
std::string_view pathText(const std::string& path) {
    return std::string_view(path).substr(0, path.find('\0'));
}

// The input's commands and those of its elements or members; the walk's path holds its parent's
// path (or its node's name), as it does again on return.
bool writeVsxInput(NodeWrite& write, interfaces::IInput* anyInput, bool force);

// Every element of an array of objects gets a command for its first plain member, so that the
// reader recreates all of them even when they hold nothing but defaults.
void writeFirstMembers(NodeWrite& write, Input& array) {
    for (uint64 i = 0; i < array.inputCount(); ++i) {
        auto* element = static_cast<Input*>(array.input(i));
        if (!element) continue;
        const LevelPath elementPath(write.path, *element);
        for (uint64 m = 0; m < element->inputCount(); ++m) {
            auto* member = static_cast<Input*>(element->input(m));
            if (member->isArray(AttrType_Null) || member->isObject()) continue;
            writeVsxInput(write, member, true);
            break;
        }
    }
}

// Elements or members in order. The last element of an array longer than its definition's is
// always written, so the reader rebuilds the array to its full length: trailing defaults and a
// lone default object would otherwise vanish.
bool writeChildren(NodeWrite& write, Input& input, bool force) {
    const uint64 count = input.inputCount();
    const bool extends =
        input.isArray(AttrType_Null) && write.counts.extends(write.definition, input, count);
    for (uint64 i = 0; i < count; ++i)
        if (!writeVsxInput(write, input.input(i), force || (extends && i + 1 == count)))
            return false;
    return true;
}

// Releases the caller's reference on an iterator of nodes when the walk ends.
struct IteratorHold {
    interfaces::INodeIterator* nodes;
    ~IteratorHold() {
        if (nodes) nodes->decRef();
    }
};

}  // namespace

const StringVector& vsxSkippedNodeTypes() {
    static const StringVector types{"defaultUVs", "namedUV", "impactInfo"};
    return types;
}

bool isSkippedNode(const interfaces::INode* node) {
    return node && node->isTypeOf(vsxSkippedNodeTypes());
}

namespace {

bool writeVsxInput(NodeWrite& write, interfaces::IInput* anyInput, bool force) {
    auto* input = static_cast<Input*>(anyInput);
    if (!input) return false;
    const LevelPath level(write.path, *input);
    if (!force && input->isObjectArray() && input->inputCount() > 1)
        writeFirstMembers(write, *input);

    interfaces::INode* referenced = nullptr;
    const bool emptyReference = input->isArrayElement(AttrType_Node) &&
                                input->type() == AttrType_Node &&
                                (!input->asNode(referenced, false, nullptr) || !referenced);
    if (!emptyReference && (force || worthWriting(*input))) {
        if (!writeAssign(write.file, *input, pathText(write.path), write.assignPath)) return false;
        if (input->isArray(AttrType_Null) || input->isObject())
            if (!writeChildren(write, *input, force)) return false;
    }

    Output* output = input->connectedOutput();
    if (output && !isSkippedNode(output->node()))
        return VsxConnectCommand(input, level.text()).write(write.file);
    return true;
}

bool writeNode(NodeWrite& write, interfaces::INode* anyNode, bool force) {
    auto* node = static_cast<Node*>(anyNode);
    if (!node || !writeVsxCreate(write.file, node->typeText(), node->nameText())) return false;
    const String& name = node->nameText();
    write.definition = typeDefinition(*node);
    write.path.assign(name.buf(), name.len());
    for (uint64 i = 0; i < node->inputCount(); ++i)
        if (!writeVsxInput(write, node->storedInput(i), force)) return false;
    return true;
}

}  // namespace

bool writeVsxNode(File& file, interfaces::INode* node, bool force) {
    NodeWrite write(file);
    return writeNode(write, node, force);
}

bool writeVsx(Scene& scene, File& file, bool writeDefaults, SceneProgress* progress) {
    if (!writeVsxMagic(file) || !VsxFileHeader().write(file)) return false;

    // The scene's list as it stands now, each node held while it is written.
    const IteratorHold hold{scene.nodes(String(), false)};
    if (!hold.nodes) return false;
    const uint64 count = hold.nodes->count();
    // Below ten nodes, every node is reported.
    const uint64 interval = count / 10 > 0 ? count / 10 : 1;
    NodeWrite write(file);
    // The iterator holds every node until the walk ends.
    TypeRunAnswer<bool> skipped;
    uint64 i = 0;
    for (interfaces::INode* node = hold.nodes->first(); i < count; node = hold.nodes->next(), ++i) {
        if (progress && i % interval == 0)
            progress->onProgress(String(), static_cast<double>(i) / static_cast<double>(count));
        if (!node || skipped.of(*static_cast<Node*>(node), isSkippedNode)) continue;
        if (!writeNode(write, node, writeDefaults)) return false;
    }
    if (progress) progress->onProgress(String(), 1.0);
    return file.close();
}

}  // namespace qm::vessa_sdk::impl

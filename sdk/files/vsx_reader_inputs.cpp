#include <algorithm>
#include <string>

#include "corelib/log.h"
#include "sdk/files/referenced_nodes.h"
#include "sdk/files/vsx_reader.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/model/output.h"
#include "sdk/model/reference_batch.h"
#include "sdk/model/vector_kinds.h"
#include "sdk/scene/scene.h"

// The inputs a binary command file reaches: the path walk that finds or creates them, the kind
// rules for setting a value read from the file, and the references and connections resolved
// after the last command.
namespace qm::vessa_sdk::impl {

namespace {

bool isIndex(const InputPath::Element& element) {
    return element.index != InputPath::kName;
}

// The kind the element at `i` must have: the value's own at the end of the path, else a
// container for what follows.
AttrType kindAt(const InputPath& path, uint64 i, AttrType valueKind) {
    if (path.isLast(i)) return valueKind;
    return isIndex(path[i + 1]) ? AttrType_Array : AttrType_Object;
}

bool isIntegerKind(AttrType kind) {
    return kind == AttrType_Bool || kind == AttrType_Int || kind == AttrType_UInt;
}

// The kinds a value read from a file may change into. A Real is no Bool: the file would turn
// every fraction into true.
bool acceptsValueOf(AttrType inputKind, AttrType valueKind) {
    if (isIntegerKind(valueKind)) return isIntegerKind(inputKind) || inputKind == AttrType_Real;
    if (valueKind == AttrType_Real)
        return inputKind == AttrType_Int || inputKind == AttrType_UInt ||
               inputKind == AttrType_Real || isVectorKind(inputKind);
    if (isVectorKind(valueKind)) return isVectorKind(inputKind);
    if (valueKind == AttrType_Mat3 || valueKind == AttrType_Mat4)
        return inputKind == AttrType_Mat3 || inputKind == AttrType_Mat4;
    return inputKind == valueKind;
}

// The input takes the value's block over instead of copying it, and frees it when it refuses
// the buffer; the value is left without it.
bool handBufferTo(Input& input, Value& value) {
    BufRef block;
    value.getBuffer(block);
    block.takeOwnership = block.ptr != nullptr;
    value.payload[Value::kPointerWord] = 0;
    return input.setBuffer(block);
}

// The element of `array` at the path's index, appended up to it; "[*]" and an unreadable index
// (logged by the parse) append one. The elements an index skips come out of the read's budget.
Input* elementAt(Input& array, int64 index, ArrayGrowthBudget& budget) {
    const uint64 count = array.inputCount();
    const uint64 position = index < 0 ? count : static_cast<uint64>(index);
    if (position >= count + kMaxElementsAppendedByPath) {
        logError("Cannot append %llu elements to '%s' for a path (at most %llu).",
                 static_cast<unsigned long long>(position + 1 - count), array.path().buf(),
                 static_cast<unsigned long long>(kMaxElementsAppendedByPath));
        return nullptr;
    }
    if (!budget.take(position > count ? position - count : 0)) {
        logError("Cannot append elements to '%s': the file skips more than %llu array elements.",
                 array.path().buf(), static_cast<unsigned long long>(kMaxSkippedElementsPerRead));
        return nullptr;
    }
    while (array.inputCount() <= position)
        if (!array.appendElement()) return nullptr;
    return static_cast<Input*>(array.input(position));
}

// Sets the value at the path's end, else goes one element deeper.
Input* finishOrDescend(VsxWalk& walk, Input* input, Value& value, const InputPath& path, uint64 i) {
    if (!input) return nullptr;
    if (path.isLast(i)) return setVsxValue(walk.file, input, value, walk.matrix) ? input : nullptr;
    return findOrCreateChildInput(walk, *input, value, path, i + 1);
}

// The name a connection path gives an input of a node that lacks it, as flattened names spell
// it: "a_b_3__c" is "a.b[3].c". Digits after a '_' are an index; the character after them stands
// for the closing bracket and is dropped; every other '_' separates members.
String bracketedName(const String& flat) {
    std::string out;
    const uint64 length = flat.len();
    for (uint64 i = 0; i < length;) {
        if (flat[i] != '_') {
            out.push_back(flat[i++]);
            continue;
        }
        uint64 end = i + 1;
        while (end < length && String::isDigit(flat[end])) ++end;
        if (end == i + 1) {
            out.push_back('.');
            ++i;
            continue;
        }
        out += '[' + std::string(flat.buf() + i + 1, end - i - 1) + ']';
        i = end < length ? end + 1 : end;
    }
    return String(out.data(), out.size());
}

// The kind an input missing for a connection is created with: the output's, unless the node
// already has an input by the path's name (or its flattened spelling) of another kind.
Value connectionValue(const Node& node, const String& inputPath, const InputPath& elements,
                      AttrType outputKind) {
    const uint64 at = inputPath.contains("._meta") ? 1 : 0;
    if (elements.count() > at) {
        const String& candidate = elements[at].name;
        interfaces::IInput* found = node.findInput(candidate);
        if (!found) found = node.findInput(bracketedName(candidate));
        if (found) return Value(static_cast<Input*>(found)->type());
    }
    return Value(outputKind);
}

void connectPending(Scene& scene, VsxWalk& walk, const VsxPendingConnection& pending) {
    const String& inputPath = pending.inputPath;
    const String& outputPath = pending.outputPath;
    auto* inputNode = static_cast<Node*>(scene.findNode(inputPath.toFirst('.', false)));
    auto* outputNode = static_cast<Node*>(scene.findNode(outputPath.toFirst('.', false)));
    auto missing = [](const String& what, const String& other) {
        logWarning("Failed to find '%s' for connecting '%s'.", what.buf(), other.buf());
    };
    if (!inputNode) return missing(inputPath, outputPath);
    if (!outputNode) return missing(outputPath, inputPath);
    interfaces::IOutput* output = outputNode->findOutput(outputPath);
    if (!output) return missing(outputPath, inputPath);

    auto* input = static_cast<Input*>(inputNode->findInput(inputPath));
    if (!input) {
        InputPath elements = InputPath::parse(inputPath);
        elements.extract(0);
        const AttrType outputKind = static_cast<Output*>(output)->type();
        Value empty = connectionValue(*inputNode, inputPath, elements, outputKind);
        input = findOrCreateNodeInput(walk, *inputNode, empty, elements);
        empty.clear();
    }
    if (!input) return missing(inputPath, outputPath);
    if (!input->connect(output))
        logWarning("Failed to connect '%s' to '%s'.", input->path().buf(),
                   static_cast<Output*>(output)->path().buf());
}

}  // namespace

bool withinPathDepth(const Node& node, const InputPath& path) {
    if (path.count() <= kMaxInputPathDepth) return true;
    logError("Input path of node '%s' nests deeper than %llu levels.", node.name().buf(),
             static_cast<unsigned long long>(kMaxInputPathDepth));
    return false;
}

Input* findOrCreateNodeInput(VsxWalk& walk, Node& node, Value& value, const InputPath& path) {
    if (path.count() == 0 || !withinPathDepth(node, path)) return nullptr;
    const String& name = path[0].name;
    const AttrType kind = kindAt(path, 0, value.tag);
    Input* input = node.findInputNamed(name);
    if (!input && kind == AttrType_Array)
        input = static_cast<Input*>(node.createArray(name, kindAt(path, 1, value.tag)));
    else if (!input)
        input = static_cast<Input*>(node.createInput(name, kind));
    return finishOrDescend(walk, input, value, path, 0);
}

Input* findOrCreateChildInput(VsxWalk& walk, Input& parent, Value& value, const InputPath& path,
                              uint64 i) {
    const InputPath::Element& element = path[i];
    const AttrType kind = kindAt(path, i, value.tag);
    if (parent.type() == AttrType_Null) {
        Value shape(isIndex(element) ? AttrType_Array : AttrType_Object);
        if (isIndex(element)) shape.payload[Value::kElementTypeWord] = static_cast<uint64>(kind);
        parent.setValue(shape);
    } else if (parent.isArray(AttrType_Null) && parent.arrayType() != kind) {
        logError("Expected %s for %s, found %s.", attrTypeName(kind), parent.path().buf(),
                 attrTypeName(parent.arrayType()));
        return nullptr;
    }

    // An index into an array goes to its element by number: looking "[n]" up by name would scan
    // every element, which makes a long array read element by element quadratic.
    // A name is looked up once, quietly: a miss makes the element or the member.
    const bool array = parent.isArray(AttrType_Null);
    Input* child = array && isIndex(element)
                       ? nullptr
                       : static_cast<Input*>(parent.lookupChild(element.name, false));
    if (!child && array)
        child = elementAt(parent, element.index, walk.budget);
    else if (!child && kind == AttrType_Array)
        child =
            static_cast<Input*>(parent.createArray(element.name, kindAt(path, i + 1, value.tag)));
    else if (!child)
        child = static_cast<Input*>(parent.createInput(element.name, kind));
    return finishOrDescend(walk, child, value, path, i);
}

bool setVsxValue(const File& file, Input* input, Value& value, const math::Mat4* matrix) {
    const auto offset = static_cast<unsigned long long>(file.pos());
    // The typed setter is where setValue ends for a matrix of the input's own kind.
    const bool typed = matrix && input && input->type() == value.tag;
    if (matrix && !typed) value.setMat4(*matrix);
    if (!input) {
        logError("Cannot set %s on null input (near file offset %llu).", value.toLiteral().buf(),
                 offset);
        return false;
    }
    const AttrType kind = input->type();
    if (kind != AttrType_Null && kind != value.tag && !acceptsValueOf(kind, value.tag)) {
        logError("Attempting to change %s from %s to %s.", input->path().buf(), attrTypeName(kind),
                 attrTypeName(value.tag));
        return false;
    }
    if (typed                          ? input->setMat4(*matrix)
        : value.tag == AttrType_Buffer ? handBufferTo(*input, value)
                                       : input->setValue(value))
        return true;
    logError("Failed to set data of type %s on %s (near file offset %llu).",
             attrTypeName(value.tag), input->path().buf(), offset);
    return false;
}

// The references are checked for cycles together first; each is then set as on its own, with
// the node its name finds just before its set (a handler told of an earlier set may remove or
// rename the node).
bool resolveVsxReferences(Scene& scene, VsxPendingReferences& references) {
    std::deque<VsxPendingReference>& entries = references.entries;
    ReferencedNodes nodes(scene, entries.size());
    nodes.findAll(entries.begin(), entries.end(),
                  [](const VsxPendingReference& pending) { return pending.nodeName; });
    ReferenceBatch batch;
    batch.reserve(entries.size());
    // `ahead` walks kReferencesAhead entries before the one in hand.
    auto ahead = entries.begin() + std::min<uint64>(kReferencesAhead, entries.size());
    uint64 index = 0;
    for (VsxPendingReference& pending : entries) {
        if (ahead != entries.end()) prefetchObject((ahead++)->input.impl());
        Node* node = nodes.found(index++);
        if (Input* input = pending.input.impl(); input && node) batch.add(input, node);
    }
    batch.check();
    ahead = entries.begin() + std::min<uint64>(kReferencesAhead, entries.size());
    // Each entry goes once set: the nodes' lists of referrers grow meanwhile, and take the room.
    for (index = 0; !entries.empty(); entries.pop_front(), ++index) {
        if (ahead != entries.end()) {
            prefetchObject((ahead++)->input.impl());
            prefetchObject(nodes.found(index + kReferencesAhead));
        }
        VsxPendingReference& pending = entries.front();
        const char* name = pending.nodeName;
        Input* input = pending.input.impl();
        if (!input) {
            logWarning("Input null for reference to '%s'.", name);
            continue;
        }
        if (!*name) {
            input->setNode(nullptr);
            continue;
        }
        Node* node = nodes.findAgain(index, name);
        if (!node) {
            logWarning("Failed to find node '%s', referenced by '%s'.", name, input->path().buf());
            continue;
        }
        batch.setting(input, node);
        if (!input->setNode(node))
            logWarning("Failed to set node reference on '%s' to '%s'.", input->path().buf(), name);
    }
    return true;
}

bool resolveVsxConnections(Scene& scene, VsxWalk& walk, const VsxPendingConnections& connections) {
    for (const VsxPendingConnection& pending : connections) connectPending(scene, walk, pending);
    return true;
}

}  // namespace qm::vessa_sdk::impl

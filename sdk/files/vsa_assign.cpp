// The meaning of the text scene format's assignments: walking a path to its input (creating what
// is missing), checking and converting values, and the connections and node references that
// wait until the whole text is read.
#include <algorithm>
#include <climits>
#include <string>
#include <string_view>
#include <utility>

#include "corelib/log.h"
#include "corelib/string_impl.h"
#include "corelib/string_io_numbers.h"
#include "sdk/api/interfaces/i_attr_info.h"
#include "sdk/api/interfaces/i_output.h"
#include "sdk/files/referenced_nodes.h"
#include "sdk/files/vsa_reader.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/model/reference_batch.h"
#include "sdk/scene/scene.h"

namespace qm::vessa_sdk::impl {

namespace {

// What a path component must be for the rest of the path to fit: an Array (of what), an Object,
// or for the last component the value's own kind.
struct Expected {
    AttrType type = AttrType_Null;
    AttrType elementType = AttrType_Null;
};

Expected expectedAt(const std::vector<VsaPath::Level>& components, size_t i, AttrType valueType) {
    if (i + 1 == components.size()) return {valueType, AttrType_Null};
    if (components[i + 1].kind == TokenKind::Id) return {AttrType_Object, AttrType_Null};
    // An array: its elements are what the component after the bracket needs.
    if (i + 2 == components.size()) return {AttrType_Array, valueType};
    const bool nested = components[i + 2].kind == TokenKind::Bracket;
    return {AttrType_Array, nested ? AttrType_Array : AttrType_Object};
}

// The position an index component names: "[*]" one past the last element, "[n]" element n. Read
// from the token's bytes, as every node of a large scene has a few indices; false when the text
// names no position.
bool indexPosition(std::string_view text, uint64 count, uint64& position) {
    std::string_view inside = text;
    const auto bracket = [](char c) { return c == '[' || c == ']'; };
    while (!inside.empty() && bracket(inside.front())) inside.remove_prefix(1);
    while (!inside.empty() && bracket(inside.back())) inside.remove_suffix(1);
    if (inside == "*") {
        position = count;
        return true;
    }
    if (qm::impl::readPlainDecimal(inside, position)) return true;
    return String::parse(qm::impl::fromBytes(inside), position, String::Decimal);
}

bool isVec3OrPos3(DataType type) {
    return type == DataType::Vec3f || type == DataType::Pos3f;
}

DataType bufferElementType(const Value& value) {
    return static_cast<DataType>(static_cast<int32>(value.payload[Value::kElementTypeWord]));
}

// The input of that name in the node, or in the input the walk has reached: one lookup that
// answers null quietly, where asking whether it is there and then for it would walk twice.
Input* findNamed(Node* node, Input* containerInput, const String& name) {
    return containerInput ? static_cast<Input*>(containerInput->lookupChild(name, false))
                          : node->findInputNamed(name);
}

}  // namespace

void VsaReader::apply(Node* node, VsaAssignment& statement) {
    bool made = false;
    Input* input = walk(node, statement, made);
    if (statement.connection) {
        m_pendingConnections.add(input, qm::impl::fromBytes(statement.source.text()), made);
    } else if (statement.reference) {
        m_pendingReferences.add(input,
                                m_referenceNames.keep(statement.valueKind == TokenKind::Null
                                                          ? std::string_view()
                                                          : stringBytes(statement.valueText)),
                                made);
    } else {
        assignTo(input, statement);
    }
}

Input* VsaReader::walk(Node* node, const VsaAssignment& statement, bool& made) {
    const std::vector<VsaPath::Level>& components = statement.target.levels;
    const AttrType valueType = statement.value.type();
    interfaces::IInputContainer* container = node;
    Input* containerInput = nullptr;
    Input* input = nullptr;
    for (size_t i = 0; i < components.size(); ++i) {
        const VsaPath::Level& component = components[i];
        const std::string_view componentText = statement.target.levelText(i);
        const Expected expected = expectedAt(components, i, valueType);
        made = false;
        // An index into an array goes to its element by number: looking "[n]" up by name would
        // scan every element, which makes a long array read element by element quadratic. Only
        // what is looked up or made by name needs its text as a String; nothing below asks for
        // another recent text before this one's last use.
        const bool index = component.kind == TokenKind::Bracket && containerInput &&
                           containerInput->type() == AttrType_Array;
        const String* name = index ? nullptr : &m_texts.of(componentText);
        input = name ? findNamed(node, containerInput, *name) : nullptr;
        if (!input && containerInput && containerInput->type() == AttrType_Array) {
            if (containerInput->arrayType() == AttrType_Null) {
                Value typed(AttrType_Array);
                typed.payload[Value::kElementTypeWord] = static_cast<uint64>(expected.type);
                // An empty array takes the typed value whole; the node model's setter only
                // types ad hoc inputs.
                if (containerInput->inputCount() == 0) {
                    containerInput->assignValue(typed);
                } else {
                    containerInput->setValue(typed);
                }
            }
            if (expected.type != AttrType_Null && expected.type != containerInput->arrayType()) {
                fail("TYPE ERROR",
                     String::format("cannot assign %s%s to %s @ %s", attrTypeName(expected.type),
                                    "", containerInput->typeString().buf(),
                                    containerInput->path().buf()));
            }
            const uint64 count = containerInput->inputCount();
            uint64 position = count;
            // An index may grow the array by a bounded number of elements only.
            if (!indexPosition(componentText, count, position) ||
                position >= count + kMaxElementsAppendedByPath) {
                fail("PARSE ERROR",
                     String::format("invalid input array index: %.*s",
                                    int(std::min<size_t>(componentText.size(), INT_MAX)),
                                    componentText.data()));
            }
            if (!m_growth.take(position > count ? position - count : 0)) {
                fail("PARSE ERROR",
                     String::format("the text skips more than %llu array elements",
                                    static_cast<unsigned long long>(kMaxSkippedElementsPerRead)));
            }
            while (containerInput->inputCount() <= position) {
                if (!containerInput->appendElement()) break;
            }
            if (position < containerInput->inputCount()) {
                input = static_cast<Input*>(containerInput->input(position));
                made = position >= count;
            }
        } else if (!input) {
            // Not an index, so named.
            input = static_cast<Input*>(expected.type == AttrType_Array
                                            ? container->createArray(*name, expected.elementType)
                                            : container->createInput(*name, expected.type));
            made = true;
        }
        if (!input) {
            const String blockName = m_blockNode ? m_blockNode->name() : String();
            fail("PARSE ERROR",
                 String::format("input '%s' not found.", statement.targetText(blockName).buf()));
        }
        if (i + 1 < components.size()) {
            const AttrType type = input->type();
            // An array without an element type yet takes one at the next step.
            const bool arrayMismatch =
                type == AttrType_Array &&
                (expected.type != AttrType_Array ||
                 (expected.elementType != AttrType_Null && input->arrayType() != AttrType_Null &&
                  expected.elementType != input->arrayType()));
            const bool mismatch =
                type != AttrType_Null && (type == AttrType_Buffer || arrayMismatch ||
                                          (type != AttrType_Array && type != expected.type));
            if (mismatch) {
                const bool showElement = type == AttrType_Array && expected.type == AttrType_Array;
                fail("TYPE ERROR",
                     String::format(
                         "cannot assign %s%s to %s @ %s",
                         attrTypeName(showElement ? expected.elementType : expected.type),
                         showElement ? "[]" : "", input->typeString().buf(), input->path().buf()));
            }
            container = input;
            containerInput = input;
        }
    }
    return input;
}

void VsaReader::assignTo(Input* input, VsaAssignment& statement) {
    const auto mismatch = [&](const String& found) {
        logError("%s", located("TYPE ERROR", String::format("expected %s @ %s but found %s",
                                                            input->typeString().buf(),
                                                            input->path().buf(), found.buf()))
                           .buf());
    };
    const AttrType type = input->type();
    if (type == AttrType_Array || type == AttrType_Object) {
        mismatch(statement.foundText());
        return;
    }
    if (type == AttrType_Buffer) {
        assignBuffer(input, statement);
        return;
    }
    Value& value = statement.value;
    if (type != AttrType_Null && value.type() != type) {
        Value converted(type);
        bool narrowing = false;
        if (!value.convertTo(converted, &narrowing)) {
            mismatch(attrTypeName(value.type()));
            return;
        }
        if (narrowing) {
            logWarning("%s",
                       located("TYPE WARNING",
                               String::format("narrowing %s to %s @ %s", attrTypeName(value.type()),
                                              input->typeString().buf(), input->path().buf()))
                           .buf());
        }
        value.clear();
        value = converted;
    }
    if (input->assignValue(value)) value = Value();  // the input owns what the value held
    checkEnum(input, statement);
}

void VsaReader::assignBuffer(Input* input, VsaAssignment& statement) {
    Value& value = statement.value;
    const auto report = [&](void (*log)(const char*, ...), const char* category,
                            const char* found) {
        log("%s",
            located(category, String::format("expected %s @ %s but found %s",
                                             input->typeString().buf(), input->path().buf(), found))
                .buf());
    };
    if (value.type() != AttrType_Buffer) {
        report(logError, "TYPE ERROR", attrTypeName(value.type()));
        return;
    }
    const DataType wanted = input->bufferType();
    const DataType given = bufferElementType(value);
    if (wanted != DataType::Null && given != wanted) {
        if (isVec3OrPos3(wanted) && isVec3OrPos3(given)) {
            report(logInfo, "TYPE INFO", dataTypeName(given));
            value.payload[Value::kElementTypeWord] =
                static_cast<uint64>(static_cast<int32>(wanted));
        } else if (typeSize(given) == typeSize(wanted) &&
                   typeElemSize(given) == typeElemSize(wanted)) {
            report(logWarning, "TYPE WARNING", dataTypeName(given));
        } else {
            report(logError, "TYPE ERROR", dataTypeName(given));
            return;
        }
    }
    // The buffers of one array share one element type.
    if (Input* array = input->parentInput();
        array && array->type() == AttrType_Array && array->arrayType() == AttrType_Buffer) {
        for (uint64 i = 0; i < array->inputCount(); ++i) {
            auto* element = static_cast<Input*>(array->input(i));
            if (element == input || element->bufferType() != DataType::Null) continue;
            Value empty(AttrType_Buffer);
            empty.payload[Value::kElementTypeWord] = value.payload[Value::kElementTypeWord];
            element->setValue(empty);
        }
    }
    if (input->assignValue(value)) value = Value();
}

void VsaReader::checkEnum(Input* input, const VsaAssignment& statement) const {
    if (statement.valueKind != TokenKind::String) return;
    const interfaces::IAttrInfo* info = input->attrInfo();
    if (!info || !info->isEnum() || input->name() == "colorSpace") return;
    const String token = qm::impl::fromBytes(statement.valueText);
    const String text = token.substring(1, token.len() - 2).unescape();
    if (info->findEnumItem(text)) return;
    if (text.isEmpty() && input->type() == AttrType_String && input->name() == "ext") return;
    logWarning("%s",
               located("ENUM WARNING", String::format("setting non-existent enum value '%s' @ %s",
                                                      text.buf(), input->path().buf()))
                   .buf());
}

void VsaReader::resolveConnections() {
    for (auto& [input, source] : m_pendingConnections.take()) {
        const StringVector parts = source.split('.', true);
        if (source.trim().toLower(true) == "null") {
            input->disconnect();
        } else if (parts.size() != 2) {
            logWarning("Invalid output: %s.", source.buf());
        } else if (interfaces::INode* node = m_scene.findNode(parts[0]); !node) {
            logWarning("Cannot connect nonexistent node %s to %s.", parts[0].buf(),
                       input->path().buf());
        } else if (!node->hasOutput(parts[1], AttrType_Null)) {
            logWarning("Cannot connect nonexistent output %s to %s.", source.buf(),
                       input->path().buf());
        } else {
            input->connect(node->output(parts[1]));
        }
        input->decRef();
    }
}

// The references are checked for cycles together first; each is then set as on its own, with
// the node its name finds just before its set (a handler told of an earlier set may remove or
// rename the node).
void VsaReader::resolveReferences() {
    auto pending = m_pendingReferences.take();
    ReferencedNodes nodes(m_scene, pending.size());
    nodes.findAll(pending.begin(), pending.end(), [](const auto& entry) { return entry.what; });
    ReferenceBatch batch;
    batch.reserve(pending.size());
    // `ahead` walks kReferencesAhead entries before the one in hand.
    auto ahead = pending.begin() + std::min<uint64>(kReferencesAhead, pending.size());
    uint64 index = 0;
    for (const auto& [input, name] : pending) {
        if (ahead != pending.end()) prefetchObject((ahead++)->input);
        if (Node* node = nodes.found(index++)) batch.add(input, node);
    }
    batch.check();
    ahead = pending.begin() + std::min<uint64>(kReferencesAhead, pending.size());
    // Each entry goes once set: the nodes' lists of referrers grow meanwhile, and take the room.
    for (index = 0; !pending.empty(); pending.pop_front(), ++index) {
        if (ahead != pending.end()) {
            prefetchObject((ahead++)->input);
            prefetchObject(nodes.found(index + kReferencesAhead));
        }
        const auto& [input, name] = pending.front();
        if (!*name) {
            input->setNode(nullptr);
        } else if (Node* node = nodes.findAgain(index, name)) {
            batch.setting(input, node);
            input->setNode(node);
        } else {
            logWarning("Cannot assign nonexistent node %s to %s.", name, input->path().buf());
        }
        input->decRef();
    }
}

}  // namespace qm::vessa_sdk::impl

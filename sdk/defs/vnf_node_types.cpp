#include <algorithm>

#include "sdk/defs/vnf_declared_inputs.h"
#include "sdk/defs/vnf_declared_outputs.h"
#include "sdk/defs/vnf_stages.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/model/output.h"
#include "sdk/values/attr_info.h"

// The node-type stage: defines the document's types in dependency order, applies their bodies
// (and their in-document bases' bodies), copies what other libraries' bases have, stamps the
// library's identity and builds the layouts.
namespace qm::vessa_sdk::impl {

namespace {

Node* definitionOf(interfaces::IScene* scene, const String& type) {
    return static_cast<Node*>(scene->findDef(type));
}

// Whether the document defines the type, whose body is then applied wherever it is a base.
bool isDocumentType(const VnfJson& root, const String& type) {
    const auto found = root.find(type.buf());
    return found != root.end() && found->is_object();
}

// The types whose own body logged nothing the first time it was applied.
using CleanBodies = ds::HashMap<String, bool>;

// Pass 1: a definition per document type, its own body, its flags and its full bases list.
bool defineTypes(interfaces::IScene* scene, VnfTypeGraph& graph, const VnfJson& root,
                 const StringVector& order, const VnfLibrary& library, StringVector& processed,
                 CleanBodies& clean) {
    for (const String& name : order) {
        const auto found = root.find(name.buf());
        if (found == root.end() || !found->is_object()) continue;
        if (!name.isSimpleCID())
            return vnfError(String::format("'%s' is not a valid node type name", name.buf()));
        processed.push_back(name);
        interfaces::INode* made = scene->findDef(name);
        if (!made) made = scene->defineNode(name);
        if (!made)
            return vnfError(String::format("failed to find or define node type '%s'", name.buf()));
        auto* definition = static_cast<Node*>(made);
        const uint64 unrepeatable = vnfUnrepeatableCount();
        if (!parseVnfNodeType(definition, *found, library.module))
            return vnfError(String::format("failed to parse node type '%s'", name.buf()));
        if (vnfUnrepeatableCount() == unrepeatable) clean.set(name, true);
        // Read without a kind check: the reader's type error ends the document.
        if (found->contains("abstract")) definition->setAbstract(found->at("abstract").get<bool>());
        if (found->contains("internal")) definition->setInternal(found->at("internal").get<bool>());

        // The ancestors come without repeats; only those the definition already lists are
        // left out.
        StringVector ancestors = graph.collectBases(*graph.find(name));
        std::reverse(ancestors.begin(), ancestors.end());
        StringVector bases = definition->bases();
        ds::HashMap<String, bool> listed;
        for (const String& base : bases) listed.set(base, true);
        for (const String& ancestor : ancestors)
            if (!listed.find(ancestor)) bases.push_back(ancestor);
        definition->setBases(bases);
    }
    return true;
}

// The parts of the body whose application sets something: the texts always (the English
// label of the type's name).
unsigned partsSetBy(const VnfJson& body) {
    unsigned parts = kVnfTexts;
    if (hasMember(body, "inputs")) parts |= kVnfInputs;
    if (hasMember(body, "outputs")) parts |= kVnfOutputs;
    if (hasMember(body, "svgIcon")) parts |= kVnfIcon;
    return parts;
}

// Pass 2: the bodies of the bases in this document, then the type's own body once more, so that
// it refines what they declared. A base's declaration is met again by every type derived from
// it: from the second time on, the input it made is cloned. When pass 1 logged no warning for
// the type, its own body is applied again only in the parts the bases' bodies set something of,
// and of its inputs only those a base refined: the rest is as pass 1 left it. Otherwise the
// whole body is applied again (its warnings are logged again).
bool applyDocumentBases(interfaces::IScene* scene, const VnfJson& root,
                        const StringVector& processed, const VnfLibrary& library,
                        const CleanBodies& clean) {
    VnfDeclaredInputs declared;
    VnfDeclaredOutputs declaredOutputs;
    for (const String& name : processed) {
        Node* definition = definitionOf(scene, name);
        declared.startBases();
        unsigned touched = 0;
        for (const String& base : definition->bases()) {
            if (base == name) continue;
            const auto found = root.find(base.buf());
            if (found == root.end() || !found->is_object()) continue;
            touched |= partsSetBy(*found);
            if (!parseVnfNodeType(definition, *found, library.module, &declared, &declaredOutputs))
                return vnfError(String::format("failed to extend def '%s' with definition '%s'",
                                               definition->type().buf(), base.buf()));
        }
        const bool firstWasClean = clean.find(name) != nullptr;
        unsigned again = kVnfWholeBody;
        if (firstWasClean) {
            again = touched & ~kVnfInputs;
            if (declared.refinedAny()) again |= kVnfInputs;
        }
        if (again == 0) continue;
        declared.settleOwn(definition, firstWasClean);
        if (!parseVnfNodeType(definition, root.at(name.buf()), library.module, &declared,
                              &declaredOutputs, again))
            return vnfError("failed final round parsing");
    }
    return true;
}

// Every definition among the bases, and theirs, in pre-order without repeats. A name met once
// names the same definition again, so it is neither looked up nor stacked a second time: the
// bases lists of a long chain repeat every ancestor.
std::vector<Node*> collectBaseDefinitions(interfaces::IScene* scene, const Node* definition) {
    std::vector<Node*> gathered;
    ds::HashMap<const Node*, bool> metDefinitions;
    ds::HashMap<String, bool> metNames;
    std::vector<String> pending;
    const auto stackUnmet = [&](const StringVector& names) {
        for (uint64 i = names.size(); i-- > 0;)
            if (!metNames.find(names[i])) pending.push_back(names[i]);
    };
    stackUnmet(definition->bases());
    while (!pending.empty()) {
        const String name = pending.back();
        pending.pop_back();
        if (metNames.find(name)) continue;
        metNames.set(name, true);
        Node* base = definitionOf(scene, name);
        if (!base || metDefinitions.find(base)) continue;
        metDefinitions.set(base, true);
        gathered.push_back(base);
        stackUnmet(base->bases());
    }
    return gathered;
}

// The default of an output's description, kind and value, without its texts.
AttrInfo* describedLike(const AttrInfo& source) {
    auto* info = new AttrInfo();
    const Value& from = const_cast<AttrInfo&>(source).defaultValue();
    Value& to = info->defaultValue();
    if (from.tag == AttrType_String) {
        to.tag = AttrType_String;
        to.setString(from.asString(String()));
    } else if (from.tag >= AttrType_Bool && from.tag <= AttrType_Mat4) {
        to = from;
        to.detachMatrix();
    } else {
        to.tag = from.tag;
        to.payload[Value::kElementTypeWord] = from.payload[Value::kElementTypeWord];
    }
    return info;
}

// One output per name: the derived type's own, of whatever kind, stands for the ancestor's.
// Inputs of another kind are copied beside the type's own.
void copyMissingAttrs(Node* definition, Node* ancestor, bool withInputs) {
    for (uint64 i = 0; withInputs && i < ancestor->inputCount(); ++i) {
        const Input* input = ancestor->inputByIndex(i);
        if (definition->hasInput(input->name(), input->type())) continue;
        definition->appendInput(Input::clone(*input, definition, nullptr));
    }
    for (uint64 i = 0; i < ancestor->outputCount(); ++i) {
        const Output* output = ancestor->outputByIndex(i);
        if (definition->hasOutput(output->name(), AttrType_Null)) continue;
        interfaces::IOutput* made =
            output->type() == AttrType_Buffer
                ? definition->defineOutput(output->name(), output->bufferType())
                : definition->createOutput(output->name(), output->type());
        if (made && output->attrInfo())
            static_cast<Output*>(made)->setAttrInfo(
                describedLike(*static_cast<AttrInfo*>(output->attrInfo())));
    }
}

// Whether a name's definition, or any definition its bases lists lead to, has something for
// pass 3 to copy: outputs, or inputs where it is no type of this document. Remembered per name:
// what pass 3 adds comes from definitions that already had it, so no answer changes during the
// pass. Without a giver among a type's ancestors the walk over them is skipped, which in a
// long chain of bases would meet every ancestor's whole bases list.
class InheritanceGivers {
public:
    InheritanceGivers(interfaces::IScene* scene, const VnfJson& root)
        : m_scene(scene), m_root(root) {}

    bool anyGives(const StringVector& names) {
        for (const String& name : names)
            if (gives(name)) return true;
        return false;
    }

private:
    enum class State { Open, Gives, GivesNothing };
    struct Frame {
        String name;
        StringVector bases;
        uint64 next;
        bool gives;
    };

    // Depth first on a stack of its own: a chain of bases in a text from outside may be long.
    bool gives(const String& start) {
        if (const auto* known = m_states.find(start)) return known->value != State::GivesNothing;
        std::vector<Frame> stack;
        open(stack, start);
        bool result = false;
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.gives || top.next == top.bases.size()) {
                result = top.gives;
                m_states.set(top.name, result ? State::Gives : State::GivesNothing);
                stack.pop_back();
                if (!stack.empty()) stack.back().gives = stack.back().gives || result;
                continue;
            }
            const String name = top.bases[top.next++];
            // "node" lists itself; it gives what it has of its own.
            if (name == top.name) continue;
            const auto* known = m_states.find(name);
            // Another name still open is its own ancestor: the walk then decides, as it always
            // did.
            if (!known)
                open(stack, name);
            else
                top.gives = top.gives || known->value != State::GivesNothing;
        }
        return result;
    }

    void open(std::vector<Frame>& stack, const String& name) {
        m_states.set(name, State::Open);
        const Node* definition = definitionOf(m_scene, name);
        const bool own =
            definition &&
            (definition->outputCount() > 0 ||
             (definition->inputCount() > 0 && !isDocumentType(m_root, definition->type())));
        stack.push_back({name, definition ? definition->bases() : StringVector(), 0, own});
    }

    interfaces::IScene* m_scene;
    const VnfJson& m_root;
    ds::HashMap<String, State> m_states;
};

// The library's value in the definition's input of that name, when the definition has one;
// a different value already there is an error.
bool stamp(Node* definition, const char* input, const char* what, const String& value) {
    if (!definition->hasInput(input, AttrType_Null)) return true;
    Input* target = definition->inputByName(input);
    String current;
    target->asString(current, false, nullptr);
    if (!value.isEmpty() && !current.isEmpty() && value != current)
        return vnfError(String::format("%s mismatch (lib=%s node=%s) in node type %s.", what,
                                       value.buf(), current.buf(), definition->type().buf()));
    if (!value.isEmpty()) target->setString(value);
    return true;
}

// Pass 3: what bases have that the definition lacks, and the library's identity. A base of this
// document has no input to give: its body was applied in pass 2 (an input of its name and
// another kind is refused there), and what it copied from other libraries' bases comes from
// those bases, which are ancestors here too. Skipping them keeps a long chain of bases from
// costing the fourth power of its length. Its outputs are still offered: an output of the same
// name and another kind is kept beside the derived type's own.
bool inheritDefinitions(interfaces::IScene* scene, const VnfJson& root,
                        const StringVector& processed, const VnfLibrary& library) {
    InheritanceGivers givers(scene, root);
    for (const String& name : processed) {
        Node* definition = definitionOf(scene, name);
        if (!definition)
            return vnfError(
                String::format("failed extending third party node type '%s'", name.buf()));
        if (givers.anyGives(definition->bases()))
            for (Node* ancestor : collectBaseDefinitions(scene, definition))
                if (ancestor != definition)
                    copyMissingAttrs(definition, ancestor, !isDocumentType(root, ancestor->type()));
        if (!stamp(definition, "_libID", "libID", library.id)) return false;
        if (!stamp(definition, "_libPrefix", "libPrefix", library.prefix)) return false;
    }
    return true;
}

}  // namespace

bool parseVnfNodeTypes(interfaces::IScene* scene, VnfTypeGraph& graph, const VnfJson& root,
                       const VnfLibrary& library) {
    StringVector order;
    if (!graph.dependencyOrder(order)) return vnfError("dependency cycle detected");

    StringVector processed;
    CleanBodies clean;
    if (!defineTypes(scene, graph, root, order, library, processed, clean)) return false;
    if (!applyDocumentBases(scene, root, processed, library, clean)) return false;
    if (!inheritDefinitions(scene, root, processed, library)) return false;

    for (const String& name : processed) {
        if (!hasMember(root.at(name.buf()), "layout")) continue;
        Node* definition = definitionOf(scene, name);
        if (!parseVnfTypeLayout(definition, name, root)) return false;
        definition->sortByName();
    }
    for (const String& name : order) inheritVnfLayout(scene, name);
    return true;
}

bool parseVnfNodeType(Node* definition, const VnfJson& body, os::ModuleHandle module,
                      VnfDeclaredInputs* declared, VnfDeclaredOutputs* declaredOutputs,
                      unsigned parts) {
    if (!body.is_object())
        return vnfError(
            String::format("malformed json, expected object, found %s", jsonKind(body).buf()));
    const String type = definition->type();

    if ((parts & kVnfInputs) && hasMember(body, "inputs")) {
        const VnfJson& inputs = body.at("inputs");
        if (!inputs.is_object())
            return vnfError(
                String::format("'inputs' must be an obejct, not %s", jsonKind(inputs).buf()));
        if (!parseVnfInputs(definition, inputs, module, declared))
            return vnfError(
                String::format("failed to parse 'inputs' for node type '%s'", type.buf()));
    }
    if ((parts & kVnfOutputs) && hasMember(body, "outputs")) {
        const VnfJson& outputs = body.at("outputs");
        if (!outputs.is_object())
            return vnfError(
                String::format("'outputs' must be an obejct, not %s", jsonKind(outputs).buf()));
        if (!parseVnfOutputs(definition, outputs, declaredOutputs))
            return vnfError(
                String::format("failed to parse 'outputs' for node type '%s'", type.buf()));
    }
    if ((parts & kVnfIcon) && hasMember(body, "svgIcon")) {
        const VnfJson& icon = body.at("svgIcon");
        if (!icon.is_string())
            return vnfError(
                String::format("'svgIcon' must be a string, not %s", jsonKind(icon).buf()));
        definition->setIcon(jsonText(icon).trim());
    }

    if (!(parts & kVnfTexts)) return true;
    const VnfTextStore storeLabel = [&](const String& language, const String& text) {
        definition->labels().set(language, text);
    };
    storeLabel(vnfEnglish(), type.titleCased(true));
    if (hasMember(body, "label") && !parseVnfTexts(body.at("label"), storeLabel))
        return vnfError(String::format("failed to parse ''label' for node type '%s'", type.buf()));
    if (body.contains("help") &&
        !parseVnfTexts(body.at("help"), [&](const String& language, const String& text) {
            definition->helps().set(language, text);
        }))
        return vnfError(String::format("failed to parse 'help' for node type '%s'", type.buf()));
    return true;
}

}  // namespace qm::vessa_sdk::impl

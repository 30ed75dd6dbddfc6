/*
 * Reads a node type's "outputs" object onto its definition node. parseVnfOutputs checks each
 * member, offers one the definition lacks to `declared`, and otherwise goes through declareOutput,
 * which finds or creates the output, and applyKey, which handles the member's keys.
 * checkVnfOutputInfo runs after the keys, because it fills in a label only where they left it out.
 * The first error ends the run with false, and outputs made before it stay on the definition.
 */
#include "sdk/defs/vnf_declared_outputs.h"
#include "sdk/defs/vnf_descriptions.h"
#include "sdk/defs/vnf_keywords.h"
#include "sdk/defs/vnf_stages.h"
#include "sdk/model/node.h"
#include "sdk/model/output.h"
#include "sdk/values/attr_info.h"

// The "outputs" object of a node type: one output per member, created in name order.
namespace qm::vessa_sdk::impl {

namespace {

// The output the member declares: the definition's output of that name, of whatever kind, or a
// new one with a description of its own.
Output* declareOutput(Node* definition, const String& name, const String& typeText) {
    // Null stands for "not recognised" until the check below, which lets the text "null" itself
    // through. "float[]" becomes Buffer with element type Float, while "real[]" stays Null, since
    // "real" is no element keyword.
    AttrType kind = AttrType_Null;
    DataType element = DataType::Null;
    if (isListTypeText(typeText)) {
        const String keyword = typeText.substring(0, uint64(typeText.rfind('[')));
        if (isBufferElementKeyword(keyword)) {
            kind = AttrType_Buffer;
            element = dataTypeFromKeyword(keyword);
        }
    } else if (isAttrTypeKeyword(typeText)) {
        kind = attrTypeFromKeyword(typeText);
    }
    if (kind == AttrType_Null && typeText != "null") {
        vnfError(String::format("invalid type '%s' specified for output '%s'", typeText.buf(),
                                name.buf()));
        return nullptr;
    }
    // The type text is checked first, so an unknown type fails even where the output exists. A
    // known type that differs from the existing output's is ignored: a real output stays real when
    // a later declaration says "vec3".
    if (definition->hasOutput(name, AttrType_Null)) return definition->outputByName(name);

    interfaces::IOutput* made = kind == AttrType_Buffer ? definition->defineOutput(name, element)
                                                        : definition->createOutput(name, kind);
    if (!made) {
        const String typeName = kind == AttrType_Buffer ? String(dataTypeName(element)) + "[]"
                                                        : String(attrTypeName(kind));
        vnfError(String::format("failed to create '%s' output '%s'", typeName.buf(), name.buf()));
        return nullptr;
    }
    auto* info = new AttrInfo();
    info->defaultValue().tag = kind;
    static_cast<Output*>(made)->setAttrInfo(info);
    return static_cast<Output*>(made);
}

bool applyKey(Output* output, AttrInfo* info, const std::string& key, const VnfJson& value) {
    const VnfPlace where = [output] { return output->path(); };
    const std::string_view name(key);
    // parseVnfOutputs has already read "type", and "count" has no effect here. Only a trailing '$'
    // marks a key to skip, so "note$" is passed over while "$doc" goes on to the unknown-key
    // handling.
    if (name == "type" || name == "count" || (!key.empty() && key.back() == '$')) return true;
    if (name == "value")
        return parseVnfOutputValue(output, value) ||
               vnfError("failed to parse 'value' output element");
    return applyVnfDescriptionOrUnknownKey(info, where, key, value);
}

}  // namespace

bool parseVnfOutputs(Node* definition, const VnfJson& outputs, VnfDeclaredOutputs* declared) {
    for (const auto& [key, declaration] : outputs.items()) {
        const String name(key.c_str(), key.size());
        if (!declaration.is_object()) return vnfError("jsonOutput must be an an object");
        const auto type = declaration.find("type");
        if (type == declaration.end() || !type->is_string())
            return vnfError("jsonOutput missing 'type' attribute");
        if (!name.isSimpleCID())
            return vnfError(String::format("string '%s' is not a valid Input name", name.buf()));
        // Asked before the output exists, since the answer decides both whether makeFromKept is
        // tried and whether madeBy is told of the new output afterwards.
        const bool lacked = declared && !definition->hasOutput(name, AttrType_Null);
        if (lacked && declared->makeFromKept(definition, name, declaration)) continue;
        // Taken before the keys are applied; if the count has moved by the end, madeBy receives
        // false for this declaration.
        const uint64 unrepeatable = vnfUnrepeatableCount();
        Output* output = declareOutput(definition, name, jsonText(*type));
        if (!output) return false;
        // A declaration may refine an output that shares its description with other copies.
        AttrInfo* info = output->mutableInfo();
        if (!info) return vnfError(String::format("failed to get attr info for '%s'", name.buf()));
        for (const auto& [member, value] : declaration.items())
            if (!applyKey(output, info, member, value)) return false;
        if (!checkVnfOutputInfo(output))
            return vnfError(
                String::format("Failed to check OutputInfo for '%s'", output->path().buf()));
        if (lacked) declared->madeBy(declaration, *output, vnfUnrepeatableCount() == unrepeatable);
    }
    return true;
}

bool parseVnfOutputValue(Output* output, const VnfJson& value) {
    if (!output) return vnfError("output null at parseValue");
    AttrInfo* info = infoOf(output);
    if (!info) return vnfError(String::format("outputInfo is null for '%s'", output->path().buf()));
    // The value goes into a temporary, so a failed parse leaves the default as it was. Kinds other
    // than string and the range Bool to Rgba are parsed, and so checked, but not stored.
    Value read(info->type());
    if (!parseVnfValue(
            read, [output] { return output->path(); }, value))
        return vnfError(String::format("failed to parse value for '%s'", output->path().buf()));
    Value& fallback = info->defaultValue();
    if (read.tag == AttrType_String) {
        fallback.setString(read.asString(String()));
        read.clear();
    } else if (read.tag >= AttrType_Bool && read.tag <= AttrType_Rgba) {
        fallback = read;
    }
    return true;
}

bool checkVnfOutputInfo(Output* output) {
    if (!output) return vnfError("output is null");
    AttrInfo* info = infoOf(output);
    if (!info) return vnfError("outputInfo is null");
    if (!info->labels().find(vnfEnglish()))
        info->setLabel(output->name().titleCased(true), vnfEnglish());
    return true;
}

}  // namespace qm::vessa_sdk::impl

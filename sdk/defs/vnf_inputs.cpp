/*
 * Applies the JSON input declarations of a node type to its definition node. parseVnfInputs walks
 * the declarations and declareInput handles one: it classifies the type text, finds or creates the
 * input, applies the keys one by one, then has checkVnfInputInfo work out what the keys left open.
 * An "inputs" key leads through parseVnfObjectInputs back into the same walk, with the object
 * input as the container. Keys and completion meet in the input's AttrInfo, so completion must
 * come after the last key. A failure is logged and returned as false, callers may add a line, and
 * what was applied before it stays.
 */
#include <algorithm>
#include <cmath>
#include <string_view>

#include "sdk/defs/vnf_declared_inputs.h"
#include "sdk/defs/vnf_descriptions.h"
#include "sdk/defs/vnf_keywords.h"
#include "sdk/defs/vnf_stages.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/values/attr_info.h"
#include "sdk/values/real_to_integer.h"

// Input declarations: the type text, creating or refining the input, the keys of its
// declaration and the completion of its description.
namespace qm::vessa_sdk::impl {

namespace {

// Object inputs inside object inputs: the text decides how deep, so a limit keeps the walk
// (and the paths it builds) bounded.
constexpr int kMaxInputNesting = 64;

// What a "type" text declares.
struct TypeText {
    // Starting as Invalid lets classify return a text it does not recognise without a branch for
    // it.
    enum Form { Invalid, Plain, Array, ObjectArray, Buffer } form = Invalid;
    // For the two array forms this is the kind of the elements, not AttrType_Array; for Buffer it
    // is AttrType_Buffer.
    AttrType kind = AttrType_Null;
    // Set for Buffer alone; the other forms leave it Null.
    DataType element = DataType::Null;
};

// The brackets decide which keywords count: "real" is Plain, "real[]" is Array, "object[]" is
// ObjectArray and "float[]" is Buffer, while "float" without brackets stays Invalid. Inside
// brackets the attribute keywords are tried before the buffer elements, so a word known to both
// would declare an array.
TypeText classify(const String& text) {
    TypeText type;
    if (!isListTypeText(text)) {
        if (isAttrTypeKeyword(text)) type = {TypeText::Plain, attrTypeFromKeyword(text)};
        return type;
    }
    // Cuts "vec3f[]" to "vec3f". The result of rfind is cast straight to an unsigned length, so
    // this relies on isListTypeText accepting just texts that hold a '['.
    const String keyword = text.substring(0, uint64(text.rfind('[')));
    if (isAttrTypeKeyword(keyword)) {
        const AttrType kind = attrTypeFromKeyword(keyword);
        type = {kind == AttrType_Object ? TypeText::ObjectArray : TypeText::Array, kind};
    } else if (isBufferElementKeyword(keyword)) {
        type = {TypeText::Buffer, AttrType_Buffer, dataTypeFromKeyword(keyword)};
    }
    return type;
}

// Counts the input itself: one without a parent input gives 1, and each input around it adds 1.
int nestingOf(const Input* input) {
    int depth = 0;
    for (const Input* parent = input; parent; parent = parent->parentInput()) ++depth;
    return depth;
}

// A description whose default is the kind's default value.
AttrInfo* describedAs(AttrType kind) {
    // Comes back as a raw pointer that the callers hand straight to setAttrInfo. The kind of the
    // default matters beyond the value, since the key pass and the completion choose their branch
    // by info->type().
    auto* info = new AttrInfo();
    defaultValueForType(info->defaultValue(), kind);
    return info;
}

// The refusal of a declaration that gives an existing input another kind; null, for the caller.
Input* redefined(const Input* existing, const char* to) {
    vnfError(String::format("attempting to redefine %s %s to %s", existing->typeString().buf(),
                            existing->path().buf(), to));
    return nullptr;
}

// The input an attribute keyword (plain, array or object array) declares: the existing one
// when its kind matches, else a new one with a description of its own.
Input* declareAttr(interfaces::IInputContainer* container, const String& name, const TypeText& type,
                   Input* existing) {
    // An object array is refined through its first element, because that element holds the
    // members. From here on `existing` stands for the element, so the comparison below is against
    // AttrType_Object.
    if (existing && type.form == TypeText::ObjectArray) {
        if (!existing->isArray(AttrType_Null)) return redefined(existing, "Object");
        // An array without elements offers nothing to refine, so the code goes on to createArray
        // with the same name.
        if (existing->inputCount() > 0)
            existing = static_cast<Input*>(existing->input(uint64{0}));
        else
            existing = nullptr;
    }
    if (existing) {
        // An array has to match in both respects, being an array and having the same element kind.
        // A plain "real" meeting an existing real[] is refused too, because type() of that input
        // is AttrType_Array.
        const bool matches = type.form == TypeText::Array ? existing->type() == AttrType_Array &&
                                                                existing->arrayType() == type.kind
                                                          : existing->type() == type.kind;
        if (!matches) return redefined(existing, attrTypeName(type.kind));
        return existing;
    }
    // True for both array forms; createArray then gets the element kind, AttrType_Object for
    // "object[]".
    const bool array = type.form != TypeText::Plain;
    interfaces::IInput* made =
        array ? container->createArray(name, type.kind) : container->createInput(name, type.kind);
    if (!made) {
        vnfError(String::format("failed to create '%s%s' input '%s'", attrTypeName(type.kind),
                                array ? "[]" : "", name.buf()));
        return nullptr;
    }
    // The members need an object to live in, so a new object array gets one element at once. The
    // array and the element carry separate descriptions.
    if (type.form == TypeText::ObjectArray) {
        interfaces::IInput* element = made->appendElement();
        if (!element) {
            vnfError(
                String::format("failed to append element to 'Object[]' input '%s'", name.buf()));
            return nullptr;
        }
        AttrInfo* arrayInfo = describedAs(AttrType_Array);
        // Records the element kind in the array's own default; without it the description would
        // have just the plain Array default to tell what it holds.
        arrayInfo->defaultValue().payload[Value::kElementTypeWord] = AttrType_Object;
        static_cast<Input*>(made)->setAttrInfo(arrayInfo);
        made = element;
    }
    // For an object array `made` is the element by now, so the description set here, and the label
    // and members that declareInput applies next, go to the element and not to the array.
    auto* receiving = static_cast<Input*>(made);
    receiving->setAttrInfo(describedAs(receiving->type()));
    return receiving;
}

// The Buffer input a buffer element keyword declares.
Input* declareBuffer(interfaces::IInputContainer* container, const String& name, DataType element,
                     Input* existing) {
    const char* elementName = dataTypeName(element);
    if (existing) {
        if (existing->type() != AttrType_Buffer) {
            vnfError(String::format("attempting to redefine %s %s to %s[]",
                                    existing->typeString().buf(), existing->path().buf(),
                                    elementName));
            return nullptr;
        }
        // A buffer whose element type is still Null fits any declaration and is returned as it is;
        // the declared element type is not written to it.
        const DataType current = existing->bufferType();
        if (current != DataType::Null && current != element) {
            vnfError(String::format("attempting to redefine %s[] %s to %s[]", dataTypeName(current),
                                    existing->path().buf(), elementName));
            return nullptr;
        }
        return existing;
    }
    auto* made = static_cast<Input*>(container->createInput(name, AttrType_Buffer));
    if (!made) {
        vnfError(String::format("failed to create '%s[]' input '%s'", elementName, name.buf()));
        return nullptr;
    }
    // An empty buffer still carries its element type, which is what bufferType() is compared with
    // when the input is declared again.
    BufRef empty;
    empty.type = element;
    made->setBuffer(empty);
    AttrInfo* info = describedAs(AttrType_Buffer);
    // The description gets the element type as well, so it can be asked there without the input's
    // data.
    info->defaultValue().payload[Value::kElementTypeWord] = uint64(element);
    made->setAttrInfo(info);
    return made;
}

// Compares whole keys: "minex" is a range key, "minimum" is not and falls through to the
// description keys.
bool isRangeKey(std::string_view key) {
    static constexpr std::string_view kKeys[] = {"min",  "minex",  "max",  "maxex",
                                                 "smin", "sminex", "smax", "smaxex"};
    return std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys);
}

// Expects a key that passed isRangeKey. An 's' in front selects the soft pair and moves the
// comparison on by one: "sminex" is compared from index 1, gives "min" and so the soft minimum.
// The plain and the "ex" form of a bound share one Value, so the later of the two wins.
Value& boundOf(AttrInfo* info, const std::string& key) {
    const bool soft = key[0] == 's';
    const bool lower = key.compare(soft ? 1 : 0, 3, "min") == 0;
    if (soft) return lower ? info->softMinValue() : info->softMaxValue();
    return lower ? info->minValue() : info->maxValue();
}

bool parseBound(Input* input, AttrInfo* info, const std::string& key, const VnfJson& value) {
    Value& bound = boundOf(info, key);
    // This refusal is passed on as it is, without a further message from here.
    if (!prepareVnfBound(info->type(), bound, key.c_str())) return false;
    const bool exclusive = key.size() > 2 && key.compare(key.size() - 2, 2, "ex") == 0;
    const bool lower = key.find("min") != std::string::npos;
    // Points into the allowed range: up (1) from an exclusive minimum, down (-1) from an exclusive
    // maximum, 0 for a bound that belongs to the range itself.
    const int direction = exclusive ? (lower ? 1 : -1) : 0;
    if (!parseVnfBound(bound, value, direction, [&] { return input->path() + "." + key.c_str(); }))
        return vnfError(String::format("failed to parse %s.%s, expected number, found %s",
                                       input->path().buf(), key.c_str(), jsonKind(value).buf()));
    return true;
}

// The precision a number gives: a fraction dropped, a negative number 0.
uint64 precisionOf(const VnfJson& value) {
    // An unsigned number is taken directly, which spares large ones the rounding of a trip through
    // double. The rest goes through the line below: 2.9 becomes 2 and -3 becomes 0.
    if (value.is_number_unsigned()) return value.get<uint64>();
    return realToUInt(std::trunc(std::max(value.get<double>(), 0.0)));
}

// One key of a declaration, in the key pass.
bool applyKey(Input* input, AttrInfo* info, const std::string& key, const VnfJson& value,
              os::ModuleHandle module) {
    // A callable rather than a finished text, so the path is built just when a message needs it.
    const VnfPlace where = [input] { return input->path(); };
    // Compared as a view: the literals' lengths are known, so no comparison measures them.
    const std::string_view name(key);
    const auto wrongKind = [&](const char* format) {
        return vnfError(String::format(format, where().buf(), key.c_str(), jsonKind(value).buf()));
    };
    // Already read by declareInput before the input existed; accepted here so that it does not
    // count as an unknown key.
    if (name == "type") return true;
    if (name == "accepts")
        return parseVnfAccepts(input, value) || vnfError("Failed to parse 'accepts' element");
    if (name == "value")
        return parseVnfInputValue(input, value) ||
               vnfError("failed to parse 'value' input element");
    if (name == "enum")
        return parseVnfEnum(input, value, module) || vnfError("Failed to parse 'enum' element");
    // No outer message is added here, since parseBound words its own.
    if (isRangeKey(key)) return parseBound(input, info, key, value);
    if (name == "prec" || name == "step") {
        // Both keys take any JSON number; what follows differs, as precision is cut to a whole
        // number and step keeps its fraction. For Int and UInt the completion overrides the
        // precision later.
        if (!value.is_number())
            return wrongKind("failed to parse %s.%s, expected number, found %s");
        if (name == "prec")
            info->setPrecision(precisionOf(value));
        else
            info->setStep(value.get<double>());
        return true;
    }
    if (name == "rt") {
        if (!value.is_boolean()) return wrongKind("failed to parse %s.%s, expected bool, found %s");
        info->setRealtime(value.get<bool>());
        return true;
    }
    if (name == "inputs") {
        if (!value.is_object())
            return vnfError(String::format("failed to parse %s.%s", where().buf(), key.c_str()));
        return parseVnfObjectInputs(input, value, module) ||
               vnfError(String::format("failed to parse %s.inputs", where().buf()));
    }
    // Keys such as "$doc" are skipped without a warning and without a look at their value.
    if (!key.empty() && key[0] == '$') return true;
    return applyVnfDescriptionOrUnknownKey(info, where, key, value);
}

// The shape, the name and the type text are checked before the container is touched, so a
// declaration refused for one of these creates nothing. A failure in a later key leaves the input
// in place with the keys applied so far.
bool declareInput(interfaces::IInputContainer* container, const String& name,
                  const VnfJson& declaration, os::ModuleHandle module) {
    if (!declaration.is_object()) return vnfError("jsonInput must be an an object");
    if (!name.isSimpleCID())
        return vnfError(String::format("string '%s' is not a valid Input name", name.buf()));
    // The type is looked up ahead of the key loop because it decides which input exists to receive
    // the other keys. A type that is present but no string gets the same message as a missing one.
    const auto typeMember = declaration.find("type");
    if (typeMember == declaration.end() || !typeMember->is_string())
        return vnfError("jsonInput missing 'type' attribute");
    const String typeText = jsonText(*typeMember);
    const TypeText type = classify(typeText);
    if (type.form == TypeText::Invalid)
        return vnfError(String::format("invalid type '%s' specified for input '%s'", typeText.buf(),
                                       name.buf()));

    // Only an input that exists is taken: a plain lookup would make one ad hoc.
    Input* existing = container->hasInput(name, AttrType_Null)
                          ? static_cast<Input*>(container->input(name))
                          : nullptr;
    Input* input = type.form == TypeText::Buffer
                       ? declareBuffer(container, name, type.element, existing)
                       : declareAttr(container, name, type, existing);
    // Both helpers have logged their reason before they return null.
    if (!input) return false;
    // A declaration may refine an input that shares its description with other scenes' copies.
    AttrInfo* info = input->mutableInfo();
    if (!info) return vnfError(String::format("failed to get attr info for %s", name.buf()));

    // The JSON object yields its keys in byte order, not in the order written, so "max" and "min"
    // are applied before "value". No key may therefore rely on a later one; relations between
    // them, such as a default outside its bounds, are settled by the check after the loop.
    for (const auto& [key, value] : declaration.items())
        if (!applyKey(input, info, key, value, module)) return false;
    return checkVnfInputInfo(input) ||
           vnfError(String::format("Failed to check InputInfo for '%s'", input->path().buf()));
}

// Ends at the first declaration that fails; the inputs declared before it remain on the container.
bool declareInputs(interfaces::IInputContainer* container, const VnfJson& inputs,
                   os::ModuleHandle module) {
    if (!inputs.is_object()) return vnfError("jsonInputs must be an object");
    for (const auto& [key, declaration] : inputs.items())
        if (!declareInput(container, String(key.c_str(), key.size()), declaration, module))
            return false;
    return true;
}

// The Int and UInt completion: bounds that hold the default, soft bounds inside them, a
// whole-number step.
template <class T>
void completeInteger(Input* input, AttrInfo* info, AttrType kind) {
    // An integer lies in the payload as 64 raw bits. The casts here and in `store` are a round
    // trip, so a negative Int keeps its sign.
    const auto number = [](const Value& value) { return static_cast<T>(value.payload[0]); };
    const auto store = [kind](Value& value, T number) {
        value.tag = kind;
        value.payload[0] = static_cast<uint64>(number);
    };
    const T fallback = number(info->defaultValue());
    Value& min = info->minValue();
    Value& max = info->maxValue();
    // A bound with another tag counts as not given and starts from 0 for the minimum or 1 for the
    // maximum; the default then widens it. Default 5 gives 0 to 5, default -3 gives -3 to 1, and a
    // given maximum of 4 with default 5 becomes 5.
    store(min, min.tag == kind ? std::min(number(min), fallback) : std::min(T(0), fallback));
    store(max, max.tag == kind ? std::max(number(max), fallback) : std::max(T(1), fallback));
    Value& softMin = info->softMinValue();
    Value& softMax = info->softMaxValue();
    // A soft bound not given copies the hard one; a given one is pulled inside it, so a soft
    // minimum of -4 over a minimum of 0 becomes 0. This has to follow the hard bounds, which may
    // just have moved.
    store(softMin,
          std::max(softMin.tag == AttrType_Null ? number(min) : number(softMin), number(min)));
    store(softMax,
          std::min(softMax.tag == AttrType_Null ? number(max) : number(softMax), number(max)));
    double step = info->step();
    autoStep(step, double(number(softMin)), double(number(softMax)));
    // Whatever step was given or worked out from the soft range, one below 1 would not move an
    // integer, so it is raised to 1.
    info->setStep(std::max(step, 1.0));
    // The input takes the default again even when no "value" key was given, which keeps the two
    // equal.
    if (kind == AttrType_Int)
        input->setInt(int64(fallback));
    else
        input->setUInt(uint64(fallback));
    // Overrides any "prec" key, as the key pass is over by now.
    info->setPrecision(0);
}

// The completion of the kinds with real components: the hard bounds hold every component of
// the default, the soft bounds lie inside them.
void completeReal(Input* input, AttrInfo* info, AttrType kind) {
    const Value& fallback = info->defaultValue();
    // Bounds are single Real numbers even for vectors, colours and matrices, so component 0 is the
    // whole bound.
    const auto number = [](const Value& value) { return value.component(0); };
    const auto store = [](Value& value, double number) {
        value.tag = AttrType_Real;
        value.setComponent(0, number);
    };
    Value& min = info->minValue();
    Value& max = info->maxValue();
    // The usual range of 0 to 1 stands in for bounds that were not given, and the default may
    // widen it below.
    if (min.tag != AttrType_Real) store(min, 0.0);
    if (max.tag != AttrType_Real) store(max, 1.0);
    // One bound covers all components: a default of (1, 5, -2) gives lo -2 and hi 5. std::min and
    // std::max keep their first argument when the comparison is false, so a NaN in component 0
    // stays through the loop and a NaN in a later one is passed over.
    double lo = fallback.component(0);
    double hi = lo;
    for (int i = 1; i < componentCount(kind); ++i) {
        lo = std::min(lo, fallback.component(i));
        hi = std::max(hi, fallback.component(i));
    }
    // Written so that a NaN component replaces the minimum.
    if (!(lo >= number(min))) store(min, lo);
    if (hi > number(max)) store(max, hi);
    Value& softMin = info->softMinValue();
    Value& softMax = info->softMaxValue();
    // Runs after the hard bounds are final; a copy taken earlier could miss the widening by the
    // default.
    if (softMin.tag == AttrType_Null) store(softMin, number(min));
    if (number(min) > number(softMin)) store(softMin, number(min));
    // Writes the same number back so that the tag is Real whichever of the lines above ran.
    store(softMin, number(softMin));
    if (softMax.tag == AttrType_Null) store(softMax, number(max));
    // The negated comparison is also true when either side is NaN, and the soft maximum then takes
    // the hard one.
    if (!(number(max) >= number(softMax))) store(softMax, number(max));
    store(softMax, number(softMax));
    double step = info->step();
    autoStep(step, number(softMin), number(softMax));
    info->setStep(step);

    // Each kind needs its own typed getter and setter to move the default into the input, hence
    // one generated case per math type.
    switch (kind) {
#define VESSA_SDK_VNF_SET_DEFAULT(Word)          \
    case AttrType_##Word: {                      \
        auto value = typedDefault<math::Word>(); \
        fallback.get##Word(value);               \
        input->set##Word(value);                 \
        break;                                   \
    }
        VESSA_SDK_VNF_SET_DEFAULT(Vec2)
        VESSA_SDK_VNF_SET_DEFAULT(Vec3)
        VESSA_SDK_VNF_SET_DEFAULT(Vec4)
        VESSA_SDK_VNF_SET_DEFAULT(Pos2)
        VESSA_SDK_VNF_SET_DEFAULT(Pos3)
        VESSA_SDK_VNF_SET_DEFAULT(Quat)
        VESSA_SDK_VNF_SET_DEFAULT(Rgba)
        VESSA_SDK_VNF_SET_DEFAULT(Mat3)
        VESSA_SDK_VNF_SET_DEFAULT(Mat4)
#undef VESSA_SDK_VNF_SET_DEFAULT
        default:
            // Reached by Real, whose single component is the whole value.
            input->setReal(fallback.component(0));
            break;
    }
}

}  // namespace

// Without `declared` the declarations are simply applied. With it, the record saves repeated work:
// an input it has and calls settled is skipped, one it has but that is not settled is refined, and
// one it lacks is cloned from an earlier result where possible or else declared afresh and
// recorded.
bool parseVnfInputs(Node* definition, const VnfJson& inputs, os::ModuleHandle module,
                    VnfDeclaredInputs* declared) {
    if (!declared) return declareInputs(definition, inputs, module);
    if (!inputs.is_object()) return vnfError("jsonInputs must be an object");
    for (const auto& [key, declaration] : inputs.items()) {
        const String name(key.c_str(), key.size());
        if (declared->has(definition, name)) {
            if (declared->settled(definition, name)) continue;
            if (!declareInput(definition, name, declaration, module)) return false;
            continue;
        }
        // A clone replaces the whole declaration, key pass and completion included.
        if (declared->cloneInto(definition, declaration)) continue;
        // Taken before the declaration runs, so that a count unchanged afterwards shows that
        // nothing unrepeatable happened during it; madeBy is told the result.
        const uint64 unrepeatable = vnfUnrepeatableCount();
        if (!declareInput(definition, name, declaration, module)) return false;
        // The new input is the last of the definition's (an Object[] as its array).
        declared->madeBy(declaration, *definition->inputByIndex(definition->inputCount() - 1),
                         vnfUnrepeatableCount() == unrepeatable);
    }
    return true;
}

bool parseVnfObjectInputs(Input* object, const VnfJson& inputs, os::ModuleHandle module) {
    // The object's own depth is tested, so an object at depth 64 may still declare members and one
    // at depth 65 may not. The test comes before the members are walked, which ends the recursion
    // for declarations of any depth.
    if (nestingOf(object) > kMaxInputNesting)
        return vnfError(String::format("inputs nested deeper than %d levels at %s",
                                       kMaxInputNesting, object->path().buf()));
    return declareInputs(object, inputs, module);
}

// Writes the value twice, to the description as the default and to the input itself. The
// completion reads the default, so leaving that out would make it put the old value back.
bool parseVnfInputValue(Input* input, const VnfJson& value) {
    if (!input) return vnfError("input null at parseValue");
    AttrInfo* info = infoOf(input);
    if (!info) return vnfError(String::format("inputInfo is null for '%s'", input->path().buf()));
    const AttrType kind = info->type();
    // Carries the input's kind into the parse, which decides what JSON is accepted: 2.0 is refused
    // for an int although it is a whole number.
    Value read(kind);
    if (!parseVnfValue(
            read, [input] { return input->path(); }, value))
        return vnfError(String::format("failed to parse value for '%s'", input->path().buf()));
    // Relies on the order of the AttrType enumerators: Bool to Rgba must stay one run of kinds
    // that a value can be read for. String lies outside the run and is named separately.
    const bool readable =
        (kind >= AttrType_Bool && kind <= AttrType_Rgba) || kind == AttrType_String;
    // Other kinds succeed with default and input unchanged; for a mat4 the parse has merely logged
    // that a value is not supported.
    if (!readable) return true;

    Value& fallback = info->defaultValue();
    if (kind == AttrType_String) {
        // Text goes through setString rather than the plain assignment of the other branch,
        // because `read` itself is handed to the input below.
        fallback.setString(read.asString(String()));
    } else {
        fallback.clear();
        fallback = read;
    }
    // The input takes the value read over, text included.
    if (!input->assignValue(read)) {
        // A value the input refused was not taken over, so it is cleared here. The default has
        // been changed by then.
        read.clear();
        return vnfError(String::format("failed to set data on '%s'", input->path().buf()));
    }
    return true;
}

// Settles an input after its keys, branching on the kind of the description. It writes its results
// back into the bounds and the step, so when a declaration is applied again they count as given.
bool checkVnfInputInfo(Input* input) {
    if (!input) return vnfError("input is null");
    AttrInfo* info = infoOf(input);
    if (!info) return vnfError("inputInfo is null");
    const Value& fallback = info->defaultValue();
    const AttrType kind = info->type();
    switch (kind) {
        case AttrType_Bool:
            input->setBool(fallback.payload[0] != 0);
            break;
        case AttrType_String:
            input->setString(fallback.asString(String()));
            break;
        case AttrType_Int:
            completeInteger<int64>(input, info, kind);
            break;
        case AttrType_UInt:
            completeInteger<uint64>(input, info, kind);
            break;
        // These kinds have no range and no scalar default to copy, but still get the label below.
        case AttrType_Null:
        case AttrType_Node:
        case AttrType_Buffer:
        case AttrType_Array:
        case AttrType_Object:
            break;
        // Catches the kinds not named above, so a kind added to AttrType is treated as one with
        // real components until it gets a case here.
        default:
            completeReal(input, info, kind);
            break;
    }
    // Looks for the English label alone: one in another language does not stop the name from being
    // turned into it, as "useDst" into "Use Dst". An English label already given is kept.
    if (!info->labels().find(vnfEnglish()))
        info->setLabel(input->name().titleCased(true), vnfEnglish());
    return true;
}

}  // namespace qm::vessa_sdk::impl

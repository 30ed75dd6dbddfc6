/*
 * Turns an input's "accepts", "enum" and bound keys into data on its AttrInfo or in a bound's
 * Value. parseVnfEnum first builds the choices, from an exported function or from written values,
 * and then attaches labels and help to written ones by position, so the choices must exist before
 * the texts are read. A bound takes two steps in order: prepareVnfBound tags the Value with the
 * kind to store, and parseVnfBound converts the number according to that tag. An error returns
 * false and may leave the part read so far in place.
 */
#include <cmath>
#include <limits>

#include "corelib/os/last_error.h"
#include "corelib/os/module.h"
#include "sdk/defs/vnf_descriptions.h"
#include "sdk/defs/vnf_parser.h"
#include "sdk/defs/vnf_stages.h"
#include "sdk/model/input.h"
#include "sdk/values/attr_info.h"
#include "sdk/values/real_to_integer.h"

// The keys that say which values and connections an input admits: "accepts", "enum" and the
// hard and soft bounds.
namespace qm::vessa_sdk::impl {

namespace {

// The index must be below enumItemCount(); both callers make sure of that before they call.
EnumItem* itemOf(const AttrInfo* info, uint64 index) {
    return static_cast<EnumItem*>(info->enumItem(index));
}

// The choices an exported function lists. Without it the input gets none, which is no error.
void addFunctionItems(AttrInfo* info, const String& function, const String& path,
                      os::ModuleHandle module) {
    if (!module) {
        vnfWarning(
            String::format("no nodelib module found, cannot use '%s' to define "
                           "%s.enum.values",
                           function.buf(), path.buf()));
        return;
    }
    void* symbol = os::qmOwnSym(function, module);
    if (!symbol) {
        // Taken before the marker lookup, which records an outcome of its own.
        const String reason = os::currentErrorMessage();
        if (impl_vessaCoreNodesLinked())
            vnfWarning(
                String::format("no '%s' function found in the nodelib, cannot define "
                               "%s.enum.values [err: %s]",
                               function.buf(), path.buf(), reason.buf()));
        return;
    }
    // The symbol is found by name alone, so the exported function has to have the EnumItemsFn
    // signature.
    const auto list = reinterpret_cast<AttrInfo::EnumItemsFn>(symbol);
    // The library's own module stays for the process, so its lists can wait for their first
    // read; another node library's module may be closed while its descriptions live on.
    if (module == os::qmOpen(String())) {
        info->addEnumItemsOnFirstUse(list);
        noteVnfUnrepeatable();
    } else {
        info->addEnumItems(list);
    }
}

// One choice written in "values".
bool addWrittenItem(AttrInfo* info, const VnfJson& choice, int64 position, const String& path) {
    // A string choice takes its position as its value, and positions count every choice: ["a", 5,
    // "b"] gives 0, 5 and 2.
    if (choice.is_string()) {
        info->addEnumItem(position, double(position), jsonText(choice), String(), String(),
                          vnfAutoLanguage());
    } else if (choice.is_number_float()) {
        // Choices are single-precision numbers.
        const double real = double(float(choice.get<double>()));
        // The integer value drops the fraction while the real one keeps it: 2.75 is stored as 2
        // and 2.75, and the text is made from the real.
        info->addEnumItem(realToInt(std::trunc(real)), real, String(real), String(), String(),
                          vnfAutoLanguage());
    } else if (choice.is_number()) {
        const int64 integer = vnfLow32(choice, [&] {
            return String::format("%s.enum.values[%lld]", path.buf(),
                                  static_cast<long long>(position));
        });
        info->addEnumItem(integer, double(integer), String(integer), String(), String(),
                          vnfAutoLanguage());
    } else {
        return vnfError(String::format("expected string or number at %s.enum.values, found %s",
                                       path.buf(), jsonKind(choice).buf()));
    }
    return true;
}

// The per-language lists of "labels" or "help": one text per choice, in order.
bool readItemTexts(AttrInfo* info, const VnfJson& texts, const char* member, const char* items,
                   const String& path, bool labels) {
    for (const auto& [language, list] : texts.items()) {
        const String code(language.c_str(), language.size());
        uint64 index = 0;
        for (const VnfJson& text : list) {
            if (!text.is_string())
                return vnfError(String::format(
                    "expected string at %s.enum.%s[%llu], found %s", path.buf(), member,
                    static_cast<unsigned long long>(index), jsonKind(text).buf()));
            // A list may be shorter than the choices but not longer. With three choices, a fourth
            // text fails at index 3, after the first three have been set.
            if (index >= info->enumItemCount())
                return vnfError(String::format("too many %s for language '%s' in enum %s", items,
                                               code.buf(), path.buf()));
            EnumItem* item = itemOf(info, index);
            (labels ? item->labels() : item->helps()).set(code, jsonText(text));
            ++index;
        }
    }
    return true;
}

void titleCaseLabels(AttrInfo* info) {
    for (uint64 i = 0; i < info->enumItemCount(); ++i) {
        EnumItem* item = itemOf(info, i);
        item->labels().set(vnfEnglish(), item->strValue().titleCased(true));
    }
}

}  // namespace

bool parseVnfAccepts(Input* input, const VnfJson& value) {
    const String path = input->path();
    if (!value.is_array())
        return vnfError(String::format("expected array at %s.accepts, found %s", path.buf(),
                                       jsonKind(value).buf()));
    AttrInfo* info = infoOf(input);
    StringVector accepted;
    uint64 index = 0;
    for (const VnfJson& element : value) {
        if (!element.is_string()) {
            // The strings before the bad element are still stored: ["a", 3, "b"] fails but leaves
            // "a" accepted.
            info->setAccepted(accepted);
            return vnfError(String::format("expected string at %s.accepts[%llu], found %s",
                                           path.buf(), static_cast<unsigned long long>(index),
                                           jsonKind(element).buf()));
        }
        accepted.push_back(jsonText(element));
        ++index;
    }
    info->setAccepted(accepted);
    return true;
}

bool parseVnfEnum(Input* input, const VnfJson& value, os::ModuleHandle module) {
    const String path = input->path();
    if (!value.is_object())
        return vnfError(String::format("expected object at %s.enum, found %s", path.buf(),
                                       jsonKind(value).buf()));
    if (!hasMember(value, "values"))
        return vnfError(String::format("missing expected 'values' array at %s.enum", path.buf()));
    AttrInfo* info = infoOf(input);
    // Old choices go only once "values" is known to be present, so the two errors above leave them
    // intact. A later error leaves the new list empty or partly filled.
    info->clearEnumItems();

    const VnfJson& values = value.at("values");
    if (values.is_string()) {
        // A function's choices are labelled by their own texts.
        addFunctionItems(info, jsonText(values), path, module);
        // "labels" and "help" beside a function name are not looked at.
        return true;
    }
    if (!values.is_array())
        return vnfError(String::format("expected array at %s.enum.values, found %s", path.buf(),
                                       jsonKind(values).buf()));
    int64 position = 0;
    for (const VnfJson& choice : values)
        if (!addWrittenItem(info, choice, position++, path)) return false;

    if (hasMember(value, "labels")) {
        const VnfJson& labels = value.at("labels");
        if (!labels.is_object())
            return vnfError(String::format("expected object at %s.enum.labels, found %s",
                                           path.buf(), jsonKind(labels).buf()));
        // Title-cased texts stand in only when no "en" list is given. A short "en" list is not
        // filled up: with three choices and two English labels, this step adds nothing for the
        // third.
        if (!labels.contains("en")) titleCaseLabels(info);
        if (!readItemTexts(info, labels, "labels", "labels", path, true)) return false;
    } else {
        titleCaseLabels(info);
    }
    if (hasMember(value, "help")) {
        const VnfJson& help = value.at("help");
        if (!help.is_object())
            return vnfError(String::format("expected object at %s.enum.help, found %s", path.buf(),
                                           jsonKind(help).buf()));
        if (!readItemTexts(info, help, "help", "help items", path, false)) return false;
    }
    return true;
}

bool prepareVnfBound(AttrType kind, Value& bound, const char* key) {
    // These three keep their own kind, because parseVnfBound converts and steps each of them
    // differently.
    if (kind == AttrType_Int || kind == AttrType_UInt || kind == AttrType_Real) {
        bound.tag = kind;
        return true;
    }
    // The components of a vector or matrix share one real bound.
    if (componentCount(kind) > 1) {
        bound.tag = AttrType_Real;
        return true;
    }
    return vnfError(String::format("Cannot set %s on input of type %s", key, attrTypeName(kind)));
}

bool parseVnfBound(Value& bound, const VnfJson& value, int direction,
                   const std::function<String()>& where) {
    // This case fails without a message, unlike the kind check after it, so a false result does
    // not prove that an error was logged.
    if (!value.is_number()) return false;
    // A range test on the enumerators, so it relies on the order of AttrType from Int to Mat4.
    if (bound.tag < AttrType_Int || bound.tag > AttrType_Mat4)
        return vnfError(String::format("cannot assign '%s' to '%s' input", jsonKind(value).buf(),
                                       attrTypeName(bound.tag)));
    const double number =
        value.is_number_float() ? value.get<double>() : double(vnfLow32(value, where));
    switch (bound.tag) {
        case AttrType_Int: {
            int64 v = realToInt(number);
            // A positive direction moves the bound to the next integer up and a negative one to
            // the next down: 5 becomes 6 or 4. At the maximum it stays put, since adding 1 would
            // overflow, and the step down goes no lower than the minimum plus 1.
            if (direction > 0 && v != std::numeric_limits<int64>::max()) ++v;
            if (direction < 0 && v > std::numeric_limits<int64>::min() + 1) --v;
            bound.payload[0] = uint64(v);
            return true;
        }
        case AttrType_UInt: {
            // Negative numbers become 0 before the conversion. With -3, direction 1 therefore
            // gives 1, and direction -1 stays at 0 instead of wrapping round to the largest value.
            uint64 v = realToUInt(std::max(number, 0.0));
            if (direction > 0 && v != std::numeric_limits<uint64>::max()) ++v;
            if (direction < 0 && v != 0) --v;
            bound.payload[0] = v;
            return true;
        }
        default: {
            // The neighbouring double, also where adding 1 no longer changes the number.
            const double infinity = std::numeric_limits<double>::infinity();
            double v = number;
            // Direction 0 stores the number unchanged. From 1.0, direction 1 gives about
            // 1.0000000000000002, the smallest step up a double can make there.
            if (direction != 0) v = std::nextafter(number, direction > 0 ? infinity : -infinity);
            bound.setComponent(0, v);
            return true;
        }
    }
}

}  // namespace qm::vessa_sdk::impl

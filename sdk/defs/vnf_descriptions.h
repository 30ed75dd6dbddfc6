// The description a definition's input or output carries while its declaration is read, and the
// keys that end every declaration's key pass. Internal to the parser's files.
#pragma once

#include <string>

#include "sdk/defs/vnf_stages.h"
#include "sdk/model/input.h"
#include "sdk/model/output.h"
#include "sdk/values/attr_info.h"

namespace qm::vessa_sdk::impl {

inline AttrInfo* infoOf(const Input* input) {
    return static_cast<AttrInfo*>(input->attrInfo());
}

inline AttrInfo* infoOf(const Output* output) {
    return static_cast<AttrInfo*>(output->attrInfo());
}

// A key that inputs and outputs share ("units", "label", "help") goes into the description; any
// other is warned about and passed over.
inline bool applyVnfDescriptionOrUnknownKey(AttrInfo* info, const VnfPlace& where,
                                            const std::string& key, const VnfJson& value) {
    if (isVnfDescriptionKey(key)) return parseVnfDescriptionKey(info, where, key, value);
    vnfWarning(String::format("unrecognized element at %s: %s", where().buf(), key.c_str()));
    return true;
}

}  // namespace qm::vessa_sdk::impl

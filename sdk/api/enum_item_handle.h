#pragma once

#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/types.h"
#include "sdk/api/handle_vectors.h"
#include "sdk/api/interfaces/i_enum_item.h"

namespace qm::vessa_sdk {

// One choice of an enumerated input. An orphan item reads like one that belongs to no list:
// index, integer and real value -1.
class QM_API EnumItem : public RefersTo<interfaces::IEnumItem> {
public:
    using RefersTo::RefersTo;

    int64 index() const;
    // Whether the item has a place in its list (index not negative).
    bool isValid() const;
    int64 intValue() const;
    double realValue() const;
    String strValue() const;
    // The label and help for the language (else the current one, else English).
    String label(String lang = String()) const;
    String help(String lang = String()) const;
};

}  // namespace qm::vessa_sdk

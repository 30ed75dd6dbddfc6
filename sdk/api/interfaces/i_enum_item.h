#pragma once

#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/types.h"

namespace qm::vessa_sdk::interfaces {

// One choice of an enumerated input: its position, its integer, real and text values and its
// per-language texts. Operations in slot order, after the three of IRefCounted.
class QM_API IEnumItem : public IRefCounted {
public:
    // Position in the description's list; -1 for an item that belongs to none.
    virtual int64 index() const = 0;
    virtual bool isValid() const = 0;
    virtual int64 intValue() const = 0;
    virtual double realValue() const = 0;
    virtual String strValue() const = 0;
    // The label for the language (else the current one, else English), sentence-cased.
    virtual String label(const String& lang) const = 0;
    // The help for the language (else the current one, else English), as stored.
    virtual String help(const String& lang) const = 0;

protected:
    ~IEnumItem() override = default;
};

}  // namespace qm::vessa_sdk::interfaces

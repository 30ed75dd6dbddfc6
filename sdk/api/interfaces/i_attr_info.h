#pragma once

#include "corelib/data_type.h"
#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"
#include "sdk/api/attr_type.h"
#include "sdk/api/interfaces/attr_info_blocks.h"
#include "sdk/api/interfaces/forward_types.h"
#include "sdk/api/interfaces/i_enum_item.h"
#include "sdk/api/interfaces/typed_values.h"

namespace qm::vessa_sdk::interfaces {

// Everything a node type says about one input or output besides its value: kind, default,
// bounds, display settings, per-language texts, accepted node types and enumeration items.
// Operations in slot order, after the three of IRefCounted.
class QM_API IAttrInfo : public IRefCounted {
public:
    virtual AttrType type() const = 0;
    // The element kind of an Array default, else Null.
    virtual AttrType arrayType() const = 0;
    // The element type of a Buffer default, else Null.
    virtual DataType bufferType() const = 0;
    // Whether a Node input takes nodes of that type; an empty list takes any.
    virtual bool accepts(const String& nodeType) const = 0;
    virtual bool accepts(INode* node) const = 0;
    // The stored list itself (a second handle), not a copy.
    virtual StringVector accepted() const = 0;
    virtual bool setAccepted(const StringVector& nodeTypes) = 0;
    // Texts by language code: the exact one, else the current language, else English. An
    // empty code or "auto" stores under English.
    virtual String label(const String& lang) const = 0;
    virtual bool setLabel(const String& text, const String& lang) = 0;
    virtual String help(const String& lang) const = 0;
    virtual bool setHelp(const String& text, const String& lang) = 0;
    virtual uint64 precision() const = 0;
    virtual bool setPrecision(uint64 precision) = 0;
    virtual double step() const = 0;
    virtual bool setStep(double step) = 0;
    virtual bool realtime() const = 0;
    virtual bool setRealtime(bool realtime) = 0;
    virtual String units() const = 0;
    virtual bool setUnits(const String& units) = 0;

    // Enumeration items; the description keeps the only reference of each.
    virtual bool isEnum() const = 0;
    virtual uint64 enumItemCount() const = 0;
    virtual IEnumItem* enumItem(uint64 index) const = 0;
    virtual IEnumItem* findEnumItem(int64 value) const = 0;
    // Within 1e-12 of the item's real value.
    virtual IEnumItem* findEnumItem(double value) const = 0;
    // Ignoring letter case.
    virtual IEnumItem* findEnumItem(const String& value) const = 0;
    virtual IEnumItem* addEnumItem(int64 value, const String& label, const String& help,
                                   const String& lang) = 0;
    // The integer value is the real one truncated toward zero.
    virtual IEnumItem* addEnumItem(double value, const String& label, const String& help,
                                   const String& lang) = 0;
    // The integer and real values are the item's own index.
    virtual IEnumItem* addEnumItem(const String& value, const String& label, const String& help,
                                   const String& lang) = 0;

    // Typed reads leave the type's default in `out` and return false when the stored kind is
    // not readable as that type. Typed writes convert into the stored kind and return false,
    // changing nothing, when it does not convert; Node and Buffer writes always refuse.
#define VESSA_SDK_ATTR_INFO_READ(block, Block, Word, Type) \
    virtual bool block##As##Word(Type& out) const = 0;
#define VESSA_SDK_ATTR_INFO_WRITE(block, Block, Word, Type) \
    virtual bool set##Block##Word(Type value) = 0;
    VESSA_SDK_ATTR_INFO_BLOCKS
#undef VESSA_SDK_ATTR_INFO_READ
#undef VESSA_SDK_ATTR_INFO_WRITE

protected:
    ~IAttrInfo() override = default;
};

}  // namespace qm::vessa_sdk::interfaces

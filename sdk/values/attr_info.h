#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "corelib/ds_vector.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"
#include "sdk/api/interfaces/attr_info_blocks.h"
#include "sdk/api/interfaces/i_attr_info.h"
#include "sdk/values/enum_item.h"
#include "sdk/values/value.h"

namespace qm::vessa_sdk::impl {

// An attribute description. Starts with no reference: the first handle that takes it holds the
// first. It owns its five values (released with Value::clear), its enum items (one reference
// each) and its texts. Most descriptions never set a bound, so the four bounds are made on the
// first write and read until then as empty values of the description's first kind.
class AttrInfo : public LifelongCounted, public interfaces::IAttrInfo {
public:
    // Every value of kind Null, to be filled in by the definition parser.
    AttrInfo() : AttrInfo(AttrType_Null) {}
    // The default and the four bounds of the kind with an all-zero payload; precision 3, step 0,
    // real time.
    explicit AttrInfo(AttrType kind);
    // The values are copied bitwise, so a copy would release their data twice.
    AttrInfo(const AttrInfo&) = delete;
    AttrInfo& operator=(const AttrInfo&) = delete;

    // Lifelong (see makeLifelong) for the built-in set and the blank descriptions: an input
    // copied from the process's built-in definitions would otherwise pay a locked instruction for
    // each copy and release. A holder about to change a lifelong description takes a copy.
    void incRef() override { LifelongCounted::incRef(); }
    void decRef() override { LifelongCounted::decRef(); }

    AttrType type() const override { return m_defaultValue.type(); }
    AttrType arrayType() const override;
    DataType bufferType() const override;
    bool accepts(const String& nodeType) const override;
    bool accepts(interfaces::INode* node) const override;
    StringVector accepted() const override { return m_accepted; }
    bool setAccepted(const StringVector& nodeTypes) override;
    String label(const String& lang) const override;
    bool setLabel(const String& text, const String& lang) override;
    String help(const String& lang) const override;
    bool setHelp(const String& text, const String& lang) override;
    uint64 precision() const override { return m_precision; }
    bool setPrecision(uint64 precision) override;
    double step() const override { return m_step; }
    bool setStep(double step) override;
    bool realtime() const override { return m_realtime; }
    bool setRealtime(bool realtime) override;
    String units() const override { return m_units; }
    bool setUnits(const String& units) override;

    bool isEnum() const override { return !enumItems().empty(); }
    uint64 enumItemCount() const override { return enumItems().size(); }
    interfaces::IEnumItem* enumItem(uint64 index) const override;
    interfaces::IEnumItem* findEnumItem(int64 value) const override;
    interfaces::IEnumItem* findEnumItem(double value) const override;
    interfaces::IEnumItem* findEnumItem(const String& value) const override;
    interfaces::IEnumItem* addEnumItem(int64 value, const String& label, const String& help,
                                       const String& lang) override;
    interfaces::IEnumItem* addEnumItem(double value, const String& label, const String& help,
                                       const String& lang) override;
    interfaces::IEnumItem* addEnumItem(const String& value, const String& label, const String& help,
                                       const String& lang) override;
    // The step behind the three above, also used by the enum parser: the item gets the next
    // index, and `label` (else `strValue`) as its text under the language. The description
    // keeps the item's only reference.
    EnumItem* addEnumItem(int64 intValue, double realValue, const String& strValue,
                          const String& label, const String& help, const String& lang);
    void clearEnumItems();
    // A function of a node library that appends the texts of the items.
    using EnumItemsFn = void (*)(StringVector* texts);
    // Items named by the texts `list` gives, in order, each labelled by its own text, after
    // those there are.
    void addEnumItems(EnumItemsFn list);
    // The same, added the first time any item is asked for rather than now: a list of colour
    // spaces reads the colour configuration, which most processes never need. `list` must stay
    // loaded as long as the description lives.
    void addEnumItemsOnFirstUse(EnumItemsFn list);
    // The label texts by language, for the layout entries of described inputs.
    const TextsByLanguage& labels() const { return m_labels; }

    // Copy on write: a holder about to change the description in `slot` (where it keeps one
    // reference) first puts a copy of its own there when anyone else holds the description too,
    // so scenes, clones and the parsed definitions share descriptions for reading only. A
    // lifelong description counts as shared. Null stays null.
    static AttrInfo* detachIfShared(interfaces::IAttrInfo*& slot);
    // The description in `slot`, for this holder alone: made of kind `kind` when the slot is
    // empty, copied first when shared.
    static AttrInfo* own(interfaces::IAttrInfo*& slot, AttrType kind);
    // Writes `value` as the default of the description in `slot` (made or copied first, as
    // `own` does) for the kinds that keep one: every typed kind but String and Buffer.
    static void storeDefault(interfaces::IAttrInfo*& slot, const Value& value);
    // What `storeDefault` of a new value of `kind` makes in an empty slot, made once and shared
    // by every holder of such a value. It is lifelong, so a holder about to change it always
    // takes a copy. Null for the kinds that keep no default.
    static interfaces::IAttrInfo* blank(AttrType kind);

    // The stored values, for the definition parser, which sets their kind (a value that holds
    // data is cleared before its kind changes).
    Value& defaultValue() { return m_defaultValue; }
    Value& minValue() { return bounds().min; }
    Value& maxValue() { return bounds().max; }
    Value& softMinValue() { return bounds().softMin; }
    Value& softMaxValue() { return bounds().softMax; }

#define VESSA_SDK_ATTR_INFO_READ(block, Block, Word, Type) \
    bool block##As##Word(Type& out) const override;
#define VESSA_SDK_ATTR_INFO_WRITE(block, Block, Word, Type) \
    bool set##Block##Word(Type value) override;
    VESSA_SDK_ATTR_INFO_BLOCKS
#undef VESSA_SDK_ATTR_INFO_READ
#undef VESSA_SDK_ATTR_INFO_WRITE

private:
    // The definition image reads and rebuilds the built-in definitions field by field.
    friend struct DefsImageAccess;

    struct Bounds {
        Value min, max, softMin, softMax;
    };

    ~AttrInfo() override;

    // A description of its own with the same contents, no reference taken.
    AttrInfo* copy() const;

    // The bounds, made of the first kind when there are none yet.
    Bounds& bounds();
    // The value a block reads: a stored bound, else an empty value of the first kind.
    const Value& readable(Value Bounds::*bound) const;
    const Value& readable(const Value& value) const {
        return value;
    }

    // Stores `value` into `target` converted to target's kind; Node and Buffer always refuse.
    template <class T>
    static bool writeTyped(Value& target, AttrType kind, T value, bool (Value::*set)(T));

    // Taken while a pending list is added or copied.
    static std::mutex& pendingItemsLock();
    // The items, after those of a pending list are added (once, from whichever thread reads
    // first).
    const ds::Vector<EnumItem*>& enumItems() const;
    // The steps of the adding calls, with no pending list to add first.
    EnumItem* appendItem(int64 intValue, double realValue, const String& strValue,
                         const String& label, const String& help, const String& lang);
    void appendItems(EnumItemsFn list);

    Value m_defaultValue;
    ds::Vector<EnumItem*> m_enumItems;  // one reference each
    mutable std::atomic<EnumItemsFn> m_pendingItems{nullptr};
    StringVector m_accepted;
    std::unique_ptr<Bounds> m_bounds;  // null until a bound is written
    AttrType m_boundsKind;
    uint64 m_precision = 3;
    double m_step = 0.0;
    bool m_realtime = true;
    String m_units;
    TextsByLanguage m_labels;
    TextsByLanguage m_helps;
};

}  // namespace qm::vessa_sdk::impl

#pragma once

#include <type_traits>

#include "corelib/buf_ref.h"
#include "corelib/data_type.h"
#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"
#include "sdk/api/attr_handle.h"
#include "sdk/api/attr_type.h"
#include "sdk/api/enum_item_handle.h"
#include "sdk/api/handle_vectors.h"
#include "sdk/api/input_container_handle.h"
#include "sdk/api/interfaces/forward_types.h"
#include "sdk/api/interfaces/i_input.h"
#include "sdk/api/interfaces/typed_value_choice.h"
#include "sdk/api/interfaces/typed_values.h"

namespace qm::vessa_sdk {

class Node;
class Output;

// The host's handle of one input of a node: its value in every value type, its connection to an
// output, its elements or members, and its description. Every method asks one operation of the
// input; an orphan answers the neutral value of the result (the identity rotation and matrices,
// opaque black, "Null" as kind text, precision 3, step 1.0) and says nothing, except index().
class QM_API Input : public InputContainerHandle<AttrHandle<interfaces::IInput>> {
public:
    using InputContainerHandle::InputContainerHandle;
    using RefersTo::operator=;

    // ---- Readers ----
    // asBool(evaluate, ctx) .. asBuffer(evaluate, ctx). With `evaluate` a connected input gives
    // its output's value, computed in ctx (a fresh context for null); otherwise the stored value.
    // A plain read (no evaluation, no context) logs its conversions. A failed read gives the
    // orphan's answer, whatever the operation wrote.
#define VESSA_SDK_INPUT_HANDLE_READ(Word, Type) \
    VESSA_SDK_HANDLE_VALUE_TYPE(Word, Type)     \
    as##Word(bool evaluate = true, EvalCtx* ctx = nullptr) const;
    VESSA_SDK_TYPED_VALUES(VESSA_SDK_INPUT_HANDLE_READ)
#undef VESSA_SDK_INPUT_HANDLE_READ

    // ---- Writers ----
    // setBool(bool) .. setBuffer(BufRef), each also as set(value) and operator=(value): true when
    // the value was stored (converted where the input's kind takes it). Every integer form sets an
    // integer, signed as setInt, unsigned as setUInt, so `input = 0` never means a null text.
#define VESSA_SDK_INPUT_HANDLE_WRITE_PROBE_Int ~, 1
#define VESSA_SDK_INPUT_HANDLE_WRITE_PROBE_UInt ~, 1
#define VESSA_SDK_INPUT_HANDLE_WRITE(Word, Type)                                   \
    bool set##Word(VESSA_SDK_HANDLE_VALUE_TYPE(Word, Type) value);                 \
    VESSA_SDK_WORD_CHOICE(VESSA_SDK_INPUT_HANDLE_WRITE_PROBE_##Word,               \
                          bool set(VESSA_SDK_HANDLE_VALUE_TYPE(Word, Type) value); \
                          void operator=(VESSA_SDK_HANDLE_VALUE_TYPE(Word, Type) value);, )
    VESSA_SDK_TYPED_VALUES(VESSA_SDK_INPUT_HANDLE_WRITE)
#undef VESSA_SDK_INPUT_HANDLE_WRITE
#undef VESSA_SDK_INPUT_HANDLE_WRITE_PROBE_Int
#undef VESSA_SDK_INPUT_HANDLE_WRITE_PROBE_UInt

    template <class Integer>
    requires std::is_integral_v<Integer> &&(!std::is_same_v<Integer, bool>)bool set(Integer value) {
        if constexpr (std::is_signed_v<Integer>)
            return setInt(int64(value));
        else
            return setUInt(uint64(value));
    }
    template <class Integer>
    requires std::is_integral_v<Integer> &&(!std::is_same_v<Integer, bool>)void operator=(
        Integer value) {
        set(value);
    }

    // Text: the characters as they are (null is refused with "<null>" in the message).
    bool set(const char* text);
    bool setString(const char* text);
    void operator=(const char* text) {
        setString(text);
    }
    // The other input's stored value, written as a value of its own kind.
    bool set(Input other);

    // ---- Connections ----
    bool canConnect(Output output) const;
    // A null output disconnects.
    bool connect(Output output);
    void operator|=(Output output);
    void disconnect();
    bool connected() const;
    Output output() const;
    // A disabled output is a connection parked in the input's meta record, to be restored.
    bool canDisableOutput() const;
    bool outputDisabled() const;
    bool disableOutput(bool disable);
    Output disabledOutput() const;
    bool isDisabledOutputMeta() const;
    Input disabledInput() const;

    // ---- Arrays, objects and meta inputs ----
    // Null as element kind takes an array of any kind.
    bool isArray(AttrType elementType = AttrType_Null) const;
    bool isArrayElement(AttrType elementType = AttrType_Null) const;
    bool isObject() const;
    bool isObjectArray() const;
    AttrType arrayType() const;
    DataType bufferType() const;
    Input appendElement();
    bool containsElement(Input element) const;
    Input parent() const;
    bool isMeta() const;
    // This input's meta object, or its member `name` of that kind (made on first use).
    Input meta(String name = String(), AttrType type = AttrType_Null) const;

    // ---- Description ----
    bool isEnum() const;
    uint64 enumItemCount() const;
    EnumItem enumItem(uint64 index) const;
    // Every item, the count asked again after each one.
    EnumItemVector enumItems() const;
    EnumItem findEnumItem(int64 value) const;
    EnumItem findEnumItem(double value) const;
    EnumItem findEnumItem(String value) const;
    EnumItem addEnumItem(int64 value, String label, String help = String(), String lang = String());
    EnumItem addEnumItem(double value, String label, String help = String(),
                         String lang = String());
    EnumItem addEnumItem(String value, String label, String help = String(),
                         String lang = String());
    template <class Integer>
    requires std::is_integral_v<Integer> &&(!std::is_same_v<Integer, bool>)EnumItem
        findEnumItem(Integer value) const {
        return findEnumItem(int64(value));
    }
    template <class Integer>
    requires std::is_integral_v<Integer> &&(!std::is_same_v<Integer, bool>)EnumItem
        addEnumItem(Integer value, String label, String help = String(), String lang = String()) {
        return addEnumItem(int64(value), label, help, lang);
    }
    // Decimals shown.
    uint64 precision() const;
    bool setPrecision(uint64 precision);
    double step() const;
    bool setStep(double step);
    bool realtime() const;
    bool setRealtime(bool realtime);
    String units() const;
    bool setUnits(String units);

    // ---- Text and hashing ----
    // The stored value and the description's default, as literals of scene text.
    String valueToString() const;
    String defaultToString() const;
    uint64 hash(StringVector ignore = StringVector()) const;
    // Input implementations alive in the process.
    static int64 instanceCount();
};

}  // namespace qm::vessa_sdk

// The handles return one another by value: each header completes the others for its users.
#include "sdk/api/node_handle.h"
#include "sdk/api/output_handle.h"

#pragma once

#include <cstring>
#include <new>
#include <tuple>

#include "corelib/log.h"
#include "nodes/framework/input_info.h"
#include "sdk/api/interfaces/i_node.h"
#include "sdk/values/eval_ctx.h"

// The binding steps that every node type of the library runs for its data record. A record
// declares its own bindings once, in record order (inputs, then outputs), as `bindings()`
// returning a tuple of references, and names its base record as `Base` when it extends one;
// Init, Prep and output dispatch walk that list.
namespace qm::vessa_sdk::nodes {

// ---- One binding ----

// Init of one binding: looks the input up by `name`, checks its type against `type` and stores
// it; a missing input or one of another type is logged and gives false with `input` null.
bool bindInput(const interfaces::INode& node, const String& name, AttrType type,
               const interfaces::IInput*& input, bool& uvCoord);
bool bindOutput(const interfaces::INode& node, OutputInfo& binding);

template <class T>
bool bindInput(const interfaces::INode& node, InputInfo<T>& binding) {
    binding.clear();
    return bindInput(node, binding.name, BindingType<T>::code, binding.input, binding.uvCoord);
}
inline bool bindBinding(const interfaces::INode& node, OutputInfo& binding) {
    return bindOutput(node, binding);
}
template <class T>
bool bindBinding(const interfaces::INode& node, InputInfo<T>& binding) {
    return bindInput(node, binding);
}

// Logs the failed Prep of a binding, with the null input first when it has none; gives false.
bool prepFailed(const String& name, bool nullInput);

// Prep of one binding: whether Eval may keep the value, and the input's own stored value (never
// evaluated: a connected input caches what it holds, not what arrives through the connection).
template <class T>
bool refreshInput(InputInfo<T>& binding) {
    if (!binding.input) return prepFailed(binding.name, true);
    binding.constant = !(binding.uvCoord || binding.input->connected());
    if (!BindingType<T>::read(*binding.input, binding.value, false, nullptr))
        return prepFailed(binding.name, false);
    return true;
}
inline bool refreshBinding(OutputInfo&) {
    return true;
}
template <class T>
bool refreshBinding(InputInfo<T>& binding) {
    return refreshInput(binding);
}

// ---- A list of bindings, stopping at the first that fails ----

template <class... Bindings>
bool bindAll(const interfaces::INode& node, std::tuple<Bindings&...> bindings) {
    return std::apply([&](auto&... each) { return (bindBinding(node, each) && ...); }, bindings);
}

template <class... Bindings>
bool refreshAll(std::tuple<Bindings&...> bindings) {
    return std::apply([](auto&... each) { return (refreshBinding(each) && ...); }, bindings);
}

// ---- Records ----

template <class Record>
concept ExtendsRecord = requires {
    typename Record::Base;
};

// Logs that `step` ("nodeInit", "nodePrep") of `node` ran out of memory; gives false. Nothing
// thrown may leave an entry point.
bool outOfMemory(const char* step, const interfaces::INode* node);

// A record of the full size, zero-filled and then constructed (from `args`), so that every field
// its constructor does not set starts at zero.
template <class Record, class... Args>
Record* makeRecord(const Args&... args) {
    void* memory = ::operator new(sizeof(Record));
    std::memset(memory, 0, sizeof(Record));
    try {
        return new (memory) Record(args...);
    } catch (...) {
        ::operator delete(memory);
        throw;
    }
}

// Init: creates the record from `args` when the slot is empty (a record already there is rebound
// as it is), runs the base record's Init on the same record, then binds the record's own bindings.
template <class Record, class... Args>
bool initNodeInfo(const interfaces::INode* node, void** slot, const Args&... args) {
    if (!node || !slot) {
        logError("Null node passed to initNodeInfo.");
        return false;
    }
    try {
        if (!*slot) *slot = makeRecord<Record>(args...);
        auto& record = *static_cast<Record*>(*slot);
        if constexpr (ExtendsRecord<Record>) {
            using Base = typename Record::Base;
            void* base = static_cast<Base*>(&record);
            if (!initNodeInfo<Base>(node, &base)) return false;
        }
        return bindAll(*node, record.bindings());
    } catch (...) {
        return outOfMemory("nodeInit", node);
    }
}

// Prep: refreshes the base record's bindings, then the record's own.
template <class Record>
bool getNodeInfo(const interfaces::INode* node, void* data) {
    if (!node) {
        logError("Null node passed to getNodeInfo.");
        return false;
    }
    if (!data) {
        logError("Null data passed to getNodeInfo.");
        return false;
    }
    auto& record = *static_cast<Record*>(data);
    if constexpr (ExtendsRecord<Record>) {
        if (!getNodeInfo<typename Record::Base>(node, static_cast<typename Record::Base*>(&record)))
            return false;
    }
    try {
        return refreshAll(record.bindings());
    } catch (...) {
        return outOfMemory("nodePrep", node);
    }
}

// Free: destroys the record and empties the slot; an empty slot is no error.
template <class Record>
bool freeNodeInfo(const interfaces::INode*, void** slot) {
    if (slot && *slot) {
        auto* record = static_cast<Record*>(*slot);
        record->~Record();
        ::operator delete(record);
        *slot = nullptr;
    }
    return true;
}

// ---- Eval ----

// The record of the node whose output the context evaluates; null without a context or record.
template <class Record>
const Record* evalRecord(const EvalCtx* ctx) {
    return ctx ? static_cast<const Record*>(ctx->data()) : nullptr;
}

// Output dispatch: the output binding that is the evaluated output, the record's own first and
// then its base part's (a derived node is mostly asked for its own outputs, and no two bindings
// hold one output); null when the record binds none of them. The record's list is taken without
// const to be read only.
template <class Record>
const OutputInfo* boundOutput(const Record& record, const interfaces::IOutput* wanted) {
    const OutputInfo* found = nullptr;
    std::apply(
        [&](const auto&... each) {
            const auto match = [&](const auto& binding) {
                if constexpr (std::is_same_v<std::decay_t<decltype(binding)>, OutputInfo>) {
                    if (binding.output == wanted) found = &binding;
                }
                return found != nullptr;
            };
            (match(each) || ...);
        },
        const_cast<Record&>(record).bindings());
    if constexpr (ExtendsRecord<Record>) {
        if (!found) found = boundOutput<typename Record::Base>(record, wanted);
    }
    return found;
}

// Per shading sample: the output is asked for once, and an unbound binding (null) never matches
// the evaluated output, which is never null there.
template <class Record>
const OutputInfo* evaluatedOutput(const Record& record, const EvalCtx& ctx) {
    const interfaces::IOutput* wanted = ctx.output();
    return wanted ? boundOutput(record, wanted) : nullptr;
}

}  // namespace qm::vessa_sdk::nodes

/*
 * Edits an element list in place, switching between the inline and the heap form as the count
 * passes between one and two. The count decides how the pointer word is read, so append and remove
 * keep the two in step. Element references are left to the caller.
 */
#include "sdk/values/value_elements.h"

#include <malloc.h>

#include <bit>
#include <cstdlib>

// The element list of an Array or Object value: one element in the pointer word, more in a heap
// block (see value_elements.h).
namespace qm::vessa_sdk::impl {

namespace {

Input** heapList(const Value& value) {
    return reinterpret_cast<Input**>(value.payload[Value::kPointerWord]);
}

void setCount(Value& value, uint64 count) {
    value.payload[Value::kCountWord] = count;
    value.payload[Value::kByteSizeWord] = count * sizeof(Input*);
}

}  // namespace

bool appendElementTo(Value& value, Input* element) {
    const uint64 count = value.payload[Value::kCountWord];
    if (count == 0) {
        value.payload[Value::kPointerWord] = reinterpret_cast<uint64>(element);
        setCount(value, 1);
        return true;
    }
    Input** list = nullptr;
    if (count == 1) {
        list = static_cast<Input**>(std::malloc(2 * sizeof(Input*)));
        if (!list) return false;
        list[0] = elementAt(value, 0);
    } else {
        list = heapList(value);
        // The allocator knows the room a block has, whoever allocated it.
        if ((count + 1) * sizeof(Input*) > malloc_usable_size(list)) {
            // Room grows to a power of two: at count 2, bit_ceil(3) asks for 4 slots. If realloc
            // fails, the old block survives and the value still points at it.
            list =
                static_cast<Input**>(std::realloc(list, std::bit_ceil(count + 1) * sizeof(Input*)));
            if (!list) return false;
        }
    }
    list[count] = element;
    value.payload[Value::kPointerWord] = reinterpret_cast<uint64>(list);
    setCount(value, count + 1);
    return true;
}

void removeElementFrom(Value& value, uint64 index) {
    const uint64 count = value.payload[Value::kCountWord];
    if (count <= 1) {
        value.payload[Value::kPointerWord] = 0;
        setCount(value, 0);
        return;
    }
    Input** list = heapList(value);
    for (uint64 i = index + 1; i < count; ++i) list[i - 1] = list[i];
    if (count == 2) {
        // A list of one is read inline, so the survivor moves into the pointer word before its
        // block is freed.
        value.payload[Value::kPointerWord] = reinterpret_cast<uint64>(list[0]);
        std::free(list);
    } else if (void* shrunk = std::realloc(list, (count - 1) * sizeof(Input*))) {
        // When shrinking fails, the pointer word still names the old, larger block.
        value.payload[Value::kPointerWord] = reinterpret_cast<uint64>(shrunk);
    }
    setCount(value, count - 1);
}

void freeElementList(Value& value) {
    // A single element's pointer word is the Input itself and must not reach free. The count stays
    // unchanged here.
    if (value.payload[Value::kCountWord] > 1) std::free(heapList(value));
    value.payload[Value::kPointerWord] = 0;
}

}  // namespace qm::vessa_sdk::impl

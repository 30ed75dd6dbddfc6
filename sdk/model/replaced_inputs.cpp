#include "sdk/model/replaced_inputs.h"

#include "sdk/model/input.h"
#include "sdk/values/block_pool.h"

namespace qm::vessa_sdk::impl {

struct ReplacedInputs::Record {
    Input* entry;
    Record* next;

    static void* operator new(std::size_t size) { return poolOf<Record>().allocate(size); }
    static void operator delete(void* block, std::size_t size) {
        poolOf<Record>().release(block, size);
    }
};

ReplacedInputs::~ReplacedInputs() {
    while (Record* record = m_newest) {
        m_newest = record->next;
        record->entry->decRef();
        delete record;
    }
}

void ReplacedInputs::keep(Input* entry) {
    m_newest = new Record{entry, m_newest};
}

}  // namespace qm::vessa_sdk::impl

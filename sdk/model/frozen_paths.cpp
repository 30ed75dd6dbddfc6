/*
 * Maps the address of an input to a path text in one table shared by the whole process, with each
 * operation holding its mutex.
 */
#include "sdk/model/frozen_paths.h"

#include <mutex>
#include <unordered_map>

namespace qm::vessa_sdk::impl::frozen_paths {

namespace {

struct Table {
    std::mutex lock;
    std::unordered_map<const Input*, String> paths;
};

Table& table() {
    // Never destroyed: inputs released while the process exits still forget theirs.
    static auto* paths = new Table();
    return *paths;
}

}  // namespace

void keep(const Input* input, const String& path) {
    Table& frozen = table();
    std::lock_guard lock(frozen.lock);
    // Keeping a path again replaces the earlier one.
    frozen.paths.insert_or_assign(input, path);
}

String of(const Input* input) {
    Table& frozen = table();
    std::lock_guard lock(frozen.lock);
    const auto found = frozen.paths.find(input);
    // The copy is made before the lock is released.
    return found != frozen.paths.end() ? found->second : String();
}

void forget(const Input* input) {
    Table& frozen = table();
    std::lock_guard lock(frozen.lock);
    // Addresses get reused, so a stale entry could answer for a later input.
    frozen.paths.erase(input);
}

}  // namespace qm::vessa_sdk::impl::frozen_paths

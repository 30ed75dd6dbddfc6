/*
 * Keeps one process-wide choice of table to refuse; a new choice replaces the last, and None is
 * never refused.
 */
#include "core/solvers/korvel/refused_tables.h"

#include <atomic>

namespace qm::vessa::korvel::cpu::impl {

namespace {
std::atomic<Table> refusedTable{Table::None};
}  // namespace

void refuseTable(Table table) {
    refusedTable.store(table);
}

bool tableRefused(Table table) {
    return table != Table::None && refusedTable.load() == table;
}

}  // namespace qm::vessa::korvel::cpu::impl

#pragma once

namespace qm::vessa::korvel::cpu::impl {

// While set, the preparation finds this table refused as when memory runs out: for the tests of
// that case. None refuses nothing.
enum class Table { None, PathSlots, LevelLists, CellGrid };
void refuseTable(Table table);
bool tableRefused(Table table);

}  // namespace qm::vessa::korvel::cpu::impl

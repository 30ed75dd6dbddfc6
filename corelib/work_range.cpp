/*
 * Divides a worker's unfinished work in two and measures what is left of it. A split cuts around
 * the cursor, so the giver keeps the pixel it is at and no pixel is dropped or done twice. The
 * measure applies the split's own limits to a single rectangle, so the two agree on what can be
 * shared.
 */
#include "corelib/work_range.h"

namespace qm::vessa {

namespace {

constexpr uint32 kNarrowest = 4;

void setRectangle(WorkRange& range, math::Vec2u start, math::Vec2u end, math::Vec2u cursor) {
    range.start = start;
    range.end = end;
    range.cursor = cursor;
    range.size = math::Vec2u(end.x - start.x, end.y - start.y);
}

}  // namespace

bool WorkRange::split(WorkRange& receiver) {
    if (count != 1) {
        const uint32 handed = count / 2;
        if (handed == 0) return false;
        receiver = *this;
        receiver.first = first + count - handed;
        receiver.count = handed;
        // The handed items are not begun yet, so they run from the start; the giver keeps its
        // cursor.
        receiver.cursor = start;
        count -= handed;
        return true;
    }
    const uint32 width = end.x - start.x;
    // A finished rectangle has its cursor on the row past the end.
    if (width < kNarrowest || cursor.y >= end.y) return false;
    const uint32 rowsLeft = end.y - cursor.y;
    receiver.first = first;
    receiver.count = 1;
    if (rowsLeft > width) {
        const uint32 cut = cursor.y + rowsLeft / 2;
        // The receiver is set first because it needs the old end. With width 4, cursor row 3 and
        // end row 13, the cut is 3 + 10 / 2 = 8.
        setRectangle(receiver, math::Vec2u(start.x, cut), end, math::Vec2u(start.x, cut));
        setRectangle(*this, start, math::Vec2u(end.x, cut), cursor);
        return true;
    }
    const uint32 middle = (start.x + end.x) / 2;
    if (cursor.x < middle) {
        setRectangle(receiver, math::Vec2u(middle, start.y), end, math::Vec2u(middle, cursor.y));
        setRectangle(*this, start, math::Vec2u(middle, end.y), cursor);
        return true;
    }
    // Left of the middle the cursor row is already done, so only later rows can go.
    if (rowsLeft <= 1) return false;
    setRectangle(receiver, math::Vec2u(start.x, cursor.y + 1), math::Vec2u(middle, end.y),
                 math::Vec2u(start.x, cursor.y + 1));
    setRectangle(*this, math::Vec2u(middle, start.y), end, cursor);
    return true;
}

uint64 WorkRange::remaining() const {
    if (count == 0 || cursor.y >= end.y || cursor.x >= end.x) return 0;
    const uint64 width = end.x - start.x, height = end.y - start.y;
    const uint64 rowsAfter = end.y - cursor.y - 1;
    if (count == 1 && (width < kNarrowest || (rowsAfter == 0 && cursor.x >= (start.x + end.x) / 2)))
        return 0;
    // For 8 by 4 pixels, two passes and 5 pixels left in the last row: 8 * (4 * 1 + 0) + 5 = 37.
    return width * (height * (count - 1) + rowsAfter) + (end.x - cursor.x);
}

}  // namespace qm::vessa

#include "framework/gui/window/ULineBatch.h"

#include <algorithm>
#include <new>
#include <utility>

#include "framework/gui/draw/UDrawDevice.h"

ULineBatch::ULineBatch(UDrawDevice* p, int32_t segments) : port(p)
{
    // A batch without room holds nothing and draws each segment at once.
    if (segments > 0) {
        items.reset(new (std::nothrow) int32_t[size_t(segments) * 4]);
        if (items)
            capacity = segments * 4;
    }
    if (port)
        pen = port->getPen();
    pen.antialias = true;
}

ULineBatch::~ULineBatch()
{
    if (count > 0)
        flush();
}

void ULineBatch::setPen(const UPen& p)
{
    pen.mode = p.mode;
    pen.dotted = p.dotted;
    pen.width = p.width;
    pen.color = p.color;
    pen.alpha = p.alpha;
    pen.antialias = true;
}

void ULineBatch::addLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const bool vertical = x1 == x2, horizontal = y1 == y2;
    if (horizontal && x1 > x2)
        std::swap(x1, x2);
    if (vertical && y1 > y2)
        std::swap(y1, y2);
    if (count >= 4) {
        int32_t* last = items.get() + count - 4;
        if (vertical && last[0] == x1 && last[2] == x1 &&
            ((y1 >= last[1] && y1 <= last[3]) || (y2 >= last[1] && y2 <= last[3]))) {
            last[1] = std::min(last[1], y1);
            last[3] = std::max(last[3], y2);
            return;
        }
        if (!vertical && horizontal && last[1] == y1 && last[3] == y1 &&
            ((x1 >= last[0] && x1 <= last[2]) || (x2 >= last[0] && x2 <= last[2]))) {
            last[0] = std::min(last[0], x1);
            last[2] = std::max(last[2], x2);
            return;
        }
    }
    if (count + 4 > capacity) {
        // No room at all (a batch made for no segments): the segment is drawn alone.
        if (!port)
            return;
        int32_t single[4] = {x1, y1, x2, y2};
        port->setPen(pen);
        port->drawLines(single, 4);
        return;
    }
    int32_t* slot = items.get() + count;
    slot[0] = x1, slot[1] = y1, slot[2] = x2, slot[3] = y2;
    count += 4;
    if (count == capacity)
        flush();
}

void ULineBatch::flush()
{
    if (count < 1)
        return;
    if (port) {
        port->setPen(pen);
        port->drawLines(items.get(), count);
    }
    count = 0;
}

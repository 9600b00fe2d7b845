#pragma once
// Free helpers over the plain point and rectangle records: building a point
// inside an expression, keeping a point inside an area, hit tests and drag
// distances. No state, no allocation, no failure.

#include "framework/gui/draw/FTypesRect.h"

// Writes x, then y, and answers the same record.
FTypes::Point& makePoint(FTypes::Point& p, int32_t x, int32_t y);
// Right and bottom count as inside here: a point beyond the right edge ends on
// it. The later step wins for a reversed rectangle. Always true.
bool clampPointToRect(FTypes::Point& p, const FTypes::Rect& r);
// Right and bottom edges exclusive.
bool isPointInRect(const FTypes::Point& p, const FTypes::Rect& r);
// The differences are taken in 64 bits, so points far apart cannot overflow.
double pointDistance(const FTypes::Point& a, const FTypes::Point& b);

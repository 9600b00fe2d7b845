#pragma once
// Free functions that repeat or fit one bitmap over a rectangle: repeated and
// scaled image views, frames of corners and repeated edges, and the part
// tilers the nine-part bitmap draws its repeated pieces with. They keep no
// state. The whole-bitmap forms draw through a port (any draw device); the
// part forms call the bitmap's own `draw` with a physical device.

#include <cstdint>

#include "framework/gui/draw/URect.h"

class UBitmap;
class UDrawDevice;
class UPhysicalDrawDevice;

// Copies side by side from the area's left edge; pieces outside the update
// range are left out.
void tileBitmapHorizontally(UDrawDevice* port, UBitmap* bitmap, const URect& area, const URect& update);
void tileBitmapVertically(UDrawDevice* port, UBitmap* bitmap, const URect& area, const URect& update);
// Rows of horizontal tiling, one bitmap height each.
void tileBitmap(UDrawDevice* port, UBitmap* bitmap, const URect& area, const URect& update);
// Centred when it fits (unless always scaled), else scaled keeping its aspect ratio.
void drawBitmapFitted(UDrawDevice* port, UBitmap* bitmap, const URect& rect, bool alwaysScale);

// A part of the bitmap repeated across the area. The offset moves the pattern
// left by that many pixels; with full height the part is stretched to the
// area's height.
void tileBitmapPartHorizontally(UPhysicalDrawDevice& device, UBitmap* bitmap, const URect& part, const URect& area,
                                int32_t offset, int16_t mode, bool fullHeight);
void tileBitmapPartVertically(UPhysicalDrawDevice& device, UBitmap* bitmap, const URect& part, const URect& area,
                              int32_t offset, int16_t mode, bool fullWidth);
void tileBitmapPart(UPhysicalDrawDevice& device, UBitmap* bitmap, const URect& part, const URect& area,
                    int32_t xOffset, int32_t yOffset, int16_t mode);

// Margins hold widths: left, top, right and bottom margin.
// Corners, repeated edges and a repeated centre.
void drawTiledMarginBitmap(UDrawDevice* port, const URect& area, UBitmap* bitmap, const URect& margins);
// Corners and repeated edges; the centre is left alone.
void drawTiledBorderBitmap(UDrawDevice* port, const URect& area, UBitmap* bitmap, const URect& margins);
// A left cap, a repeated middle and a right cap in one row.
void drawThreePartBitmap(UDrawDevice* port, const URect& area, UBitmap* bitmap, const URect& margins);

// The part of the bitmap inside the clip rectangle, unscaled, at x, y.
void drawBitmapPartAt(UPhysicalDrawDevice& device, UBitmap* bitmap, const URect& part, const URect& clip, int32_t x,
                      int32_t y, int16_t mode);

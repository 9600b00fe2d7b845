#pragma once
// The non-client area of windows that compute it themselves. A procedure that
// answers WM_NCCALCSIZE with a frame of its own gets that frame once the
// window is told its frame changed; a top-level window then draws the frame
// itself (WM_NCPAINT, through getWindowDC) inside its X window instead of
// taking the window manager's decorations.

#include <cstdint>

#include "platform/draw/DeviceContext.h"
#include "platform/gui/Window.h"

namespace platform {

// Edge kinds and sides of drawEdge.
inline constexpr uint32_t BDR_RAISEDOUTER = 0x1, BDR_SUNKENOUTER = 0x2, BDR_RAISEDINNER = 0x4, BDR_SUNKENINNER = 0x8;
inline constexpr uint32_t EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER, EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
inline constexpr uint32_t BF_LEFT = 0x1, BF_TOP = 0x2, BF_RIGHT = 0x4, BF_BOTTOM = 0x8, BF_RECT = 0xF;

// The window's frame is asked for again (WM_NCCALCSIZE with its outer
// rectangle) and drawn anew. False for a window that is gone or hosted.
bool frameChanged(WindowHandle window);
// True when a top-level window draws its own frame.
bool hasOwnFrame(WindowHandle window);
// A three-dimensional edge of two one-pixel rings in the system's colours.
void drawEdge(DeviceContext& dc, IRect r, uint32_t edge, uint32_t sides);

} // namespace platform

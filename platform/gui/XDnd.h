#pragma once
// XDND, the drag-and-drop protocol of X: other programs' drags over our
// windows reach their registered drop targets, and our drags leaving our
// windows are offered to other programs' windows. Internal to the window system.

#include <cstdint>

#include "platform/gui/DragDrop.h"

namespace platform::xdnd {

// An X event for the protocol (ClientMessage, SelectionRequest); true when taken.
bool handleEvent(void* xevent);

// Our drag over a point outside our windows: enters, moves over or leaves
// other programs' windows as the point goes; answers the effect the window
// under it accepts.
uint32_t sourceMove(IDataObject* data, IPoint screen, uint32_t keyState, uint32_t allowed);
// Leaves the window the drag is over.
void sourceLeave();
// Drops on the window the drag is over and waits (within the time-out) for
// its answer; the effect it performed.
uint32_t sourceDrop(IDataObject* data);
// The drag ended: the selection is given up.
void sourceEnd();

} // namespace platform::xdnd

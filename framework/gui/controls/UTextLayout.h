#pragma once
// The text layout lives with the drawing classes (the bitmap font lays out its
// texts with it); code of the controls may include it from here.

#include "framework/gui/draw/UTextLayout.h"

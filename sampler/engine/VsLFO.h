#pragma once
// The voice LFO sits in the file library, below both the voices and the
// effects' LFO that extends it.
#include "sampler/files/VsLFO.h"

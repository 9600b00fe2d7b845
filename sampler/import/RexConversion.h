#pragma once
// REX loops become AIFF files that carry the loop's slices: the REX library
// decodes the loop held in memory, every slice is rendered at 44100 Hz and
// the slices are written one after the other as 16-bit frames, with a slice
// list that records where each one starts and the loop's tempo.

#include "sampler/import/RexLibrary.h"

class VstPath;

// Loads the REX library; the flag tells whether it is open.
void openRexLibrary(bool& libraryOpen);
// Gives the library back when the flag is set.
void closeRexLibrary(bool libraryOpen);
// False when the library is not open, a path is missing, or the library or the file refuses.
bool convertRexToAiff(bool libraryOpen, const VstPath* source, const VstPath* target);
bool renderRexSlicesToAiff(REXHandle decoder, const VstPath* target);
// A rendered float as a 16-bit sample: clipped at +-1, scaled by 32767, truncated.
int16_t rexSampleToInt16(float value);

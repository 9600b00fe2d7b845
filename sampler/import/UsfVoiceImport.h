#pragma once
// A voice of a foreign program becomes a zone of the sampler: its ranges,
// tuning, filter, envelopes, LFOs, modulation rows and trigger conditions
// are set through the zone's host parameters, and its sample file is made.

#include <cstdint>

class UProgressHook;
class UsfImportContext;
class VstSamplerPatch;
struct UsfVoiceItem;

// True when the zone was made and its sample file is in place. A zone whose
// file could not be made stays in the patch with what was set so far.
bool importUsfVoice(UsfImportContext& context, VstSamplerPatch* patch, const UsfVoiceItem& item,
                    UProgressHook* hook);

// Ends a program of its own (not a merge): the levels its zones asked for
// past their "Volume" go into the program's gain.
void takeUsfLevelsIntoProgram(UsfImportContext& context, VstSamplerPatch& program);

// LFO waveforms of the model (1 triangle, 2 and 3 sawtooth, 4 and 5 square,
// 6 random) to the sampler's waveform numbers.
int32_t usfLfoWaveform(int32_t model);
// Filter types of the model (1 low-pass, 2 band-pass, 3 high-pass) to the
// sampler's (0 low-pass, 1 high-pass, 2 band-pass); -1 leaves it as it is.
int32_t usfFilterType(int32_t model);

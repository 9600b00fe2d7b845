#pragma once
// Zero-X grooves as zones: each slice (from one marker to the next) of the
// groove's WAVE file becomes a zone, on consecutive keys; every further 128
// slices start again at the first key in the next velocity band.

#include <cstdint>
#include <vector>

#include "sampler/browser/ImportOptions.h"

class FPath;
class VstPath;
class VstSamplerPatch;
class VstSampler;
class ZeroXFile;

// The key positions used (0 when nothing was imported). The range's keys
// become the start key (36 when key low is -1, the groove's own base key when
// it has one). Without `merge` the program is emptied and named after the
// groove; with it, named only when it holds no zone. Either happens only once
// at least one slice became a zone: a groove that gives none leaves the
// program as it was. `slices` (or null for all) picks slices by index;
// skipped slices still use their keys. Native paths only: a URL imports
// nothing.
int32_t importGroove(const FPath& path, VstSamplerPatch* program, VstSampler* sampler, ZoneRange& range, bool merge,
                     const std::vector<int32_t>* slices);
// The same for the plug-in's own path object (the program's file import).
int32_t importGrooveFromPath(const VstPath& path, VstSamplerPatch* program, VstSampler* sampler, ZoneRange& range,
                             bool merge, const std::vector<int32_t>* slices = nullptr);

// The groove's base key when it lies on the keyboard, else -1.
int32_t grooveBaseKey(const ZeroXFile& groove);
// The frames slice `index` plays of an audio file of `frames` frames: from
// its marker to the next, both cut to the file. False for a slice that is
// missing or empty there (its end not after its start: markers past the
// file's end or not increasing).
bool grooveSliceFrames(const ZeroXFile& groove, int32_t index, int64_t frames, int64_t& start, int64_t& end);
// The frame count of the audio file, 0 when it cannot be opened.
int64_t grooveAudioFrames(const VstPath& wave);

#pragma once
// Zero-X grooves as zones: each slice (from one marker to the next) of the
// groove's WAVE file becomes a zone, on consecutive keys; every further 128
// slices start again at the first key in the next velocity band.

#include <cstdint>
#include <vector>

#include "sampler/plugin/VstSamplerPatch.h"

class VstPath;
class VstSampler;

// The key positions used (0 when nothing was imported). The placement's keys
// become the start key (36 when key low is -1, the groove's own base key when
// it has one). Without `merge` the program is emptied and named after the
// groove; with it, named only when it holds no zone. `slices` (or null for
// all) picks slices by index; skipped slices still use their keys. Native
// files only: a URL imports nothing.
int32_t importGroove(const VstPath& path, VstSamplerPatch* program, VstSampler* sampler,
                     VstSamplerPatch::KeyPlacement& placement, bool merge, const std::vector<int32_t>* slices);

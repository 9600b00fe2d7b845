#pragma once
// Sliced loops as programs: a REX or REX2 file (converted to a sliced AIFF
// file beside it through the REX library) or an AIFF file that already
// carries a slice list becomes one zone per slice on consecutive keys.

#include <cstdint>

class VstPath;
class VstSampler;
class VstSamplerPatch;

// Where the slices go: the first slice's key (-1: none given, then 36) and
// a second key; the import sets both to 36 when no start key is given.
struct RexKeyRecord
{
    int32_t startKey = -1;
    int32_t secondKey = -1;
    int32_t reserved1 = 0;
    int32_t reserved2 = 0;
};

// The zones made (0 when nothing could be imported). Unless `keepProgram`
// is set the program is emptied first. The sampler may be null.
int32_t importRexFile(const VstPath* path, VstSamplerPatch* program, VstSampler* sampler, RexKeyRecord* keys,
                      bool keepProgram);

// The file a REX file converts to: its name with ".rx2"/".RX2" replaced by
// ".rex", or ".rex" appended. Never the REX file itself nor a file that is
// not a converted loop: such a name gets a number ("loop1.rex").
bool makeConvertedRexPath(const VstPath& source, VstPath& target);

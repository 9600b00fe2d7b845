#pragma once
// Sample lists ("vst samples"): a text file that names a program, a sample
// folder and then one zone per record (slot, sample range, root key, name,
// file, velocities, keys and four settings), all values separated by commas.

#include <cstdint>
#include <string>

class VstFileStream;
class VstPath;
class VstSample;
class VstSampler;
class VstSamplerPatch;
class VstSamplesPool;

// The zones made. `programName` (may be null) receives the list's program
// name. With `append` a program that holds zones keeps them; with
// `placeByIndex` a zone goes to the program's child of its slot when there is one.
int32_t importSampleList(std::string* programName, const VstPath* path, VstSamplerPatch* program,
                         VstSampler* sampler, bool append, bool placeByIndex);

// Token readers: a value ends at the next comma.
// Letters, digits, '.', ':', path separators and blanks (not leading); false at the end of the file.
bool readListText(VstFileStream& stream, std::string& text, size_t maxLength);
// -1 when it holds '-', has more than 10 digits or the file ends before its comma.
int64_t readListInt(VstFileStream& stream);
// -1 when invalid as above.
double readListDecimal(VstFileStream& stream);
// One zone, or null; `slot` receives its index - 1.
VstSample* readSampleListRecord(VstFileStream& stream, VstSamplesPool& pool, VstSamplerPatch* program,
                                const std::string& folder, int32_t& slot);

#pragma once
// Reading the sampler's program and bank files for the browser: the file's
// header is checked, its chunk decoded, and the records walked reading only
// tags, counts, names and positions; everything else is passed over, byte
// for byte as the sampler's own reader passes it. Counts, sizes and section
// lengths come from the file, so every walk stops at the data's end, refuses
// a size that does not move it forward and bounds nesting (128 programs
// below a program or in a bank, 32 levels).

#include <cstdint>

class BrowserNode;
class CmContainer;
class FString;
class VstBankNode;
class VstFileNode;
class VstFileStream;
class VstPatchNode;

namespace vstpatchfile {
inline constexpr int32_t kMaxChildren = 128;
inline constexpr int32_t kMaxDepth = 32;
inline constexpr int32_t kOldestVersion = 4105;
} // namespace vstpatchfile

// A big-endian stream at the file's chunk (the caller closes and deletes
// it), or null for a file that cannot be opened, another kind of file or
// another plug-in's file.
VstFileStream* openProgramFile(VstFileNode& node);
VstFileStream* openBankFile(VstFileNode& node);

// Walks one program record. With a list, its zones and sub-programs become
// children of the owner; without one, a program node of the owner's kind is
// answered (none without an owner). The records of the oldest versions
// stand for `oldVoiceGroups` voice groups, as the bank that holds them says.
// `whole`, when given, tells whether the record was read to its end.
VstPatchNode* listProgramRecord(VstFileStream& stream, BrowserNode* owner, CmContainer* list,
                                int32_t oldVoiceGroups = 16, int32_t depth = 0, bool* whole = nullptr);
// Passes over one zone record, giving its name when asked; false when the
// record is refused (the stream then stands where the reading stopped).
bool readZoneRecordName(VstFileStream& stream, FString* name);
// The record forms before the length-delimited one, read field by field.
bool readOldZoneRecordName(VstFileStream& stream, FString* name);
// Appends one program node per program record of the bank's chunk; false
// when the bank ended before all its programs (damaged or cut short).
bool listBankPrograms(VstFileStream& stream, VstBankNode& bank, CmContainer& list);
// The path the file was saved with, from a "Terp" record at the stream's position.
void readSavedFromPath(VstFileNode& node, VstFileStream& stream);

// The voice-group count that a bank's chunk gives its oldest records (16
// for a program's chunk), the chunk starting at `chunkStart`; the stream
// stays where it is.
int32_t chunkVoiceGroups(VstFileStream& stream, int64_t chunkStart);

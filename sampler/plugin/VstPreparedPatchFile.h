#pragma once
// A program file whose content is laid out and still to be compressed and
// written (VstSampler::preparePatchFile, writePreparedPatchFile).
#include <cstdint>
#include <string>

#include "framework/core/CmObject.h"

struct VstPreparedPatchFile
{
    std::string path;
    int32_t uniqueId = 0;
    char name[28] = {};
    // The program's record and the file's path, byte-swapped as a chunk holds them.
    releaseObjectPointer content;
    // The chunks' engine, made on the preparing thread.
    releaseObjectPointer engine;
};

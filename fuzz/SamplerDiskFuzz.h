#pragma once
// Walks a disk importer the way the browser and the conversion do: every
// root entry, folder and item (a few of each), every program loaded, and
// frames read at both ends of every sample. Whatever the medium claims, the
// walk ends and the reads stay inside what was asked.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sampler/import/UsfBank.h"
#include "sampler/import/UsfData.h"
#include "sampler/import/UsfImportAdv.h"
#include "sampler/import/UsfStream.h"
#include "sampler/import/UsfVoice.h"

namespace diskfuzz {

constexpr int32_t kEach = 6;

// Where the Roland target lays the pieces of its input: the header, the
// start of the block map, of the sample block directory and of each
// directory. The seeds are cut from a disk in the same way (DiskSeeds.py).
inline const std::pair<size_t, size_t> kRolandPieces[] = {
    {0, 512}, {0x80800, 256}, {0xCD800, 256}, {0x10D800, 512}, {0x115800, 1024},
    {0x155800, 1024}, {0x1D5800, 512}, {0x255800, 480},
};

inline void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// A file data source opened on the path, owned by the importer made on it.
inline UsfData* openSource(const std::string& path)
{
    auto* data = new UsfDataFile();
    data->markOwned();
    data->open(path.c_str());
    return data;
}

inline void readFrames(UsfImport& importer, UsfSamp* sample)
{
    if (!sample)
        return;
    std::unique_ptr<UsfStream> stream(importer.makeSampleStream(sample));
    if (!stream)
        return;
    int16_t frames[2 * 256];
    stream->setPosition(0);
    check(stream->readFrames16(frames, 256) <= 256);
    stream->setPosition(sample->length > 100 ? sample->length - 100 : 0);
    check(stream->readFrames16(frames, 256) <= 256);
}

inline void openItem(UsfImport& importer, const std::string& path)
{
    if (importer.UsfOpenFile(path.c_str()) != kUsfOk)
        return;
    UsfBank bank;
    for (int32_t p = 0; p < importer.getProgramCount() && p < kEach; ++p) {
        importer.getProgramName(p);
        importer.UsfLoadProgram(p, &bank);
    }
    int32_t visited = 0;
    for (UsfSamp* s = bank.nextSample(nullptr); s && visited < kEach; s = bank.nextSample(s), ++visited)
        readFrames(importer, s);
    for (int32_t s = 0; s < importer.getSampleCount() && s < kEach; ++s) {
        importer.getSampleName(s);
        std::unique_ptr<UsfVoice> voice(importer.getSample(s));
        if (voice)
            for (int32_t c = 0; c < voice->getSampleCount(); ++c)
                readFrames(importer, voice->getSample(c));
    }
    for (int32_t s = 0; s < importer.getInstrumentCount() && s < kEach; ++s) {
        const char* name = importer.getInstrumentName(s);
        std::unique_ptr<UsfSamp> sample(importer.newSample(s));
        if (sample)
            check(sample->length == 0 || (sample->loopEnd <= sample->length && sample->sampleStart <= sample->length));
        if (name) {
            std::unique_ptr<UsfSamp> located(importer.locatePath((path + "/" + name).c_str()));
        }
    }
}

inline void walkFolder(UsfImport& importer, const std::string& folder, int32_t depth)
{
    if (importer.UsfOpenFolder(folder.c_str()) != kUsfOk)
        return;
    std::vector<std::string> folders, items;
    for (int32_t i = 0; i < importer.getFolderCount() && i < kEach; ++i)
        if (const char* name = importer.getFolderName(i))
            folders.push_back(name);
    for (int32_t i = 0; i < importer.getFolderProgramCount() && i < kEach; ++i)
        if (const char* name = importer.getFolderProgramName(i))
            items.push_back(name);
    for (const std::string& item : items)
        openItem(importer, folder + "/" + item);
    if (depth < 2)
        for (const std::string& sub : folders)
            walkFolder(importer, folder + "/" + sub, depth + 1);
}

inline void walk(UsfImport& importer)
{
    importer.isDiskImport();
    for (int32_t f = 0; f < importer.getFormatCount() && f < 2; ++f)
        if (const char* root = importer.getFormatName(f))
            walkFolder(importer, root, 0);
}

} // namespace diskfuzz

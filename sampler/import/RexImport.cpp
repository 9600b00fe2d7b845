/*
 * Imports a sliced loop as one zone per slice, on successive keys. importRexFile takes an AIFF
 * file with a slice list as it is; a file of unknown format is first converted by way of
 * makeConvertedRexPath and convertInto, and the result is read in its place. The zones all refer
 * to that one file and differ in sample range, key and velocity band. The program is cleared only
 * once the slice list is in hand, so a file that cannot be used leaves it as it was.
 */
#include "sampler/import/RexImport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/AIFFFileHandler.h"
#include "sampler/files/AudioFile.h"
#include "sampler/files/VstPath.h"
#include "sampler/import/RexConversion.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace {

// An AIFF file with a slice list: what a conversion leaves, so a new
// conversion may take its place.
bool isConvertedLoop(const VstPath& path)
{
    auto* file = new (std::nothrow) AudioFile(path, 0);
    if (!file)
        return false;
    const bool converted = file->getFormatValue() == AudioFile::kTypeAiffSlices;
    file->removeReference();
    return converted;
}

std::string baseName(const VstPath& path)
{
    char name[VstPath::kTextSize] = {};
    path.getFileName(name);
    if (char* dot = std::strrchr(name, '.'))
        *dot = 0;
    return name;
}

void nameProgram(VstSamplerPatch* program, VstSampler* sampler, const char* name)
{
    if (sampler)
        sampler->setPatchName(program, name);
    else
        program->setName(name);
}

// Converts the REX file into `target`: written under a hidden temporary name
// beside it and renamed into place only when whole, so a failed conversion
// leaves no half file and an earlier conversion stays usable.
bool convertInto(const VstPath& source, const VstPath& target)
{
    bool libraryOpen = false;
    openRexLibrary(libraryOpen);
    if (!libraryOpen)
        return false;
    bool ok = false;
    char name[VstPath::kTextSize] = {};
    target.getFileName(name);
    VstPath temporary(target);
    // For loop.rex the name starts out as .loop.rex.part; in the same folder the rename stays on
    // one volume and replaces an older conversion in one step.
    const std::string hidden = std::string(".") + name + ".part";
    if (temporary.setFileName(hidden.c_str()) && temporary.makeUnique()) {
        ok = convertRexToAiff(libraryOpen, &source, &temporary);
        const char* from = temporary.getTextPointer();
        const char* to = target.getTextPointer();
        if (ok)
            ok = std::rename(from, to) == 0;
        if (!ok)
            ::unlink(from);
    }
    closeRexLibrary(libraryOpen);
    return ok;
}

} // namespace

// beat.rx2 becomes beat.rex, while beat.REX matches none of the endings and becomes beat.REX.rex.
// A source called beat.rex would name itself and so goes on to beat1.rex. On false, target may
// already hold a rejected path.
bool makeConvertedRexPath(const VstPath& source, VstPath& target)
{
    const char* text = source.getTextPointer();
    if (!text)
        return false;
    std::string converted(text);
    const size_t slash = converted.rfind(VstPath::kSeparator);
    // The search starts at the file name, so a folder with .rx2 in its name is not altered.
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    bool replaced = false;
    for (const char* ending : {".rx2", ".RX2"}) {
        const size_t at = converted.find(ending, nameStart);
        if (at != std::string::npos) {
            converted.replace(at, 4, ".rex");
            replaced = true;
            break;
        }
    }
    if (!replaced && converted.find(".rex", nameStart) == std::string::npos)
        converted += ".rex";
    if (converted.size() >= size_t(VstPath::kTextSize))
        return false;
    target.setText(converted.c_str());
    // Never over the loop itself nor over a file of the user's.
    if (target.equalsPath(source) || (target.exists() && !isConvertedLoop(target))) {
        // The first free name loop1.rex, loop2.rex ... or an earlier conversion under such a name.
        const std::string base = baseName(target);
        // Each name is built from base, since target changes with each try; built from target's
        // own name, loop1 would lead to loop12.
        for (int32_t n = 1; n < 10000; ++n) {
            const std::string numbered = base + std::to_string(n) + ".rex";
            if (!target.setFileName(numbered.c_str()))
                return false;
            if (!target.equalsPath(source) && (!target.exists() || isConvertedLoop(target)))
                return true;
        }
        return false;
    }
    return true;
}

int32_t importRexFile(const VstPath* path, VstSamplerPatch* program, VstSampler* sampler, RexKeyRecord* keys,
                      bool keepProgram)
{
    if (!path || path->isEmpty() || !program)
        return 0;
    VstSamplesPool* pool = sampler ? sampler->getSamplesPool() : program->getPool();
    if (!pool)
        return 0;

    VstPath source(*path);
    auto* file = new (std::nothrow) AudioFile(source, 0);
    if (!file)
        return 0;
    if (file->getFormatValue() == AudioFile::kTypeUnknown) {
        VstPath converted;
        const bool made = makeConvertedRexPath(source, converted) && convertInto(source, converted);
        if (!made) {
            file->removeReference();
            return 0;
        }
        file->removeReference();
        source.assign(converted);
        file = new (std::nothrow) AudioFile(source, 0);
        if (!file)
            return 0;
    }
    // A recognised format without slices ends here with 0; the check also makes the cast below
    // valid.
    if (!file->open(kVstStreamRead) || file->getFormatValue() != AudioFile::kTypeAiffSlices ||
        !file->getHandler()) {
        file->removeReference();
        return 0;
    }
    AIFFSliceList& slices = static_cast<AIFFFileHandler*>(file->getHandler())->getSliceList();

    // Taken from the original path, so a conversion stored as beat1.rex still yields the name
    // beat.
    const std::string programName = baseName(*path);
    if (!keepProgram) {
        program->clearAll();
        nameProgram(program, sampler, programName.c_str());
    }

    const int32_t count = slices.getCount();
    // Up to 128 slices share one band over the whole velocity range. 300 slices give 127 / (2 + 1)
    // = 42, so the bands are 0 to 42, 43 to 85 and 86 to 127, the last one clipped.
    const int32_t span = count <= 128 ? 127 : 127 / (count / 129 + 1);
    RexKeyRecord defaults;
    RexKeyRecord& record = keys ? *keys : defaults;
    if (record.startKey == -1) {
        record.startKey = 36;
        record.secondKey = 36;
    }
    // The remainder of a negative number is negative or zero in C++, hence the added 128: -5
    // becomes 123.
    const int32_t startKey = ((record.startKey % 128) + 128) % 128;
    int32_t velocityLow = 0;
    int32_t velocityHigh = span;
    int32_t made = 0;
    int32_t j = 0;
    for (const AIFFSlice* slice = slices.first; slice; slice = slice->next, ++j) {
        VstSample* zone = pool->newSample(program);
        if (!zone)
            break;
        // Counts zones made, not slices seen, and wraps: from 36, the 93rd zone gets key 0 and the
        // 129th is back at 36.
        const int32_t key = (startKey + made) % 128;
        VstSample::KeyRecord range = {key, key, velocityLow, velocityHigh};
        if (!zone->setSampleFile(&source, &range, false, false)) {
            pool->deleteSample(zone);
            continue;
        }
        // Only a slice that got its zone moves the band: a failed one leaves its key to the next.
        if (j != 0 && key == startKey) {
            velocityLow = std::min(127, std::max(0, velocityLow + span + 1));
            velocityHigh = std::min(127, std::max(0, velocityHigh + span + 1));
        }
        zone->loadSample(false);
        // The end is inclusive: offset 1000 and length 2000 give 1000 to 2999.
        zone->setSampleRange(double(slice->sampleOffset), double(slice->sampleOffset) + slice->sampleLength - 1,
                             zone->getRangeValue());
        // range still holds the band from before a move, so the ranges are set here once more.
        zone->setRanges(VstSample::Ranges{key, key, velocityLow, velocityHigh}, key);
        zone->releaseAudio(false);
        if (!program->addSample(zone)) {
            pool->deleteSample(zone);
            break;
        }
        char name[VstPath::kTextSize];
        // Numbered by slice, so a slice that got no zone leaves a gap in the names.
        std::snprintf(name, sizeof name, "%s %d", programName.c_str(), j + 1);
        if (sampler)
            sampler->setSampleName(zone, name);
        else
            zone->setName(name);
        ++made;
    }
    nameProgram(program, sampler, programName.c_str());
    // The slice list belongs to the file's handler, so the file is released only after the loop.
    file->close();
    file->removeReference();
    return made;
}

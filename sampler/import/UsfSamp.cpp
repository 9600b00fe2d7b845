/*
 * Keeps the description of one sample and builds its paths from the parent folder's name, its own
 * name and a short extension. The sample owns one reference to its converted file, and setting,
 * resetting and destroying all go through the same setter to release it. Path building leaves the
 * buffer untouched when the text does not fit.
 */
#include "sampler/import/UsfSamp.h"

#include <cstring>
#include <string>

#include "framework/core/CmObject.h"

UsfSamp::~UsfSamp()
{
    setConvertedFile(nullptr);
}

// Adds no reference: the caller's passes to the sample. Setting the same pointer again does not
// release it.
void UsfSamp::setConvertedFile(CmObject* file)
{
    if (convertedFile && convertedFile != file)
        convertedFile->removeReference();
    convertedFile = file;
}

// voiceRefs is left alone, since the voices still hold this object.
void UsfSamp::reset()
{
    bitsPerSample = channels = 0;
    sampleRate = 0;
    fineTune = tuneOffset = 0;
    sourceId = sourceAux = sourceOffset = 0;
    kind = 0;
    index = -1;
    rootKey = 60;
    sampleStart = sampleEnd = length = 0;
    loopMode = -1;
    loopStart = loopEnd = loopFade = 0;
    fileOffset = 0;
    std::memset(extension, 0, sizeof extension);
    converted = false;
    setConvertedFile(nullptr);
}

void UsfSamp::setNameAndExtension(const char* text, const char* ext)
{
    std::memset(extension, 0, sizeof extension);
    if (ext && *ext) {
        if (*ext == '.')
            ++ext;
        // At most three characters are copied into the cleared array, so a terminator remains:
        // "aiff" becomes "aif".
        std::strncpy(extension, ext, 3);
        setName(text);
        return;
    }
    const size_t length = text ? std::strlen(text) : 0;
    // "kick.wav" splits into "kick" and "wav", while ".wav" alone stays a name.
    if (length > 4 && text[length - 4] == '.') {
        std::memcpy(extension, text + length - 3, 3);
        setName(std::string(text, length - 4).c_str());
        return;
    }
    setName(text);
}

namespace {

int32_t writeText(char* buffer, int32_t size, const std::string& text)
{
    // Compared in 64 bits with the terminator included: "kick" needs 5 bytes.
    if (!buffer || size <= 0 || int64_t(text.size()) + 1 > size)
        return -1;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return int32_t(text.size() + 1);
}

std::string folderPathOf(const UsfNode* folder)
{
    if (!folder || !folder->getName())
        return {};
    std::string path = folder->getName();
    if (path.back() != kUsfSeparator)
        path += kUsfSeparator;
    return path;
}

} // namespace

int32_t UsfSamp::getFolderPath(char* buffer, int32_t size) const
{
    if (!getParent()) {
        if (buffer && size > 0)
            buffer[0] = 0;
        return 0;
    }
    return writeText(buffer, size, folderPathOf(getParent()));
}

int32_t UsfSamp::getFullPath(char* buffer, int32_t size) const
{
    std::string path = folderPathOf(getParent());
    if (getName())
        path += getName();
    if (extension[0]) {
        path += '.';
        path += extension;
    }
    return writeText(buffer, size, path);
}

void UsfSamp::setRange(uint32_t frames, uint32_t start, uint32_t end)
{
    length = frames;
    sampleStart = start;
    // The end is inclusive: 1000 frames end at 999. Zero frames give 0 instead of wrapping around.
    sampleEnd = end != 0 ? end : (frames ? frames - 1 : 0);
}

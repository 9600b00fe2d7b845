#include "sampler/import/ZeroXFile.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "framework/foundation/FTranslationHook.h"
#include "framework/persistence/FAlertHook.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/files/VstPath.h"

namespace {

// The section name is there: its bytes are consumed. Otherwise the stream
// stays where it was.
bool readSection(VstFileStream& stream, const char* name)
{
    const int64_t start = stream.tell();
    const int64_t length = int64_t(std::strlen(name));
    char bytes[16] = {};
    if (stream.read(bytes, length) == length && std::memcmp(bytes, name, size_t(length)) == 0)
        return true;
    stream.seek(start, 0);
    return false;
}

int64_t bytesLeft(VstFileStream& stream)
{
    const int64_t left = stream.getSize() - stream.tell();
    return left > 0 ? left : 0;
}

// A length and that many bytes; false when either is not there whole.
bool readString(VstFileStream& stream, std::string& text)
{
    int32_t length = 0;
    if (!stream.readInt32(&length) || length < 0 || length > bytesLeft(stream))
        return false;
    text.assign(size_t(length), '\0');
    return length == 0 || stream.readAll(text.data(), length);
}

} // namespace

ZeroXFile::ZeroXFile(const ZeroXFile& other) : CmObject(other), extras(other.extras)
{
    markers.reserve(other.markers.size());
    for (const Marker* marker : other.markers) {
        auto* copy = new (std::nothrow) Marker(*marker);
        if (copy)
            markers.push_back(copy);
    }
    if ((groovePath = other.groovePath))
        groovePath->addReference();
    if ((wavePath = other.wavePath))
        wavePath->addReference();
}

ZeroXFile::~ZeroXFile()
{
    clearMarkers();
    if (groovePath)
        groovePath->removeReference();
    if (wavePath)
        wavePath->removeReference();
}

void ZeroXFile::clearMarkers()
{
    for (Marker* marker : markers)
        marker->removeReference();
    markers.clear();
}

ZeroXFile::Marker* ZeroXFile::getMarker(int32_t index) const
{
    return index >= 0 && index < int32_t(markers.size()) ? markers[size_t(index)] : nullptr;
}

void ZeroXFile::setWavePath(const char* text)
{
    auto* path = new (std::nothrow) VstPath();
    if (!path)
        return;
    path->setPath(text);
    if (wavePath)
        wavePath->removeReference();
    wavePath = path;
}

bool ZeroXFile::read(const VstPath& path)
{
    VstFileStream stream(&path);
    if (!stream.open(kVstStreamRead))
        return false;
    stream.setByteSwapped(false);
    char name[VstPath::kTextSize] = {};
    path.getFileName(name);
    if (char* dot = std::strrchr(name, '.'))
        *dot = 0;
    const bool ok = readBody(stream, name);
    stream.close();
    if (!ok)
        return false;
    auto* kept = new (std::nothrow) VstPath(path);
    if (kept) {
        if (groovePath)
            groovePath->removeReference();
        groovePath = kept;
    }
    return true;
}

bool ZeroXFile::readBody(VstFileStream& stream, const char* grooveName)
{
    int32_t headerLength = 0;
    uint8_t header[kHeaderLength] = {};
    if (!stream.readInt32(&headerLength) || headerLength != kHeaderLength || !stream.readAll(header, kHeaderLength) ||
        std::memcmp(header, "Zero-X Grid", 11) != 0) {
        stream.rewind();
        return false;
    }
    if (!readSection(stream, "Positions"))
        return false;
    int32_t positionCount = 0;
    if (!stream.readInt32(&positionCount))
        return false;
    auto word = [&](int at) {
        return uint32_t(header[at]) | uint32_t(header[at + 1]) << 8 | uint32_t(header[at + 2]) << 16 |
               uint32_t(header[at + 3]) << 24;
    };
    const uint32_t key = word(43);
    if (word(47) != 0 || key == 0)
        return false;
    // The count is only believed as far as the file holds positions.
    if (positionCount < 0 || int64_t(positionCount) * 4 > bytesLeft(stream))
        return false;
    const uint32_t keySquare = key * key;
    markers.reserve(markers.size() + size_t(positionCount));
    for (int32_t i = 0; i < positionCount; ++i) {
        uint32_t stored = 0;
        if (!stream.readUInt32(&stored))
            continue;
        auto* marker = new (std::nothrow) Marker(int32_t(stored ^ keySquare));
        if (!marker)
            return false;
        markers.insert(markers.begin(), marker);
    }

    int32_t nameCount = 0;
    if (!readSection(stream, "Names") || !stream.readInt32(&nameCount) || nameCount < 0 ||
        int64_t(nameCount) * 4 > bytesLeft(stream))
        return false;
    for (int32_t i = 0; i < nameCount; ++i) {
        std::string text;
        if (!readString(stream, text)) {
            // A damaged length: what follows cannot be found any more.
            if (bytesLeft(stream) < 4)
                break;
            continue;
        }
        if (Marker* marker = getMarker(i))
            marker->name = text;
    }

    if (readSection(stream, "Peaks")) {
        int32_t peakCount = 0;
        if (stream.readInt32(&peakCount) && peakCount > 0) {
            const int64_t skip = int64_t(peakCount) * 4;
            stream.seek(skip < bytesLeft(stream) ? stream.tell() + skip : stream.getSize(), 0);
        }
    }
    if (readSection(stream, "Wav Path")) {
        std::string text;
        if (readString(stream, text) && !text.empty() && text.size() < size_t(VstPath::kTextSize) &&
            text.find('\0') == std::string::npos)
            setWavePath(text.c_str());
    }
    if (readSection(stream, "Extras 1")) {
        int32_t length = 0;
        if (stream.readInt32(&length) && length == 44) {
            uint8_t extra[44] = {};
            if (stream.readAll(extra, 44))
                std::memcpy(&extras, extra, 4);
        }
    }

    for (int32_t i = 0; i <= positionCount - 2 && i < int32_t(markers.size()); ++i) {
        if (markers[size_t(i)]->name.empty()) {
            char text[VstPath::kTextSize + 16];
            std::snprintf(text, sizeof text, "%s %d", grooveName, i);
            markers[size_t(i)]->name = text;
        }
    }
    return true;
}

VstPath* ZeroXFile::findWaveFile(bool showErrors) const
{
    if (!wavePath || wavePath->isEmpty()) {
        if (showErrors)
            showQuestionAlert(translateText("The Zero-X Groove file does not contain a reference to a wave file."),
                              translateText("OK"), nullptr);
        return nullptr;
    }
    if (wavePath->exists())
        return new (std::nothrow) VstPath(*wavePath);
    if (!groovePath)
        return nullptr;
    char name[VstPath::kTextSize] = {};
    if (!wavePath->getFileName(name))
        return nullptr;
    auto* candidate = new (std::nothrow) VstPath(*groovePath);
    if (!candidate)
        return nullptr;
    if (candidate->setFileName(name) && candidate->exists())
        return candidate;
    if (showErrors) {
        char text[VstPath::kTextSize + 64];
        std::snprintf(text, sizeof text, "The file %s was not found!",
                      candidate->getTextPointer() ? candidate->getTextPointer() : "");
        showQuestionAlert(text, translateText("OK"), nullptr);
    }
    candidate->removeReference();
    return nullptr;
}

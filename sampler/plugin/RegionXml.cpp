#include "sampler/plugin/RegionXml.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include "platform/Text.h"
#include "sampler/engine/MultiPointEnvelope.h"
#include "sampler/engine/ParameterMapping.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/PitchTable.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace {

constexpr std::size_t kShortField = 255;
constexpr std::size_t kFileField = VstPath::kTextSize - 1;

const char* const kLoopModeWords[] = {"", "continuous", "single", "oneShot", "reverse"};
const char* const kBooleanWords[] = {"AND", "OR", "AND NOT"};

// A relative file name names the file of the current folder, as opening it
// would: the zone keeps the whole path. A program file stores whole paths
// only; a relative text such as "kick" would read back as an old
// file-location record and take the rest of the zone's record with it.
std::string wholeFileName(const char* file)
{
    const bool drive = std::isalpha(static_cast<unsigned char>(file[0])) && file[1] == ':';
    if (!file[0] || file[0] == '/' || file[0] == '\\' || drive || std::strstr(file, "://"))
        return file;
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    if (error)
        return file;
    return (current / file).string();
}

const char* skipBlanks(const char* text)
{
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n' || *text == '\v' || *text == '\f')
        ++text;
    return text;
}

// A leading decimal integer as "%d" reads it, held at the 32-bit ends; false
// (and the field left as it was) when there is none.
bool scanInt(const char* text, int32_t& out)
{
    int32_t value = 0;
    if (platform::parseInt32(text, value).consumed == 0)
        return false;
    out = value;
    return true;
}

bool scanFloat(const char* text, float& out)
{
    text = skipBlanks(text);
    if (*text == '+')
        ++text;
    double value = 0.0;
    const auto result = std::from_chars(text, text + std::strlen(text), value, std::chars_format::general);
    if (result.ec != std::errc() || !std::isfinite(value))
        return false;
    out = float(value);
    return std::isfinite(out);
}

void storeCut(std::string& field, const char* text, std::size_t limit)
{
    field.assign(text, std::min(std::strlen(text), limit));
}

int32_t clampKey(int32_t key)
{
    return key < 0 ? 0 : key > 127 ? 127 : key;
}

int16_t toShort(int32_t value)
{
    return int16_t(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
}

// Frame positions are doubles that chunks and hosts may set to anything; the
// text holds 32-bit integers, so the value is held at their ends first.
int32_t frameToInt(double frame)
{
    if (std::isnan(frame))
        return 0;
    return int32_t(std::clamp(frame, double(INT32_MIN), double(INT32_MAX)));
}

int32_t clampToInt(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

void appendXmlEscaped(std::string& text, const char* raw)
{
    for (; raw && *raw; ++raw) {
        switch (*raw) {
        case '&': text += "&amp;"; break;
        case '<': text += "&lt;"; break;
        case '>': text += "&gt;"; break;
        case '"': text += "&quot;"; break;
        case '\'': text += "&apos;"; break;
        default: text += *raw; break;
        }
    }
}

bool writeRegionXml(const VstSample& zone, std::string& text, int32_t id)
{
    const VstPath* path = zone.getPath();
    if (!path || !path->getTextPointer())
        return false;
    text += platform::formatText("\r\n<region id=\"%d\" name=\"", id);
    appendXmlEscaped(text, zone.name);
    text += "\">\r\n<filename>";
    appendXmlEscaped(text, path->getTextPointer());
    text += "</filename>\r\n";
    text += platform::formatText("<start>%d</start>\r\n", frameToInt(zone.sampleStart));
    text += platform::formatText("<end>%d</end>\r\n", frameToInt(zone.sampleEnd));
    text += platform::formatText("<startKey>%d</startKey>\r\n", int(zone.keyLow));
    text += platform::formatText("<endKey>%d</endKey>\r\n", int(zone.keyHigh));
    text += platform::formatText("<startVelocity>%d</startVelocity>\r\n", int(zone.velocityLow));
    text += platform::formatText("<endVelocity>%d</endVelocity>\r\n", int(zone.velocityHigh));
    static const PitchTable pitches;
    text += "<pitch>";
    text += platform::formatDouble(pitches.keyToFrequency(float(zone.rootKey)), 'f', 6);
    text += "</pitch>\r\n";
    text += platform::formatText("<rootKey>%d</rootKey>\r\n", int(zone.rootKey));

    // Always from loop set A, whichever set the zone plays.
    for (int32_t i = 0; i < 2; ++i) {
        const VstSampleLoop& loop = zone.loops[i];
        if (loop.mode == 0 || loop.start == loop.end)
            continue;
        const char* word = i == 0 ? (loop.mode >= 1 && loop.mode <= 4 ? kLoopModeWords[loop.mode] : "continuous")
                                  : (loop.mode == 1 ? "continuous" : "single");
        text += i == 0 ? "<loop type=\"sustain\" mode=\"" : "<loop type=\"release\" mode=\"";
        text += word;
        text += "\">\r\n";
        text += platform::formatText("\t<start>%d</start>\r\n", frameToInt(loop.start));
        text += platform::formatText("\t<end>%d</end>\r\n", frameToInt(std::trunc(loop.end) - 1.0));
        text += platform::formatText("\t<fade>%d</fade>\r\n", int(loop.fade));
        text += "</loop>\r\n";
    }

    const int32_t cents = normalizedToInt(loadShared(zone.tuneFine), -100, 100);
    if (zone.octave - 5 != 0 || zone.tuneCoarse != 0 || cents != 0) {
        text += platform::formatText("<tune octave=\"%d\" coarse=\"%d\" cent=\"%d\"/>\r\n", int(zone.octave - 5),
                                     int(zone.tuneCoarse), int(cents));
    }

    const bool defaultTrigger = zone.triggerCondition[0] == 1 && zone.triggerCondition[1] == 0 &&
                                zone.triggerCondition[2] == 0 && zone.triggerCondition[3] == 0;
    if (!defaultTrigger) {
        text += platform::formatText("<condtrig logic=\"%d\">\r\n", int(zone.triggerLogic));
        for (int32_t i = 0; i < 3; ++i) {
            text += platform::formatText("<condition index=\"%d\" value=\"%d\" min=\"%d\" max=\"%d\"/>\r\n", int(i),
                                         int(zone.triggerController[i]),
                                         int(normalizedToInt(zone.triggerLow[i], 0, 127)),
                                         int(normalizedToInt(zone.triggerHigh[i], 0, 127)));
        }
        for (int32_t i = 0; i < 4; ++i) {
            if (zone.triggerCondition[i] == 0)
                continue;
            const int32_t b = i < 3 && zone.triggerBoolean[i] <= 2 ? zone.triggerBoolean[i] : 0;
            text += platform::formatText("<playif index=\"%d\" value=\"%d\" boolean=\"%s\"/>\r\n", int(i),
                                         int(zone.triggerCondition[i]), kBooleanWords[b]);
        }
        text += "</condtrig>\r\n";
    }
    text += "</region>\r\n";
    return true;
}

// ---- Reader ----------------------------------------------------------------------

namespace {

enum Kind : int32_t
{
    kRegion = 0, kSegment, kFilename, kStart, kEnd, kLength, kPitch, kVolume, kStartKey, kEndKey, kStartVelocity,
    kEndVelocity, kLoop, kVRefNum, kParID, kName, kFolder, kFade, kRootKey, kTune, kCondtrig
};

bool is(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

bool hasValue(const char* const* values, int32_t i)
{
    return values[i] && values[i][0];
}

} // namespace

VstSamplerXMLParser::VstSamplerXMLParser(VstSamplerPatch* target, const char* text, int32_t length,
                                         const Position* position, bool prompt)
    : FxmlParser(text, length), target(target), promptFlag(prompt)
{
    if (position)
        importPosition = *position;
    reset();
}

void VstSamplerXMLParser::reset()
{
    regionName.clear();
    fileName.clear();
    vRefNum = parID = 0;
    nameText.clear();
    volume = pitch = -1.0f;
    elementKind = -1;
    start = end = 0;
    startKey = endKey = -1;
    startVelocity = endVelocity = -1;
    rootKey = -1;
    octave = coarse = cent = 0;
    for (Loop& loop : loops)
        loop = {-1.0, -1.0, -1, 0};
    segment = {};
    loopIndex = -1;
    for (int32_t i = 0; i < 3; ++i) {
        triggerController[i] = 0;
        triggerLow[i] = 0;
        triggerHigh[i] = 127;
    }
    for (int32_t i = 0; i < 4; ++i)
        playIf[i] = playIfBoolean[i] = 0;
    condtrigSeen = false;
    join = false;
    madeZone = false;
}

bool VstSamplerXMLParser::startElement(const char* name, bool isEmpty, int32_t count, const char* const* names,
                                       const char* const* values)
{
    if (is(name, "region")) {
        elementKind = kRegion;
        if (count > 0) {
            regionName.clear();
            if (is(names[0], "type") && is(values[0], "join"))
                join = true;
            else if (count >= 2 && is(names[1], "name") && hasValue(values, 1))
                storeCut(regionName, values[1], kShortField);
        }
    } else if (is(name, "filename")) {
        elementKind = kFilename;
    } else if (is(name, "start")) {
        elementKind = kStart;
    } else if (is(name, "length")) {
        elementKind = kLength;
    } else if (is(name, "end")) {
        elementKind = kEnd;
    } else if (is(name, "pitch")) {
        elementKind = kPitch;
    } else if (is(name, "rootKey")) {
        elementKind = kRootKey;
    } else if (is(name, "volume")) {
        elementKind = kVolume;
    } else if (is(name, "startKey")) {
        elementKind = kStartKey;
    } else if (is(name, "endKey")) {
        elementKind = kEndKey;
    } else if (is(name, "startVelocity")) {
        elementKind = kStartVelocity;
    } else if (is(name, "endVelocity")) {
        elementKind = kEndVelocity;
    } else if (is(name, "fade")) {
        elementKind = kFade;
    } else if (is(name, "tune")) {
        if (!isEmpty)
            elementKind = kTune;
        for (int32_t i = 0; i < count; ++i) {
            if (!hasValue(values, i))
                continue;
            if (is(names[i], "octave"))
                scanInt(values[i], octave);
            else if (is(names[i], "coarse"))
                scanInt(values[i], coarse);
            else if (is(names[i], "cent"))
                scanInt(values[i], cent);
        }
    } else if (is(name, "condtrig")) {
        elementKind = kCondtrig;
        condtrigSeen = true;
        if (count > 0 && is(names[0], "logic") && hasValue(values, 0))
            scanInt(values[0], triggerLogic);
    } else if (is(name, "loop")) {
        elementKind = kLoop;
        loopIndex = 0;
        if (count == 0) {
            loops[0].mode = 1;
        } else {
            if (is(names[0], "type") && is(values[0], "release"))
                loopIndex = 1;
            if (count >= 2 && is(names[1], "mode")) {
                for (int32_t m = 1; m <= 4; ++m)
                    if (is(values[1], kLoopModeWords[m]))
                        loops[loopIndex].mode = m;
            }
        }
    } else if (is(name, "segment")) {
        elementKind = kSegment;
        inSegment = true;
        segment = {};
        segment.silence = count > 0 && is(names[0], "type") && is(values[0], "silence");
    } else if (is(name, "vRefNum")) {
        elementKind = kVRefNum;
    } else if (is(name, "parID")) {
        elementKind = kParID;
    } else if (is(name, "name")) {
        elementKind = kName;
    } else if (is(name, "folder")) {
        elementKind = kFolder;
        folderName.clear();
        if (count > 0 && is(names[0], "name") && hasValue(values, 0))
            storeCut(folderName, values[0], kShortField);
        VstSamplerPatch* before = currentFolder;
        if (!currentFolder) {
            currentFolder = target;
        } else if (VstSamplerPatch* made = currentFolder->addFolder()) {
            currentFolder = made;
        }
        // A folder that could not be made adds its content to the open one.
        if (!folderName.empty() && (currentFolder != before || !before))
            currentFolder->setName(folderName.c_str());
        // An empty folder element leaves the new folder current for the rest of the text.
        if (isEmpty)
            return true;
        const bool ok = parse(name);
        currentFolder = before;
        return ok;
    } else if (elementKind == kCondtrig && (is(name, "condition") || is(name, "playif"))) {
        const bool condition = is(name, "condition");
        int32_t index = 0;
        for (int32_t i = 0; i < count; ++i) {
            if (is(names[i], "index")) {
                int32_t v = -1;
                if (!scanInt(values[i], v) || v < 0 || v > (condition ? 2 : 3))
                    break;
                index = v;
            } else if (condition) {
                int32_t v = 0;
                if (!scanInt(values[i], v))
                    continue;
                if (is(names[i], "value"))
                    triggerController[index] = v;
                else if (is(names[i], "min"))
                    triggerLow[index] = v;
                else if (is(names[i], "max"))
                    triggerHigh[index] = v;
            } else if (is(names[i], "value")) {
                scanInt(values[i], playIf[index]);
            } else if (is(names[i], "boolean")) {
                playIfBoolean[index] = is(values[i], "AND") ? 0 : is(values[i], "OR") ? 1 : 2;
            }
        }
    }

    if (isEmpty)
        return true;
    const int32_t remembered = elementKind;
    if (!parse(name))
        return false;
    switch (remembered) {
    case kLoop: loopIndex = -1; break;
    case kSegment: inSegment = false; break;
    case kRegion: finishRegion(); break;
    default: break;
    }
    return true;
}

bool VstSamplerXMLParser::characterData(const char* text)
{
    int32_t value = 0;
    switch (elementKind) {
    case kFilename:
        if (!inSegment)
            storeCut(fileName, text, kFileField);
        break;
    case kStart:
        if (loopIndex >= 0)
            loops[loopIndex].start = scanInt(text, value) ? value : 0;
        else if (inSegment)
            segment.start = scanInt(text, value) ? value : 0;
        else
            scanInt(text, start);
        break;
    case kEnd:
        if (loopIndex >= 0)
            loops[loopIndex].end = (scanInt(text, value) ? double(value) : 0.0) + 1.0;
        else if (inSegment)
            segment.end = clampToInt(int64_t(segment.start) + (scanInt(text, value) ? value : 0) + 1);
        else
            scanInt(text, end);
        break;
    case kLength:
        if (inSegment)
            segment.end = scanInt(text, value) ? value : 0;
        break;
    case kPitch: scanFloat(text, pitch); break;
    case kVolume: scanFloat(text, volume); break;
    case kStartKey:
        if (scanInt(text, value))
            startKey = toShort(value);
        break;
    case kEndKey:
        if (scanInt(text, value))
            endKey = toShort(value);
        break;
    case kStartVelocity: scanInt(text, startVelocity); break;
    case kEndVelocity: scanInt(text, endVelocity); break;
    case kVRefNum: scanInt(text, vRefNum); break;
    case kParID: scanInt(text, parID); break;
    case kName: storeCut(nameText, text, kShortField); break;
    case kFade:
        if (loopIndex >= 0)
            loops[loopIndex].fade = scanInt(text, value) ? value : 0;
        break;
    case kRootKey:
        if (scanInt(text, value))
            rootKey = toShort(value);
        break;
    default: break;
    }
    return true;
}

VstSample* VstSamplerXMLParser::importZone(VstSamplerPatch* folder, const char* file)
{
    VstSamplesPool* pool = folder->getPool();
    if (!pool)
        return nullptr;
    VstPath path;
    path.setTextChecked(wholeFileName(file).c_str());
    if (importPosition.key < 0)
        importPosition.key = 36;
    VstSamplerPatch::KeyPlacement placement{importPosition.key, importPosition.secondKey, importPosition.velocityLow,
                                            importPosition.velocityHigh};
    int32_t count = 0;
    if (VstSample* imported = folder->importFile(path, placement, true, count, promptFlag, nullptr))
        return imported;
    // A file that cannot be read leaves an empty zone that keeps the path,
    // so that the missing-sample search can find it later.
    VstSample* zone = pool->newSample(folder);
    if (!zone)
        return nullptr;
    zone->setPath(&path);
    if (!folder->addSample(zone)) {
        pool->deleteSample(zone);
        return nullptr;
    }
    return zone;
}

void VstSamplerXMLParser::finishRegion()
{
    if (!join && target) {
        VstSamplerPatch* folder = folderOrTarget();
        VstSample* zone = importZone(folder, fileName.c_str());
        importPosition.key = clampKey(importPosition.key + 1);
        importPosition.secondKey = clampKey(importPosition.secondKey + 1);
        promptFlag = true;
        if (zone) {
            if (!regionName.empty())
                zone->setName(regionName.c_str());
            // A zone whose file is not read keeps the range it is given until
            // the file is found, so the text's range is made sound here, as
            // reading the file would: a negative start is the first frame, and
            // crossed ends become 0 and 0, which the file's reading takes as
            // the whole file.
            const int32_t first = std::max(start, 0);
            const bool crossed = end < first;
            zone->setSampleStart(crossed ? 0.0 : double(first));
            zone->setSampleEnd(crossed ? 0.0 : double(end));
            if (startKey >= 0)
                zone->setKeyRange(clampKey(startKey), 127);
            if (endKey >= 0)
                zone->setParameter(77, intToNormalized(endKey, 0, 127));
            else if (startKey >= 0)
                zone->setParameter(77, intToNormalized(startKey, 0, 127));
            if (startVelocity >= 0) {
                zone->setParameter(75, 1.0f);
                zone->setParameter(74, intToNormalized(startVelocity, 0, 127));
            }
            if (endVelocity >= 0)
                zone->setParameter(75, intToNormalized(endVelocity, 0, 127));
            for (int32_t i = 0; i < 2; ++i) {
                const Loop& loop = loops[i];
                zone->setLoopMode(i, loop.mode);
                if (loop.fade >= 0)
                    zone->setLoopFade(i, loop.fade);
                if (loop.start > -1.0)
                    zone->setLoopStart(i, loop.start);
                if (loop.end > -1.0)
                    zone->setLoopEnd(i, loop.end);
            }
            if (volume >= 0.0f)
                zone->setParameter(0, volume * 0.5f);
            if (rootKey >= 0) {
                zone->rootKey = clampKey(rootKey);
            } else if (pitch >= 0.0f) {
                static const PitchTable pitches;
                zone->rootKey = pitch > 20000.0f ? 127 : clampKey(pitches.frequencyToKey(pitch));
            }
            if (octave != 0)
                zone->setParameter(15, intToNormalized(octave + 5, 0, 10));
            if (coarse != 0)
                zone->setParameter(16, intToNormalized(coarse, -11, 11));
            if (cent != 0)
                zone->setParameter(17, intToNormalized(cent, -100, 100));
            if (condtrigSeen) {
                bool reshape = false;
                for (int32_t i = 0; i < 3; ++i) {
                    zone->setParameter(212 + i, intToNormalized(triggerLow[i], 0, 127));
                    zone->setParameter(215 + i, intToNormalized(triggerHigh[i], 0, 127));
                    zone->setParameter(218 + i, intToNormalized(triggerController[i], 0, 123));
                    reshape = reshape || triggerController[i] == 2;
                }
                for (int32_t i = 0; i < 4; ++i)
                    zone->setParameter(221 + i, intToNormalized(playIf[i], 0, 7));
                zone->setParameter(225, intToNormalized(playIfBoolean[0], 0, 2));
                zone->setParameter(226, intToNormalized(playIfBoolean[1], 0, 2));
                zone->setParameter(230, intToNormalized(playIfBoolean[2], 0, 2));
                zone->setParameter(255, intToNormalized(triggerLogic, 0, 4));
                if (reshape && zone->ampEnvelope) {
                    MultiPointEnvelope& envelope = *zone->ampEnvelope;
                    const int32_t sustain = envelope.getSustainIndex();
                    envelope.getPoint(sustain).duration = 0.001;
                    envelope.getPoint(sustain).level = 0.0;
                    const int32_t inserted = envelope.insertPoint(sustain + 1);
                    if (inserted == sustain + 1) {
                        envelope.getPoint(inserted).duration = 0.01;
                        envelope.getPoint(inserted).level = 1.0;
                    }
                    envelope.update();
                }
            }
            madeZone = true;
            ++madeCount;
        }
    }
    const bool made = madeZone;
    reset();
    madeZone = made;
}

bool importRegionXml(VstSamplerPatch& patch, const char* text, int32_t length,
                     const VstSamplerXMLParser::Position* position, bool prompt, VstSampler* sampler)
{
    if (!text)
        return false;
    const int32_t available = length > 0 ? length : int32_t(std::strlen(text));
    if (available < 5 || std::strncmp(text, "<?xml", 5) != 0)
        return false;
    VstSamplerXMLParser parser(&patch, text, available, position, prompt);
    parser.parse(nullptr);
    if (!parser.hasMadeZone())
        return false;
    if (sampler)
        sampler->programChanged(&patch, true);
    return true;
}

#pragma once
// Zones as text: one "region" element per zone. The writer appends a zone's
// element to a document; the reader builds zones in a target patch from any
// document holding such elements (at any depth, inside folders or not).
//
// Names and paths are escaped on writing and decoded on reading, so they come
// back unchanged. Nesting is bounded by the tokenizer's level limit.

#include <cstdint>
#include <string>

#include "sampler/files/FxmlParser.h"

class VstSample;
class VstSampler;
class VstSamplerPatch;

// Appends the zone's region element ("\r\n" ends each line); false, and
// nothing appended, when the zone has no path.
bool writeRegionXml(const VstSample& zone, std::string& text, int32_t id);
// Appends text with the five XML special characters as character entities.
void appendXmlEscaped(std::string& text, const char* raw);

class VstSamplerXMLParser : public FxmlParser
{
public:
    // Key, second key, velocity low, velocity high of the first region's zone.
    struct Position
    {
        int32_t key = -1, secondKey = -1, velocityLow = 0, velocityHigh = 127;
    };

    VstSamplerXMLParser(VstSamplerPatch* target, const char* text, int32_t length, const Position* position,
                        bool prompt);

    bool startElement(const char* name, bool isEmpty, int32_t count, const char* const* names,
                      const char* const* values) override;
    bool characterData(const char* text) override;
    void reset();

    bool hasMadeZone() const { return madeZone; }
    int32_t getMadeCount() const { return madeCount; }
    const Position& getPosition() const { return importPosition; }

private:
    struct Loop
    {
        double start, end;
        int32_t fade, mode;
    };
    struct Segment
    {
        int32_t start = 0, end = 0;
        bool silence = false;
    };

    void finishRegion();
    VstSample* importZone(VstSamplerPatch* folder, const char* file);
    VstSamplerPatch* folderOrTarget() const { return currentFolder ? currentFolder : target; }

    VstSamplerPatch* target;
    std::string regionName;
    std::string folderName;
    std::string fileName;
    int32_t vRefNum = 0;
    int32_t parID = 0;
    std::string nameText;
    float volume = -1.0f;
    float pitch = -1.0f;
    int32_t elementKind = -1;
    int32_t start = 0;
    int32_t end = 0;
    int16_t startKey = -1;
    int16_t endKey = -1;
    int32_t startVelocity = -1;
    int32_t endVelocity = -1;
    int16_t rootKey = -1;
    int32_t octave = 0, coarse = 0, cent = 0;
    Loop loops[2];
    // Segments are read and discarded; only the open one is kept.
    Segment segment;
    VstSamplerPatch* currentFolder = nullptr;
    int32_t loopIndex = -1;
    Position importPosition;
    int32_t triggerController[3];
    int32_t triggerLow[3];
    int32_t triggerHigh[3];
    int32_t playIf[4];
    int32_t playIfBoolean[4];
    int32_t triggerLogic = 0;
    bool condtrigSeen = false;
    bool join = false;
    bool inSegment = false;
    bool madeZone = false;
    bool promptFlag = false;
    int32_t madeCount = 0;
};

// Reads a region document into the patch: false for a text that does not
// begin with "<?xml" or from which no zone was made. With a sampler, the
// played programs are updated when zones were made.
bool importRegionXml(VstSamplerPatch& patch, const char* text, int32_t length,
                     const VstSamplerXMLParser::Position* position, bool prompt, VstSampler* sampler = nullptr);

#pragma once
// What the editor's sample menus show of a zone, and the keys a zone's
// trigger settings reserve as key switches or as a keyboard-range trigger.

#include <cstdint>
#include <string>

class VstSampleParameters;
class VstSample;
class VstSamplerPatch;

// Appends the lines, each beginning with "-T", separated by "\n".
void getZoneInfoText(VstSample& zone, std::string& text, bool withRootKey, bool withFileInfo);
// The same into a zero-terminated buffer of `capacity` bytes (cut at a
// character boundary when it does not fit); false for a null buffer.
bool getZoneInfoText(VstSample& zone, char* text, std::size_t capacity, bool withRootKey, bool withFileInfo);

// The bytes of sample data a zone's file holds (frames times bytes per
// frame), as its file info tells them; 0 without a file.
uint64_t getZoneSampleBytes(VstSample& zone);
// The sample data of a program and its folders: each file counted once,
// however many zones play it.
uint64_t getProgramSampleBytes(const VstSamplerPatch* program);

// Sets to 1 the entries of the keys reserved by the first condition on the
// key-switch controller (122) that a play-if range entry uses.
void markKeySwitchKeys(const VstSampleParameters& zone, uint8_t keys[128]);
// The same for the keyboard-range controller (121).
void markKeyboardRangeKeys(const VstSampleParameters& zone, uint8_t keys[128]);

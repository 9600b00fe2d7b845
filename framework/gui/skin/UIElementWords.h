#pragma once
// What the view element classes share when they read and write their own
// attributes: the word tables by number, the "style" text, texts joined by
// "|", and points in the binary form.

#include <cstdint>

#include "framework/core/FString.h"
#include "framework/gui/draw/FTypesRect.h"
#include "framework/gui/skin/UIAttributeSyntax.h"

class CmArray;
class FStream;

namespace uicontrolelements {

extern const char kStyle[];

const UIFlagWord* table(int32_t number);
const char* styleText(const CmArray& attributes);
void readText(const CmArray& attributes, const char* name, FString& out);
// The words of a value joined by "|".
FString words(int32_t value, int32_t number);
FString firstWord(int32_t value, int32_t number);
// "first|second", or whichever of them is not empty.
FString joined(const FString& first, const FString& second);
void writeStyle(CmArray& attributes, const FString& text);
bool readPoint(FStream& stream, FTypes::Point& point);
bool writePoint(FStream& stream, const FTypes::Point& point);

} // namespace uicontrolelements

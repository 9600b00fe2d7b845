#pragma once
// The value kinds that the attributes of a skin description share: numbers,
// points, rectangles and sizes ("*" for the largest number), colours, flag
// words, alignment and the coordinate expressions of view positions. Element
// classes read their attributes with these and write them back with the
// writers; no reader reports an error (a missing value gives false or the
// default, an unknown word adds nothing).
//
// Every number that a text can make is kept within 32 bits: readings,
// sums, products and quotients saturate instead of wrapping, since skin texts
// come from outside.

#include <cstdint>

#include "framework/gui/draw/FTypesRect.h"

class CmArray;
class FString;
class UColor;

// ---- Flag-word tables ----

// A row of a word table; a table ends with a row without word. Readers use
// the low 32 bits of the value as a signed number.
struct UIFlagWord
{
    const char* word;
    int64_t value;
};

// The word tables of the skin language, by number (0 .. 54). Number 47 is
// the list of paired event names below, not a word table: null.
inline constexpr int32_t kSkinWordTableCount = 55;
const UIFlagWord* getSkinWordTable(int32_t number);

// The numbers of the tables that more than one element reads.
enum UISkinWordTable : int32_t
{
    kWordsAlignment = 0,
    kWordsAttachment = 1,
    kWordsFontStyle = 2,
    kWordsTemplateButtons = 3,
    kWordsWindowStyle = 4,
    kWordsWindowOptions = 5,
    kWordsSwitchMode = 6,
    kWordsSwitchOptions = 7,
    kWordsTextStyle = 14,
    kWordsEditStyle = 15,
    kWordsValueBoxStyle = 16,
    kWordsImageStyle = 22,
    kWordsLayout = 27,
    kWordsAnimationMode = 29,
    kWordsDBitmapStyle = 30,
    kWordsSwitchEvents = 47,
    kWordsFilmstripDirection = 53,
    kWordsPresetFlags = 54,
};

// The "switch" event attribute names, in pairs.
struct UIEventNamePair
{
    const char* first;
    const char* second;
};
inline constexpr int32_t kSwitchEventPairCount = 3;
extern const UIEventNamePair kSwitchEventNames[kSwitchEventPairCount];

// The OR of the rows whose word occurs in the text as a whole word; 0 for no text.
int32_t parseFlagWords(const char* text, const UIFlagWord* table);
// The value of the first row, in table order, whose word occurs as a whole word; 0 when none.
int32_t parseFirstFlagWord(const char* text, const UIFlagWord* table);
// The words of the rows sharing a bit with the value, joined by "|" (rows of value 0 never).
void writeFlagWords(FString& string, int32_t value, const UIFlagWord* table);
// The word of the first row whose value equals the value; empty when none.
void writeFirstFlagWord(FString& string, int32_t value, const UIFlagWord* table);
// True when the first occurrence of the word in the text stands as a whole word.
bool containsWholeWord(const char* text, const char* word);

// Alignment words: "center" alone is 0; no text or no known word gives the default.
int32_t parseAlignment(const char* text, int32_t defaultValue);
int32_t parseAlignment(const char* text);
void writeAlignment(FString& string, int32_t value, int32_t defaultValue);

// The style readers of texts (a control's kept "style" and the like).
int32_t parseTextStyle(const char* text);          // table 14
int32_t parseEditTextStyle(const char* text);      // 14, then 15
int32_t parseButtonStyle(const char* text);        // 6 (first word), then 7
int32_t parseValueBoxStyle(const char* text);      // 14, then 16
int16_t parseAnimationMode(const char* text);      // 29, 16 bits

// ---- Numbers in texts ----

// Reads a number as "%d" does (scanSkinInt) and advances the cursor past it;
// false, with the cursor kept, without one.
bool scanSkinNumber(const char*& cursor, int32_t& out);
// Numbers joined by ",", at most `capacity` of them, as "%d,%d,...": blanks
// may stand before a number, not between a number and its ",". With `stars`
// each "*" counts as the text "2147483647". Answers how many were read.
int32_t scanSkinInts(const char* text, int32_t* out, int32_t capacity, bool stars);

// x + y and friends kept within 32 bits.
int32_t skinSaturatedAdd(int32_t a, int32_t b);
int32_t skinSaturatedSub(int32_t a, int32_t b);
int32_t skinSaturatedMul(int32_t a, int32_t b);
// Integer division toward zero; a divisor of 0 keeps the dividend.
int32_t skinSaturatedDiv(int32_t a, int32_t b);

// ---- Typed readers over an attribute list (UIElement.h's lists) ----

// True when the attribute exists; out takes the leading number, and keeps its
// value when the text does not begin with one.
bool getIntAttributeValue(const CmArray& list, const char* name, int32_t& out);
// "#" and hexadecimal digits, or a decimal number; the default otherwise.
int32_t getIntOrHexAttributeValue(const CmArray& list, const char* name, int32_t defaultValue);
bool getPointAttributeValue(const CmArray& list, const char* name, FTypes::Point& point);
bool getRectAttributeValue(const CmArray& list, const char* name, FTypes::Rect& rect);
bool getSizeAttributeValue(const CmArray& list, const char* name, FTypes::Point& point, int32_t& width,
                           int32_t& height);
bool getColorAttributeValue(const CmArray& list, const char* name, UColor& colour);
// A colour text, a scheme colour name or a named colour of the default scheme.
bool parseSkinColor(const char* text, UColor& colour);

// ---- Typed writers into an attribute list ----

void setIntAttributeValue(CmArray& list, const char* name, int32_t value, bool hex);
void setIntAttributeValue(CmArray& list, const char* name, int32_t value);
void setPointAttributeValue(CmArray& list, const char* name, const FTypes::Point& point);
void setRectAttributeValue(CmArray& list, const char* name, const FTypes::Rect& rect);
void setSizeAttributeValue(CmArray& list, const char* name, const FTypes::Point& point, int32_t width,
                           int32_t height);
void setColorAttributeValue(CmArray& list, const char* name, const UColor& colour);

// ---- Coordinate expressions ----

// A position as view elements hold it.
struct UISkinFrame
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// What an expression may name besides numbers: the evaluated element's own
// edges, defines, and other view elements of its template.
class UICoordinateScope
{
public:
    enum ViewAnswer
    {
        kViewMissing, // no such element: its edges count 0
        kViewFound,
        kViewFailed, // resolving it went too deep: the evaluation fails
    };

    // The element's position at the moment of evaluation.
    virtual UISkinFrame getOwnFrame() = 0;
    // The integer value of the define of that name; false when there is none.
    virtual bool getDefine(const char* name, int32_t& value) = 0;
    // The view element of that name in the element's template, resolved at
    // `depth` first unless it is the element itself.
    virtual ViewAnswer resolveView(const char* name, int32_t depth, UISkinFrame& frame) = 0;
    // A metric of the application's default scheme; 0 for an unknown name.
    virtual int32_t getSchemeMetric(const char* name);

protected:
    ~UICoordinateScope() = default;
};

// The deepest level at which an expression is evaluated.
inline constexpr int32_t kMaxCoordinateDepth = 10;

// Evaluates "x,y,width,height" (each an expression over numbers and names)
// into left = x, top = y, right = x + width, bottom = y + height. False for
// an empty text, a depth above the limit, or a referenced element that could
// not be resolved.
bool evaluateCoordinateText(const char* text, UICoordinateScope& scope, FTypes::Rect& rect, int32_t depth);

class UIElement;
class UIViewElement;

// The coordinate text of a view element: its own edges, "def." names of the
// description's "definitions", "scheme." metrics, and the edges of the view
// elements of its template, each resolved at depth + 1 first.
bool evaluateCoordinates(UIViewElement* element, const char* text, FTypes::Rect& rect, int32_t depth);
// The position pass of a view element: an empty pending text answers true; a
// depth above the limit false; otherwise the text is evaluated at that depth
// and, when it gives a rectangle, becomes the position and is cleared. True
// whether or not the evaluation gave a rectangle.
bool resolveElementPosition(UIViewElement& element, int32_t depth);

// With the skin's translated-texts option on, the translation of the text;
// else the text itself.
const char* translateSkinText(const char* text);

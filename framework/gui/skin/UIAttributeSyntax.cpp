/*
 * Turns the attribute texts of a skin description into flags, numbers, rectangles and colours, and
 * writes such values back as text. Flag words are matched against tables that end in a null word;
 * some functions combine the matching rows, others pick a single one. Number lists are read
 * through a cursor that can take "*" as the largest integer. Coordinate texts are small
 * expressions: evaluateCoordinateText splits them at commas, evaluatePart computes each part, and
 * names are looked up through a UICoordinateScope. For a view element that lookup may first
 * resolve another element's pending position, so these calls recurse and carry a depth that limits
 * them.
 */
#include "framework/gui/skin/UIAttributeSyntax.h"

#include <climits>
#include <cstring>

#include "framework/core/CmArray.h"
#include "framework/core/FString.h"
#include "framework/foundation/FXmlParser.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/skin/UIAttributeNames.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIElement.h"
#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/skin/UTranslationTable.h"
#include "framework/gui/window/UScheme.h"
#include "platform/Text.h"

namespace uiattributesyntax {

// "center" has no row because its value is 0, which no bit can show; parseAlignment and
// writeAlignment handle that word themselves.
const UIFlagWord kAlignment[] = {
    {"left", 0x1}, {"right", 0x2}, {"top", 0x10}, {"bottom", 0x20}, {"wordwrap", 0x40}, {nullptr, 0}};
const UIFlagWord kAttachment[] = {{"left", 0x100}, {"top", 0x200}, {"right", 0x400}, {"bottom", 0x800}, {nullptr, 0}};
const UIFlagWord kFontStyle[] = {{"bold", 0x1}, {"italic", 0x2}, {"underline", 0x4}, {"strikeout", 0x8}, {nullptr, 0}};
const UIFlagWord kTemplateButtons[] = {{"ok", 0x1}, {"cancel", 0x2}, {nullptr, 0}};
// These rows are whole styles that share bits (0xd2 lies inside 0xff), so after combining two of
// them the parts can't be told apart.
const UIFlagWord kWindowStyle[] = {
    {"windowstyle", 0xff}, {"panelstyle", 0xd2}, {"dialogstyle", 0x400f2}, {"skinstyle", 0x10008200}, {nullptr, 0}};
const UIFlagWord kWindowOptions[] = {
    {"noframe", 0x10000000}, {"noerase", 0x200},        {"nooffscreen", 0x10000},  {"title", 0x40},
    {"menu", 0x20},          {"sizable", 0x1},          {"remembersize", 0x1000},  {"rememberpos", 0x2000},
    {"rememberviews", 0x4000}, {"sizegrip", 0x800},     {"transparent", 0x40000000}, {"clientmovable", 0x8000},
    {"minimize", 0x8},       {"maximize", 0x4},         {nullptr, 0}};
// The values are numbers, not bits: 0x3 is "off", not "onoff" together with "on". One row has to
// be picked, as parseButtonStyle does.
const UIFlagWord kSwitchMode[] = {{"push", 0x0},   {"onoff", 0x1},       {"on", 0x2},     {"off", 0x3},
                                  {"multiple", 0x8}, {"menu", 0x5},      {"commandmenu", 0x6}, {"repeat", 0x7},
                                  {"button", 0x4}, {"notify", 0x9},      {nullptr, 0}};
// The lowest bit here is 0x100, above the largest mode in kSwitchMode (0x9), so a mode and its
// options fit in one style word. "clickthrough" and "edit" set the same bit.
const UIFlagWord kSwitchOptions[] = {
    {"immediate", 0x100}, {"rollover", 0x400}, {"nodraw", 0x800},   {"modifiedclick", 0x1000},
    {"clickthrough", 0x2000}, {"shaped", 0x4000}, {"scheme", 0x8000}, {"action", 0x10000},
    {"toggle", 0x20000},  {"edit", 0x2000},    {nullptr, 0}};
const UIFlagWord kRadioDirection[] = {{"vert", 0x1}, {"horiz", 0x2}, {nullptr, 0}};
const UIFlagWord kRadioOptions[] = {{"respectValue", 0x1}, {nullptr, 0}};
const UIFlagWord kCheckLook[] = {{"cross", 0x1}, {nullptr, 0}};
const UIFlagWord kCheckOptions[] = {{"radio", 0x2}, {"usefont", 0x4}, {"push", 0x8}, {nullptr, 0}};
// "relativ-circular" comes first: "circular" stands as a word inside it and
// would otherwise always be found first, leaving relative circular unreachable.
const UIFlagWord kKnobMode[] = {{"relativ-circular", 0x1}, {"circular", 0x0}, {"linear", 0x2}, {nullptr, 0}};
const UIFlagWord kKnobOptions[] = {
    {"popup-slider", 0x200}, {"rotate-handle", 0x1000}, {"alphaDial", 0x400}, {"showvalue", 0x2000}, {nullptr, 0}};
const UIFlagWord kTextStyle[] = {
    {"border", 0x1},        {"no-title", 0x2},     {"title-right", 0x4},   {"hide-inactive", 0x8},
    {"led", 0x20},          {"ledmixmap", 0x40},   {"fit-string", 0x80},   {"size-display", 0x10},
    {"transparent", 0x200}, {"showdefault", 0x400}, {"double-click", 0x800}, {"no-navigation", 0x100},
    {"nodraw", 0x2000},     {"autotooltip", 0x1000}, {nullptr, 0}};
// These bits start above the highest one in kTextStyle (0x2000), so both sets can be combined in
// one word. kValueBoxStyle starts at 0x8000 too, so a bit there has its meaning only together with
// the kind of control.
const UIFlagWord kEditStyle[] = {{"immediate", 0x8000}, {"always-notify", 0x10000}, {nullptr, 0}};
const UIFlagWord kValueBoxStyle[] = {
    {"no-updown", 0x8000},       {"popup-slider", 0x10000}, {"popup-verti-slider", 0x20000},
    {"horiz-valuebar", 0x80000}, {"bilinear", 0x100000},    {"no-slider", 0x40000},
    {"close-on-return-escape", 0x200000}, {"close-after-change", 0x400000}, {nullptr, 0}};
const UIFlagWord kUpDownStyle[] = {{"updown", 0x1}, {"leftright", 0x2},   {"up", 0x4},     {"down", 0x8},
                                   {"left", 0x10},  {"right", 0x20},      {"transparent", 0x40}, {"repeat", 0x80},
                                   {nullptr, 0}};
const UIFlagWord kOptionMenuStyle[] = {
    {"transparent", 0x200},   {"nodropdown", 0x8000}, {"commandmenu", 0x20000}, {"popdown", 0x10000},
    {"menubreak", 0x80000},   {"popupselect", 0x100000}, {"rollover", 0x200000}, {"invisible", 0x400000},
    {"hidefirst", 0x800000},  {nullptr, 0}};
// Kinds to be compared whole: -1 has all bits set and would swallow any other row if the values
// were combined.
const UIFlagWord kDecorKind[] = {{"workarea", 0x0},     {"dialogframe", 0x2},   {"groupframe", 0x3},
                                 {"solidrect", -1},     {"solidroundrect", -2}, {"framerect", -3},
                                 {"invisible", -4},     {"mousedowntrue", -5},  {"wheelmovetrue", -6},
                                 {"separator", 0x11},   {"toptab-inactive", 0xe}, {nullptr, 0}};
const UIFlagWord kDecorOption[] = {{"refresh-color", 0x1}, {nullptr, 0}};
const UIFlagWord kMultipaneStyle[] = {{"tabsTop", 0x1},    {"tabsBottom", 0x2}, {"hideTabs", 0x4},
                                      {"hideFrame", 0x8},  {"skipResize", 0x10}, {"respectValue", 0x20},
                                      {nullptr, 0}};
const UIFlagWord kImageStyle[] = {{"scale", 0x1},       {"hrepeat", 0x2},      {"vrepeat", 0x4},
                                  {"animate", 0x8},     {"custom", 0x10},      {"tiledmargin", 0x20},
                                  {"tiledborder", 0x40}, {"keepaspect", 0x100}, {nullptr, 0}};
const UIFlagWord kLabelOption[] = {{"autowidth", 0x1}, {nullptr, 0}};
const UIFlagWord kExpandableStyle[] = {{"exchange", 0x2},      {"title", 0x1},        {"static-expand", 0x8},
                                       {"title-expand", 0x10}, {"start-expand", 0x4}, {nullptr, 0}};
const UIFlagWord kExtensibleStyle[] = {{"separator", 0x1}, {"inv", 0x2},         {"resize", 0x4},
                                       {"full-sep", 0x80}, {"reset-sep", 0x100}, {"remember-ext", 0x200},
                                       {nullptr, 0}};
// The bits 0x8 to 0x40 fill the gap that kExtensibleStyle leaves between 0x4 and 0x80, so side and
// style can share a word. A new style bit must stay out of that gap.
const UIFlagWord kExtensibleSide[] = {{"left", 0x20}, {"right", 0x40}, {"top", 0x8}, {"bottom", 0x10}, {nullptr, 0}};
const UIFlagWord kLayout[] = {{"vertical", 0x2}, {"horizontal", 0x1}, {"noautosize", 0x8}, {"wordwrap", 0x10},
                              {"clip", 0x20},    {"clipfirst", 0x40}, {"equalsize", 0x100}, {"table", 0x400},
                              {nullptr, 0}};
const UIFlagWord kBitmapDisplayStyle[] = {{"inactive-dimmed", 0x1}, {"inactive-nodraw", 0x2}, {nullptr, 0}};
const UIFlagWord kAnimationMode[] = {{"once", 0x0},        {"repeat", 0x1},     {"forward", 0x10},
                                     {"backward", 0x20},   {"interrupt", 0x40}, {"done-draw-nothing", 0x200},
                                     {"done-draw-disable", 0x100}, {nullptr, 0}};
const UIFlagWord kDBitmapStyle[] = {{"hrepeat", 0x1}, {"vrepeat", 0x2}, {nullptr, 0}};
// Words shared with kAlignment have other values here: "right" is 0x4 in this table and 0x2 in
// that one.
const UIFlagWord kAlignStyle[] = {{"hcenter", 0x1}, {"vcenter", 0x2}, {"right", 0x4},   {"bottom", 0x8},
                                  {"hadjust", 0x10}, {"vadjust", 0x20}, {nullptr, 0}};
const UIFlagWord kAlternativeStyle[] = {
    {"resizeToChild", 0x1}, {"resizeParents", 0x2}, {"alwaysActive", 0x4}, {"limitLast", 0x8}, {nullptr, 0}};
const UIFlagWord kHoverpadStyle[] = {{"hesitate", 0x1}, {"modified", 0x2}, {nullptr, 0}};
const UIFlagWord kListFrameStyle[] = {{"hscroll", 0x1},     {"vscroll", 0x2},       {"title", 0x8},
                                      {"border", 0x10},     {"transparent", 0x80}, {"noscreencopy", 0x800},
                                      {nullptr, 0}};
// "extLastCol" lies above the 32-bit style word the description keeps: it
// adds nothing and is never written.
const UIFlagWord kListOptions[] = {{"vlines", 0x20000},       {"hlines", 0x40000},   {"select", 0x80000},
                                   {"exclusive", 0x100000},   {"selectAlways", 0x200000}, {"close", 0x4000000},
                                   {"extLastCol", 0x0},       {nullptr, 0}};
const UIFlagWord kProgressStyle[] = {{"border", 0x1}, {"nodigits", 0x2}, {"animated", 0x4}, {nullptr, 0}};
const UIFlagWord kCustomSettingsStyle[] = {{"grouping", 0x1}, {"reorder", 0x2},  {"sizewindow", 0x4},
                                           {"extended", 0x8}, {"nomenu", 0x10},  {"vertical", 0x20},
                                           {"commands", 0x80}, {"default", 0x100}, {"separators", 0x200},
                                           {nullptr, 0}};
const UIFlagWord kCustomItemStyle[] = {
    {"fixed", 0x1}, {"hidden", 0x2}, {"variant", 0x8}, {"sizable", 0x10}, {"floating", 0x20}, {nullptr, 0}};
const UIFlagWord kCustomGroupStyle[] = {{"vertical", 0x1}, {nullptr, 0}};
const UIFlagWord kTextEditorStyle[] = {
    {"border", 0x1}, {"wordwrap", 0x2}, {"sync-on-detach", 0x4}, {"sync-on-focus", 0x8}, {nullptr, 0}};
const UIFlagWord kColumnsStyle[] = {
    {"move", 0x1}, {"size", 0x2}, {"translate", 0x4}, {"sort", 0x8}, {"hideable", 0x10}, {nullptr, 0}};
const UIFlagWord kColumnKind[] = {
    {"text", 0x1}, {"counter", 0x2}, {"checkbox", 0x4}, {"checkmark", 0x8}, {"bitmap", 0x10}, {nullptr, 0}};
// Both bits lie above those of kColumnKind, whose highest is 0x10, so the two sets do not collide
// in one word.
const UIFlagWord kColumnEditing[] = {{"edit", 0x10000}, {"doubleclick", 0x20000}, {nullptr, 0}};
const UIFlagWord kForOptions[] = {{"failskip", 0x1}, {"failspace", 0x2}, {nullptr, 0}};
const UIFlagWord kBitmapTextRotation[] = {
    {"rotate-90", 0x8000}, {"rotate-180", 0x10000}, {"rotate-270", 0x20000}, {"rotate-360", 0x40000}, {nullptr, 0}};
const UIFlagWord kPathSelectorStyle[] = {{"lable-top", 0x1},        {"allow-open-packages", 0x8},
                                         {"hide-inactive", 0x2},    {"path-must-exists", 0x4},
                                         {"files-only", 0x10},      {"dirs-only", 0x20}, {nullptr, 0}};
const UIFlagWord kSliderOrientation[] = {{"horizontal", 0x8},     {"vertical", 0x1},
                                         {"vertical-small", 0x2}, {"horizontal-small", 0x10},
                                         {"vertical-small-reversed", 0x4}, {"horizontal-small-reversed", 0x20},
                                         {nullptr, 0}};
const UIFlagWord kScrollbarOrientation[] = {{"horizontal", 0x0}, {"vertical", 0x1}, {nullptr, 0}};
const UIFlagWord kSeparatedStyle[] = {{"horizontal", 0x0}, {"vertical", 0x1},    {"tl-max", 0x2},
                                      {"br-max", 0x4},     {"keep-tl", 0x8},     {"keep-br", 0x10},
                                      {"attach-tl", 0x20}, {"update", 0x40},     {"simple", 0x100},
                                      {"multiple", 0x80},  {"no-touch", 0x400},  {"reset-dclick", 0x800},
                                      {nullptr, 0}};
const UIFlagWord kBitmapScaleStyle[] = {{"horizontal", 0x0}, {"vertical", 0x1}, {"manipulate", 0x2}, {nullptr, 0}};
// "verticalsmallreverse" (0x4) and "horizontalsmallreverse" (0x20) set the same bits as the two
// reversed rows of kSliderOrientation. The other options start at 0x40, above the orientations.
const UIFlagWord kSliderOptions[] = {
    {"no-reverse", 0x40},         {"jump", 0x80},          {"touch", 0x100},
    {"ramp", 0x200},              {"border", 0x400},       {"popup", 0x800},
    {"volume", 0x1000},           {"mousetransparent", 0x2000}, {"verticalsmallreverse", 0x4},
    {"horizontalsmallreverse", 0x20}, {"lightstriplinear", 0x8000}, {"lightstriplinearmax", 0x10000},
    {"lightstripbilinear", 0x20000}, {"scale", 0x40000},   {"tiled", 0x80000},
    {"segments", 0x100000},       {"showvalue", 0x200000}, {"split", 0x400000},
    {"split-centered", 0x800000}, {"split-reversed", 0x1000000}, {nullptr, 0}};
const UIFlagWord kFilmstripDirection[] = {{"vertical", 0x0}, {"horizontal", 0x1}, {nullptr, 0}};
const UIFlagWord kPresetFlags[] = {{"temporary", 0x1}, {nullptr, 0}};

// A table's place in this list is the number getSkinWordTable takes, so a table inserted in the
// middle would shift those after it. Number 47 has no table and yields null, which the parse and
// write functions treat as a table without rows.
const UIFlagWord* const kTables[kSkinWordTableCount] = {
    kAlignment,        kAttachment,        kFontStyle,       kTemplateButtons,     kWindowStyle,
    kWindowOptions,    kSwitchMode,        kSwitchOptions,   kRadioDirection,      kRadioOptions,
    kCheckLook,        kCheckOptions,      kKnobMode,        kKnobOptions,         kTextStyle,
    kEditStyle,        kValueBoxStyle,     kUpDownStyle,     kOptionMenuStyle,     kDecorKind,
    kDecorOption,      kMultipaneStyle,    kImageStyle,      kLabelOption,         kExpandableStyle,
    kExtensibleStyle,  kExtensibleSide,    kLayout,          kBitmapDisplayStyle,  kAnimationMode,
    kDBitmapStyle,     kAlignStyle,        kAlternativeStyle, kHoverpadStyle,      kListFrameStyle,
    kListOptions,      kProgressStyle,     kCustomSettingsStyle, kCustomItemStyle, kCustomGroupStyle,
    kTextEditorStyle,  kColumnsStyle,      kColumnKind,      kColumnEditing,       kForOptions,
    kBitmapTextRotation, kPathSelectorStyle, nullptr,        kSliderOrientation,   kScrollbarOrientation,
    kSeparatedStyle,   kBitmapScaleStyle,  kSliderOptions,   kFilmstripDirection,  kPresetFlags,
};

// Only ASCII letters count, whatever the locale. Digits, hyphens and bytes above 0x7F therefore
// end a word in containsWholeWord and cannot start a name in evaluatePart.
bool isLetter(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool isOperator(char c) { return c == '+' || c == '-' || c == '*' || c == '/'; }

// Takes a 64-bit intermediate result to the nearest 32-bit value: 3000000000 becomes 2147483647.
int32_t clamp(int64_t v)
{
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

// INT32_MAX as decimal text; StarCursor hands out these ten digits one by one in place of a "*".
const char kLargest[] = "2147483647";

// "%d" over a text in which every "*" stands for kLargest: the digits of the
// number are read through this cursor so that no copy of the text is made.
struct StarCursor
{
    const char* text;
    // When false, a "*" is an ordinary character and ends the number before it.
    bool stars;
    int32_t star = -1; // position inside kLargest while a "*" is being read

    // At the end of the text this gives the terminating zero, which is neither blank nor digit, so
    // the scanning loops stop there without a length check.
    char peek() const { return star >= 0 ? kLargest[star] : (stars && *text == '*' ? kLargest[0] : *text); }
    void advance()
    {
        // The first step on a "*" enters kLargest and the same call goes on to its second digit,
        // since peek has already delivered the first. The text pointer moves past the "*" only
        // after the tenth digit.
        if (star < 0 && stars && *text == '*')
            star = 0;
        if (star >= 0) {
            if (++star == int32_t(sizeof(kLargest) - 1)) {
                star = -1;
                ++text;
            }
        } else {
            ++text;
        }
    }
};

bool scanNumber(StarCursor& cursor, int32_t& out)
{
    // Works on a copy that is stored back only on success, so after a failure the caller's cursor
    // still stands before the blanks and the sign.
    StarCursor c = cursor;
    while (isBlank(c.peek()))
        c.advance();
    bool negative = false;
    if (c.peek() == '+' || c.peek() == '-') {
        negative = c.peek() == '-';
        c.advance();
    }
    if (c.peek() < '0' || c.peek() > '9')
        return false;
    int64_t value = 0;
    while (c.peek() >= '0' && c.peek() <= '9') {
        // Once the value is above 2147483648 it stops growing while the remaining digits are still
        // consumed. The sum stays far inside 64 bits, the cursor ends behind the whole number, and
        // clamp then gives the limit: "-9999999999" becomes -2147483648.
        if (value <= int64_t(INT32_MAX) + 1)
            value = value * 10 + (c.peek() - '0');
        c.advance();
    }
    out = clamp(negative ? -value : value);
    cursor = c;
    return true;
}

// "%x" after the "#": blanks, a sign, an optional "0x", hexadecimal digits;
// the value wraps to 32 bits as the scan into an int does for "-1" or "FFFFFFFF".
bool scanHex(const char* p, int32_t& out)
{
    while (isBlank(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    const auto digit = platform::hexDigitValue;
    // The prefix is skipped only if a hexadecimal digit follows it. For "0x" alone the "0" is read
    // as the number and the scan ends at the "x".
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit(p[2]) >= 0)
        p += 2;
    if (digit(*p) < 0)
        return false;
    uint64_t value = 0;
    // A value that has outgrown 32 bits is kept as it is, which marks the overflow for the next
    // line: "1FFFFFFFF" ends as 0xFFFFFFFF, that is -1.
    for (; digit(*p) >= 0; ++p)
        value = value > 0xFFFFFFFFu ? value : value * 16 + uint64_t(digit(*p));
    uint32_t word = value > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(value);
    // Negating in unsigned arithmetic is defined for every value; "-1" becomes 0xFFFFFFFF and so
    // -1 as an int.
    if (negative)
        word = 0u - word;
    out = static_cast<int32_t>(word);
    return true;
}

// Trims blanks from both ends of [begin, end).
void trim(const char*& begin, const char*& end)
{
    while (begin < end && isBlank(*begin))
        ++begin;
    // The test against begin comes first, so end[-1] is never read before the start of the range.
    // A text of blanks only ends with begin equal to end, which the callers check for.
    while (end > begin && isBlank(end[-1]))
        --end;
}

// The far edges are computed, as a frame holds a position and a size: x 10 and width 100 give a
// "right" of 110. The comparison is case-sensitive, and an unknown word counts as 0.
int32_t edgeOf(const UISkinFrame& frame, const char* word)
{
    if (std::strcmp(word, "left") == 0)
        return frame.x;
    if (std::strcmp(word, "top") == 0)
        return frame.y;
    if (std::strcmp(word, "right") == 0)
        return skinSaturatedAdd(frame.x, frame.width);
    if (std::strcmp(word, "bottom") == 0)
        return skinSaturatedAdd(frame.y, frame.height);
    if (std::strcmp(word, "width") == 0)
        return frame.width;
    if (std::strcmp(word, "height") == 0)
        return frame.height;
    return 0;
}

// The value of a name operand; false when a referenced element failed.
bool nameValue(const FString& name, UICoordinateScope& scope, int32_t depth, int32_t& value)
{
    value = 0;
    // The first dot separates the owner from the edge or key, and a name without a dot is an edge
    // of the element's own frame. In "scheme.a.b" the scheme is asked for "a.b".
    const char* dotAt = std::strchr(name.text(), '.');
    if (!dotAt) {
        value = edgeOf(scope.getOwnFrame(), name.text());
        return true;
    }
    const FString prefix(name.text(), int32_t(dotAt - name.text()));
    const char* rest = dotAt + 1;
    // "scheme" and "def" are taken before view names, so a view with one of these names can't be
    // reached from an expression.
    if (std::strcmp(prefix.text(), "scheme") == 0) {
        value = scope.getSchemeMetric(rest);
        return true;
    }
    if (std::strcmp(prefix.text(), "def") == 0) {
        // An unknown define counts as 0 and does not stop the evaluation.
        if (!scope.getDefine(rest, value))
            value = 0;
        return true;
    }
    UISkinFrame frame;
    // The depth grows by one for each view reference followed, which is what ends a circle of
    // references. A missing view counts as 0 and the expression goes on; only a failed one makes
    // the whole text fail.
    switch (scope.resolveView(prefix.text(), depth + 1, frame)) {
    case UICoordinateScope::kViewFailed:
        return false;
    case UICoordinateScope::kViewFound:
        value = edgeOf(frame, rest);
        return true;
    default:
        return true;
    }
}

// Applied strictly from left to right, with no precedence: "2+3*4" is 20.
int32_t combine(int32_t number, char op, int32_t operand)
{
    switch (op) {
    case '+':
        return skinSaturatedAdd(number, operand);
    case '-':
        return skinSaturatedSub(number, operand);
    case '*':
        return skinSaturatedMul(number, operand);
    // isOperator lets four characters through, so what is left here is "/".
    default:
        return skinSaturatedDiv(number, operand);
    }
}

// One part of a coordinate text, between commas, already trimmed.
bool evaluatePart(const char* begin, const char* end, UICoordinateScope& scope, int32_t depth, int32_t& number)
{
    number = 0;
    const FString part(begin, int32_t(end - begin));
    const char* p = part.text();
    // A part that starts with a minus is read as a plain number and not as an expression: "-10"
    // gives -10, and text after the digits is not looked at.
    if (*p == '-') {
        scanSkinNumber(p, number);
        return true;
    }
    while (isOperator(*p))
        ++p;
    // The first operand is added to the 0 already in number, which makes it the starting value.
    char pending = '+';
    while (*p) {
        const char* operandBegin = p;
        while (*p && !isOperator(*p))
            ++p;
        const char* operandEnd = p;
        // Only the first operator of a run is kept and the rest are skipped: "8--3" is 5.
        const char ender = *p;
        while (isOperator(*p))
            ++p;
        trim(operandBegin, operandEnd);
        // Happens when just blanks stand between two operators. The earlier pending operator stays
        // in force, so "8 - * 2" is 6.
        if (operandBegin == operandEnd)
            continue;
        int32_t value = 0;
        // The first character decides: a letter makes the operand a name to look up, anything else
        // is scanned as a number and counts as 0 if it isn't one.
        if (isLetter(*operandBegin)) {
            if (!nameValue(FString(operandBegin, int32_t(operandEnd - operandBegin)), scope, depth, value))
                return false;
        } else {
            const FString operand(operandBegin, int32_t(operandEnd - operandBegin));
            const char* q = operand.text();
            if (!scanSkinNumber(q, value))
                value = 0;
        }
        number = combine(number, pending, value);
        // The operator found behind this operand is applied to the next one. At the end of the
        // text ender is zero and pending no longer matters. With a right edge of 110, "right-10*2"
        // goes from 110 to 100 to 200.
        if (ender)
            pending = ender;
    }
    return true;
}

} // namespace uiattributesyntax

using namespace uiattributesyntax;

const UIEventNamePair kSwitchEventNames[kSwitchEventPairCount] = {
    {"onMouseover", "onMouseout"}, {"onMousedown", "onMouseup"}, {"onSwitchon", "onSwitchoff"}};

const UIFlagWord* getSkinWordTable(int32_t number)
{
    return number >= 0 && number < kSkinWordTableCount ? kTables[number] : nullptr;
}

// A word counts when no letter touches it on either side, so "on" is not found in "onoff", while a
// hyphen, a blank or "|" is a boundary. strstr gives the first occurrence, and that one decides.
bool containsWholeWord(const char* text, const char* word)
{
    if (!text || !word || !*word)
        return false;
    const char* found = std::strstr(text, word);
    if (!found)
        return false;
    if (found > text && isLetter(found[-1]))
        return false;
    return !isLetter(found[std::strlen(word)]);
}

// Walks the table, not the text, so order and separators in the text don't matter and unknown
// words are ignored. "left|top" and "top left" both give 0x11 with kAlignment.
int32_t parseFlagWords(const char* text, const UIFlagWord* table)
{
    if (!text || !*text || !table)
        return 0;
    uint32_t result = 0;
    for (const UIFlagWord* row = table; row->word; ++row)
        if (containsWholeWord(text, row->word))
            result |= static_cast<uint32_t>(row->value);
    return static_cast<int32_t>(result);
}

// The order of the table decides, not that of the text: with kSwitchMode, "off on" gives 0x2
// because "on" has the earlier row. A result of 0 means either a row with that value or no match.
int32_t parseFirstFlagWord(const char* text, const UIFlagWord* table)
{
    if (!text || !*text || !table)
        return 0;
    for (const UIFlagWord* row = table; row->word; ++row)
        if (containsWholeWord(text, row->word))
            return static_cast<int32_t>(static_cast<uint32_t>(row->value));
    return 0;
}

void writeFlagWords(FString& string, int32_t value, const UIFlagWord* table)
{
    string.assign("");
    if (!table)
        return;
    const int64_t wide = value;
    bool first = true;
    for (const UIFlagWord* row = table; row->word; ++row) {
        // A row of value 0 has no bit to test and is left out. Any shared bit is enough for the
        // others, so 0x41 with kAlignment is written as "left|wordwrap".
        if (row->value == 0 || (wide & row->value) == 0)
            continue;
        if (!first)
            string.append("|");
        string.append(row->word);
        first = false;
    }
}

// Compares whole values, so a row of 0 can be written here: 0 with kSwitchMode gives "push". The
// string stays empty if no row is equal.
void writeFirstFlagWord(FString& string, int32_t value, const UIFlagWord* table)
{
    string.assign("");
    for (const UIFlagWord* row = table; row && row->word; ++row)
        if (row->value == value) {
            string.assign(row->word);
            return;
        }
}

int32_t parseAlignment(const char* text, int32_t defaultValue)
{
    if (!text || !*text)
        return defaultValue;
    // Only "center" as the entire text gives 0. Beside other words it is ignored, so "center|top"
    // is 0x10.
    if (std::strcmp(text, "center") == 0)
        return 0;
    bool any = false;
    uint32_t result = 0;
    for (const UIFlagWord* row = kAlignment; row->word; ++row)
        if (containsWholeWord(text, row->word)) {
            result |= static_cast<uint32_t>(row->value);
            any = true;
        }
    // A text in which no word is known gives the default, just as an empty one does.
    return any ? static_cast<int32_t>(result) : defaultValue;
}

// The default 1 is "left" in kAlignment.
int32_t parseAlignment(const char* text) { return parseAlignment(text, 1); }

// The default is written as an empty text, which parseAlignment turns back into the default.
// Reader and writer must therefore be given the same default value.
void writeAlignment(FString& string, int32_t value, int32_t defaultValue)
{
    if (value == defaultValue)
        string.assign("");
    else if (value == 0)
        string.assign("center");
    else
        writeFlagWords(string, value, kAlignment);
}

int32_t parseTextStyle(const char* text) { return parseFlagWords(text, kTextStyle); }

int32_t parseEditTextStyle(const char* text)
{
    return parseFlagWords(text, kTextStyle) | parseFlagWords(text, kEditStyle);
}

// The mode is one number from the first matching row, the options are separate bits:
// "onoff|rollover" gives 0x1 and 0x400, together 0x401.
int32_t parseButtonStyle(const char* text)
{
    return parseFirstFlagWord(text, kSwitchMode) | parseFlagWords(text, kSwitchOptions);
}

int32_t parseValueBoxStyle(const char* text)
{
    return parseFlagWords(text, kTextStyle) | parseFlagWords(text, kValueBoxStyle);
}

// All rows of the table combined make 0x371, so the narrowing loses nothing. A new row has to stay
// below 0x8000 to keep that true.
int16_t parseAnimationMode(const char* text)
{
    return static_cast<int16_t>(parseFlagWords(text, kAnimationMode));
}

bool scanSkinNumber(const char*& cursor, int32_t& out)
{
    if (!cursor)
        return false;
    // Stars are off because a "*" in a coordinate text is a multiplication sign.
    StarCursor c{cursor, false};
    if (!scanNumber(c, out))
        return false;
    cursor = c.text;
    return true;
}

// Answers how many numbers were read, and entries of out beyond that count are not set. With
// stars, "0,0,*,20" gives 0, 0, 2147483647 and 20.
int32_t scanSkinInts(const char* text, int32_t* out, int32_t capacity, bool stars)
{
    if (!text || !out)
        return 0;
    StarCursor c{text, stars};
    int32_t count = 0;
    while (count < capacity) {
        if (count > 0) {
            // The comma must follow the number directly, while blanks after the comma are skipped
            // by scanNumber: "1, 2" gives two numbers, "1 ,2" only one.
            if (c.peek() != ',')
                break;
            c.advance();
        }
        if (!scanNumber(c, out[count]))
            break;
        ++count;
    }
    return count;
}

int32_t skinSaturatedAdd(int32_t a, int32_t b) { return clamp(int64_t(a) + b); }
int32_t skinSaturatedSub(int32_t a, int32_t b) { return clamp(int64_t(a) - b); }
int32_t skinSaturatedMul(int32_t a, int32_t b) { return clamp(int64_t(a) * b); }

int32_t skinSaturatedDiv(int32_t a, int32_t b)
{
    // Dividing by zero leaves the left side as it is, so an operand that counts as 0 doesn't end
    // the evaluation: "100/0" is 100.
    if (b == 0)
        return a;
    // Done in 64 bits because INT32_MIN / -1 does not fit in 32; the result is clamped to
    // 2147483647.
    return clamp(int64_t(a) / b);
}

// True means that the attribute exists, not that it held a number. A text that can't be scanned
// leaves out unchanged.
bool getIntAttributeValue(const CmArray& list, const char* name, int32_t& out)
{
    const char* text = getAttributeValue(list, name);
    if (!text)
        return false;
    int32_t value = 0;
    if (scanSkinInt(text, value))
        out = value;
    return true;
}

int32_t getIntOrHexAttributeValue(const CmArray& list, const char* name, int32_t defaultValue)
{
    const char* text = getAttributeValue(list, name);
    if (!text)
        return defaultValue;
    int32_t value = 0;
    // A leading "#" selects hexadecimal, so "#FF" is 255 and "#" without digits gives the default.
    if (*text == '#')
        return scanHex(text + 1, value) ? value : defaultValue;
    return scanSkinInt(text, value) ? value : defaultValue;
}

bool getPointAttributeValue(const CmArray& list, const char* name, FTypes::Point& point)
{
    int32_t n[2];
    // A missing attribute gives no numbers and fails here as well. The scan ends after two, so
    // further numbers are ignored, and point is changed only on success.
    if (scanSkinInts(getAttributeValue(list, name), n, 2, false) != 2)
        return false;
    point.x = n[0];
    point.y = n[1];
    return true;
}

bool getRectAttributeValue(const CmArray& list, const char* name, FTypes::Rect& rect)
{
    // A fifth number makes the text no rectangle.
    int32_t n[5];
    if (scanSkinInts(getAttributeValue(list, name), n, 5, true) != 4)
        return false;
    rect.left = n[0];
    rect.top = n[1];
    rect.right = n[2];
    rect.bottom = n[3];
    return true;
}

bool getSizeAttributeValue(const CmArray& list, const char* name, FTypes::Point& point, int32_t& width,
                           int32_t& height)
{
    int32_t n[4];
    // Four slots mean that a fifth number is ignored, unlike in getRectAttributeValue. Nothing is
    // stored unless all four are there.
    if (scanSkinInts(getAttributeValue(list, name), n, 4, true) != 4)
        return false;
    point.x = n[0];
    point.y = n[1];
    width = n[2];
    height = n[3];
    return true;
}

bool parseSkinColor(const char* text, UColor& colour)
{
    if (!text)
        return false;
    // A colour written out directly wins over a scheme colour, and the scheme's own named colours
    // are tried last.
    if (UColor::parse(text, colour))
        return true;
    UScheme* scheme = UScheme::getDefault();
    const int32_t index = UScheme::findColorIndex(text);
    if (index >= 0) {
        // A known scheme colour can't be given a value without a default scheme, so colour stays
        // unchanged.
        if (!scheme)
            return false;
        colour = scheme->getColor(index);
        return true;
    }
    return scheme && scheme->findNamedColor(text, colour);
}

bool getColorAttributeValue(const CmArray& list, const char* name, UColor& colour)
{
    return parseSkinColor(getAttributeValue(list, name), colour);
}

void setIntAttributeValue(CmArray& list, const char* name, int32_t value, bool hex)
{
    FString text;
    // Written as unsigned, so -1 becomes "#FFFFFFFF", which getIntOrHexAttributeValue reads back
    // as -1.
    if (hex)
        text.printf("#%X", static_cast<unsigned int>(value));
    else
        text.printf("%d", value);
    setAttributeValue(list, name, text.text());
}

void setIntAttributeValue(CmArray& list, const char* name, int32_t value) { setIntAttributeValue(list, name, value, false); }

void setPointAttributeValue(CmArray& list, const char* name, const FTypes::Point& point)
{
    FString text;
    text.printf("%d,%d", point.x, point.y);
    setAttributeValue(list, name, text.text());
}

void setRectAttributeValue(CmArray& list, const char* name, const FTypes::Rect& rect)
{
    FString text;
    // Writes edges, not a size: a rectangle at 10,20 that is 100 wide and 50 high becomes
    // "10,20,110,70". setSizeAttributeValue writes the same area as "10,20,100,50".
    text.printf("%d,%d,%d,%d", rect.left, rect.top, rect.right, rect.bottom);
    setAttributeValue(list, name, text.text());
}

void setSizeAttributeValue(CmArray& list, const char* name, const FTypes::Point& point, int32_t width,
                           int32_t height)
{
    FString text;
    text.printf("%d,%d,%d,%d", point.x, point.y, width, height);
    setAttributeValue(list, name, text.text());
}

void setColorAttributeValue(CmArray& list, const char* name, const UColor& colour)
{
    FString text;
    colour.toString(text);
    setAttributeValue(list, name, text.text());
}

int32_t UICoordinateScope::getSchemeMetric(const char* name)
{
    UScheme* scheme = UScheme::getDefault();
    const int32_t index = UScheme::findMetricIndex(name);
    // Without a default scheme, or for an unknown name, the metric counts as 0.
    return scheme && index >= 0 ? scheme->getMetric(index) : 0;
}

// The four parts are x, y, width and height, and rect receives edges: "10,20,100,50" gives 10, 20,
// 110 and 70. Missing parts count as 0 and parts after the fourth are ignored. If it fails, rect
// is left as it was.
bool evaluateCoordinateText(const char* text, UICoordinateScope& scope, FTypes::Rect& rect, int32_t depth)
{
    if (!text || !*text || depth > kMaxCoordinateDepth)
        return false;
    int32_t numbers[4] = {0, 0, 0, 0};
    int32_t used = 0;
    const char* p = text;
    while (*p && used < 4) {
        const char* begin = p;
        while (*p && *p != ',')
            ++p;
        const char* end = p;
        if (*p)
            ++p;
        trim(begin, end);
        // An empty part takes no slot: in "10,,30" the 30 becomes y, not the width.
        if (begin == end)
            continue;
        if (!evaluatePart(begin, end, scope, depth, numbers[used]))
            return false;
        ++used;
    }
    rect.left = numbers[0];
    rect.top = numbers[1];
    // Saturation keeps a very large width from wrapping round to a negative right edge.
    rect.right = skinSaturatedAdd(numbers[0], numbers[2]);
    rect.bottom = skinSaturatedAdd(numbers[1], numbers[3]);
    return true;
}

namespace uiattributesyntax {

// A view element as the expression evaluator sees it.
class ElementScope : public UICoordinateScope
{
public:
    explicit ElementScope(UIViewElement& element) : element(element) {}

    UISkinFrame getOwnFrame() override { return frameOf(element); }

    bool getDefine(const char* name, int32_t& value) override
    {
        UIElement* parent = element.getParent();
        // The direct parent is tested before findAncestor is asked. Without an enclosing skin
        // element there are no defines to search.
        UIElement* root = parent && parent->getTag() == UITag::kSkin ? parent : element.findAncestor(UITag::kSkin);
        if (!root)
            return false;
        for (int32_t i = 0; i < root->countChildren(); ++i) {
            UIElement* section = root->getChild(i);
            if (section->getTag() != UITag::kDefinitions)
                continue;
            for (int32_t j = 0; j < section->countChildren(); ++j) {
                UIElement* define = section->getChild(j);
                if (!define->isTag(UITag::kDefine) || !elementNamesEqual(define->getName().text(), name))
                    continue;
                // The define's "value" as its class writes it.
                FString text;
                // A define that is found but holds no number gives 0 and still answers true.
                value = 0;
                if (UIDescription::getElementAttribute(define, kAttrValue, text))
                    scanSkinInt(text.text(), value);
                return true;
            }
            // Only the first definitions section is searched; later ones are not looked at.
            return false;
        }
        return false;
    }

    ViewAnswer resolveView(const char* name, int32_t depth, UISkinFrame& frame) override
    {
        UIElement* templ = element.getTemplate();
        // The cast gives null both for a missing template and for one that is no view element;
        // either way the view counts as missing.
        auto* templView = dynamic_cast<UIViewElement*>(templ);
        UIViewElement* found = templView ? templView->findViewElementInTemplate(name) : nullptr;
        if (!found)
            return kViewMissing;
        // The referenced element must have its position before its frame is read. The element
        // itself is left out, as its own position is being computed now, and its present frame is
        // used.
        if (found != &element && !resolveElementPosition(*found, depth))
            return kViewFailed;
        frame = frameOf(*found);
        return kViewFound;
    }

private:
    static UISkinFrame frameOf(const UIViewElement& e)
    {
        return {e.getPosition().x, e.getPosition().y, e.getWidth(), e.getHeight()};
    }

    UIViewElement& element;
};

} // namespace uiattributesyntax

// The scope only refers to the element and lives for this one call, so the element must outlast
// the evaluation.
bool evaluateCoordinates(UIViewElement* element, const char* text, FTypes::Rect& rect, int32_t depth)
{
    if (!element)
        return false;
    ElementScope scope(*element);
    return evaluateCoordinateText(text, scope, rect, depth);
}

bool resolveElementPosition(UIViewElement& element, int32_t depth)
{
    // An empty pending text means that the position is already final, so repeated calls cost
    // nothing.
    if (element.getPendingSize().isEmpty())
        return true;
    // False comes only from this limit, which ends two elements that refer to each other.
    if (depth > kMaxCoordinateDepth)
        return false;
    // The text is copied: the evaluation may reach this element again.
    const FString text(element.getPendingSize());
    FTypes::Rect rect;
    // Only a successful evaluation sets the rectangle and clears the pending text. Otherwise the
    // text stays, and a later call tries it again.
    if (evaluateCoordinates(&element, text.text(), rect, depth)) {
        element.setRect(rect);
        element.setPendingSize("");
    }
    return true;
}

const char* translateSkinText(const char* text)
{
    // With translation switched off the caller gets its own pointer back, and null is passed
    // through.
    if (!text || !UISkinOptions::isSet(UISkinOptions::kTranslate))
        return text;
    return UTranslationTable::instance().translate(text);
}

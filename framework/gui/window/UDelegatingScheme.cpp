/*
 * Varies the plain scheme in two ways: by changing the index of a lookup before the base tables
 * answer, or by passing the call to another scheme. The colour, brush and pen lookups of a scheme
 * use the same remapping, so the three agree on an entry. The forwarding functions test the
 * delegate at each call and fall back to the base class, and the dialog scheme puts its remapping
 * in front of that step.
 */
#include "framework/gui/window/UDelegatingScheme.h"

namespace {

// The position is the scheme entry and the number is the index given to UColor::standard, so entry
// 3 gets standard colour 10. There are 39 numbers; if kColorCount grew, the added entries would
// become 0 without a compiler error.
constexpr int32_t kGrayColors[UScheme::kColorCount] = {
    7, 4, 4, 10, 1, 10, 0, 4, 9, 0, 4, 9, 3, 0, 7, 4, 10, 7, 7, 7,
    0, 9, 4, 4, 19, 12, 0, 0, 3, 0, 18, 19, 25, 0, 4, 18, 9, 7, 0,
};

} // namespace

// ---- UGrayScheme ---------------------------------------------------------------------------------

bool UGrayScheme::loadSystemColors()
{
    for (int32_t i = 0; i < kColorCount; ++i)
        setEntryColor(i, UColor::standard(kGrayColors[i]));
    return true;
}

// ---- USystemScheme -------------------------------------------------------------------------------

const UColor& USystemScheme::getColor(int32_t i) { return UScheme::getColor(map(i)); }
const UBrush& USystemScheme::getBrush(int32_t i) { return UScheme::getBrush(map(i)); }
const UPen& USystemScheme::getPen(int32_t i) { return UScheme::getPen(map(i)); }

// Fonts 4 and 5 both become font 0 at all times; unlike the colour lookups, this does not depend
// on drawingBevel.
const UFont& USystemScheme::getFont(int32_t i) { return UScheme::getFont(i == 4 || i == 5 ? 0 : i); }

void USystemScheme::drawBevel(UDrawPort& port, const URect& r, bool scrollCorner)
{
    // The flag is up only around the base drawing, whose virtual lookups come back to the
    // overrides above. If it stayed up, entry 8 would answer as 17 for later callers too.
    drawingBevel = true;
    UScheme::drawBevel(port, r, scrollCorner);
    drawingBevel = false;
}

// ---- UDelegatingScheme ---------------------------------------------------------------------------

UDelegatingScheme::UDelegatingScheme(UScheme* d) : delegate(d)
{
    if (delegate)
        delegate->addRef();
}

UDelegatingScheme::UDelegatingScheme(const UDelegatingScheme& other) : UScheme(other), delegate(other.delegate)
{
    // The copy shares the delegate instead of cloning it. It needs its own reference because both
    // destructors release one.
    if (delegate)
        delegate->addRef();
}

UDelegatingScheme::~UDelegatingScheme()
{
    if (delegate)
        delegate->release();
}

// Without a delegate the scheme's own tables and drawing answer.
#define FORWARD(call) (delegate ? delegate->call : UScheme::call)

// With a delegate the call is virtual, so the delegate's overrides answer. The fallback names
// UScheme explicitly; a plain virtual call there would land in this override again and never end.
bool UDelegatingScheme::findNamedColor(const char* name, UColor& out) { return FORWARD(findNamedColor(name, out)); }
const UColor& UDelegatingScheme::getColor(int32_t i) { return FORWARD(getColor(i)); }
const UBrush& UDelegatingScheme::getBrush(int32_t i) { return FORWARD(getBrush(i)); }
const UPen& UDelegatingScheme::getPen(int32_t i) { return FORWARD(getPen(i)); }
const UFont& UDelegatingScheme::getFont(int32_t i) { return FORWARD(getFont(i)); }

UControl* UDelegatingScheme::createControl(int32_t type, const URect& r, int32_t style, UValue* value,
                                           const char* title)
{
    return FORWARD(createControl(type, r, style, value, title));
}

bool UDelegatingScheme::drawFrame(UDrawPort& port, const URect& r, int32_t type, const char* title)
{
    return FORWARD(drawFrame(port, r, type, title));
}

int32_t UDelegatingScheme::getMetric(int32_t i) { return FORWARD(getMetric(i)); }
// The value is written into the delegate when there is one, so everyone else who uses that scheme
// sees the change.
int32_t UDelegatingScheme::setMetric(int32_t i, int32_t value) { return FORWARD(setMetric(i, value)); }

// During forwarded drawing the delegate is the object at work: lookups it makes on itself use its
// own overrides and not those of this scheme or a class derived from it.
void UDelegatingScheme::drawBevel(UDrawPort& port, const URect& r, bool scrollCorner)
{
    FORWARD(drawBevel(port, r, scrollCorner));
}

void UDelegatingScheme::drawGroupFrame(UDrawPort& port, const URect& r, const char* title)
{
    FORWARD(drawGroupFrame(port, r, title));
}

void UDelegatingScheme::drawEtchedGroupFrame(UDrawPort& port, const URect& r, const char* title)
{
    FORWARD(drawEtchedGroupFrame(port, r, title));
}

void UDelegatingScheme::drawButton(UDrawPort& port, const URect& r, const char* title)
{
    FORWARD(drawButton(port, r, title));
}

void UDelegatingScheme::drawPressedButton(UDrawPort& port, const URect& r, const char* title, bool highlighted)
{
    FORWARD(drawPressedButton(port, r, title, highlighted));
}

void UDelegatingScheme::drawDataField(UDrawPort& port, const URect& r) { FORWARD(drawDataField(port, r)); }
void UDelegatingScheme::drawDialogField(UDrawPort& port, const URect& r) { FORWARD(drawDialogField(port, r)); }
void UDelegatingScheme::drawRaisedFrame(UDrawPort& port, const URect& r) { FORWARD(drawRaisedFrame(port, r)); }
void UDelegatingScheme::drawFlatFrame(UDrawPort& port, const URect& r) { FORWARD(drawFlatFrame(port, r)); }

void UDelegatingScheme::drawPlainGroupFrame(UDrawPort& port, const URect& r, bool flag)
{
    FORWARD(drawPlainGroupFrame(port, r, flag));
}

void UDelegatingScheme::drawTab(UDrawPort& port, const URect& r, bool selected)
{
    FORWARD(drawTab(port, r, selected));
}

void UDelegatingScheme::drawBottomTab(UDrawPort& port, const URect& r, bool selected)
{
    FORWARD(drawBottomTab(port, r, selected));
}

void UDelegatingScheme::drawDivider(UDrawPort& port, const URect& r) { FORWARD(drawDivider(port, r)); }

void UDelegatingScheme::drawSeparator(UDrawPort& port, const URect& r, bool sidesOnly)
{
    FORWARD(drawSeparator(port, r, sidesOnly));
}

void UDelegatingScheme::drawProgressBar(UDrawPort& port, const URect& r, float fraction, const char* text)
{
    FORWARD(drawProgressBar(port, r, fraction, text));
}

void UDelegatingScheme::drawProgressBarWith(UDrawPort& port, const URect& r, float fraction, const char* text,
                                            const UBrush& fill, const UFont& font)
{
    FORWARD(drawProgressBarWith(port, r, fraction, text, fill, font));
}

void UDelegatingScheme::drawRaisedPanelFrame(UDrawPort& port, const URect& r)
{
    FORWARD(drawRaisedPanelFrame(port, r));
}

void UDelegatingScheme::drawSortMarker(UDrawPort& port, const URect& r, bool down)
{
    FORWARD(drawSortMarker(port, r, down));
}

// Measuring and drawing of menu items must go to the same scheme, or the measured size would not
// fit what is drawn.
void UDelegatingScheme::measureMenuItem(UMenuItem& item, UPoint& size) { FORWARD(measureMenuItem(item, size)); }

void UDelegatingScheme::drawMenuItem(UMenuItem& item, UDrawPort& port, const URect& r, int32_t state)
{
    FORWARD(drawMenuItem(item, port, r, state));
}

#undef FORWARD

// ---- UDialogScheme -------------------------------------------------------------------------------

namespace {
// Entry 18 stays 18, so 17 and 18 give the same answer in a dialog scheme.
int32_t dialogIndex(int32_t i) { return i == 17 ? 18 : i; }
} // namespace

// The index is changed before the delegate sees it, and only once. Entry 17 asks the delegate for
// 18; entry 8 arrives as 8, which a USystemScheme delegate may still turn into 17 while it draws a
// bevel. Without a delegate, the scheme's own entry 18 answers.
const UColor& UDialogScheme::getColor(int32_t i) { return UDelegatingScheme::getColor(dialogIndex(i)); }
const UBrush& UDialogScheme::getBrush(int32_t i) { return UDelegatingScheme::getBrush(dialogIndex(i)); }
const UPen& UDialogScheme::getPen(int32_t i) { return UDelegatingScheme::getPen(dialogIndex(i)); }

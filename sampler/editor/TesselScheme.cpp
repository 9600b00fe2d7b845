/*
 * Draws controls, progress bars and menu marks with the loaded skin's pictures and colours, and
 * falls back to the base scheme or plain brushes where the skin offers none. Pictures are looked
 * up by name at each use through the current skin source, so callers borrow them and must expect
 * null. Once a skin's description has loaded, its colours also replace a set of the window
 * system's; the earlier values stay in the scheme object until its destructor puts them back.
 */
#include "sampler/editor/TesselScheme.h"

#include <algorithm>

#include "framework/core/FInitializer.h"
#include "framework/gui/controls/UPatternValue.h"
#include "framework/gui/controls/UScrollBar.h"
#include "framework/gui/controls/UTextDisplay.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UBitmapCollection.h"
#include "framework/gui/draw/UIconCache.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/skin/UViewClass.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UMenu.h"
#include "platform/gui/SystemMetrics.h"

namespace tesselscheme {

constexpr int32_t kScrollBarControl = 4;
// A skin's bar needs the arrows, tracks and thumbs of both directions.
constexpr int32_t kFewestScrollBarParts = 12;
constexpr int32_t kColorDataFieldBack = 12, kColorWindowBack = 17, kColorListSelect = 30, kColorListSelectText = 31;
constexpr int32_t kFontData = 4;
// The window system's colours and the scheme's entries they take: the menus
// (option menus, pop-up menus) and the common dialogs (file dialogs, the
// folder chooser, message boxes), with their buttons, fields and lists.
struct SystemColorEntry
{
    int32_t system;
    const char* entry;
};
// The array size is fixed by the header's count: a surplus row does not compile, but a missing one
// would leave a null entry name for the lookup, so change both together.
constexpr SystemColorEntry kSystemColorEntries[TesselScheme::kSkinSystemColors] = {
    {platform::COLOR_MENU, "menuback"},
    {platform::COLOR_MENUTEXT, "text"},
    {platform::COLOR_HIGHLIGHT, "select"},
    {platform::COLOR_HIGHLIGHTTEXT, "textselect"},
    {platform::COLOR_GRAYTEXT, "labelcolorinactive"},
    {platform::COLOR_MENUBAR, "menuback"},
    {platform::COLOR_BTNFACE, "dialogback"},
    {platform::COLOR_BTNTEXT, "text"},
    {platform::COLOR_WINDOW, "listback"},
    {platform::COLOR_WINDOWTEXT, "listfore"},
    // A 1-pixel light top edge and a dark bottom edge make a face look raised.
    {platform::COLOR_BTNHIGHLIGHT, "buttontop2"},
    {platform::COLOR_3DLIGHT, "buttontop"},
    {platform::COLOR_BTNSHADOW, "frame"},
    {platform::COLOR_3DDKSHADOW, "buttonbottom2"},
    {platform::COLOR_WINDOWFRAME, "frame"},
    {platform::COLOR_SCROLLBAR, "workarea"},
    {platform::COLOR_INFOBK, "tooltipback"},
    {platform::COLOR_INFOTEXT, "tooltipfore"},
};

UBitmap* skinBitmap(const char* name)
{
    USkinSource* source = USkinSource::getCurrent();
    return source ? source->getBitmap(name, 0) : nullptr;
}

UBitmapCollection* skinScrollBars()
{
    USkinSource* source = USkinSource::getCurrent();
    return source ? source->getBitmapCollection("scrollbar") : nullptr;
}

// "patterntext": a text display over a pattern of the controller's values.
UControl* makePatternText(UIElement* element, IController* controller)
{
    if (!element)
        return nullptr;
    // The cast is unchecked: the class must only be used for view elements of the skin.
    auto* view = static_cast<UIViewElement*>(element);
    auto* value = new (std::nothrow) UPatternValue(element->getName().text(), controller);
    if (!value)
        return nullptr;
    int32_t style = 0;
    view->getStyleFlags(style);
    FTypes::Rect r;
    view->getRect(r);
    auto* display = new (std::nothrow) UTextDisplay(URect(r.left, r.top, r.right, r.bottom), style, value, FString(), -1);
    int32_t alignment = 0;
    if (display && view->getAlignment(alignment))
        display->setTextAlignment(alignment);
    // Gives up this function's own reference, also when the display could not be allocated, so the
    // value does not leak then.
    value->release();
    return display;
}

[[maybe_unused]] FInitializer controlsInitializer(&TesselScheme::registerControlClasses, "TesselControls");

} // namespace tesselscheme

using namespace tesselscheme;

bool TesselScheme::registerControlClasses()
{
    // The lookup first makes a repeated run harmless.
    if (!UControlClass::find("patterntext"))
        UControlClass::registerClass("patterntext", &makePatternText);
    return true;
}

bool TesselScheme::usesSkinScrollBars()
{
    // Stays 0, meaning skin bars are wanted, when no description is loaded.
    int32_t native = 0;
    if (UIWizard* wizard = UIWizard::getCurrent(); wizard && wizard->hasDescription())
        wizard->getDescription()->findDefine("Use Native Scrollbars", native);
    UBitmapCollection* bars = skinScrollBars();
    return native == 0 && bars && bars->count() >= kFewestScrollBarParts;
}

UControl* TesselScheme::createControl(int32_t type, const URect& r, int32_t style, UValue* value, const char* title)
{
    // The check has already proved that the skin's parts exist, so the second lookup passes no
    // null collection.
    if (type == kScrollBarControl && usesSkinScrollBars())
        return new (std::nothrow) UBitmapScrollBar(r, skinScrollBars(), style, value, true, 2, 4);
    return UScheme::createControl(type, r, style, value, title);
}

void TesselScheme::drawProgressBar(UDrawPort& port, const URect& r, float fraction, const char* text)
{
    UFont font(getFont(kFontData));
    font.setColor(getColor(kColorListSelectText));
    port.setFont(font);
    UBitmap* bitmap = skinBitmap("progressBar");
    // A picture lower than two rows has no half to show, so a plain filled bar replaces it.
    if (!bitmap || bitmap->getWidth() <= 0 || bitmap->getHeight() < 2) {
        const UBrush fill(getColor(kColorListSelect));
        drawProgressBarWith(port, r, fraction, text, fill, font);
        return;
    }
    // With a picture, a negative fraction clears the bar to the window's background and draws no
    // text.
    if (fraction < 0) {
        port.setBrush(getBrush(kColorWindowBack));
        port.fillRect(r);
        return;
    }
    // Past 1 the done part would take pixels beyond the picture's right edge.
    const float f = std::min(fraction, 1.0f);
    // An odd last row is left out: a height of 9 gives halves of 4, rows 0 to 3 and 4 to 7.
    const int32_t w = bitmap->getWidth(), half = bitmap->getHeight() / 2;
    // The same fraction cuts the bar and the picture, so the two parts meet at the split. With r
    // from 10 to 210, a picture 80 wide and f = 0.25, split is 60 and sourceSplit is 20.
    const int32_t split = r.left + int32_t(float(r.right - r.left) * f);
    const int32_t sourceSplit = int32_t(float(w) * f);
    // Either part may be empty near 0 or 1; an empty source or target is not drawn.
    if (split > r.left && sourceSplit > 0)
        port.drawBitmap(bitmap, URect(0, half, sourceSplit, 2 * half), URect(r.left, r.top, split, r.bottom),
                        UBitmap::kModePlainCopy);
    if (split < r.right && sourceSplit < w)
        port.drawBitmap(bitmap, URect(sourceSplit, 0, w, half), URect(split, r.top, r.right, r.bottom),
                        UBitmap::kModePlainCopy);
    if (!text)
        return;
    // The light text is unreadable on the bright done part: over it the text
    // takes the empty part's dark colour, each half clipped at the split.
    URect clip;
    // The caller's clip is kept to narrow both halves to it, and is put back at the end.
    port.getClipRect(clip);
    URect empty(split, r.top, r.right, r.bottom), done(r.left, r.top, split, r.bottom);
    if (empty.intersect(clip)) {
        port.setClipRect(empty);
        port.setFont(font);
        // Both passes align the text in the whole of r, not in their half, so the letters continue
        // unbroken across the split.
        port.drawStringAligned(text, r, 0, 0);
    }
    if (done.intersect(clip)) {
        UFont onDone(font);
        onDone.setColor(getColor(kColorDataFieldBack));
        port.setClipRect(done);
        port.setFont(onDone);
        port.drawStringAligned(text, r, 0, 0);
        port.setFont(font);
    }
    port.setClipRect(clip);
}

void TesselScheme::drawMenuItem(UMenuItem& item, UDrawPort& port, const URect& r, int32_t state)
{
    CmObject* icon = item.getIcon();
    // An item with a bitmap icon keeps the base class's way of showing its check, and a separator
    // gets no mark.
    const bool ownMark = (state & kMenuChecked) && !item.isSeparator() && !(icon && icon->isTypeOf("UBitmap"));
    // The checked bit is taken out so that the base class does not draw its own mark under ours.
    UScheme::drawMenuItem(item, port, r, ownMark ? state & ~kMenuChecked : state);
    if (!ownMark)
        return;
    // Where the system's mark stands, in the colour the title takes.
    UColor colour = getFont(schemeslot::kFontLabel).getColor();
    // Selection is tested first, so a selected row that is grayed but not disabled takes the
    // selected colour; a selected and disabled one goes on to the gray test.
    if ((state & kMenuSelected) && !(state & kMenuDisabled))
        colour = UColor::standard(1);
    else if (state & kMenuGrayed)
        colour = UColor::standard(7);
    drawCheckMark(port, URect(r.left + 2, r.top + 4, r.left + 16, r.bottom), colour);
}

TesselScheme::~TesselScheme()
{
    // The flag is false in a copy and in a scheme that never set the colours, so neither restores
    // anything.
    if (systemColorsSet)
        platform::setSysColors(kSkinSystemColors, systemIndexes, previousSystemColors);
}

void TesselScheme::useSkinSystemColors()
{
    // Only the scheme the editor draws with, and only for a skin that set its colours.
    if (UScheme::getDefault() != this || !isCustomized())
        return;
    for (int32_t i = 0; i < kSkinSystemColors; ++i) {
        systemIndexes[i] = kSystemColorEntries[i].system;
        // Saved on the first pass only. A second skin load would otherwise take the first skin's
        // colours for the system's own, and the destructor would restore those.
        if (!systemColorsSet)
            previousSystemColors[i] = platform::getSysColor(systemIndexes[i]);
    }
    systemColorsSet = true;
    uint32_t colors[kSkinSystemColors];
    for (int32_t i = 0; i < kSkinSystemColors; ++i) {
        const int32_t entry = findColorIndex(kSystemColorEntries[i].entry);
        // A name the scheme does not know keeps the system's earlier colour. The mask drops the
        // top byte, so 0xFF203040 is passed on as 0x203040.
        colors[i] = entry >= 0 ? getColor(entry).getColorRef() & 0xFFFFFF : previousSystemColors[i];
    }
    platform::setSysColors(kSkinSystemColors, systemIndexes, colors);
}

void TesselScheme::descriptionLoaded()
{
    // Comes before the icon test, because a skin without a folder icon still has its colours
    // applied.
    useSkinSystemColors();
    UBitmap* folder = skinBitmap("folderIcon");
    if (!folder)
        return;
    if (UIconCache* icons = UIconCache::getInstance())
        icons->setFolderIcons(folder);
}

UBitmap* TesselScheme::getDiscDriveIcon()
{
    if (UBitmap* drive = skinBitmap("discDriveIcon"))
        return drive;
    UIconCache* icons = UIconCache::getInstance();
    return icons ? icons->getNamedIcon("CD-ROM", UIconCache::kSmall) : nullptr;
}

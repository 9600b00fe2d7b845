/*
 * Turns the studio's numbered panels into a column of buttons and each press back into a panel
 * number, which travels in the button's tag. The constructor reads the panel list once and lays
 * everything out from the inside outwards: buttons, column, frame, window. The factory finds an
 * open strip on the desktop by its class name and otherwise has the studio make one.
 */
#include "host/framework/PPanelStrip.h"

#include <vector>

#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UFrame.h"
#include "framework/gui/controls/URowColumn.h"
#include "framework/gui/controls/UTextButton.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UDesktop.h"
#include "host/framework/PStudio.h"
#include "host/framework/UFormLayouter.h"

namespace {

constexpr int32_t kStripStyle = 8402;
constexpr int32_t kFrameStyle = 2;

} // namespace

PPanelStrip::PPanelStrip(PStudio* studio) : UPanel(URect(0, 400, 100, 800), kStripStyle, FString(translateText("Devices")))
{
    // The views start with empty rectangles because their sizes are known only once the buttons
    // have been measured.
    auto* frame = new UFrame(URect(), kFrameStyle, FString());
    addView(frame);
    auto* column = new URowColumn(URect(), URowColumnLayout::kVertical);
    column->setInsets(0, 0, 2, 2);
    std::vector<UView*> buttons;
    const int32_t count = studio ? studio->countPanels() : 0;
    for (int32_t i = 0; i < count; ++i) {
        FString name;
        if (!studio->getPanelName(i, name))
            continue;
        auto* button = new UTextButton(URect(), 0, nullptr, translateText(name.text()));
        button->autoSize(0, 0);
        // The tag carries the panel's index, not the button's position. If panel 1 of 0 to 2 has
        // no name, the two buttons get tags 1000 and 1002, and the second still opens panel 2.
        button->setTarget(this, kFirstTag + i);
        column->addView(button);
        buttons.push_back(button);
    }
    // Needs the widths that autoSize() gave the single buttons, and must come before the column
    // measures itself around them.
    UFormLayouter::alignWidths(buttons, nullptr, 0);
    column->setInsets(2, 2, 2, 2);
    column->autoSize(2, 2);
    URect r = column->getSize();
    column->setSize(URect(0, 0, r.getWidth(), r.getHeight()), false);
    frame->setSize(URect(0, 0, r.getWidth(), r.getHeight()), false);
    frame->addView(column);
    setWindowSize(UPoint(r.getWidth(), r.getHeight()));
    if (UDesktop* desktop = UDesktop::getInstance()) {
        const URect& screen = desktop->getScreenRect();
        // Its whole frame at the right edge: the panel may be wider than its
        // column (its own limits) and has a border, which placing it by the
        // column's width alone would push off the screen with the buttons.
        const URect outer = getSize();
        // On a screen whose right edge is 1920, an outer width of 120 gives left 1800, so the
        // border ends exactly at 1920.
        const int32_t left = screen.right - outer.getWidth(), top = screen.top + 100;
        setSize(URect(left, top, left + outer.getWidth(), top + outer.getHeight()), false);
    }
    show();
}

PPanelStrip::~PPanelStrip() = default;

void PPanelStrip::update(CmObject* sender, int32_t code)
{
    auto* value = cmCast<UValue>(sender);
    // Lower tags are left to the base class, which gets every notification in any case.
    if (value && code == kChanged && value->getTag() >= kFirstTag)
        if (PStudio* studio = getStudio())
            studio->openPanel(value->getTag() - kFirstTag);
    UPanel::update(sender, code);
}

bool PPanelStripFactory::ownsWindow(UWindow* window)
{
    return window && cmNameEquals(window->getClassName(), PPanelStrip::kClassName);
}

bool PPanelStripFactory::isLayoutWindow(UWindow* window, CmObject*) { return ownsWindow(window); }

UWindow* PPanelStripFactory::createWindow(CmObject*)
{
    UDesktop* desktop = UDesktop::getInstance();
    if (!desktop)
        return nullptr;
    if (UWindow* open = desktop->findWindow(PPanelStrip::kClassName))
        return open;
    if (PStudio* studio = getStudio())
        studio->showPanelStrip();
    // The new strip is looked up by name, so the answer is null when there is no studio or no
    // strip appeared.
    return desktop->findWindow(PPanelStrip::kClassName);
}

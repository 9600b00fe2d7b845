/*
 * Builds the about box from the skin's template, or else from a picture and a version label. The
 * texts go into named values first, so that the template can find them through getParameter().
 * closeWindow() undoes the links made here, and placeOver() needs the box's window to exist
 * already.
 */
#include "sampler/editor/VstAboutDialog.h"

#include <string>
#include <utility>

#include "framework/gui/controls/IViewTemplateBuilder.h"
#include "framework/gui/controls/UImage.h"
#include "framework/gui/controls/ULabel.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UIWizardObserver.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UScheme.h"

VstAboutDialog::VstAboutDialog(const char* versionText, const char* secondText, UBitmap* picture)
    : UModalDialog(URect(0, 0, kWidth, kHeight), kStyle, kTitle)
{
    const std::string version = versionText ? versionText : "";
    const std::string second = secondText ? secondText : "";
    values.addStringValue(nullptr, 0, "version")->getIValue2()->setText(version.c_str());
    // With a second text the line starts with 30 blanks, followed by both texts without a
    // separator; without one it is the version alone.
    const std::string thanks = second.empty() ? version : std::string(30, ' ') + version + second;
    values.addStringValue(nullptr, 0, "thanks")->getIValue2()->setText(thanks.c_str());
    values.addValue(nullptr, 0, "scroll")->setValue(1);

    if (UView* view = IViewTemplateBuilder::build(kTemplateName, this, nullptr)) {
        fromTemplate = true;
        setController(this);
        URect placed = view->getSize();
        // The template's own position is dropped: a view from (20, 10) to (320, 210) moves to (0,
        // 0) to (300, 200).
        placed.offset(-placed.left, -placed.top);
        view->setSize(placed, false);
        addView(view);
        templateView = view;
        sizeAroundViews(0, 0);
        return;
    }
    if (!picture)
        if (USkinSource* skin = USkinSource::getCurrent())
            picture = skin->getBitmap(kBitmapName, 0);
    if (picture) {
        addView(new UImage(URect(0, 0, picture->getWidth(), picture->getHeight()), picture));
        sizeAroundViews(0, 0);
    }
    const int32_t w = getWidth(), h = getHeight();
    // At a height of 300 the label runs from 272 to 282. Without a picture the box keeps its
    // initial size, so the label still has a place.
    auto* label = new ULabel(URect(0, h - kLabelBottomGap - kLabelHeight, w, h - kLabelBottomGap), FString(version.c_str()),
                             0, 0);
    UScheme* scheme = getScheme();
    UFont font = scheme ? scheme->getFont(1) : UFont();
    UColor colour;
    colour.setStandard(1);
    font.setColor(colour);
    label->setFont(font);
    addView(label);
}

bool VstAboutDialog::onMouseDown(const UPoint& p)
{
    // Closed as Escape closes it: the window goes, not only its loop.
    if (!UView::onMouseDown(p))
        close();
    return true;
}

bool VstAboutDialog::closeWindow()
{
    const bool ended = UModalDialog::closeWindow();
    // Off the screen at once: nothing is read from the box after its loop.
    if (getHandle())
        platform::showWindow(getHandle(), platform::SW_HIDE);
    // The pointer is cleared before the view is removed, so a second call finds nothing left to
    // remove.
    if (UView* view = std::exchange(templateView, nullptr))
        removeView(view);
    setController(nullptr);
    return ended;
}

void VstAboutDialog::placeOver(UWindow* owner)
{
    const platform::WindowHandle over = owner ? owner->getHandle() : nullptr;
    if (!over || !getHandle())
        return;
    platform::setOwner(getHandle(), platform::getTopLevel(over));
    static_cast<UWindow*>(this)->centreOver(over);
}

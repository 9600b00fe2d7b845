/*
 * Shows the progress of long work in a modal window, with an optional way to cancel and an
 * estimate of the time left. The texts and numbers live in named values that the views display, so
 * the setters look up a value by name and never touch a view. The values must therefore exist
 * before the views are built, from a template or by the fixed layout. Cancelling only raises the
 * caller's flag: the work has to look at it and close the dialog itself. The multi-step dialog
 * adds a second bar and feeds both into the same estimate.
 */
#include "framework/gui/controls/UProgressDialog.h"

#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/IViewTemplateBuilder.h"
#include "framework/gui/controls/UProgressBar.h"
#include "framework/gui/controls/UStandardDialog.h"
#include "framework/gui/controls/UTextView.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UProgress.h"
#include "framework/gui/window/UProgressIntValue.h"
#include "framework/gui/window/UScheme.h"
#include "platform/gui/Window.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr uint8_t kProgressEscapeKey = 6;
constexpr int32_t kProgressSkinStyle = 0x10008200;

const char* titleOrProgress(const char* title) { return title ? title : translateText("Progress"); }

} // namespace

int32_t UProgressDialog::templateStyle()
{
    UDialogTemplate element;
    return UDialogTemplate::find(IViewTemplateBuilder::getCurrent(), kTemplateName, element) ? element.style : -2;
}

UProgressDialog::UProgressDialog(const char* title, uint8_t* flag, int32_t m)
    : UModalDialog(URect(0, 0, 400, 140), templateStyle(), titleOrProgress(title)), cancelFlag(flag), mode(m)
{
    // Cleared so that a flag left over from an earlier run doesn't cancel this one at once.
    if (cancelFlag)
        *cancelFlag = 0;
    startTick = int32_t(platform::tickCount());
    values.addStringValue(nullptr, kTitleTag, "title")->getIValue2()->setText(getName().text());
    values.addStringValue(nullptr, kInfoTag, "info");
    values.addStringValue(nullptr, kTimeTag, "time");
    // The one value with this dialog as target: pressing the button bound to it ends up in
    // update().
    values.addValue(this, kAbortTag, "abort");
    values.addExistingValue(nullptr, kProgressTag, "progress", new UProgressIntValue());

    if (UView* view = IViewTemplateBuilder::build(kTemplateName, this, nullptr)) {
        if (getStyle() != kTitleOnly && (getStyle() & kProgressSkinStyle))
            setTransparentColorName("windowTransparency");
        URect placed = view->getSize();
        // The template's view is moved to the dialog's corner, and the dialog then takes its size
        // from it.
        placed.offset(-placed.left, -placed.top);
        view->setSize(placed, false);
        addView(view);
        sizeAroundViews(0, 0);
        moveOnScreen();
        return;
    }
    const int32_t margin = UScheme::getDialogMetric("margin"), W = getWidth();
    addView(new UTextView(URect(margin, 30, W - margin, 50), "", 0x2001, values.getValue("info")));
    // The added bit is UProgressBar::kBorder; the other mode bits pass through to the bar as
    // given.
    progressBar = new UProgressBar(URect(margin, 50, W - margin, 75), values.getValue("progress"), mode | 1);
    // In this layout setProgress() counts up to 100 until setProgressMax() sets another end.
    progressBar->setMax(100);
    addView(progressBar);
    if (mode & kShowTime)
        addView(new UTextView(URect(margin, 85, W - margin, 105), "", 1, values.getValue("time")));
    if (cancelFlag)
        addCancelButton();
    moveOnScreen();
}

// Makes the values only. UMultiStepProgressDialog adds the views in its own constructor, which can
// rely on the values being there.
UProgressDialog::UProgressDialog(const char* title, uint8_t* flag, int32_t m, MultiStep)
    : UModalDialog(URect(0, 0, 400, 210), templateStyle(), titleOrProgress(title)), cancelFlag(flag), mode(m)
{
    if (cancelFlag)
        *cancelFlag = 0;
    startTick = int32_t(platform::tickCount());
    values.addStringValue(nullptr, kInfoTag, "info");
    values.addExistingValue(nullptr, kProgressTag, "progress", new UProgressIntValue());
    values.addStringValue(nullptr, kStepTag, "step");
    values.addExistingValue(nullptr, kStepBarTag, "progressstepbar", new UProgressIntValue());
    values.addValue(this, kAbortTag, "abort");
    values.addStringValue(nullptr, kTimeTag, "time");
}

// The views hold their own references on the values they show.
UProgressDialog::~UProgressDialog() = default;

void UProgressDialog::addCancelButton()
{
    UScheme* scheme = getScheme();
    if (!scheme)
        return;
    const int32_t m = UScheme::getDialogMetric("margin"), b = UScheme::getDialogMetric("buttonheight");
    const int32_t W = getWidth(), H = getHeight();
    UValue* abort = values.getValue("abort");
    UControl* button =
        scheme->createControl(0, URect(W - m - 100, H - m - b, W - m, H - m), 0, abort, translateText("Abort"));
    if (!button)
        return;
    addView(button);
}

bool UProgressDialog::checkCondition(const char* name)
{
    // True only while the dialog has a flag to raise; for other names the answer is false.
    return name && std::string(name) == "canCancel" && cancelFlag != nullptr;
}

UView* UProgressDialog::verifyView(UView* view, UIViewElement*)
{
    if (!view)
        return view;
    const std::string name = view->getName().text();
    // Template views are recognised by name and class together, so the casts hold. The bar gets
    // the mode given to the constructor.
    if (name == "progress" && view->isTypeOf("UProgressBar")) {
        progressBar = static_cast<UProgressBar*>(view);
        progressBar->setMode(mode);
        progressBar->invalidate();
    } else if (name == "abort" && view->isTypeOf("UControl")) {
        // Remembered so that setCancelFlag() can show this control instead of adding a button.
        cancelControl = static_cast<UControl*>(view);
        cancelControl->hide();
    }
    return view;
}

void UProgressDialog::cancel()
{
    // Without a flag nobody could learn of the cancel, so Abort and Escape have no effect.
    if (!cancelFlag)
        return;
    *cancelFlag = 1;
    canceled = 1;
}

void UProgressDialog::update(CmObject* sender, int32_t code)
{
    if (auto* value = cmCast<UValue>(sender); value && value->getTag() == kAbortTag) {
        cancel();
        return;
    }
    UModalDialog::update(sender, code);
}

bool UProgressDialog::show()
{
    // A second call returns here, so the modal state isn't begun twice.
    if (isVisible())
        return true;
    UWindow::show();
    if (UController* c = UController::getInstance())
        c->beginModal(this);
    UProgress::yield();
    return true;
}

// Mouse events go straight to UView, past what UModalDialog does with them.
bool UProgressDialog::onMouseDown(const UPoint& p) { return UView::onMouseDown(p); }

bool UProgressDialog::onMouseUp(const UPoint& p) { return UView::onMouseUp(p); }

bool UProgressDialog::onKeyDown(const UKeyCode& key)
{
    // Every key is reported as handled, so none gets past the dialog; Escape is the only one with
    // an effect.
    if (key.code == kProgressEscapeKey)
        cancel();
    return true;
}

bool UProgressDialog::closeWindow()
{
    modalState.end();
    // Undoes the beginModal() of show(), and only for a dialog that is visible. It has to come
    // before destroy(), after which the window can't be asked any more.
    if (isVisible())
        if (UController* c = UController::getInstance())
            c->endModal(this);
    return UWindow::destroy();
}

void UProgressDialog::setTextAndYield(const char* text)
{
    if (UValue* info = values.getValue("info"))
        info->getIValue2()->setText(text ? text : "");
    UProgress::yield();
}

void UProgressDialog::setProgressMin(int32_t value)
{
    if (UValue* progress = values.getValue("progress"))
        progress->setMin(value);
}

void UProgressDialog::setProgressMax(int32_t value)
{
    if (UValue* progress = values.getValue("progress"))
        progress->setMax(value);
}

void UProgressDialog::setProgress(int32_t value)
{
    if (UValue* progress = values.getValue("progress"))
        progress->setValue(value);
    // The value is set first, since the estimate reads it back. Unlike the text setters, this one
    // doesn't yield.
    updateTimeEstimate();
}

void UProgressDialog::setBarMode(int32_t newMode)
{
    if (progressBar)
        progressBar->setMode(newMode);
}

void UProgressDialog::setCancelFlag(uint8_t* flag)
{
    // The button appears only on the change from no flag to a flag. Taking the flag away leaves it
    // in place, and cancel() then ignores it. The new flag is stored as it stands, not cleared as
    // in the constructors.
    if (!cancelFlag && flag) {
        if (cancelControl)
            cancelControl->show();
        else
            addCancelButton();
    }
    cancelFlag = flag;
}

void UProgressDialog::updateTimeEstimate()
{
    UValue* progress = values.getValue("progress");
    showEstimateFor(progress ? progress->getNormalized() : 0.0f);
}

void UProgressDialog::showEstimateFor(float x)
{
    const int32_t now = int32_t(platform::tickCount());
    // No progress yet: the clock starts again, so setup time doesn't count, and the division below
    // never meets a zero.
    if (x == 0.0f) {
        startTick = now;
        return;
    }
    if (x > 1.0f)
        x = 1.0f;
    const float elapsed = float(now - startTick) / 1000.0f;
    // Half a second is too short a base for an estimate.
    if (elapsed < 0.5f)
        return;
    // Assumes the rest runs at the speed so far. After 30 seconds at 0.25 the total is 120, and
    // 120 + 0.5 - 30 is cut to 90 seconds.
    uint32_t remaining = uint32_t(elapsed / x + 0.5f - elapsed);
    // Early estimates are coarse, so long ones are rounded down: 127 seconds becomes 120 below 1
    // percent done and 125 below 3 percent.
    if (remaining > 60) {
        if (x < 0.01f)
            remaining -= remaining % 10;
        else if (x < 0.03f)
            remaining -= remaining % 5;
    }
    const uint32_t last = lastShownRemaining;
    // A drop always shows, a rise only when it exceeds 5 seconds and 1 percent of the new
    // estimate, which keeps the text from flickering. After 100, 99 is shown, 105 is not and 106
    // is.
    const bool shown = remaining < last ||
                       (remaining > last && remaining - last > std::max<uint32_t>(remaining / 100, 5));
    if (!shown)
        return;
    lastShownRemaining = remaining;
    // Only the two largest units appear: 3725 seconds gives 1 hour and 02 minutes, without the 5
    // seconds, and 95 gives 1 minute and 35 seconds.
    const int32_t h = int32_t(remaining / 3600), mn = int32_t(remaining % 3600 / 60), s = int32_t(remaining % 60);
    const char* phrase = translateText("Estimated Time Remaining:");
    // snprintf cuts a long translation to this size and still ends the string.
    char text[256];
    if (h > 0)
        std::snprintf(text, sizeof text, "%s %d%s %02d%s", phrase, h, translateText("hour"), mn,
                      translateText("minutes"));
    else if (mn > 0)
        std::snprintf(text, sizeof text, "%s %d%s %02d%s", phrase, mn, translateText("minutes"), s,
                      translateText("sec"));
    else
        std::snprintf(text, sizeof text, "%s %d%s", phrase, s, translateText("sec"));
    if (UValue* time = values.getValue("time"))
        time->getIValue2()->setText(text);
}

// ---- UMultiStepProgressDialog ----

UMultiStepProgressDialog::UMultiStepProgressDialog(const char* title, uint8_t* flag, int32_t m)
    : UProgressDialog(title, flag, m, MultiStep{})
{
    const int32_t margin = UScheme::getDialogMetric("margin"), W = getWidth();
    addView(new UTextView(URect(margin, 30, W - margin, 50), "", 0x2001, values.getValue("info")));
    progressBar = new UProgressBar(URect(margin, 50, W - margin, 75), values.getValue("progress"), mode | 1);
    progressBar->setMax(100);
    addView(progressBar);
    if (mode & kShowTime)
        addView(new UTextView(URect(margin, 85, W - margin, 105), "", 1, values.getValue("time")));
    addView(new UTextView(URect(margin, 110, W - margin, 130), "", 1, values.getValue("step")));
    stepBar = new UProgressBar(URect(margin, 130, W - margin, 155), values.getValue("progressstepbar"), mode | 1);
    // Each bar has its own range; this end of 100 holds until setStepMax() gives the number of
    // steps.
    stepBar->setMax(100);
    addView(stepBar);
    if (cancelFlag)
        addCancelButton();
    moveOnScreen();
}

void UMultiStepProgressDialog::updateTimeEstimate()
{
    UValue* steps = values.getValue("progressstepbar");
    UValue* progress = values.getValue("progress");
    const int32_t step = steps ? steps->getValue() : 0;
    int32_t maximum = steps ? steps->getMax() : 0;
    // Avoids a division by zero when the step bar is missing or has no range.
    if (maximum == 0)
        maximum = 1;
    const float fraction = progress ? progress->getNormalized() : 0.0f;
    // The inner bar counts as part of the current step: at step 2 of 4 and half way through, (2 +
    // 0.5) / 4 gives 0.625. A result above 1 is cut to 1 in showEstimateFor().
    showEstimateFor((float(step) + fraction) / float(maximum));
}

void UMultiStepProgressDialog::setStepTextAndYield(const char* text)
{
    if (UValue* step = values.getValue("step"))
        step->getIValue2()->setText(text ? text : "");
    UProgress::yield();
}

void UMultiStepProgressDialog::setStepMin(int32_t value)
{
    if (UValue* steps = values.getValue("progressstepbar"))
        steps->setMin(value);
}

void UMultiStepProgressDialog::setStepMax(int32_t value)
{
    if (UValue* steps = values.getValue("progressstepbar"))
        steps->setMax(value);
}

void UMultiStepProgressDialog::setStep(int32_t value)
{
    if (UValue* steps = values.getValue("progressstepbar"))
        steps->setValue(value);
    // Uses whatever the inner bar shows at this moment: moving to step 1 of 4 while it is still
    // full gives (1 + 1) / 4, or 0.5.
    updateTimeEstimate();
}

int32_t UMultiStepProgressDialog::getStep()
{
    UValue* steps = values.getValue("progressstepbar");
    return steps ? steps->getValue() : 0;
}

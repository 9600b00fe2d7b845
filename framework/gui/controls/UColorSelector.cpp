#include "framework/gui/controls/UColorSelector.h"

#include <algorithm>
#include <new>

#include "framework/core/FInitializer.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UColorCell.h"
#include "framework/gui/controls/UFrame.h"
#include "framework/gui/controls/ULabel.h"
#include "framework/gui/controls/USlider.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/controls/UValueBox.h"
#include "framework/gui/value/UColorValue.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UColorBrightness.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UScheme.h"
#include "platform/gui/CommonDialogs.h"
#include "platform/gui/Window.h"

namespace colorselector_detail {

constexpr int32_t kWhite = 1, kBlack = 0;
constexpr int32_t kDialogStyle = 0xD2, kFrameStyle = 3, kSliderStyle = 0x400, kTextEditStyle = 3;
constexpr int32_t kBoxLeft = 55, kBoxRight = 110, kLabelWidth = 50, kRowDrop = 3;
constexpr int32_t kPreviewWidth = 100, kPreviewHeight = 50, kPreviewCellWidth = 94, kPreviewCellHeight = 44;

// White's red channel: the 16-bit value of the 8-bit 255.
float white() { return float(UColor::standard(kWhite).getRed()); }
float to8(uint16_t channel) { return float(channel) * 255.0f / white(); }
uint16_t to16(int32_t value) { return uint16_t(float(value) * white() / 255.0f + 0.5f); }
uint16_t largest(const UColor& c) { return std::max({c.getRed(), c.getGreen(), c.getBlue()}); }
bool isBlack(const UColor& c) { return c.getRed() == 0 && c.getGreen() == 0 && c.getBlue() == 0; }

UIntValue* newValue(int32_t maximum, CmObject* target, int32_t tag)
{
    auto* v = new (std::nothrow) UIntValue(0, maximum);
    if (v && target)
        v->setTarget(target, tag, false);
    return v;
}

constexpr int32_t kDefaultLocation = 300;

// The chooser's custom colours, kept for the life of the process.
platform::ColorRef customColors[platform::kCustomColorCount] = {};

// True when some part of the rectangle lies on a monitor.
bool isOnScreen(const platform::IRect& r)
{
    const std::vector<platform::Monitor> monitors = platform::getMonitors();
    if (monitors.empty())
        return true; // nothing to check against
    for (const platform::Monitor& m : monitors)
        if (r.left < m.workArea.right && r.right > m.workArea.left && r.top < m.workArea.bottom &&
            r.bottom > m.workArea.top)
            return true;
    return false;
}

// Opens the chooser where it was last closed, and keeps where it closes.
platform::LResult positionHook(platform::WindowHandle dialog, uint32_t message, platform::WParam, platform::LParam)
{
    FDefaults* defaults = getDefaults(UColorSelector::kDefaultsGroup);
    if (message == platform::WM_INITDIALOG) {
        UPoint at(kDefaultLocation, kDefaultLocation);
        if (defaults)
            if (auto* stored = static_cast<UPoint*>(defaults->getObject(UColorSelector::kLocationKey, "UPoint")))
                at = *stored;
        const platform::IRect now = platform::getWindowRect(dialog);
        platform::IRect moved{at.x, at.y, at.x + (now.right - now.left), at.y + (now.bottom - now.top)};
        // A location kept from a monitor that is gone would hide the chooser.
        if (!isOnScreen(moved))
            moved = platform::IRect{kDefaultLocation, kDefaultLocation, kDefaultLocation + (now.right - now.left),
                                    kDefaultLocation + (now.bottom - now.top)};
        platform::moveWindow(dialog, moved, false);
    } else if (message == platform::WM_DESTROY && defaults) {
        const platform::IRect now = platform::getWindowRect(dialog);
        if (auto* where = new (std::nothrow) ::UPoint(now.left, now.top))
            defaults->setObject(UColorSelector::kLocationKey, where);
    }
    return 0;
}

bool storeFirstLocation()
{
    FDefaults* defaults = getDefaults(UColorSelector::kDefaultsGroup);
    if (defaults && defaults->getValues().count() == 0)
        if (auto* where = new (std::nothrow) ::UPoint(kDefaultLocation, kDefaultLocation))
            defaults->setObject(UColorSelector::kLocationKey, where);
    return true;
}

[[maybe_unused]] FInitializer locationInitializer(&storeFirstLocation, "UColorSelector");

platform::WindowHandle chooserOwner()
{
    UController* c = UController::getInstance();
    UDesktop* desktop = c ? c->getDesktop() : nullptr;
    if (!desktop)
        return nullptr;
    UWindow* owner = desktop->getModalWindow();
    if (!owner)
        owner = desktop->getPlane(UDesktop::kDocPlane)->getFront();
    return owner ? owner->getHandle() : nullptr;
}

} // namespace colorselector_detail

// ---- UColorSelector ----

UColorSelector::UColorSelector(int32_t flag) : color(UColor::standard(0)), useSystemChooser(flag) {}

UColorSelector::UColorSelector(const UColor& c, int32_t flag) : color(c), useSystemChooser(flag) { changed(1); }

UColorSelector::UColorSelector(const UColorSelector& other)
    : CmObject(), color(other.color), useSystemChooser(other.useSystemChooser)
{
}

void UColorSelector::setColor(const UColor& c)
{
    color = c;
    changed(1);
}

bool UColorSelector::run() { return useSystemChooser ? runSystemChooser() : runDialog(); }

bool UColorSelector::runDialog()
{
    auto* dialog = new (std::nothrow) UColorSelectorDialog(URect(0, 0, kDialogWidth, kDialogHeight), this);
    if (!dialog)
        return false;
    dialog->runModal();
    // A Cancel with nothing applied before is no choice.
    const bool applied = dialog->hasApplied();
    dialog->release();
    return applied;
}

bool UColorSelector::runSystemChooser()
{
    using namespace colorselector_detail;
    platform::ColorChooserSpec spec;
    spec.owner = chooserOwner();
    spec.color = platform::ColorRef(int32_t(to8(color.getBlue())) << 16 | int32_t(to8(color.getGreen())) << 8 |
                                    int32_t(to8(color.getRed())));
    spec.customColors = customColors;
    spec.flags = platform::CC_RGBINIT | platform::CC_ENABLEHOOK | platform::CC_ANYCOLOR;
    spec.hook = &positionHook;
    if (!platform::chooseColor(spec))
        return false;
    color.setRGB16(to16(int32_t(spec.color & 0xFF)), to16(int32_t(spec.color >> 8 & 0xFF)),
                   to16(int32_t(spec.color >> 16 & 0xFF)));
    changed(1);
    return true;
}

void UColorSelector::getStandardColors(int32_t* out)
{
    if (!out)
        return;
    for (int32_t i = 0; i < UColor::kStandardCount; ++i) {
        const UColor c = UColor::standard(i);
        const auto r = int32_t(colorselector_detail::to8(c.getRed())),
                   g = int32_t(colorselector_detail::to8(c.getGreen())),
                   b = int32_t(colorselector_detail::to8(c.getBlue()));
        out[i] = b << 16 | g << 8 | r;
    }
}

// ---- UColorSelectorDialog ----

UColorSelectorDialog::UColorSelectorDialog(const URect& size, UColorSelector* s)
    : UModalDialog(size, colorselector_detail::kDialogStyle, translateText("Color Selector")), selector(s),
      reference(UColor::standard(colorselector_detail::kWhite))
{
    using namespace colorselector_detail;
    const int32_t m = UScheme::getDialogMetric("margin"), bh = UScheme::getDialogMetric("buttonheight"),
                  bw = UScheme::getDialogMetric("buttonwidth"), dh = UScheme::getDialogMetric("datafieldheight");
    const int32_t W = size.getWidth(), H = size.getHeight();
    const UColor start = selector ? selector->getColor() : UColor::standard(0);

    brightness = newValue(255, this, kBrightnessBox);
    red = newValue(255, this, kChannel);
    green = newValue(255, this, kChannel);
    blue = newValue(255, this, kChannel);
    standardCell = newValue(UColor::kStandardCount - 1, this, kStandardCell);
    colorValue = new (std::nothrow) UColorValue;
    if (!brightness || !red || !green || !blue || !standardCell || !colorValue)
        return;
    colorValue->setTarget(this, kColorText, false);

    auto* frame = new UFrame(URect(m, m, W - m, H - 2 * m - bh), kFrameStyle, FString());
    addView(frame);
    const int32_t fw = frame->getWidth(), fh = frame->getHeight();
    auto label = [&](const char* text, int32_t y, int32_t width) {
        frame->addView(new ULabel(URect(m, y, m + width, y + dh), FString(translateText(text)), 0, 0));
    };
    int32_t y = m;
    label("Standard Colors", y, fw - 2 * m);
    cellArray = new UColorCellArray(URect(m, y + dh, fw - m, y + 3 * dh), standardCell);
    frame->addView(cellArray);

    const int32_t L = dh + m;
    y += 2 * L;
    label("Value", y, kLabelWidth);
    brightnessBox = new UValueBox(URect(kBoxLeft, y + kRowDrop, kBoxRight, y + kRowDrop + dh), 0, brightness, FString(), 0);
    frame->addView(brightnessBox);
    brightnessSlider = new USlider(URect(kBoxRight, y + kRowDrop, fw - m, y + kRowDrop + dh), kSliderStyle, 0, 0, 255);
    brightnessSlider->getValue()->setTarget(this, kBrightnessSlider, false);
    brightnessSlider->setAttachment(brightnessSlider->getAttachment() | kAttachRight);
    frame->addView(brightnessSlider);

    const char* names[] = {"Red", "Green", "Blue"};
    UIntValue* channels[] = {red, green, blue};
    for (int32_t i = 0; i < 3; ++i) {
        y += L;
        label(names[i], y, kLabelWidth);
        frame->addView(new UValueBox(URect(kBoxLeft, y + kRowDrop, kBoxRight, y + kRowDrop + dh), 0, channels[i],
                                     FString(), 0));
        auto* slider = new USlider(URect(kBoxRight, y + kRowDrop, fw - m, y + kRowDrop + dh), kSliderStyle, channels[i]);
        slider->setAttachment(slider->getAttachment() | kAttachRight);
        frame->addView(slider);
    }

    y += L;
    const int32_t px = (fw - kPreviewWidth) / 2;
    auto* previewFrame = new UFrame(URect(px, y, px + kPreviewWidth, y + kPreviewHeight), kFrameStyle, FString());
    frame->addView(previewFrame);
    preview = new UColorCell(URect(0, 0, kPreviewCellWidth, kPreviewCellHeight), start, 0, 0);
    previewFrame->addView(preview);

    addView(new UTextEdit(URect(fw - bw - m, fh - bh - m, fw - m, fh - m), kTextEditStyle, colorValue, FString(), 0));

    UScheme* scheme = UScheme::getDialogOrCurrent();
    struct Button
    {
        const char* title;
        int32_t tag, style;
    };
    int32_t right = W - m;
    for (const Button& b : {Button{"Cancel", kCancel, 0}, Button{"OK", kOk, 1}, Button{"Apply", kApply, 0}}) {
        UIntValue* v = newValue(1, this, b.tag);
        UControl* button =
            scheme && v ? scheme->createControl(0, URect(right - bw, H - m - bh, right, H - m), b.style, v,
                                                translateText(b.title))
                        : nullptr;
        if (v)
            v->release();
        if (button) {
            addView(button);
            if (b.tag == kOk)
                setFocusControl(button);
        }
        right -= bw + m;
    }

    red->setValue(int32_t(to8(start.getRed())));
    green->setValue(int32_t(to8(start.getGreen())));
    blue->setValue(int32_t(to8(start.getBlue())));
    brightness->setValue(std::max({red->getValue(), green->getValue(), blue->getValue()}));
    brightnessSlider->setIntValue(brightness->getValue());
    colorValue->setColorRGB(uint32_t(start.getRGB()));
    standardCell->setValue(0);
}

UColorSelectorDialog::~UColorSelectorDialog()
{
    for (UValue* v : std::initializer_list<UValue*>{brightness, red, green, blue, standardCell, colorValue})
        if (v) {
            v->setTarget(nullptr, 0, false);
            v->release();
        }
}

UColor UColorSelectorDialog::channelColor() const
{
    using namespace colorselector_detail;
    return UColor(to16(red->getValue()), to16(green->getValue()), to16(blue->getValue()));
}

void UColorSelectorDialog::showColor(const UColor& color)
{
    if (preview)
        preview->setColor(color);
    colorValue->setColorRGB(uint32_t(color.getRGB()));
}

// Takes a whole colour (a standard cell or the typed text) into every field.
void UColorSelectorDialog::takeColor(const UColor& color, bool roundChannels, bool roundBrightness)
{
    using namespace colorselector_detail;
    const float half = roundChannels ? 0.5f : 0.0f;
    brightness->setValue(int32_t(to8(largest(color)) + (roundBrightness ? 0.5f : 0.0f)));
    brightnessSlider->setIntValue(brightness->getValue());
    rescaling = true;
    red->setValue(int32_t(to8(color.getRed()) + half));
    green->setValue(int32_t(to8(color.getGreen()) + half));
    blue->setValue(int32_t(to8(color.getBlue()) + half));
    rescaling = false;
    showColor(color);
    reference = isBlack(color) ? UColor::standard(kWhite) : color;
}

void UColorSelectorDialog::update(CmObject* sender, int32_t code)
{
    using namespace colorselector_detail;
    auto* value = cmCast<UValue>(sender);
    if (!value || !brightness)
        return UModalDialog::update(sender, code);
    switch (value->getTag()) {
    case kCancel:
        close();
        return;
    case kStandardCell:
        takeColor(UColor::standard(standardCell->getValue()), true, false);
        return;
    case kBrightnessSlider:
    case kBrightnessBox: {
        if (value->getTag() == kBrightnessSlider)
            brightness->setValue(brightnessSlider->getIntValue());
        else
            brightnessSlider->setIntValue(brightness->getValue());
        const UColorChannels scaled = scaleToBrightness(reference, brightness->getValue());
        rescaling = true;
        red->setValue(scaled.red);
        green->setValue(scaled.green);
        blue->getIValue2()->setValue(scaled.blue);
        rescaling = false;
        return;
    }
    case kChannel: {
        const UColor color = channelColor();
        showColor(color);
        if (!rescaling) {
            reference = isBlack(color) ? UColor::standard(kWhite) : color;
            brightness->setValue(int32_t(to8(largest(reference)) + 0.5f));
            brightnessSlider->setIntValue(brightness->getValue());
        }
        return;
    }
    case kColorText: {
        UColor typed;
        typed.setRGB(int32_t(colorValue->getColorRGB()));
        takeColor(typed, true, false);
        return;
    }
    case kOk:
    case kApply:
        if (selector)
            selector->setColor(channelColor());
        applied = true;
        if (value->getTag() == kOk)
            close();
        return;
    default:
        return;
    }
}

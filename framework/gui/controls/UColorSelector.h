#pragma once
// Lets the user choose a colour, in the framework's own dialog (standard
// colours, brightness, red, green and blue sliders, a preview and the hex
// text) or in the system colour chooser, whose position is remembered.

#include "framework/core/CmObject.h"
#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/draw/UColor.h"

class UColorCell;
class UColorCellArray;
class UColorValue;
class UIntValue;
class USlider;
class UValueBox;

class UColorSelector : public CmObject
{
    CM_DECLARE_CLASS(UColorSelector, CmObject)

public:
    static constexpr const char* kDefaultsGroup = "UColorSelector";
    static constexpr const char* kLocationKey = "Window Location";
    static constexpr int32_t kDialogWidth = 400, kDialogHeight = 310;

    explicit UColorSelector(int32_t useSystemChooser);
    UColorSelector(const UColor& color, int32_t useSystemChooser);
    UColorSelector(const UColorSelector& other);
    ~UColorSelector() override = default;

    // Dependents hear changed(1).
    void setColor(const UColor& color);
    const UColor& getColor() const { return color; }
    // True when a colour was applied: OK in the system chooser; OK or Apply
    // in the own dialog.
    bool run();
    bool runDialog();
    bool runSystemChooser();

    // The standard colours 0..32 as 0x00BBGGRR words.
    static void getStandardColors(int32_t* out);

private:
    UColor color;
    int32_t useSystemChooser = 0;
};

class UColorSelectorDialog : public UModalDialog
{
    CM_DECLARE_CLASS(UColorSelectorDialog, UModalDialog)

public:
    enum Tag : int32_t
    {
        kOk = 0,
        kApply = 1,
        kCancel = 2,
        kStandardCell = 3,
        kBrightnessSlider = 4,
        kBrightnessBox = 5,
        kChannel = 6,
        kColorText = 7,
    };

    UColorSelectorDialog(const URect& size, UColorSelector* selector);
    UColorSelectorDialog(const UColorSelectorDialog& other) = delete;
    ~UColorSelectorDialog() override;

    void update(CmObject* sender, int32_t code) override;

    // Whether OK or Apply gave the selector a colour.
    bool hasApplied() const { return applied; }
    UIntValue* getRed() const { return red; }
    UIntValue* getGreen() const { return green; }
    UIntValue* getBlue() const { return blue; }
    UIntValue* getBrightness() const { return brightness; }
    UIntValue* getStandardCell() const { return standardCell; }
    UColorValue* getColorValue() const { return colorValue; }
    USlider* getBrightnessSlider() const { return brightnessSlider; }
    UColorCell* getPreview() const { return preview; }
    UColorCellArray* getCellArray() const { return cellArray; }
    const UColor& getReference() const { return reference; }

private:
    void showColor(const UColor& color);
    void takeColor(const UColor& color, bool roundChannels, bool roundBrightness);
    UColor channelColor() const;

    UColorSelector* selector; // not owned
    UColor reference;
    USlider* brightnessSlider = nullptr;
    UValueBox* brightnessBox = nullptr;
    UIntValue* brightness = nullptr;
    UIntValue* red = nullptr;
    UIntValue* green = nullptr;
    UIntValue* blue = nullptr;
    UIntValue* standardCell = nullptr;
    UColorValue* colorValue = nullptr;
    UColorCellArray* cellArray = nullptr;
    UColorCell* preview = nullptr;
    bool rescaling = false;
    bool applied = false;
};

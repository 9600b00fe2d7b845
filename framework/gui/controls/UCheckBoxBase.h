#pragma once
// Check boxes and radio buttons: a small box at the left, drawn by the
// subclass, and the title (the view's name) to its right. A click released
// inside toggles the on/off value; "switch on only" makes a radio button of
// it, "pulse" sets the maximum and at once the minimum instead of toggling.

#include "framework/gui/draw/UFont.h"
#include "framework/gui/window/UControl.h"

class UBitmap;
class UDrawPort;

class UCheckBoxBase : public UControl
{
    CM_DECLARE_CLASS(UCheckBoxBase, UControl)

public:
    static constexpr int16_t kSwitchOnOnly = 0x1, kOwnFont = 0x2, kPulse = 0x4;
    static constexpr int32_t kBoxSize = 13;
    static constexpr uint32_t kPressedLook = 0x10;

    UCheckBoxBase() = default;
    UCheckBoxBase(const URect& size, UValue* value, const char* title);
    UCheckBoxBase(const UCheckBoxBase& other) = default;

    // Copies the font and takes it for the title.
    virtual void setFont(const UFont& f);
    virtual void drawBox(UDrawPort&) {}
    virtual int32_t getBoxWidth() { return 0; }

    bool draw(const URect& update) override;
    bool drawRect(const URect& r) override;
    bool onMouseDown(const UPoint& p) override;
    bool onKeyDown(const UKeyCode& key) override;
    void focusIn() override;
    void focusOut() override;
    void showFocus(bool focused) override;
    void autoSize(int32_t h, int32_t v) override;

    bool isSwitchOnOnly() const { return options & kSwitchOnOnly; }
    bool hasOwnFont() const { return options & kOwnFont; }
    bool isPulse() const { return options & kPulse; }
    void setOwnFont(bool on) { setOption(kOwnFont, on); }
    // The skin builder's options from the element's style words.
    void setSwitchOnOnly(bool on) { setOption(kSwitchOnOnly, on); }
    void setPulse(bool on) { setOption(kPulse, on); }

    bool isOn() const;
    bool isPressedLook() const { return (flags & kPressedLook) != 0; }
    // (0, (height - 13) / 2) with the side of 13.
    URect getBoxRect() const;

protected:
    void setOption(int16_t bit, bool on) { options = int16_t(on ? (options | bit) : (options & ~bit)); }
    UFont titleFont();
    void repaintThroughWindow(const URect& r, bool throughOffscreen);

    UFont font;
    int16_t options = 0;
};

class UCustomCheckBox : public UCheckBoxBase
{
    CM_DECLARE_CLASS(UCustomCheckBox, UCheckBoxBase)

public:
    UCustomCheckBox() = default;
    UCustomCheckBox(const URect& size, UValue* value, const char* title);
    UCustomCheckBox(const UCustomCheckBox& other) = default;

    void drawBox(UDrawPort& port) override;
    int32_t getBoxWidth() override { return kBoxSize; }
};

class UCustomRadioButton : public UCheckBoxBase
{
    CM_DECLARE_CLASS(UCustomRadioButton, UCheckBoxBase)

public:
    UCustomRadioButton() = default;
    UCustomRadioButton(const URect& size, UValue* value, const char* title);
    UCustomRadioButton(const UCustomRadioButton& other) = default;

    void drawBox(UDrawPort& port) override;
    int32_t getBoxWidth() override { return kBoxSize; }
};

// The remaining styles answer to the run-time tests as check boxes of the base.
class UCrossCheckBox : public UCheckBoxBase
{
public:
    UCrossCheckBox() = default;
    UCrossCheckBox(const URect& size, UValue* value, const char* title);
    UCrossCheckBox(const UCrossCheckBox& other) = default;
    CmObject* clone() const override { return cmCloneObject<UCrossCheckBox>(this); }

    void drawBox(UDrawPort& port) override;
    int32_t getBoxWidth() override { return kBoxSize; }
};

class UBitmapCheckBox : public UCheckBoxBase
{
public:
    UBitmapCheckBox() = default;
    // Six frames of equal height: off, off pressed, off disabled, on, on pressed, on disabled.
    UBitmapCheckBox(const URect& size, UValue* value, const char* title, UBitmap* bitmap);
    UBitmapCheckBox(const UBitmapCheckBox& other);
    ~UBitmapCheckBox() override;
    CmObject* clone() const override { return cmCloneObject<UBitmapCheckBox>(this); }

    void drawBox(UDrawPort& port) override;
    int32_t getBoxWidth() override;
    bool drawRect(const URect& r) override;

    void setBitmap(UBitmap* b);
    UBitmap* getBitmap() const { return bitmap; }

private:
    UBitmap* bitmap = nullptr;
};

class UBitmapRadioButton : public UBitmapCheckBox
{
public:
    UBitmapRadioButton() = default;
    UBitmapRadioButton(const URect& size, UValue* value, const char* title, UBitmap* bitmap);
    UBitmapRadioButton(const UBitmapRadioButton& other) = default;
    CmObject* clone() const override { return cmCloneObject<UBitmapRadioButton>(this); }
};

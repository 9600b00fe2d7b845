#pragma once
// The toolkit's push button: a native "Button" control bound to a value. A
// click or Return sets the value to its maximum, which tells its target. The
// help button carries a help topic that a press shows and that its window's
// help key shows too.

#include "framework/gui/window/UControl.h"

class UTextButton : public UDialogControl
{
    CM_DECLARE_CLASS(UTextButton, UDialogControl)

public:
    // Flag bit: inside a modal dialog the focused button becomes its focus control.
    static constexpr int32_t kDialogFocus = 0x1;

    // A null value becomes a fresh 0..100 value; an empty rectangle the scheme's button size.
    UTextButton(const URect& rect, int32_t flags, UValue* value, const char* title);
    UTextButton(const UTextButton& other);
    ~UTextButton() override;

    void update(CmObject* sender, int32_t code) override;
    int32_t notify(FMessage& message) override;
    bool draw(const URect& update) override;
    bool onActivate(bool state) override;
    bool invalidateRect(const URect& r) override;
    bool onMouseDown(const UPoint& p) override;
    bool onKeyDown(const UKeyCode& key) override;
    void focusIn() override;
    bool resizeSubViews(const URect& oldClient) override;
    // Wide enough for the title; never narrower. Grows away from its attached edge.
    void autoSize(int32_t h, int32_t v) override;
    bool removed(UView* parent) override;
    bool attached(UView* parent) override;
    void setDefaultButton(bool on) override;
    bool isDefaultButton() override { return isDefault; }
    bool drawNativeItem(const platform::DrawItem& item) override;
    void setControlEnabled(bool on);

    int32_t getButtonFlags() const { return buttonFlags; }
    bool isActive() const { return active; }

protected:
    // Sets the value to its maximum; its target hears of it every time.
    bool press();

private:
    void createNativeControl();
    void destroyNativeControl();

    bool isDefault = false;
    int32_t buttonFlags;
    bool active = true;
};

class UHelpButton : public UTextButton
{
    CM_DECLARE_CLASS(UHelpButton, UTextButton)

public:
    // A null title is the translated "Help".
    UHelpButton(const URect& rect, int32_t flags, const char* title, const char* topic);
    UHelpButton(const UHelpButton& other);

    void update(CmObject* sender, int32_t code) override;
    bool attached(UView* parent) override;

    const FString& getHelpTopic() const { return topic; }
    // Also the topic of the window the button lies in.
    void setHelpTopic(const char* text);

private:
    FString topic;
};

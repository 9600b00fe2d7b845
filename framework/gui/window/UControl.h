#pragma once
// The view bound to one value: every knob, slider, box, button and display
// derives from it. It follows its value (redraw and enabled state), turns the
// wheel into value steps and offers the reset-to-default click.

#include "framework/gui/window/UView.h"
#include "platform/gui/Menu.h"
#include "platform/gui/Window.h"

class FMessage;
class IValue2;
class UValue;

// What an outside target may answer to learn of a switch press.
class IValueClickHandler : public FUnknown
{
public:
    static constexpr FUID kIID{0x4D675C54, 0x8A934D4C, 0xA071DF05, 0x84A61872};
    virtual tresult onValueClick(IValue2* value, int32_t modifiers) = 0;

protected:
    ~IValueClickHandler() = default;
};

class UControl : public UView
{
    CM_DECLARE_CLASS(UControl, UView)

public:
    static constexpr const char* kSettingsGroup = "Controls";
    static constexpr const char* kResetSetting = "Reset to Default Value";
    static constexpr int32_t kDefaultResetModifiers = 4; // Ctrl

    // A default view on a fresh 0..100 value it does not follow until setValue.
    UControl();
    // A null value is replaced by a fresh 0..100 integer value.
    UControl(const URect& size, const FString& name, UValue* value);
    UControl(const URect& size, const FString& name, int32_t initial, int32_t minimum, int32_t maximum);
    UControl(const URect& size, const FString& name, int32_t initial, int32_t minimum, int32_t maximum,
             int32_t defaultValue);
    UControl(const UControl& other);
    ~UControl() override;

    void update(CmObject* sender, int32_t code) override;
    int32_t notify(FMessage& message) override;
    void getTooltip(FString& out, const UPoint& where) override;
    bool attached(UView* parent) override;

    virtual void setValue(UValue* value);
    virtual void setDefaultButton(bool) {}
    virtual bool isDefaultButton() { return false; }
    // The key that presses the control inside a modal dialog; false for none.
    virtual bool getShortcut(UKeyCode&) { return false; }
    virtual void setIntValue(int32_t v);
    virtual int32_t getIntValue();
    virtual int32_t getMin();
    virtual void setMin(int32_t v);
    virtual int32_t getMax();
    virtual void setMax(int32_t v);
    virtual int32_t bound(int32_t v);
    virtual void enable(bool state);
    virtual bool isValueEnabled();
    virtual void setTarget(CmObject* target, int32_t tag);
    virtual void setTag(int32_t tag);
    virtual int32_t getTag();
    virtual bool isValueEditor() { return true; }
    virtual bool reservedQuery() { return false; }

    UValue* getValue() const { return value; }
    // True when the last press was the primary button alone with the
    // modifiers of the setting; the value then went back to its default.
    bool resetToDefault();
    void offerClickToTarget();

    // The modifier bits of the setting (Ctrl unless changed).
    static int32_t getResetModifiers();

protected:
    UValue* value = nullptr;

private:
    void bindFreshValue();
    void follow(UValue* v);
};

// A control that wraps a native control window: the window is moved, shown,
// hidden, enabled and focused with the view. Subclasses create it when
// attached and destroy it when removed.
class UDialogControl : public UControl
{
    CM_DECLARE_CLASS(UDialogControl, UControl)

public:
    UDialogControl() = default;
    UDialogControl(const URect& size, const FString& name, UValue* value) : UControl(size, name, value) {}
    UDialogControl(const URect& size, const FString& name, int32_t initial, int32_t minimum, int32_t maximum)
        : UControl(size, name, initial, minimum, maximum)
    {
    }
    UDialogControl(const UDialogControl& other) : UControl(other) {}

    bool drawFrame(const URect&) override { return true; }
    bool invalidateRect(const URect& r) override;
    bool drawRect(const URect&) override { return true; }
    void focusIn() override;
    void focusOut() override;
    void setName(const FString& text) override;
    bool positionChanged() override;
    bool resizeSubViews(const URect& oldClient) override;
    void enable(bool state) override;

    platform::WindowHandle getNativeWindow() const { return nativeWindow; }
    // An owner-drawn native control asks its view to draw it (WM_DRAWITEM); false when the view does not.
    virtual bool drawNativeItem(const platform::DrawItem&) { return false; }
    // A native scroll bar's request (the window system's scroll code) and
    // its thumb position, handed on by the window procedure.
    virtual void handleScroll(int32_t /*code*/, int32_t /*trackPosition*/) {}

    // Native scroll bars call this before they report a scroll to their window:
    // the first base view above that answers makes its data object the receiver
    // of the window's messages. False when none does.
    bool activateBaseView();
    // The base views live in the layers above; they install what a base view answers.
    using BaseViewActivator = bool (*)(UView* baseView);
    static void setBaseViewActivator(BaseViewActivator activator);

protected:
    void setNativeWindow(platform::WindowHandle handle) { nativeWindow = handle; }
    // Shows or hides the native window as the clip lets the view be seen.
    void followClip();

    platform::WindowHandle nativeWindow = nullptr;
};

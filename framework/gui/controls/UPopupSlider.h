#pragma once
// A small popup with one slider, opened at a control by a mouse press: the
// press goes straight on as a drag of the popup's slider, and the popup closes
// when the button is let go. The skin may give its look through the templates
// "PopupSliderVertical" and "PopupSliderHorizontal", whose slider view is
// named "popupSlider"; without them the scheme's slider in a frame serves.

#include "framework/gui/controls/UPopupWindow.h"
#include "framework/gui/value/IController.h"

class USlider;

class UPopupSlider : public UPopupWindow
{
    CM_DECLARE_CLASS(UPopupSlider, UPopupWindow)

public:
    // Style bit: a vertical popup (else horizontal).
    static constexpr int32_t kVerticalPopup = 0x1;
    static constexpr const char* kSliderName = "popupSlider";

    UPopupSlider(UValue* value, int32_t style);
    UPopupSlider(const UPopupSlider& other);
    ~UPopupSlider() override;

    // A value of tag 1 that changes closes the popup.
    void update(CmObject* sender, int32_t code) override;
    // Runs once: a popup that went during its own drag is not destroyed again.
    bool destroy() override;

    // Saves the cursor's position and puts the cursor on the slider's handle.
    void placeCursor(int32_t style);

    // The answers to the template's questions.
    IController* getControllerInterface() { return &controllerInterface; }
    USlider* getSlider() const { return slider; }
    UValue* getValue() const { return value; }
    const UPoint& getSavedCursorPosition() const { return savedCursor; }
    bool isDestroyed() const { return destroyed; }

    // Where a popup of that size goes for the point: beside it (vertical, centred
    // on the point's height) or under it (horizontal, centred on its x), kept
    // inside the monitor.
    static UPoint placeAt(const UPoint& screenPoint, int32_t width, int32_t height, bool vertical,
                          const URect& monitor);

private:
    class ControllerInterface final : public IController
    {
    public:
        explicit ControllerInterface(UPopupSlider* owner) : owner(owner) {}
        UValue* getParameter(const char* name) override;
        UView* verifyView(UView* view, UIViewElement* element) override;

    private:
        UPopupSlider* owner;
    };

    void buildContent(int32_t style);

    ControllerInterface controllerInterface{this};
    USlider* slider = nullptr; // a sub-view, not owned
    UValue* value = nullptr;   // one reference
    UPoint savedCursor;
    bool destroyed = false;
    bool cursorSaved = false;
};

// Opens a popup slider at the screen point for the value, runs the drag that
// the press began and closes it. Style 1 makes a vertical popup (knobs and
// vertical sliders), 8 a horizontal one. The owner (may be null) is the view
// that asked; it loses the focus afterwards.
void openPopupSlider(UView* owner, const UPoint& screenPoint, UValue* value, int32_t style);

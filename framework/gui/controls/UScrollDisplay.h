#pragma once
// A display-only line of text that runs from right to left and wraps around
// without a seam; a click pauses or resumes it, a drag moves it by hand. In
// mode 1 it runs fast until the text's beginning shows and stops there.

#include "framework/gui/window/UControl.h"

class UBitmapFont;
class UBrush;
class UFont;
class UScrollView;
class UTextDisplay;
class UTimer;

// Makes and measures the two texts of a scroll display.
class UScrollDisplayDef : public CmObject
{
    CM_DECLARE_CLASS(UScrollDisplayDef, CmObject)

public:
    UScrollDisplayDef() = default;
    UScrollDisplayDef(const UScrollDisplayDef&) = default;

    // A transparent text display bound to the value, drawing only its text.
    virtual UTextDisplay* createTextDisplay(const URect& r, UValue* value);
    // The width of the display's text in its font; 0 for another kind of view.
    virtual int32_t measureText(UView* display);
};

// Makes and measures the texts with a bitmap font.
class UBitmapScrollDisplayDef : public UScrollDisplayDef
{
    CM_DECLARE_CLASS(UBitmapScrollDisplayDef, UScrollDisplayDef)

public:
    // Takes a reference on the font (may be null: the texts draw nothing).
    explicit UBitmapScrollDisplayDef(UBitmapFont* font);
    UBitmapScrollDisplayDef(const UBitmapScrollDisplayDef& other);
    ~UBitmapScrollDisplayDef() override;

    // A bitmap text display of style 0 bound to the value, drawn with the font.
    UTextDisplay* createTextDisplay(const URect& r, UValue* value) override;
    // The width of the display's text in the font; 0 for another kind of view.
    int32_t measureText(UView* display) override;

    UBitmapFont* getBitmapFont() const { return bitmapFont; }

private:
    UBitmapFont* bitmapFont = nullptr;
};

class UScrollDisplay : public UControl
{
    CM_DECLARE_CLASS(UScrollDisplay, UControl)

public:
    // Null gives a new text value, a plain definition and a 0..1 mode value.
    // The definition is taken over, the mode value referenced.
    UScrollDisplay(const URect& r, UValue* text, int32_t style, UScrollDisplayDef* definition, UValue* mode,
                   const FString& name);
    UScrollDisplay(const UScrollDisplay& other);
    ~UScrollDisplay() override;

    void update(CmObject* sender, int32_t code) override;
    // "Timer" steps the text.
    int32_t notify(FMessage& message) override;
    bool drawRect(const URect& r) override;
    bool onMouseDown(const UPoint& p) override;
    bool isValueEditor() override { return false; }

    void setRunning(bool state);
    bool isRunning() const { return running; }
    void setSpeed(int32_t ms);
    void setStep(int32_t pixels) { step = pixels; }
    void setDistance(int32_t pixels) { distance = pixels; }
    void setMode(int32_t mode);
    int32_t getMode() const;
    void setFont(const UFont& font);
    void setBackground(const UBrush& brush);
    // Speed / 10 in mode 1, else the speed.
    int32_t getInterval() const;

    int32_t getPosition() const;
    int32_t getSecondTextLeft() const;
    int32_t getStep() const { return step; }
    int32_t getDistance() const { return distance; }
    int32_t getSpeed() const { return speed; }
    UScrollView* getScrollView() const { return scrollView; }
    UTextDisplay* getFirstText() const { return firstText; }

private:
    void build();
    void layout();
    void restartTimer();
    void stopTimer();
    void setPosition(int32_t p);
    void toFastRunStart();

    int32_t distance = 10;
    int32_t step = 1;
    int32_t speed = 150;
    bool running = false;
    int32_t displayStyle = 0;
    UValue* modeValue = nullptr;
    UScrollView* scrollView = nullptr;
    UValue* positionValue = nullptr;
    UTextDisplay* firstText = nullptr;
    UTextDisplay* secondText = nullptr;
    UTimer* timer = nullptr;
    UScrollDisplayDef* definition = nullptr;
};

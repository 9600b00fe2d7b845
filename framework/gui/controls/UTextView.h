#pragma once
// A multi-line text in a rectangle: broken into lines that fit the view's
// width and drawn with the view's font and alignment. The text is the view's
// name; bound to a value, the view shows the value's text form as it changes.

#include "framework/gui/draw/UFont.h"
#include "framework/gui/window/UView.h"

class UValue;

class UTextView : public UView
{
    CM_DECLARE_CLASS(UTextView, UView)

public:
    // Style bits; the others go to the text-block drawing.
    static constexpr int32_t kEditable = 0x1000;
    static constexpr int32_t kAbbreviate = 0x2000;

    UTextView(const URect& r, const char* text, int32_t style, UValue* value = nullptr);
    UTextView(const UTextView& other);
    ~UTextView() override;

    void update(CmObject* sender, int32_t code) override;
    int32_t notify(FMessage& message) override;
    bool draw(const URect& update) override;
    // Editable: the text in a modal editor dialog; OK sets it and tells the target.
    bool onMouseDown(const UPoint& p) override;
    bool drawRect(const URect& r) override;
    void setName(const FString& text) override;
    bool resizeSubViews(const URect& oldClient) override;
    virtual void setFont(const UFont& newFont) { font = newFont; }

    const UFont& getFont() const { return font; }
    int32_t getStyle() const { return style; }
    UValue* getValue() const { return value; }
    // Who hears of edits (not held) and where the edit dialog goes.
    void setTarget(CmObject* newTarget) { target = newTarget; }
    CmObject* getTarget() const { return target; }
    void setEditRect(const URect& r) { editRect = r; }
    const URect& getEditRect() const { return editRect; }

private:
    void bind(UValue* newValue);

    URect editRect;
    UFont font;
    int32_t style;
    CmObject* target = nullptr;
    UValue* value = nullptr;
};

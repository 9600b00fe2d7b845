#pragma once
// The base of the view and control elements: position, size and the fields
// every view shares, the template an element lives in, and the searches for
// view elements that coordinate expressions and the builder use.

#include <cstdint>

#include "framework/gui/draw/FTypesRect.h"
#include "framework/gui/skin/UIElement.h"

class UIViewElement : public UIElement
{
public:
    UIViewElement() = default;

    UIElement* newInstance() override { return new UIViewElement; }
    int32_t getTag() const override { return UITag::kView; }

    // Its own position first, then the children.
    void resolve() override;

    // The attributes every view element shares: "name", "data", "size" (or
    // "rect"), "attach", "title", "tip", "cursor" and "focus".
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    // The ten view fields, then the focus-off flag and the pending size.
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;

    // ---- Further virtual operations of view elements ----
    // The enclosing "template" (the template itself answers itself).
    virtual UIElement* getTemplate();
    // Evaluates the pending size text once; false only above depth 10.
    virtual bool resolvePosition(int32_t depth);

    // ---- The kept attributes of a control element ----
    // "just" with the alignment words (default 0); false when absent or empty.
    bool getAlignment(int32_t& out) const;
    // "style" with the text style words; 0 and false when absent or empty.
    bool getStyleFlags(int32_t& out) const;

    // ---- Position and size ----
    // A width of "*" reaches past the largest coordinate: the edges saturate.
    void getRect(FTypes::Rect& r) const;
    void setRect(const FTypes::Rect& r);
    // The rectangle, or when it is empty the union of the view elements below.
    FTypes::Rect getBounds();
    // Appends the view elements below (not their own children); true when any.
    bool collectViewElements(UIElementList& target);
    UIViewElement* findViewElement(const char* name, bool inTemplate);
    // Skips "variant" blocks whose condition is false for the current wizard.
    UIViewElement* findViewElementInTemplate(const char* name);
    // The nearest earlier sibling of a tag index above 45.
    UIElement* previousViewSibling();

    const FTypes::Point& getPosition() const { return position; }
    int32_t getWidth() const { return width; }
    int32_t getHeight() const { return height; }
    const FString& getPendingSize() const { return pendingSize; }
    void setPendingSize(const char* text) { pendingSize.assign(text ? text : ""); }
    int32_t getAttachment() const { return attachment; }
    const FString& getTitle() const { return title; }
    const FString& getTooltip() const { return tooltip; }
    const FString& getCursorName() const { return cursorName; }
    bool isFocusOff() const { return focusOff; }

protected:
    // The ten fields each view element's binary form begins with, and the
    // fields each form ends with (what the cache keeps beyond them: the
    // focus-off flag and a size expression not evaluated yet), so that a
    // cached element builds as its XML does.
    bool loadViewFields(FStream& stream);
    bool saveViewFields(FStream& stream);
    bool loadViewExtras(FStream& stream);
    bool saveViewExtras(FStream& stream);

    FTypes::Point position;
    int32_t width = 0;
    int32_t height = 0;
    // A coordinate expression still to be evaluated.
    FString pendingSize;
    int32_t attachment = 0;
    FString title;
    FString tooltip;
    FString cursorName;
    bool focusOff = false;
};

#pragma once
// A collapsible section: a title band of fixed height and, below it while the
// section is open, a content view built from a named template. The section
// grows and shrinks with its content and asks its parent to make room; a bound
// value mirrors the open state, and sections below one owner form a group in
// which opening one may close the others.

#include "framework/gui/window/UView.h"

class CmContainer;
class IController;
class UValue;

class UExpandView : public UView
{
    CM_DECLARE_CLASS(UExpandView, UView)

public:
    enum Style : int32_t
    {
        kTitle = 0x1,        // "title"
        kExchange = 0x2,     // "exchange": kept for the containers
        kStartExpand = 0x4,  // "start-expand"
        kStaticExpand = 0x8, // "static-expand": closing keeps the content
        kTitleExpand = 0x10, // "title-expand": a click in the title band toggles
    };

    // The rectangle's height is the height of the title band; the value (1
    // open, 0 closed) is referenced and followed.
    explicit UExpandView(const URect& size = URect(), int32_t style = 0, const FString& title = FString(),
                         UValue* value = nullptr);
    // The copy follows the same value, template and controller, and starts
    // closed: a content view belongs to one section only.
    UExpandView(const UExpandView& other);
    ~UExpandView() override;

    void update(CmObject* sender, int32_t code) override;
    bool onMouseDown(const UPoint& p) override;
    bool containsView(UView* view) override;
    bool resizeChild(UView* child, const URect& r, bool invalidate) override;

    // Ignored once a template name or a controller is set.
    void setTemplate(const FString& templateName, IController* controller);
    // Takes over the caller's reference; false (the view stays the caller's)
    // when the section has a content view already.
    bool setContentView(UView* view);
    const FString& getIdentifier() const { return identifier; }
    void setIdentifier(const FString& text) { identifier = text; }

    // False when there is nothing to close or nothing to open.
    bool setExpanded(bool open);
    // By the last modifiers: Ctrl this section only, Alt the whole group,
    // otherwise opening is exclusive within the group.
    void toggleExpanded(bool open);
    void setGroupExpanded(bool state);
    void expandExclusively();
    // The nearest ancestor that answers "UExpandViewAware".
    UView* findExpandViewAware();
    // Fills the container with the group; true when it holds more than this section.
    bool hasGroup(CmContainer* container);

    bool isExpanded() const { return expanded; }
    int32_t getStyle() const { return style; }
    int32_t getCollapsedHeight() const { return collapsedHeight; }
    UView* getContentView() const { return content; }
    UValue* getValue() const { return value; }
    const FString& getTemplateName() const { return templateName; }

private:
    // Through the parent, which may move its other views, or alone.
    void resizeTo(const URect& r);
    // The group's sections, each referenced while the list lives.
    void collectGroup(CmContainer& group);

    int32_t style = 0;
    bool expanded = false;
    int32_t collapsedHeight = 0;
    UView* content = nullptr;
    IController* controller = nullptr;
    FString templateName;
    FString identifier;
    UValue* value = nullptr;
};

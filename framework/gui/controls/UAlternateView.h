#pragma once
// Shows exactly one of its sub-views, chosen by its value: the sub-view at
// the value minus the value's minimum is shown and enabled, the others hidden
// and disabled. It can take the size of the shown page and make its ancestors
// fit their contents again, so a page of another size pushes the layout.

#include "framework/gui/window/UControl.h"

class UAlternateView : public UControl
{
public:
    // Declared by hand: the type chain leaves out UControl.
    using CmBaseClass = UControl;
    static constexpr const char* kClassName = "UAlternateView";
    bool isA(const char* name) const override { return cmNameEquals(name, kClassName); }
    const char* getClassName() const override { return kClassName; }
    CmObject* clone() const override { return cmCloneObject<UAlternateView>(this); }

    // The skin's "style" words of the element "alternative".
    static constexpr int32_t kResizeToChild = 0x1;
    static constexpr int32_t kResizeParents = 0x2;
    static constexpr int32_t kAlwaysActive = 0x4;
    static constexpr int32_t kLimitLast = 0x8;

    UAlternateView(const URect& size, UValue* value, int32_t options);
    UAlternateView(const UAlternateView& other);

    // The view carries a value but does not pass for a control.
    bool isTypeOf(const char* name) const override;
    void update(CmObject* sender, int32_t code) override;
    int32_t notify(FMessage& message) override;
    bool addView(UView* view) override;
    bool attached(UView* parent) override;
    bool isValueEditor() override { return false; }

    void setResizeToChild(bool on) { setOption(kResizeToChild, on); }
    bool isResizeToChild() const { return options & kResizeToChild; }
    void setResizeParents(bool on) { setOption(kResizeParents, on); }
    bool isResizeParents() const { return options & kResizeParents; }
    bool isAlwaysActive() const { return options & kAlwaysActive; }
    bool isLimitLast() const { return options & kLimitLast; }
    int32_t getOptions() const { return options; }

    // Fits a view around its sub-views plus the margins; a negative margin
    // keeps that dimension.
    static void fitToSubviews(UView* view, int32_t horizontalMargin, int32_t verticalMargin);

private:
    void setOption(int32_t bit, bool on) { options = on ? (options | bit) : (options & ~bit); }
    void switchPage();
    void resizeAncestors();

    int32_t options;
};

#pragma once
// A base view and, while the bound value is on, an extension built from a
// named template at one of its sides. The extension shares the view's area or
// makes the view and its ancestors grow by its size. Its size and state may be
// remembered while it is closed and kept with the window's stored state.

#include "framework/core/FAttributes.h"
#include "framework/gui/window/UView.h"

class IController;
class UValue;

class UExtensibleView : public UView
{
    CM_DECLARE_CLASS(UExtensibleView, UView)

public:
    enum Style : int32_t
    {
        kSeparator = 0x1,           // "separator"
        kInverse = 0x2,             // "inv"
        kResize = 0x4,              // "resize": grow instead of sharing the area
        kTop = 0x8,                 // "top"
        kBottom = 0x10,             // "bottom"
        kLeft = 0x20,               // "left"
        kRight = 0x40,              // "right"
        kFullSeparator = 0x80,      // "full-sep"
        kResetSeparator = 0x100,    // "reset-sep"
        kRememberExtension = 0x200, // "remember-ext"
    };

    // The base view's reference passes to the view tree; the value is
    // referenced and followed, the controller referenced.
    UExtensibleView(const URect& size, UValue* value, int32_t style, UView* base, IController* controller,
                    const FString& extensionTemplate);
    // The copy follows the same value with the same controller and remembers
    // the same; it has no base view (the base belongs to the original's tree).
    UExtensibleView(const UExtensibleView& other);
    ~UExtensibleView() override;

    void update(CmObject* sender, int32_t code) override;
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    void extend();
    void collapse();
    // The first sub-view that is neither the base nor a separator.
    UView* findExtension();
    // Grows the view by dx and dy, its ancestors first; at the top dx and dy
    // become what the window really allowed. The view ends up last among its
    // parent's sub-views.
    void resizeWithParents(int32_t& dx, int32_t& dy);
    // Grows to the size of the rectangle, whose right and bottom then tell the size reached.
    void growTo(URect& r);

    static void resizeWithParents(UView* view, int32_t& dx, int32_t& dy);

    UView* getBaseView() const { return base; }
    UValue* getValue() const { return value; }
    int32_t getStyle() const { return style; }
    FAttributes& getMemory() { return memory; }

private:
    enum class Side
    {
        none,
        left,
        right,
        bottom,
        top
    };
    Side side() const;
    // Width for left and right, height for top and bottom.
    int32_t alongAxis(const URect& r) const;
    int32_t acrossAxis(const URect& r) const;

    UValue* value = nullptr;
    int32_t style = 0;
    FAttributes memory;
    UView* base = nullptr;
    IController* controller = nullptr;
    FString extensionTemplate;
};

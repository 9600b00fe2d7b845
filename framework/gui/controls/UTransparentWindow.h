#pragma once
// A window that stands over an owner view and follows its size: it has no
// native window of its own, the views in it draw through the owner's window,
// and subclasses draw its contents in drawOverlay.

#include "framework/gui/window/UWindow.h"

class UDrawPort;

class UTransparentWindow : public UWindow
{
    CM_DECLARE_CLASS(UTransparentWindow, UWindow)
public:
    // Posted to the window itself when the owner changed its size.
    static constexpr const char* kSizeCheckMessage = "TransparentWindow needs size check";

    UTransparentWindow(const URect& size, int32_t style, bool flag);
    // Over the owner's visible part on screen, as large as the owner's frame.
    UTransparentWindow(UView* owner, int32_t style);
    UTransparentWindow(const UTransparentWindow& other);
    ~UTransparentWindow() override;

    void update(CmObject* sender, int32_t code) override;
    int32_t notify(FMessage& message) override;
    bool drawFrame(const URect& update) override;
    bool invalidateRect(const URect& r) override { return UWindow::invalidateRect(r); }
    bool validateRect(const URect& r) override { return UWindow::validateRect(r); }
    bool show() override { return UWindow::show(); }
    bool createNativeWindow() override { return false; }
    // The owner window's device, at the owner's place in it.
    UDrawDevice* getPort(UPoint& offset) override;

    // Takes the rectangle the owner occupies on screen when it differs from the window's.
    virtual void checkSize(bool flag);
    // The window's contents; nothing here.
    virtual void drawOverlay(UDrawPort* port, const URect& update);

    UView* getOwner() const { return owner; }

private:
    // The owner's frame in its window, moved to its place on screen.
    bool ownerScreenRect(URect& out);

    UView* owner = nullptr;
};

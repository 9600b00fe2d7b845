#pragma once
// A module's own view in the view tree, and the reverse. UPlugView gives a
// peer that draws itself a native child window ("UPlugViewWindowClass") at
// the view's place and forwards idle time, the wheel, keys, focus and sizes to
// it; the peer may ask for another size, and the tree grows or shrinks around
// it. UHostPlugView offers a framework view tree to a host as such a peer:
// the tree sits in a child window of ours inside the host's window.

#include "framework/gui/controls/IPlugViewPeer.h"
#include "framework/gui/window/UView.h"

namespace platform {
struct WindowObject;
}
class UChildWindow;

class UPlugView : public UView
{
    CM_DECLARE_CLASS(UPlugView, UView)

public:
    static constexpr const char* kWindowClass = "UPlugViewWindowClass";

    // Takes over the creator's reference on the peer.
    UPlugView(const URect& size, const FString& name, IPlugViewPeer* peer);
    ~UPlugView() override;
    UPlugView(const UPlugView&) = delete;
    UPlugView& operator=(const UPlugView&) = delete;

    // A view for any peer object: the framework view inside a UHostPlugView
    // (taken out of it, the host view released), else a new UPlugView sized
    // by the peer. The peer's reference passes to the result.
    static UView* makePlugView(IPlugViewPeer* peer);

    tresult queryInterface(const FUID& iid, void** object) override;
    bool attached(UView* parent) override;
    bool removed(UView* parent) override;
    bool resizeSubViews(const URect& oldClient) override;
    bool positionChanged() override;
    bool onKeyDown(const UKeyCode& key) override;
    bool onKeyUp(const UKeyCode& key) override;
    void focusIn() override;
    void focusOut() override;
    int32_t notify(FMessage& message) override;

    // IPlugViewFrame: 1 for another peer or no rectangle; else 0.
    tresult resizeView(IPlugViewPeer* from, const FTypes::Rect* rect);

    IPlugViewPeer* getPeer() const { return peer; }
    IPlugViewFrame* getFrame() { return &frame; }
    platform::WindowObject* getChildWindow() const { return childWindow; }

    // The window class; nothing without a GUI controller.
    static bool registerWindowClass();
    static bool unregisterWindowClass();

private:
    IPlugViewPeer2* peer2() const;
    // The child window to the view's place and size, shown while the view is.
    void placeChildWindow();

    struct Frame : IPlugViewFrame
    {
        explicit Frame(UPlugView* o) : owner(o) {}
        tresult queryInterface(const FUID& iid, void** object) override { return owner->queryInterface(iid, object); }
        uint32_t addRef() override { return owner->addRef(); }
        uint32_t release() override { return owner->release(); }
        tresult resizeView(IPlugViewPeer* from, const FTypes::Rect* rect) override
        {
            return owner->resizeView(from, rect);
        }
        UPlugView* owner;
    };
    Frame frame{this};
    IPlugViewPeer* peer = nullptr;
    platform::WindowObject* childWindow = nullptr;
};

class UHostPlugView : public CmObject, public IPlugViewPeer2
{
    CM_DECLARE_CLASS(UHostPlugView, CmObject)

public:
    // Takes over the creator's reference on the view.
    explicit UHostPlugView(UView* view);
    ~UHostPlugView() override;
    UHostPlugView(const UHostPlugView&) = delete;
    UHostPlugView& operator=(const UHostPlugView&) = delete;

    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    tresult attached(uintptr_t parent) override;
    tresult removed() override;
    tresult idle() override { return kResultOk; }
    tresult onWheel(int32_t) override { return kResultOk; }
    tresult onKeyDown(int32_t character, int32_t keyCode, int32_t modifiers) override;
    tresult onSize(const FTypes::Rect* size) override;
    tresult onFocus(bool on) override;
    tresult getSize(FTypes::Rect* size) override;
    tresult setFrame(IPlugViewFrame* frame) override;
    tresult onKeyUp(int32_t character, int32_t keyCode, int32_t modifiers) override;

    // The view with its reference; the host view keeps none.
    UView* takeView();
    UView* getView() const { return view; }
    UChildWindow* getWindow() const { return window; }
    IPlugViewPeer2* getPeerFace() { return this; }

private:
    UChildWindow* window = nullptr;
    UView* view = nullptr;
    IPlugViewFrame* frame = nullptr;
};

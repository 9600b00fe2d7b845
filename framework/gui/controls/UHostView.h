#pragma once
// A place in the view tree for a module that draws its own view without a
// window of its own: the module hands the host view its view object, the
// host view forwards the window's events to it and lends it a graphics face
// over the drawing port whenever it draws. Coordinates and the scheme's
// named colours, metrics and fonts come through further faces.

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/FUID.h"
#include "framework/gui/draw/FTypesRect.h"
#include "framework/gui/window/UView.h"

class IHostGraphics;
class IHostScheme;

// What the module's view object offers after the basic three.
class IHostViewClient : public FUnknown
{
public:
    virtual tresult draw(IHostGraphics* graphics, const FTypes::Rect* update) = 0;
    // View coordinates; 0 when the module took the press.
    virtual tresult onMouseDown(int32_t x, int32_t y, int32_t modifiers) = 0;

protected:
    ~IHostViewClient() = default;
};

class IHostView : public FUnknown
{
public:
    static constexpr FUID kIID{0xFE89F65F, 0xC2784099, 0xAD9C9424, 0xA61BC938};

    // The view object (its reference is taken; null lets the old one go).
    virtual tresult setClient(FUnknown* viewObject) = 0;
    // Null stands for the whole view.
    virtual tresult invalidate(const FTypes::Rect* rect) = 0;
    virtual tresult redraw(const FTypes::Rect* rect) = 0;
    // 1 primary, 2 middle, 4 secondary.
    virtual tresult getMouseButtons(int32_t* buttons) = 0;
    virtual tresult getMousePosition(int32_t* x, int32_t* y) = 0;
    // No reference added.
    virtual tresult getScheme(IHostScheme** scheme) = 0;

protected:
    ~IHostView() = default;
};

// Both conversions answer 0.
class IHostCoordinates : public FUnknown
{
public:
    static constexpr FUID kIID{0xD47F0778, 0x0AAA4C74, 0x897CA808, 0xAC43B590};

    virtual tresult localToWindow(FTypes::Point* point) = 0;
    virtual tresult localToScreen(FTypes::Point* point) = 0;

protected:
    ~IHostCoordinates() = default;
};

// 0 for a known name, 1 for an unknown one.
class IHostScheme : public FUnknown
{
public:
    static constexpr FUID kIID{0xA142ACAC, 0xFCE644C3, 0x9771DD29, 0x5901F67F};

    // 0xRRGGBB.
    virtual tresult getColor(const char* name, int32_t* color) = 0;
    virtual tresult getMetric(const char* name, int32_t* value) = 0;
    // The scheme's font object (no reference added); null for an unknown name.
    virtual tresult getFont(const char* name, FUnknown** font) = 0;

protected:
    ~IHostScheme() = default;
};

class UHostView : public UView
{
    CM_DECLARE_CLASS(UHostView, UView)
public:
    // Lets a secondary-button press reach the view before the window's context menu.
    static constexpr uint32_t kTakesSecondaryPress = 0x8;

    UHostView();
    // Shares the client, with a reference of its own.
    UHostView(const UHostView& other);
    ~UHostView() override;

    tresult queryInterface(const FUID& iid, void** object) override;

    int32_t notify(FMessage& message) override;
    bool draw(const URect& update) override;
    bool drawRect(const URect& r) override;
    bool onMouseDown(const UPoint& p) override;
    bool onKeyDown(const UKeyCode& key) override;
    bool onKeyUp(const UKeyCode& key) override;
    void focusIn() override;
    void focusOut() override;
    void onIdle(uint32_t time) override;
    bool resizeSubViews(const URect& oldClient) override;
    bool removed(UView* parent) override;
    bool attached(UView* parent) override;

    void setClient(FUnknown* viewObject);
    FUnknown* getClient() const { return client; }
    IHostView* getHostViewFace() { return &hostFace; }
    IHostCoordinates* getCoordinatesFace() { return &coordinatesFace; }
    IHostScheme* getSchemeFace() { return &schemeFace; }

    // A new view's host view face, carrying the creation reference.
    static FUnknown* create();

private:
    template <class Peer, class Call>
    tresult callPeer(Call call);
    void followIdle(bool on);

    FUnknown* client = nullptr;

    struct HostFace : IHostView
    {
        explicit HostFace(UHostView* o) : owner(o) {}
        tresult queryInterface(const FUID& iid, void** object) override { return owner->queryInterface(iid, object); }
        uint32_t addRef() override { return owner->addRef(); }
        uint32_t release() override { return owner->release(); }
        tresult setClient(FUnknown* viewObject) override;
        tresult invalidate(const FTypes::Rect* rect) override;
        tresult redraw(const FTypes::Rect* rect) override;
        tresult getMouseButtons(int32_t* buttons) override;
        tresult getMousePosition(int32_t* x, int32_t* y) override;
        tresult getScheme(IHostScheme** scheme) override;
        UHostView* owner;
    };
    struct CoordinatesFace : IHostCoordinates
    {
        explicit CoordinatesFace(UHostView* o) : owner(o) {}
        tresult queryInterface(const FUID& iid, void** object) override { return owner->queryInterface(iid, object); }
        uint32_t addRef() override { return owner->addRef(); }
        uint32_t release() override { return owner->release(); }
        tresult localToWindow(FTypes::Point* point) override;
        tresult localToScreen(FTypes::Point* point) override;
        UHostView* owner;
    };
    struct SchemeFace : IHostScheme
    {
        explicit SchemeFace(UHostView* o) : owner(o) {}
        tresult queryInterface(const FUID& iid, void** object) override { return owner->queryInterface(iid, object); }
        uint32_t addRef() override { return owner->addRef(); }
        uint32_t release() override { return owner->release(); }
        tresult getColor(const char* name, int32_t* color) override;
        tresult getMetric(const char* name, int32_t* value) override;
        tresult getFont(const char* name, FUnknown** font) override;
        UHostView* owner;
    };
    HostFace hostFace{this};
    CoordinatesFace coordinatesFace{this};
    SchemeFace schemeFace{this};
};

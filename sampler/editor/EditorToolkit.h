#pragma once
// The small view toolkit the editor's custom views are written against. Its
// views are framework views; a toolkit view works in its parent's
// coordinates (it draws its own area at its size rectangle), gets its events
// through its own operations, and is repainted by the nearest frame at the
// next idle step after it marked itself dirty.

#include <cstdint>
#include <atomic>
#include <vector>

#include "framework/gui/draw/UColor.h"
#include "framework/gui/draw/URect.h"
#include "framework/gui/window/UView.h"
#include "sampler/editor/CControlListener.h"
#include "sampler/engine/ParameterMapping.h" // intToNormalized, normalizedToInt
#include "sampler/plugin/IVsEditor.h"

class FMessage;
class IController;
class UBitmap;
class UDrawDevice;
class UDrawPort;
class UOffscreen;
class CFrame;

class CRect : public URect
{
    CM_DECLARE_CLASS(CRect, URect)
public:
    CRect() = default;
    CRect(const URect& r) : URect(r) {}
    CRect(int32_t left, int32_t top, int32_t right, int32_t bottom) : URect(left, top, right, bottom) {}
};

struct CColor
{
    uint8_t red = 0, green = 0, blue = 0, alpha = 255;
};

inline constexpr CColor kTransparentCColor{255, 255, 255, 0};
inline constexpr CColor kBlackCColor{0, 0, 0, 255};
inline constexpr CColor kWhiteCColor{255, 255, 255, 255};
inline constexpr CColor kGreyCColor{127, 127, 127, 255};
inline constexpr CColor kRedCColor{255, 0, 0, 255};
inline constexpr CColor kGreenCColor{0, 255, 0, 255};
inline constexpr CColor kBlueCColor{0, 0, 255, 255};
inline constexpr CColor kYellowCColor{255, 255, 0, 255};
inline constexpr CColor kMagentaCColor{255, 0, 255, 255};
inline constexpr CColor kCyanCColor{0, 255, 255, 255};

// Mouse buttons and modifiers as the toolkit reports them.
enum CButton : int32_t
{
    kLButton = 1,
    kMButton = 2,
    kRButton = 4,
    kShift = 8,
    kControl = 16,
    kAlt = 32,
    kApple = 64,
};

class CView;

// A drawing context in toolkit coordinates: for a view it draws in the view's
// parent's coordinates; it lives for one event or one paint.
class CDrawContext : public CmObject
{
public:
    explicit CDrawContext(UView* view);
    CDrawContext();
    ~CDrawContext() override;
    CDrawContext(const CDrawContext&) = delete;
    CDrawContext& operator=(const CDrawContext&) = delete;
    const char* getClassName() const override { return "CmObject"; }

    void moveTo(const UPoint& p);
    void lineTo(const UPoint& p);
    void drawRect(const CRect& r);
    void fillRect(const CRect& r);
    void drawEllipse(const CRect& r);
    void fillEllipse(const CRect& r);
    void drawPolygon(const UPoint* points, int32_t count);
    void fillPolygon(const UPoint* points, int32_t count);
    void drawPoint(const UPoint& p, CColor color);
    void setLineStyle(int32_t style);
    int32_t getLineStyle();
    void setLineWidth(int32_t width);
    int32_t getLineWidth();
    void setDrawMode(int32_t mode);
    int32_t getDrawMode();
    void setFrameColor(CColor color);
    CColor getFrameColor();
    void setFillColor(CColor color);
    CColor getFillColor();
    void setFontColor(CColor color);
    CColor getFontColor();
    void setFont(int32_t fontId, int32_t size = 0, int32_t style = 0);
    void setDefaultFont() { setFont(9, 0, 0); }
    int32_t getFontId() const { return fontId; }
    int32_t getStringWidth(const char* text);
    void drawString(const char* text, const CRect& r, bool opaque = false, int32_t alignment = 0);
    // The buttons held now; the first call after a press also answers the
    // press's own buttons, so a click released before its press is handled
    // still tells which button made it.
    int32_t getMouseButtons();
    void setPressButtons(int32_t buttons) { pressButtons = buttons; }
    void getMouseLocation(UPoint& out);
    bool isDoubleClick();
    bool detectDrag();
    uint32_t getTicks();
    void resetClip();
    UDrawDevice* getDrawDevice();
    UDrawDevice* getPort() const { return port; }
    UView* getView() const { return view; }

protected:
    UDrawDevice* port = nullptr; // owned reference
    UView* view = nullptr;
    int32_t fontId = 0;
    int32_t pressButtons = 0;
    URect foundClip;
};

// An offscreen of its own: drawn into across paints, copied to a view's context.
class COffscreenContext : public CDrawContext
{
public:
    COffscreenContext(CFrame* frame, int32_t width, int32_t height, CColor background);
    ~COffscreenContext() override;
    // Copies the part at the source offset, clipped to the bitmap.
    void copyTo(CDrawContext* destination, const CRect& rect, const UPoint* offset = nullptr);
    int32_t getWidth() const;
    int32_t getHeight() const;

private:
    UBitmap* bitmap = nullptr;
};

// A framework bitmap with one reference held.
class CBitmap : public CmObject
{
public:
    explicit CBitmap(UBitmap* bitmap);
    ~CBitmap() override;
    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;
    const char* getClassName() const override { return "CmObject"; }
    // The skin's bitmap named by the number; a wrapper around nothing when there is none.
    static CBitmap* createFromNumber(int32_t number);
    // Null when the skin has no bitmap of that name.
    static CBitmap* createFromName(const char* name);
    // Draws the part at the offset, clipped to the bitmap.
    void draw(CDrawContext* context, const CRect& rect, const UPoint* offset = nullptr);
    int32_t getWidth() const;
    int32_t getHeight() const;
    UBitmap* getBitmap() const { return bitmap; }

private:
    UBitmap* bitmap = nullptr;
};

class CView : public UView
{
    CM_DECLARE_CLASS(CView, UView)
public:
    explicit CView(const CRect& size);
    CView(const CView& other);
    ~CView() override;

    // Framework events turned into the toolkit's.
    int32_t notify(FMessage& message) override;
    bool draw(const URect& update) override;
    bool onMouseDown(const UPoint& p) override;
    bool onKeyDown(const UKeyCode& key) override;
    bool onDragEnter(const UPoint&, UDragPack*) override { return true; }
    bool onDragLeave(const UPoint&, UDragPack*) override { return true; }
    int32_t onDrop(const UPoint& p, UDragPack* pack) override;
    bool setSize(const URect& r, bool invalidate) override;
    bool removed(UView* parent) override;
    bool attached(UView* parent) override;

    virtual void draw(CDrawContext* context);
    virtual void mouse(CDrawContext*, UPoint&) {}
    virtual int32_t onMessage(CView*, const char*) { return 0; }
    virtual int32_t onKeyCode(VstKeyCode&) { return -1; }
    virtual bool onDropFiles(char**, int32_t, int32_t, const UPoint&) { return false; }
    virtual bool onWheel(CDrawContext*, const UPoint&, float) { return false; }
    // A right click the editor's window hands to toolkit views first.
    virtual bool onRightClick(const UPoint&) { return false; }
    virtual void setDirty(bool state)
    {
        dirty = state;
        if (state)
            dirtyMarks.fetch_add(1, std::memory_order_release);
    }
    virtual void setMouseEnabled(bool state) { setEnabled(state); }
    virtual bool getMouseEnabled() { return !(getFlags() & kDisabled); }
    virtual bool isHit(const UPoint& p, int32_t) { return getSize().contains(p); }
    virtual void setViewSize(const CRect& r) { setSize(r, true); }
    virtual CRect& getViewSize(CRect& out) { return out = CRect(getSize()); }
    virtual bool attachedTo(CView*) { return true; }
    virtual bool removedFrom(CView*) { return true; }

    bool isDirty() const { return dirty; }
    void getMouseLocation(CDrawContext* context, UPoint& out) { context->getMouseLocation(out); }
    CFrame* getFrame() const;
    // One step of a mouse loop: lets the GUI work, then waits for the next
    // event or 10 ms. False when the loop has to end: no button held, the
    // view left its window, or another view holds the capture.
    bool trackStep(CDrawContext* context);

private:
    friend class CFrame;
    bool dirty = false;
    CFrame* registeredIn = nullptr;
    // Every view's marks: a frame that found all its views clean looks at
    // them again only after one was marked.
    static inline std::atomic<uint32_t> dirtyMarks{0};
};

class CControl : public CView
{
public:
    CControl(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background);
    CControl(const CControl& other);
    ~CControl() override;
    CmObject* clone() const override { return new CControl(*this); }

    virtual void doIdle();
    virtual void setValue(float v) { value = v; }
    virtual float getValue() const { return value; }
    virtual void clampValue();

    void setBackground(CBitmap* bitmap);
    CBitmap* getBackground() const { return background; }
    int32_t getTag() const { return tag; }
    void setMin(float v) { min = v; }
    void setMax(float v) { max = v; }
    float getMin() const { return min; }
    float getMax() const { return max; }
    void setWheelStep(float v) { wheelStep = v; }
    float getWheelStep() const { return wheelStep; }
    CControlListener* getListener() const { return listener; }
    void setListener(CControlListener* l) { listener = l; }
    void changed()
    {
        if (listener)
            listener->valueChanged(this);
    }

protected:
    CControlListener* listener = nullptr;
    int32_t tag = 0;
    float value = 0.0f;
    float min = 0.0f;
    float max = 1.0f;
    float wheelStep = 0.1f;
    CBitmap* background = nullptr;
    UPoint backgroundOffset;
};

// The top toolkit view of an editor page: repaints the dirty toolkit views
// below it once per idle step.
class CFrame : public CView
{
    CM_DECLARE_CLASS(CFrame, CView)
public:
    explicit CFrame(const CRect& size);
    CFrame(const CFrame& other);
    ~CFrame() override;

    int32_t notify(FMessage& message) override;
    bool onDragEnter(const UPoint&, UDragPack*) override { return false; }
    virtual void frameReserved() {}
    virtual CView* getFocusView();

    void registerView(CView* view);
    void unregisterView(CView* view);
    bool isRegistered(const CView* view) const;
    // One idle step, then at most one paint and one timer message; in a host
    // the host's idle runs too, as in modal loops.
    static void pollEvents();
    void setCursor(int32_t cursor);
    void redrawNow(CView* view);
    uintptr_t getNativeWindow();
    uint32_t getTicks();

private:
    std::vector<CView*> views; // not owned
    // No view in the list was dirty as of these marks.
    uint32_t cleanAsOf = 0;
    bool knownClean = false;
};

// Passes the messages of its child views to the controller that built it.
class CDelegatingControl : public CView
{
public:
    CDelegatingControl(const CRect& size, IController* delegate);
    CmObject* clone() const override { return new CDelegatingControl(*this); }
    int32_t onMessage(CView* sender, const char* message) override;
    IController* getDelegate() const { return delegate; }

private:
    IController* delegate = nullptr;
};

namespace editortoolkit {
// The skin's classes "CFrame" and "delegate"; idempotent.
bool registerSkinClasses();
// A toolkit colour as the framework's (alpha is not part of it).
UColor toUColor(CColor c);
} // namespace editortoolkit

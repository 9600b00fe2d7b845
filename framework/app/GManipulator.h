#pragma once
// Manipulators carry out one mouse gesture in an editing viewer: from the
// press to the release they track the pointer in a loop of their own, report
// each phase (1 begin, 2 move, 3 end) to the viewer and to their hooks, and
// afterwards perform the result. Tools make them at the press; the viewer
// runs them, has them performed and deletes them.

#include <cstdint>

#include "framework/core/CmArray.h"
#include "framework/core/CmObject.h"
#include "framework/gui/controls/UOverlayDrawing.h"
#include "framework/gui/draw/URect.h"

class CmContainer;
class CmOrderedArray;
class GManipulator;
class GViewer;
class UDrawPort;
class UView;

// An observer of a manipulation; it reads the phase from the manipulator.
class GManipulationHook : public CmObject
{
    CM_DECLARE_CLASS(GManipulationHook, CmObject)

public:
    GManipulationHook() = default;
    GManipulationHook(const GManipulationHook& other) = default;
    // The point in the manipulator's viewer's coordinates.
    virtual void onManipulate(GManipulator*, const UPoint&) {}
};

// Takes over performing a manipulator's result.
class GManipulatorHandler
{
public:
    virtual ~GManipulatorHandler() = default;
    // True when it applied the result.
    virtual bool handleManipulator(GManipulator* manipulator) = 0;
};

class GManipulator : public CmObject
{
    CM_DECLARE_CLASS(GManipulator, CmObject)

public:
    static constexpr int32_t kIdle = 0, kBegin = 1, kMove = 2, kEnd = 3;
    // The viewer tells its owner before and after the tracking.
    static constexpr int16_t kAnnounce = 0x1;

    // No viewer, handler or context; phase 0; hooks not owned.
    GManipulator();
    // Phase 1, announced; the hooks are owned. View and context are not counted.
    GManipulator(GViewer* view, const UPoint& start, CmContainer* context);
    GManipulator(const GManipulator& other);
    GManipulator& operator=(const GManipulator&) = delete;
    ~GManipulator() override;

    // Runs the gesture until the button goes up; false when it was cancelled.
    virtual bool manipulate() { return true; }
    // Applies the result: the handler's answer, false without one.
    virtual bool perform();
    virtual GViewer* getView() const { return view; }
    virtual void setView(GViewer* value) { view = value; }
    virtual bool isSnapEnabled() { return true; }

    // Appends a hook (owned when built with the full constructor).
    void addHook(GManipulationHook* hook);
    int32_t countHooks() const { return hooks.count(); }
    GManipulationHook* getHook(int32_t index) const;
    // Sets the phase, tells the viewer when asked, then every hook.
    void notifyPhase(const UPoint& p, int32_t phase, bool tellViewer);
    // Shows (phase 2) or erases (phase 3) the text feedback hooks alone; the phase is restored.
    void refreshStringFeedback(bool show, const UPoint& p);
    // A port of the overlay on the view (the viewer when null); the caller releases it.
    UDrawPort* getOverlayPort(UView* on = nullptr);
    // The overlay restores the rectangle on the view (the viewer when null) at once.
    void restoreOverlay(const URect& r, UView* on = nullptr);

    int32_t getPhase() const { return phase; }
    void setPhase(int32_t value) { phase = value; }
    const UPoint& getStart() const { return start; }
    int16_t getOptions() const { return options; }
    void setOptions(int16_t value) { options = value; }
    bool isAnnounced() const { return options & kAnnounce; }
    GManipulatorHandler* getHandler() const { return handler; }
    void setHandler(GManipulatorHandler* value) { handler = value; }
    CmContainer* getContext() const { return context; }
    CmOrderedArray* getParameters() const { return parameters; }
    UOverlayDrawing& getOverlay() { return overlay; }

    // The pause between two steps of a tracking loop: until input arrives,
    // at most 10 ms, so a held button does not keep a core busy.
    static void waitForTrackingInput();
    // One step of a tracking loop: false once no button is held or the
    // controller's step ends the tracking.
    static bool trackingStep();
    // The modifier keys the controller read last (1 Shift, 2 Alt, 4 Ctrl).
    static int32_t heldModifiers();

protected:
    // Hide the text feedback, let the view scroll to the rectangle, show the
    // feedback again; true when the view scrolled.
    bool scrollTo(const URect& r, const UPoint& p);

    CmOrderedArray* parameters = nullptr;
    GViewer* view = nullptr;               // not counted
    GManipulatorHandler* handler = nullptr; // not owned
    CmContainer* context = nullptr;         // not counted
    UPoint start;
    CmArray hooks{0, 10};
    int32_t phase = kIdle;
    int16_t options = 0;
    UOverlayDrawing overlay;
};

// Swallows the click; handled or not as it was built.
class GNullManipulator : public GManipulator
{
    CM_DECLARE_CLASS(GNullManipulator, GManipulator)

public:
    explicit GNullManipulator(bool handled = false);
    // The copy answers by its own phase.
    GNullManipulator(const GNullManipulator& other);

    bool perform() override { return phase > 0; }

private:
    struct Answer : GManipulatorHandler
    {
        GManipulator* owner = nullptr;
        bool handleManipulator(GManipulator*) override { return owner->getPhase() > 0; }
    } answer;
};

// Reports the pointer to the viewer (offset, snapped, locked to an axis,
// clamped to the visible part); the viewer edits as it is told.
class GDirectManipulator : public GManipulator
{
    CM_DECLARE_CLASS(GDirectManipulator, GManipulator)

public:
    static constexpr int16_t kAutoScroll = 0x1, kFreeVertical = 0x2, kFreeHorizontal = 0x4, kSnapping = 0x8,
                             kAxisLock = 0x10;

    GDirectManipulator(GViewer* view, const UPoint& start, int16_t options, CmObject* target);
    GDirectManipulator(const GDirectManipulator& other) = default;

    bool manipulate() override;

    void setAutoScroll(bool on) { setBit(kAutoScroll, on); }
    bool hasAutoScroll() const { return directOptions & kAutoScroll; }
    void setFreeVertical(bool on) { setBit(kFreeVertical, on); }
    bool isFreeVertical() const { return directOptions & kFreeVertical; }
    void setFreeHorizontal(bool on) { setBit(kFreeHorizontal, on); }
    bool isFreeHorizontal() const { return directOptions & kFreeHorizontal; }
    void setSnapping(bool on) { setBit(kSnapping, on); }
    bool isSnapping() const { return directOptions & kSnapping; }
    void setAxisLock(bool on) { setBit(kAxisLock, on); }
    bool hasAxisLock() const { return directOptions & kAxisLock; }
    CmObject* getTarget() const { return target; }
    void setOffset(const UPoint& value) { offset = value; }
    const UPoint& getOffset() const { return offset; }

private:
    void setBit(int16_t bit, bool on) { directOptions = int16_t(on ? (directOptions | bit) : (directOptions & ~bit)); }
    void snap(UPoint& p);
    void report(const UPoint& p);

    CmObject* target; // not owned
    int16_t directOptions;
    UPoint offset;
};

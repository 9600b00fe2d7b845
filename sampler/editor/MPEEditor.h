#pragma once
// The multi-point envelope editor of the sound page: points through time
// with levels, bendable segments, a sustain point with a gap that stands for
// the held phase, a loop before it, a tempo grid or a seconds ruler and a dB
// scale. It writes into the envelope it shows and tells its listener what
// kind of change it made.

#include <cstdint>

#include "framework/core/FString.h"
#include "sampler/editor/EditorToolkit.h"

class IOffsetZoomControl;
class MultiPointEnvelope;

namespace mpeeditor {
// x + 0.5 truncated toward zero, kept inside what an int holds (0 for NaN).
int32_t nearest(double x);
} // namespace mpeeditor

struct MPEStyle
{
    int32_t lineWidth = 1;
    // 0 no handles; 1 squares with numbers; 2 circles with numbers; 3 small squares.
    int32_t handleMode = 1;
    uint8_t doubleLine = 1;
    uint8_t phaseColours = 0;
    CColor textColour = kBlackCColor;
    CColor handleFill{50, 230, 230, 255};
    CColor handleFrame = kYellowCColor;
    CColor selectedFrame = kRedCColor;
    CColor lineColour{0, 100, 200, 255};
    CColor doubleLineColour{150, 150, 250, 255};
    CColor gridColour{89, 149, 158, 255};
    CColor attackColour = kRedCColor;
    CColor middleColour = kGreenCColor;
    CColor releaseColour = kBlueCColor;
    CColor loopBarColour = kGreenCColor;
    CColor loopRegionColour{38, 55, 65, 255};
};

// Note-value grid lines for a scale in pixels per time unit (10 s).
struct MPEGrid
{
    int32_t base = 5;
    int32_t minSpacing = 10;
    int32_t triplet = 0;
    int32_t steps = 1;
    int32_t denominator = 1;
    double labelScale = 1.0;

    void update(double pixelsPerUnit);
    int32_t labelIndex(int32_t line) const;
    bool isMajor(int32_t line) const;
};

class MPEEditor : public CControl
{
public:
    static constexpr int32_t kMaxHandles = 32;
    // Style flags.
    static constexpr int32_t kTimeRuler = 1, kPhaseMarkers = 2, kLevelScale = 4, kMultiSelect = 8,
                             kHandlesWithFocus = 16;
    // Edit kinds the listener reads.
    enum EditKind : int32_t
    {
        kEditOther = 0,
        kEditGrab = 1,
        kEditLoopStart = 2,
        kEditLoopEnd = 3,
        kEditCurve = 4,
        kEditFirstSegment = 5,
        kEditSecondSegment = 6,
        kEditLastSegment = 7,
        kEditSustainLevel = 8,
    };

    MPEEditor(const CRect& size, CControlListener* listener, int32_t tag, MultiPointEnvelope* envelope,
              CBitmap* background, int32_t styleFlags);
    ~MPEEditor() override;
    MPEEditor(const MPEEditor&) = delete;
    CmObject* clone() const override { return nullptr; }
    const char* getClassName() const override { return "CView"; }

    bool onMouseMove(const UPoint& where) override;
    bool onMouseEnter(const UPoint&) override { return true; }
    bool onMouseExit() override;
    void getTooltip(FString& out, const UPoint& where) override;
    bool hasTooltip() override { return true; }
    using CView::draw;
    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, UPoint& where) override;
    int32_t onKeyCode(VstKeyCode& key) override;
    bool attachedTo(CView* parent) override;
    bool removedFrom(CView* parent) override;
    bool setSize(const URect& r, bool invalidate) override;

    virtual void setEnvelope(MultiPointEnvelope* e) { envelope = e; }
    virtual MultiPointEnvelope* getEnvelope() const { return envelope; }
    virtual void setZoom(double z);
    virtual double getZoom() const { return zoom; }
    virtual void setOffset(double o);
    virtual double getOffset() const { return offset; }
    virtual double getVisibleScale();
    virtual int32_t getMaxPointCount();
    virtual int32_t getSelectedPoint() const { return selectedPoint; }
    virtual void fillPoints(int32_t n);
    virtual const MPEStyle& getStyle() { return style; }
    virtual CColor getPointColor(int32_t i);
    virtual bool isPointSelected(int32_t i);
    virtual void layoutHandles();
    virtual void drawReadout(CDrawContext* c);
    virtual void drawEnvelope(CDrawContext* c, bool withHandles);
    virtual void editWithMouse(CDrawContext* context, const UPoint& where, int32_t buttons);
    virtual void drawSyncGrid(CDrawContext* c);
    virtual void drawGridLine(CDrawContext* c, int32_t x, int32_t line);
    virtual void drawPhaseMarkers(CDrawContext* c);
    virtual void drawTimeRuler(CDrawContext* c);
    virtual void drawLevelScale(CDrawContext* c);
    virtual void layoutLoopMarkers();
    virtual void drawLoopMarkers(CDrawContext* c);
    virtual void drawLoopRegion(CDrawContext* c);
    virtual bool editLoopMarkers(CDrawContext* context, const UPoint& where);

    // Zoom for a scale in pixels per unit; the zoom stays when there is none to give.
    void setScale(double pixelsPerUnit);
    void setGridDenominator(int32_t denominator);
    void updateGrid();
    void shiftSegmentEnd(int32_t segment, double difference);
    void snapDuration(int32_t segment);

    double getPixelsPerUnit();
    int32_t getLeftMargin() const { return (styleFlags & kLevelScale) ? 20 : handleHalf; }
    int32_t getBottomInset() const { return handleHalf + (isLoopOn() ? 10 : 0); }
    int32_t getTimeZeroX();
    bool isSyncOn() const;
    bool isLoopOn() const;
    bool isTripletOn() const;
    void clearSelection();
    void selectPoint(int32_t i, bool clearOthers);
    void deselectPoint(int32_t i);
    void selectAll();
    int32_t firstSelected() const;
    int32_t selectionCount() const;
    void setStyleFlags(int32_t flags)
    {
        styleFlags = flags;
        setDirty(true);
    }
    int32_t getStyleFlags() const { return styleFlags; }
    void setLineWidth(int32_t width)
    {
        style.lineWidth = width;
        setDirty(true);
    }
    void setDoubleLine(bool on)
    {
        style.doubleLine = on ? 1 : 0;
        setDirty(true);
    }
    void setEditKind(int32_t kind) { editKind = kind; }
    int32_t getEditKind() const { return editKind; }
    void setEditMode(int32_t mode) { editMode = mode; }
    void setZoomControl(IOffsetZoomControl* control) { zoomControl = control; }
    IOffsetZoomControl* getZoomControl() const { return zoomControl; }
    const MPEGrid& getGrid() const { return grid; }
    MPEStyle& editStyle() { return style; }
    const CRect& getHandle(int32_t i) const { return handles[i < 0 ? 0 : i >= kMaxHandles ? kMaxHandles - 1 : i]; }
    const CRect& getLoopMarker(int32_t i) const { return loopMarkers[i ? 1 : 0]; }
    int32_t getDraggedPoint() const { return draggedPoint; }
    // The segment (its first point) the last curve edit bent, -1 before one.
    int32_t getBentSegment() const { return bentSegment; }
    int32_t getSustainGap() const { return sustainGap; }
    int32_t getHandleHalf() const { return handleHalf; }
    // The dB scale's lowest tick.
    int32_t levelScaleBottom();
    // True when a time label centred in `box` would lie under a handle of the
    // edited envelope (only while the rulers are drawn before the handles).
    bool labelUnderHandle(CDrawContext* c, const char* text, const CRect& box);
    // True when a handle of the edited envelope would meet a text's own box
    // or the pixel of ground around it.
    bool meetsHandle(const CRect& text);
    // The points the editor works on: never more than its 32 handles.
    int32_t pointCount() const;
    // The drawable width: the view less the margin, a handle and the sustain gap.
    int32_t drawableWidth() const { return getWidth() - handleHalf - sustainGap - getLeftMargin(); }
    // The band the handles move in (without the loop strip).
    int32_t bandHeight() const { return getHeight() - handleHalf - getBottomInset(); }
    // Pixel centre of a handle, in view coordinates (the sustain handle's left square).
    UPoint centreOf(int32_t i) const;
    // Time and level of a view position.
    double timeAt(int32_t x, bool afterSustain);
    double levelAt(int32_t y) const;

    uint8_t releaseFlag = 0;

protected:
    // The envelope edited now (a multi-envelope editor first takes up the current one).
    virtual void takeCurrentEnvelope() {}
    // The view's ground, and what lies between the loop region and the grid.
    virtual void paintBackground(CDrawContext* c);
    virtual void paintBehind(CDrawContext*) {}
    // A press that selects the next envelope instead of editing.
    virtual bool switchesEnvelope(int32_t) { return false; }
    // Point writes the voices may copy meanwhile, each a whole shape.
    void setDuration(int32_t k, double value);
    void setLevel(int32_t k, double value);
    void notifyListener();
    void deleteSelectedPoints();
    double pointTime(int32_t i) const;
    // The end time of a segment as the grid counts it: from the sustain point's time after it.
    double gridEndTime(int32_t segment) const;
    double gridStep() const;
    void drawInto(CDrawContext* c);
    // The scale's pen, font and baseline (with the dB scale); the pixels per unit, 0 when there are none.
    double beginScale(CDrawContext* c);
    // Marks every step from time 0 up to the sustain point (`before` of them)
    // and through the release (`after`), at x in the view, until the right edge.
    template <class Mark>
    void forEachMark(double step, int32_t before, int32_t after, Mark mark);
    void dragPoint(CDrawContext* context, const UPoint& where, int32_t point);
    void editCurve(CDrawContext* context, const UPoint& where, int32_t buttons);
    void zoomDrag(CDrawContext* context, const UPoint& where);
    void addPointAt(const UPoint& where);
    void localMouse(CDrawContext* context, UPoint& out);
    void setFrameCursor(int32_t cursor);
    void sendToParent(const char* message);

    double zoom = 0.55;
    double offset = 0.0;
    int32_t styleFlags = 0;
    int32_t sustainGap = 0;
    int32_t selectedPoint = 0;
    int32_t draggedPoint = -1;
    int32_t bentSegment = -1;
    uint32_t lastClickTicks = 0;
    int32_t handleHalf = 8;
    bool labelsAvoidHandles = false;
    MPEStyle style;
    CRect handles[kMaxHandles];
    CRect loopMarkers[2];
    MultiPointEnvelope* envelope = nullptr;
    COffscreenContext* offscreen = nullptr;
    IOffsetZoomControl* zoomControl = nullptr;
    int32_t editMode = 0;
    int32_t editKind = 0;
    MPEGrid grid;
    uint8_t selection[kMaxHandles] = {};
    FString tooltipText;
    CColor offscreenColour{25, 49, 75, 255};
};

// Up to two envelopes (filter and amplifier): one edited, the other drawn behind it.
class MultiMPEEditor : public MPEEditor
{
public:
    MultiMPEEditor(const CRect& size, CControlListener* listener, int32_t tag, int32_t envelopeCount,
                   CBitmap* background, int32_t styleFlags);
    ~MultiMPEEditor() override;

    void focusOut() override { setDirty(true); }
    int32_t getMaxPointCount() override;
    const MPEStyle& getStyle() override;

    virtual void drawBackground(CDrawContext* c);
    virtual void drawBehindEnvelopes(CDrawContext*) {}

    void selectEnvelope(int32_t index);
    int32_t getCurrentEnvelope() const { return currentEnvelope; }
    int32_t getEnvelopeCount() const { return envelopeCount; }
    MPEStyle& editInactiveStyle() { return inactiveStyle; }

    // Written by the page whenever the edited zone changes.
    MultiPointEnvelope* envelopes[2] = {};

protected:
    void takeCurrentEnvelope() override;
    void paintBackground(CDrawContext* c) override;
    void paintBehind(CDrawContext* c) override;
    bool switchesEnvelope(int32_t buttons) override;

    MPEStyle inactiveStyle;
    int32_t envelopeCount = 0;
    int32_t currentEnvelope = 1;
};

class UDrawDevice;
class WaveOverview;

// Draws the zone's sample peaks behind the envelopes, time 0 to the sustain point.
class WaveMultiMPEEditor : public MultiMPEEditor
{
public:
    // The peaks are drawn by the layer that reads samples, which installs
    // this at start-up: the record's columns from firstColumn on, at its
    // sample rate * 10 / pixelsPerUnit frames a pixel, into rect.
    using PeakPainter = void (*)(const WaveOverview& display, UDrawDevice& port, const URect& rect,
                                 int32_t firstColumn, double pixelsPerUnit);
    static void setPeakPainter(PeakPainter painter);

    WaveMultiMPEEditor(const CRect& size, CControlListener* listener, int32_t tag, int32_t envelopeCount,
                       CBitmap* background, int32_t styleFlags);
    ~WaveMultiMPEEditor() override;

    void drawBehindEnvelopes(CDrawContext* c) override;
    void setSampleDisplay(WaveOverview* display)
    {
        sampleDisplay = display;
        setDirty(true);
    }
    WaveOverview* getSampleDisplay() const { return sampleDisplay; }

private:
    WaveOverview* sampleDisplay = nullptr;
};

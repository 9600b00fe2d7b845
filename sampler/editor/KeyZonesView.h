#pragma once
// The key-zone map of the current program: zones as rectangles over keys
// (across) and velocities (up), with names, bevels, handles and overlaps; it
// scrolls and zooms with the key-zone page's navigation and edits zones by
// mouse (KeyZonesViewEditing.cpp). KeyZonesMacroView is the macro page's
// small copy, without input.

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/core/FString.h"
#include "sampler/editor/CEditor.h"
#include "sampler/editor/IKeyZonesDragView.h"
#include "sampler/editor/KeyPitch.h"
#include "sampler/editor/OverlapSampleFacet.h"

class TesselEditor;
class URubberBand;
class VstSample;
class VstSampler;
class VstSamplerPatch;

class KeyZonesView : public CEditor, public KeyPitch, public IKeyZonesDragView
{
    CM_DECLARE_CLASS(KeyZonesView, CEditor)
public:
    // Lane bitmaps of the three key scales.
    static constexpr int32_t kLaneBitmaps[3] = {136, 137, 138};
    // Zones of patches larger than this get plain frames and no overlap marks.
    static constexpr int32_t kManyZones = 199;
    static constexpr int16_t kRubberBandStyle = int16_t(32808);
    enum DragState : int32_t
    {
        kIdle = 0,
        kMoving = 1,
        kResizing = 2,
        kSelecting = 3,
    };
    // Zone parameters the mouse edits.
    static constexpr int32_t kVelocityLowParameter = 74, kVelocityHighParameter = 75;
    static constexpr int32_t kNoteLowParameter = 76, kNoteHighParameter = 77;
    static constexpr int32_t kVolumeParameter = 0, kPanParameter = 1, kMuteParameter = 256;

    KeyZonesView(const CRect& size, CControlListener* listener, VstSampler* sampler, bool overview);
    KeyZonesView(const KeyZonesView& other) = delete;
    ~KeyZonesView() override;

    // The editor whose menus, commands and notices the gestures use (not counted).
    void setEditor(TesselEditor* e) { editor = e; }
    TesselEditor* getEditor() const { return editor; }

    void setViewArea(const CViewArea& area);
    void getViewArea(CViewArea& area);
    void setLocked(bool on) { locked = on; }
    bool isLocked() const { return locked; }
    void setPatternFill(bool on);
    bool hasPatternFill() const { return patternFill; }
    bool isOverview() const { return overview; }
    bool centerOnSample(VstSamplerPatch* patch, VstSample* zone);
    // Scrolls so that the keys low to high show, when they do not yet.
    void showKeys(int32_t low, int32_t high);
    void moveSelectedSamples(VstSamplerPatch* patch, int32_t keyDelta, int32_t velocityDelta, bool rootFollows);
    void resizeSelectedSamples(VstSamplerPatch* patch, int32_t keyLowDelta, int32_t keyHighDelta,
                               int32_t velocityLowDelta, int32_t velocityHighDelta);
    // Draws the view into the context.
    virtual void drawZones(CDrawContext* context) { draw(context); }

    // UView
    bool onMouseMove(const UPoint& where) override;
    bool onMouseEnter(const UPoint&) override { return true; }
    bool onMouseExit() override;
    bool onDragEnter(const UPoint& where, UDragPack* pack) override;
    bool onDragLeave(const UPoint& where, UDragPack* pack) override;
    int32_t onDrop(const UPoint& where, UDragPack* pack) override;
    void getTooltip(FString& out, const UPoint& where) override;
    bool hasTooltip() override { return true; }

    // CView
    void draw(CDrawContext* context) override;
    using CView::draw;
    void mouse(CDrawContext* context, UPoint& where) override;
    int32_t onKeyCode(VstKeyCode& key) override;
    bool onDropFiles(char** paths, int32_t count, int32_t kind, const UPoint& where) override;
    bool onWheel(CDrawContext* context, const UPoint& where, float distance) override;
    void setViewSize(const CRect& rect) override;
    bool attachedTo(CView* parent) override;
    bool removedFrom(CView* parent) override;

    // CEditor
    bool autoScrollDrag(DragCallback callback, CDrawContext* context, const UPoint& where) override;
    // Changes arriving on the view's listener face are not the view's.
    void valueChanged(CControl*) override {}

    // Geometry in view coordinates.
    int32_t yOfVelocity(int32_t velocity) const;
    // Truncated toward zero; not clamped.
    int32_t velocityAtY(int32_t y) const;
    CRect zoneRect(const VstSample* zone);
    // The zone under a key and velocity: the patch's own zones first, then its
    // folders (hidden ones skipped); `holder` gets the patch that holds it.
    VstSample* findSampleAt(VstSamplerPatch* patch, int32_t key, int32_t velocity, VstSamplerPatch*& holder);
    // Scrolls when the point lies beyond an edge; true when it scrolled.
    bool scrollAtEdges(const UPoint& where);
    void resetEdgeScroll();

    int32_t getDragState() const { return dragState; }
    void setDragState(int32_t state) override { dragState = state; }
    // Items dragged over the map (KeyZonesViewDrag.cpp).
    int32_t getDragKeyAt(int32_t x) override;
    URect getKeyColumn(int32_t low, int32_t high) override;
    int32_t getLastShownKey() override { return lastVisibleKey; }
    double getPixelsPerVelocity() const { return pixelsPerVelocity; }
    int32_t getVelocityBase() const { return velocityBase; }
    int32_t getLastVisibleKey() const { return lastVisibleKey; }
    double getVelocityOffset() const { return velocityOffset; }
    double getVelocityZoom() const { return velocityZoom; }
    bool hasUndoCopy() const { return undoTaken; }
    VstSampler* getSampler() const { return sampler; }
    // The program the view shows, null without one.
    VstSamplerPatch* currentProgram() const;
    int32_t width() const { return getSize().getWidth(); }
    int32_t height() const { return getSize().getHeight(); }

protected:
    // The drop feedback's description while an import drag is over the view.
    virtual bool describeDrag(FString& text);

private:
    // Drawing (KeyZonesView.cpp).
    void drawBackground(CDrawContext* context);
    // The rows of the grid and the labels, bottom up: each row's y and the velocity above it.
    void walkVelocityRows(const std::function<void(int32_t, int32_t)>& row, int32_t lastFine) const;
    void drawGrid(CDrawContext* context);
    void drawLabels(CDrawContext* context);
    void drawFills(CDrawContext* context, VstSamplerPatch* program);
    void collectFills(VstSamplerPatch* patch, std::vector<CRect> lists[3]);
    void drawOverlaps(CDrawContext* context, VstSamplerPatch* patch);
    void drawOverlap(CDrawContext* context, VstSample* p, VstSample* q);
    void drawDecorations(CDrawContext* context, VstSamplerPatch* patch);
    void decorate(CDrawContext* context, VstSamplerPatch* patch, VstSample* zone, bool many);
    void drawName(CDrawContext* context, VstSample* zone, const CRect& rect);
    bool zoneVisible(const VstSample* zone) const;
    void reportArea(double x, double y);

    // The mouse (KeyZonesViewEditing.cpp).
    int32_t edgeGrab() const { return scale <= 0.25 ? 2 : scale <= 0.5 ? 4 : 8; }
    bool takeUndoOnce(VstSamplerPatch* program);
    // True while the gesture's zone is still in the program the sampler shows now.
    bool gestureHolds(VstSamplerPatch* program, VstSample* zone) const;
    bool pollAndCheck(CDrawContext* context, VstSamplerPatch* program, VstSample* zone);
    void rubberBand(CDrawContext* context, const UPoint& at, VstSamplerPatch* patch, VstSamplerPatch* program,
                    VstSample* zone, bool toggle, bool state);
    void resizeGesture(CDrawContext* context, VstSamplerPatch* program, VstSample* zone, int32_t edges,
                       bool shift);
    void moveGesture(CDrawContext* context, const UPoint& at, VstSamplerPatch* program, VstSample* zone,
                     const CRect& r);
    void setZoneEdge(VstSample* zone, int32_t parameter, int32_t value);
    void tellEditZone(VstSample* zone);
    void setCursor(int32_t cursor);

    TesselEditor* editor = nullptr;
    VstSampler* sampler = nullptr;
    bool overview = false;
    double pixelsPerVelocity = 1.0;
    double velocitiesPerPixel = 1.0;
    double velocityOffset = 0.5;
    double velocityZoom = 0.5;
    int32_t scrollLeftX = -1, scrollTopY = -1, scrollRightX = 0, scrollBottomY = 0;
    int32_t dragKeyFrom = 0, dragVelocityFrom = 0, dragKeyTo = 0, dragVelocityTo = 0;
    CBitmap* background = nullptr;
    CBitmap* lanes[3] = {};
    int32_t velocityBase = 0;
    int32_t folderDepth = 0;
    int32_t lastVisibleKey = 127;
    int32_t dragState = kIdle;
    bool undoTaken = false;
    // The gesture under way has its undo copy: the next press starts a new edit.
    bool gestureCopied = false;
    // Which of the clipboard's undo copies this view took (0 none).
    uint64_t undoGeneration = 0;
    bool scrolling = false;
    bool locked = false;
    bool patternFill = true;
    FString toolTip;
    OverlapFacetSet facets;
    // The rubber band of a selecting gesture (one reference), drawn with the view.
    URubberBand* band = nullptr;
};

class KeyZonesMacroView : public KeyZonesView
{
    CM_DECLARE_CLASS(KeyZonesMacroView, KeyZonesView)
public:
    static constexpr double kMacroZoomX = 0.1135;

    KeyZonesMacroView(const CRect& size, TesselEditor* editor);
    ~KeyZonesMacroView() override;
    void update(CmObject* sender, int32_t code) override;

private:
    TesselEditor* macroEditor = nullptr; // not counted
};

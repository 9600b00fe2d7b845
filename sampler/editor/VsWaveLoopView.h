#pragma once
// The wave and loop page's waveform: one lane per channel (at most six) of
// the visible range of the edited zone's sample, with its start, end and
// range markers and both loops. It changes nothing itself: it reports the
// page controller's values and mirrors them back as their dependent.

#include <memory>

#include "framework/core/FString.h"
#include "sampler/editor/EditorToolkit.h"

class AudioFile;
class UValue;
class VsEditorController;

// The wheel over the wave page's views: scrolls the visible range [left,
// right) by 2000 frames a notch (a tenth with Shift), or with Ctrl or the
// right button narrows it by as much at each end.
void wheelVisibleRange(int32_t& left, int32_t& right, int32_t frameCount, float distance, int32_t buttons);

class VsWaveLoopView : public CControl
{
public:
    static constexpr int32_t kMaxLanes = 6;
    static constexpr int32_t kBufferFrames = 524288;
    enum ValueIndex : int32_t
    {
        kVisibleLeft,
        kVisibleRight,
        kStartOffset,
        kEndOffset,
        kRangeStart,
        kStartLoop1,
        kEndLoop1,
        kFadeLoop1,
        kStartLoop2,
        kEndLoop2,
        kFadeLoop2,
        kValueCount
    };

    VsWaveLoopView(const CRect& size, VsEditorController* controller, CBitmap* background);
    ~VsWaveLoopView() override;
    VsWaveLoopView(const VsWaveLoopView&) = delete;
    CmObject* clone() const override { return nullptr; }
    const char* getClassName() const override { return "CView"; }

    void update(CmObject* sender, int32_t code) override;
    void getTooltip(FString& out, const UPoint& where) override;
    bool hasTooltip() override { return true; }
    bool onMouseMove(const UPoint& where) override;
    bool onMouseEnter(const UPoint&) override { return true; }
    bool onMouseExit() override;
    using CView::draw;
    void draw(CDrawContext* context) override;
    bool onWheel(CDrawContext* context, const UPoint& where, float distance) override;
    void mouse(CDrawContext* context, UPoint& where) override;
    bool attachedTo(CView* parent) override;
    bool removedFrom(CView* parent) override;

    // The view keeps no reference: the controller hands it a new file before the old one goes.
    virtual void setAudioFile(AudioFile* file, AudioFile* display);
    virtual void setSelectedLoop(int32_t loop) { selectedLoop = loop; }

    void showChannel(int32_t channel);
    void loadVisibleRange(int32_t from, int32_t to);
    int32_t snapToZeroCrossing(int32_t frame, bool afterCrossing);
    // The flag of marker kind 0 start, 1 end, 2 range; drawn when a context is given.
    bool markerFlag(int32_t frame, int32_t kind, CDrawContext* context, CRect* flag = nullptr);
    void drawChannelGuides(CDrawContext* context, int32_t count);
    // Scrolls while the point (made relative to the view) is beyond an edge.
    void autoScroll(UPoint& point);
    void dragMarker(CDrawContext* context, int32_t kind, const UPoint& where);

    AudioFile* getAudioFile() const { return audioFile; }
    const float* getBuffer(int32_t i) const { return buffers[i].get(); }
    int32_t getShownChannel() const { return shownChannel; }
    double getFramesPerPixel() const { return framesPerPixel; }
    int32_t getLeft() const { return left; }
    int32_t getRight() const { return right; }
    int32_t getCachedCount() const { return cachedCount; }

    float verticalZoom = 1.0f;
    bool snapToZero = true;

private:
    void reportValue(int32_t index, int32_t value);
    // The marker whose flag holds the point (parent coordinates), or -1.
    int32_t markerAt(const UPoint& where);
    void setCursor(int32_t cursor);
    int32_t valueOf(int32_t index, int32_t fallback) const;
    void freeBuffers(int32_t from);
    void drawLoops(CDrawContext* c);
    void drawWave(CDrawContext* c, int32_t lanes);
    void drawCrossfade(CDrawContext* c, int32_t x, int32_t h, const CColor& before, const CColor& after);

    double framesPerPixel = 1.0;
    CRect dragLimits;
    AudioFile* audioFile = nullptr;
    AudioFile* displayFile = nullptr;
    std::unique_ptr<float[]> buffers[kMaxLanes];
    int32_t left = 0, right = 0;
    int32_t sampleStart = 0, sampleEnd = 0;
    int32_t rangeMarker = 0;
    int32_t loop1Start = 0, loop1End = -1, loop1Fade = 0;
    int32_t loop2Start = 0, loop2End = -1, loop2Fade = 0;
    int32_t shownChannel = -1;
    int32_t selectedLoop = 0;
    UValue* values[kValueCount] = {};
    VsEditorController* controller = nullptr;
    CColor palette[6];
    int32_t cachedCount = 0, cachedLeft = 0, cachedRight = 0;
    FString tooltipText;
};

#pragma once
// The whole sample at a glance above the wave view: peaks of every channel,
// the sample start and end, both loops and the range the wave view shows.

#include "sampler/editor/EditorToolkit.h"

class AudioFile;
class UValue;
class VsEditorController;

class VsWaveOverview : public CControl
{
public:
    static constexpr int32_t kPeakBytes = 16384;

    VsWaveOverview(const CRect& size, VsEditorController* controller, CBitmap* background);
    ~VsWaveOverview() override;
    VsWaveOverview(const VsWaveOverview&) = delete;
    CmObject* clone() const override { return nullptr; }
    const char* getClassName() const override { return "CView"; }

    void update(CmObject* sender, int32_t code) override;
    bool onMouseMove(const UPoint& where) override;
    bool onMouseEnter(const UPoint&) override { return true; }
    bool onMouseExit() override;
    using CView::draw;
    void draw(CDrawContext* context) override;
    bool onWheel(CDrawContext* context, const UPoint& where, float distance) override;
    void mouse(CDrawContext* context, UPoint& where) override;

    // Holds one reference to each file until others come or the view goes.
    virtual void setAudioFile(AudioFile* file, AudioFile* display);
    void computePeaks();

    bool hasPeaks() const { return peaksValid; }
    int32_t getPointCount() const { return pointCount; }
    double getFramesPerPixel() const { return framesPerPixel; }
    int32_t getLeft() const { return left; }
    int32_t getRight() const { return right; }

    int32_t sampleStart = 0, sampleEnd = 0;
    int32_t loop1Start = 0, loop2Start = 0, loop1End = 0, loop2End = 0;
    int32_t maxRange = -1;

private:
    int32_t xOf(double frame) const;
    // The shown range's rectangle, at least 2 pixels wide, for the pointer.
    CRect shownRect() const;
    void report(int32_t index, int32_t value);
    void setCursor(int32_t cursor);

    double framesPerPixel = 1.0;
    AudioFile* audioFile = nullptr;
    AudioFile* displayFile = nullptr;
    uint8_t upperPeaks[kPeakBytes] = {};
    uint8_t lowerPeaks[kPeakBytes] = {};
    int32_t left = 0, right = 0;
    int32_t pointCount = 0;
    UValue* values[2] = {};
    VsEditorController* controller = nullptr;
    bool peaksValid = false;
};

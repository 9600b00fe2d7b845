#pragma once
// The wave and loop page: the edited zone's sample start and end, its range
// start and the two loops of its loop set as the page's values, the overview,
// the waveform and the time ruler the skin asks for, the page's zoom and
// scroll, and the audition of a loop. Every edit goes to the zone through
// its setters and comes back to the values by updateFromZone.

#include <cstdint>
#include <initializer_list>
#include <string>

#include "framework/gui/value/UValueLinker.h"
#include "sampler/editor/VsEditorController.h"
#include "sampler/editor/VsNavigation.h"

class AudioFile;
class CRect;
class VsWaveLoopView;
class VsWaveOverview;
class VsWaveXScaleView;
class VstSample;
class VstSamplerPatch;
class VstSampler;

class VsWaveLoopEditorController : public VsEditorController
{
    CM_DECLARE_CLASS(VsWaveLoopEditorController, VsEditorController)
public:
    enum Tag : int32_t
    {
        kStartOffset = 0,
        kEndOffset = 1,
        kLength = 2,
        kRangeStart = 3,
        kSelectStartOffset = 4,
        kSelectEndOffset = 5,
        kLoopSetA = 6,
        kLoopSetB = 7,
        kSelectLoop1 = 8,
        kSelectLoop2 = 9,
        kPlayLoop1 = 10,
        kPlayLoop2 = 11,
        kSelectStartLoop1 = 12,
        kSelectEndLoop1 = 13,
        kSelectStartLoop2 = 14,
        kSelectEndLoop2 = 15,
        kShowAllChannel = 16,
        kShowChannel0 = 17,
        kStartLoop1 = 25,
        kEndLoop1 = 26,
        kModeLoop1 = 27,
        kFadeLoop1 = 28,
        kTuneLoop1 = 29,
        kLoopTagStep = 5,
        kVisibleLeft = 36,
        kVisibleRight = 37,
        kSnapToZero = 38,
        kOpenContextMenu = 39,
    };
    static constexpr int32_t kChannelButtons = 6;
    // The widest range the wave view is asked to show.
    static constexpr int32_t kMaxVisibleFrames = 262144;
    // The longest audition: a minute of the file's frames.
    static constexpr double kMaxAuditionSeconds = 60.0;
    // The patch's setting group that keeps the page's view area.
    static constexpr int32_t kViewAreaGroup = 0;

    explicit VsWaveLoopEditorController(TesselEditor* editor);
    // Shares the navigation; starts without views or files.
    VsWaveLoopEditorController(const VsWaveLoopEditorController& other);
    ~VsWaveLoopEditorController() override;

    // IController
    UValue* getParameter(const char* name) override;
    bool checkCondition(const char* name) override;
    IController* getController(const char* name) override;
    UView* createView(UIViewElement* element, UIDescription* description) override;

    void update(CmObject* sender, int32_t code) override;
    bool onNavigate(const char* category, const char* command) override;
    // The views get the file and the page's own copy of it for reading.
    virtual void setAudioFile(AudioFile* file);

    // The wave-loop commands.
    void zoomToLoop();
    void zoomToStartEnd();
    void zoomFull();
    void startEndToLoop();
    void loopToStartEnd();
    bool selectLoop(int32_t loop, bool zoom);
    // 0 loop start, 1 loop end, 2 sample start, 3 sample end.
    bool locateMarker(int32_t kind);
    bool selectAll();
    void togglePlayLoop();
    // Starts (or only stops) the audition of loop n of the edited zone.
    void playLoop(int32_t loop, bool start);
    void updateFromZone();

    VsNavigation* getNavigation() const { return navigation; }
    VsWaveLoopView* getWaveView() const { return waveView; }
    VsWaveOverview* getOverview() const { return overview; }
    VsWaveXScaleView* getScaleView() const { return scaleView; }
    AudioFile* getShownFile() const { return audioFile; }
    AudioFile* getDisplayFile() const { return displayFile; }
    int32_t valueOf(int32_t tag);

protected:
    void onWatchedGone(CmObject* object) override;

private:
    template <class View>
    View* withBackground(const CRect& size, const char* bitmap);
    void registerValues();
    void showValuesIn(CmObject* view, std::initializer_list<int32_t> tags);
    void onValue(UValue* value);
    void onLoopValue(int32_t tag, int32_t v);
    void changeEnd(int32_t end);
    void constrainLoop(int32_t loop);
    void setRangeStart(int32_t r);
    void setLoopModeOfSelected(VstSamplerPatch* patch, int32_t loop, int32_t mode, bool copy, int32_t depth);
    void onNavigationChanged();
    void onVisibleLeft();
    void onVisibleRight();
    // Reports the right end, then the left one.
    void showRange(int32_t left, int32_t right);
    void setVisibleFraction(double fraction);
    void storeViewArea(const VsNavigation::ViewArea& area);
    void applyStoredViewArea();
    int32_t zoomPercent();
    double normalizedOf(int32_t tag);

    VstSampler* sampler() const;
    VstSample* editedZone() const;
    VstSamplerPatch* editedPatch() const;
    int32_t selectedLoop() const;
    int32_t frameCount() const;
    int32_t modifiers() const;
    UValue* value(int32_t tag) { return getValueByTag(tag); }
    void set(int32_t tag, int32_t v);
    void report(int32_t tag, int32_t v);

    VsNavigation* navigation = nullptr;
    UValueActivator activator;
    VsWaveOverview* overview = nullptr;
    VsWaveLoopView* waveView = nullptr;
    VsWaveXScaleView* scaleView = nullptr;
    // The zone's file as last shown, and the page's own reader on its path;
    // one reference each, so a zone deleted or a sample replaced before the
    // editor's next refresh leaves the views reading a live file.
    AudioFile* audioFile = nullptr;
    AudioFile* displayFile = nullptr;
    bool constraining = false;
    // The tip put up for a looping mode chosen while its loop had no
    // length, the zone and the loop it names: taken down once that loop
    // has a length (or no looping mode, or another zone is edited).
    void followEmptyLoopTip(VstSample* zone);
    UValue* tipValue();
    std::string emptyLoopTip;
    const VstSample* emptyLoopZone = nullptr;
    int32_t emptyLoopIndex = 0;
};

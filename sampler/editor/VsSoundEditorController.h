#pragma once
// The sound page: the edited zone's filter and amplifier envelopes (or its
// step envelope) in their editors, its filter type, play mode, voice group,
// legato, overlap counter and four sends, the page's view switches and the
// envelope presets. Every edit goes to the zones through the sampler and,
// for the envelope parameters the host automates, as a bracketed host edit.

#include <cstdint>

#include "framework/gui/value/UValueLinker.h"
#include "sampler/editor/CPresetController.h"
#include "sampler/editor/VsEditorController.h"

class COffsetZoomControl;
class MultiPointEnvelope;
class VstPath;
class WaveMultiMPEEditor;
class StepEnvelopeEditor;
class WaveOverview;
class StepEnvelope;
class UMenu;
class URadioValueGroup;
class VsSyncValue;
class VstSample;
class VstSamplerPatch;
class VstSampler;

class VsSoundEditorController : public VsEditorController, public IPresetCallback
{
    CM_DECLARE_CLASS(VsSoundEditorController, VsEditorController)
public:
    enum Tag : int32_t
    {
        kStepPoints = 100,
        kStepSnap = 101,
        kStepAbs = 102,
        kStepSync = 103,
        kStepTriplet = 104,
        kStepFreq = 105,
        kStepDenom = 106,
        kMpeSync = 201,
        kMpeTriplet = 202,
        kMpeLoop = 203,
        kMpeFill = 204,
        kMpeGridDenom = 205,
        kMpeEditMode = 206,
        kMpeFillPoints = 207,
        kFilterType = 208,
        kPlayMode = 209,
        kVoiceGroup = 210,
        kLegato = 212,
        kOverlapCounter = 213,
        kSendLevel1 = 214,
        kVcaSelect = 1002,
        kVcfSelect = 1003,
        kShowStepEnvelope = 1004,
        kViewSwitch = 1005,
    };
    // The preset table's sections the page offers.
    static constexpr int32_t kEnvelopePresets = 0;
    static constexpr int32_t kStepPresets = 2;

    explicit VsSoundEditorController(TesselEditor* editor);
    // Shares the values, the groups and the presets; starts without views.
    VsSoundEditorController(const VsSoundEditorController& other);
    ~VsSoundEditorController() override;

    // IController
    UValue* getParameter(const char* name) override;
    bool checkCondition(const char* name) override;
    IController* getController(const char* name) override;
    UView* createView(UIViewElement* element, UIDescription* description) override;
    int32_t notify(FMessage& message) override;

    void update(CmObject* sender, int32_t code) override;
    void valueChanged(CControl* control) override;
    // Apply (0) a preset to the shown envelope, store (1) it into the entry.
    bool onPresetAction(int32_t action, PresetEntry* entry, int32_t userValue) override;

    void updateFromZone();
    // The row under the envelopes (filter, play mode, voice group, sends), as the edit zone holds it.
    void showZoneSettings();
    void updatePlayModeMenu();
    void updateEnvelopeSelection();
    void syncZoomControl();

    // The sample peaks behind the envelopes are read by the layer that reads
    // samples, which installs these at start-up.
    struct PeakSource
    {
        WaveOverview* (*make)() = nullptr;
        // Channel 0, 16 frames a peak; false leaves it empty.
        bool (*load)(WaveOverview& display, const VstPath& path) = nullptr;
        void (*clear)(WaveOverview& display) = nullptr;
        void (*destroy)(WaveOverview* display) = nullptr;
    };
    static void setPeakSource(const PeakSource& source);
    // The editor's zoom (1 - z) for its visible scale and point capacity;
    // false when there is none to give (under two points, no scale).
    static bool zoomForScale(double scale, int32_t maxPoints, double& zoom);

    UValue* valueOf(int32_t tag) { return getValueByTag(tag); }
    CPresetController* getPresets() const { return presets; }
    UMenu* getFilterMenu() const { return filterMenu; }
    UMenu* getPlayModeMenu() const { return playModeMenu; }
    // The envelope the page shows: 0 filter, 1 amplifier.
    int32_t getCurrentEnvelope() const;
    WaveMultiMPEEditor* getEnvelopeEditor() const { return envelopeEditor; }
    COffsetZoomControl* getZoomControl() const { return zoomControl; }
    StepEnvelopeEditor* getStepEditor() const { return stepEditor; }
    WaveOverview* getSampleDisplay() const { return sampleDisplay; }

protected:
    void onWatchedGone(CmObject* object) override;

private:
    bool showingZone = false;
    void registerValues();
    void onValue(UValue* value);
    // What an edit of envelope `index` of kind `kind` sends to the zones and the host.
    void onEnvelopeEdited(VstSample* zone, int32_t index, int32_t kind);
    bool stepEnvelopeShown();
    bool selectedOnly();
    // The zone's multi-point envelope shown now (the editor's, else the filter's).
    MultiPointEnvelope* currentEnvelopeOf(VstSample* zone);
    // Reads zone parameter p and writes it back through the sampler, so the
    // host and the other zones hear it.
    void hostUpdate(int32_t parameter);
    int32_t hostIndexOfEdit(int32_t parameter);
    void beginParameterEdit(int32_t parameter);
    void endParameterEdit(int32_t parameter);
    // The host-visible values of envelope `index` (durations, levels, curves
    // of points 0..7) as a point drag found them at its grab.
    void takeGestureValues(VstSample* zone, int32_t index);
    // Each of them the drag changed since, in a bracket of its own.
    void bracketChangedValues(VstSample* zone, int32_t index);
    void set(int32_t tag, int32_t v);
    void setSelectedOnly(bool on);
    static PeakSource& peakSource();
    void loadPeaks(VstSample* zone);
    void rememberSamplePath(const VstPath* path);
    void detachViews();
    int32_t stealModeOf(VstSample* zone) const;
    void setStealModeOf(VstSample* zone, int32_t mode);


    VstSampler* sampler() const;
    VstSample* editedZone() const;
    VstSamplerPatch* editedPatch() const;

    UValueActivator activator;
    WaveMultiMPEEditor* envelopeEditor = nullptr;
    StepEnvelopeEditor* stepEditor = nullptr;
    CPresetController* presets = nullptr;
    COffsetZoomControl* zoomControl = nullptr;
    WaveOverview* sampleDisplay = nullptr;
    VstPath* samplePath = nullptr;
    int32_t currentEnvelope = 1;
    URadioValueGroup* fxGroup = nullptr;
    URadioValueGroup* envGroup = nullptr;
    URadioValueGroup* soundGroup = nullptr;
    URadioValueGroup* modulationGroup = nullptr;

    UMenu* filterMenu = nullptr;
    UMenu* playModeMenu = nullptr;
    UValue* showDCXEnvelope = nullptr;
    VsSyncValue* stepDenom = nullptr;
    VsSyncValue* gridDenom = nullptr;
    static constexpr int32_t kGestureValues = 24;
    float gestureValues[kGestureValues] = {};
    int32_t gestureEnvelope = -1; // the envelope a point drag edits, -1 outside one
};

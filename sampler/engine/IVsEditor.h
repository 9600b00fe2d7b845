#pragma once
// The one road from the sampler and its voices to the editor. Every operation
// has a default body, so an editor overrides only what it shows. The voices
// call onNoteOff, setTrackBallX/Y, onKeyEvent, onPedal, onAllNotesOff and
// onControllerLearned on the audio thread: an editor's bodies for those must
// not lock, allocate or wait. Everything else comes from the GUI thread or the
// host's dispatcher.

#include <cstdint>

class VstSample;

// Change codes of onProgramChanged.
enum VsEditorNotification : int32_t
{
    kVsEditZoneChanged = 1000,
    kVsProgramChanged = 1001, // also after program and bank loads
    kVsEditChannelChanged = 1002,
    kVsKeyMarksChanged = 1003,
    kVsSelectionChanged = 1004,
    kVsProcessingSuspended = 1005,
};

// Plug-in formats an editor can report; the sampler never closes under ReWire.
enum VsPluginFormat : int32_t
{
    kVsFormatVst = 0,
    kVsFormatDxi = 1,
    kVsFormatAu = 2,
    kVsFormatReWire = 3,
};

class IVsEditor
{
public:
    virtual ~IVsEditor() = default;
    virtual void onNoteOff(int32_t channel, int32_t key, int32_t unused, int32_t state) {}
    virtual void setTrackBallX(int32_t channel, float value) {}
    virtual void setTrackBallY(int32_t channel, float value) {}
    virtual void onKeyEvent(int32_t channel, int32_t key, int32_t velocity, int32_t state) {}
    // type: 0 sustain, 1 sostenuto, 2 soft.
    virtual void onPedal(int32_t channel, int32_t type, bool on) {}
    virtual void playKey(int32_t key, int32_t velocity, bool on) {}
    virtual void onAllNotesOff() {}
    virtual void showBusy() {}
    virtual void reserved9() {}
    virtual int32_t getCurrentPage() { return 0; }
    virtual void showEditorPage(int32_t page) {}
    virtual void onChunkLoaded() {}
    virtual void reserved13() {}
    virtual void reserved14() {}
    virtual void reserved15() {}
    virtual void updateOptions() {}
    // The key marked on the keyboard, -1 when none.
    virtual int32_t getMarkedKey() { return -1; }
    virtual void showVersionInfo() {}
    // True when the manual was opened.
    virtual bool openManual() { return false; }
    virtual bool searchInDirectories(const char* path, bool bank) { return true; }
    // 1 keeps the running configuration and stops the load.
    virtual int32_t confirmOutputConfiguration(int32_t mono, int32_t stereo, int32_t surround) { return 2; }
    virtual int32_t reserved22() { return 0; }
    virtual int32_t reserved23() { return 0; }
    virtual void onPluginOpened(bool firstOpen) {}
    virtual void onParameterChanged(int32_t hostIndex, float value) {}
    virtual void setControlValue(int32_t target, float value) {}
    virtual void onZoneParameterChanged(VstSample* zone, int32_t parameter, float value) {}
    virtual void onSpecialParameter(int32_t hostIndex, float value) {}
    virtual void onProgramChanged(int32_t code) {}
    // Returns the flag it replaces, so nested holders restore it.
    virtual bool setBatchFlag(bool flag) { return false; }
    virtual bool getBatchFlag() { return false; }
    // The key-zone page's view area: key and velocity positions and zooms, each 0 to 1.
    virtual void setKeyZonesViewArea(double x, double y, double zoomX, double zoomY) {}
    virtual void setPluginFormat(int32_t format) {}
    virtual int32_t getPluginFormat() { return kVsFormatVst; }
    virtual void onControllerLearned(int32_t channel, int32_t controller, float value) {}
};

#pragma once
// What the plug-in object needs of its editor: the editor window the host's
// dispatcher drives (AEffEditor) and the editor controller the sampler tells
// about changes (IVsEditor). No editor exists yet; the sampler reaches the
// controller through one atomic pointer that stays null until one does.

#include <cstdint>

#include "platform/vst/Vst2.h"

struct VstKeyCode
{
    int32_t character;
    uint8_t virt;
    uint8_t modifier;
};

class AEffEditor
{
public:
    virtual ~AEffEditor() = default;
    virtual bool getRect(vst::ERect** rect) = 0;
    virtual bool open(void* parentWindow) = 0;
    virtual void close() = 0;
    virtual void idle() = 0;
    virtual bool onKeyDown(VstKeyCode& key) = 0;
    virtual bool onKeyUp(VstKeyCode& key) = 0;
    virtual int32_t onWheel(float distance) = 0;
    virtual bool setKnobMode(int32_t mode) = 0;
};

// Notification codes of onProgramChanged.
enum VsEditorNotification : int32_t
{
    kVsProgramChanged = 1000,
    kVsChannelProgramChanged = 1001,
    kVsEditChannelChanged = 1002,
    kVsProgramsReloaded = 1004,
    kVsStateReset = 1005,
};

class IVsEditor
{
public:
    virtual void onProgramChanged(int32_t code) = 0;
    virtual void onParameterChanged(int32_t hostIndex, float value) = 0;
    virtual void setControlValue(int32_t target, float value) = 0;
    virtual void setBatchFlag(bool flag) = 0;
    virtual bool getBatchFlag() = 0;
    virtual void showVersionInfo() = 0;
    virtual void openManual() = 0;
    // True when the editor changed zones.
    virtual bool searchInDirectories(const char* path, bool bank) = 0;
    // 1 keeps the running configuration and stops the load.
    virtual int32_t confirmOutputConfiguration(int32_t mono, int32_t stereo, int32_t surround) = 0;
    virtual int32_t getState() = 0;
    virtual int32_t getKeyUnderMouse() = 0;
    virtual void onOpen(bool firstOpen) = 0;
    virtual void refresh() = 0;
    virtual int32_t getViewValue(int32_t index) = 0;
    virtual void setViewValue(int32_t index, int32_t value) = 0;
    virtual void setOptionFlag(int32_t option, bool value) = 0;
    virtual void showPreloadTime(double seconds) = 0;
    virtual void showPoolCount(int32_t count) = 0;
    virtual void onPedal(int32_t kind, int32_t channel, bool on) = 0;

protected:
    ~IVsEditor() = default;
};

#pragma once
// What the plug-in object needs of its editor: the editor window the host's
// dispatcher drives (AEffEditor) and the editor controller the sampler tells
// about changes (IVsEditor). The sampler reaches the controller through one
// atomic pointer that stays null while no editor exists.

#include <cstdint>

#include "platform/vst/Vst2.h"
#include "sampler/engine/IVsEditor.h"

struct VstKeyCode
{
    int32_t character;
    uint8_t virt;
    uint8_t modifier;
};

class AudioEffect;

// The editor as the host's dispatcher knows it: the plug-in object it belongs
// to and the host's parent window while open.
class AEffEditor
{
public:
    explicit AEffEditor(AudioEffect* effect = nullptr) : effect(effect) {}
    virtual ~AEffEditor() = default;
    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;
    virtual AudioEffect* getEffect() { return effect; }
    virtual bool getRect(vst::ERect** rect) { return false; }
    virtual bool open(void* parentWindow)
    {
        systemWindow = parentWindow;
        return false;
    }
    virtual void close() { systemWindow = nullptr; }
    virtual bool isOpen() { return systemWindow != nullptr; }
    virtual void idle() {}
    virtual bool onKeyDown(VstKeyCode& key) { return false; }
    virtual bool onKeyUp(VstKeyCode& key) { return false; }
    virtual bool onWheel(float distance) { return false; }
    virtual bool setKnobMode(int32_t mode) { return false; }

protected:
    AudioEffect* effect;
    void* systemWindow = nullptr;
};

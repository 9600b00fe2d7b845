#pragma once
// What the plug-in object needs of its editor: the editor window the host's
// dispatcher drives (AEffEditor) and the editor controller the sampler tells
// about changes (IVsEditor). No editor exists yet; the sampler reaches the
// controller through one atomic pointer that stays null until one does.

#include <cstdint>

#include "platform/vst/Vst2.h"
#include "sampler/engine/IVsEditor.h"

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

#pragma once
// The bridge between the VST 2.4 editor calls a host makes and the
// framework's editor: the rectangle in the VST order, keys converted, idle,
// wheel and the knob mode.

#include <cstdint>
#include "platform/IdlePath.h"

#include "framework/gui/window/UPluginEditor.h"
#include "platform/vst/Vst2.h"
#include "sampler/plugin/IVsEditor.h"

class VSTPluginEditor : public AEffEditor, public UPluginEditor
{
    CM_DECLARE_CLASS(VSTPluginEditor, UPluginEditor)
public:
    explicit VSTPluginEditor(AudioEffect* effect);
    ~VSTPluginEditor() override;

    bool getRect(vst::ERect** rect) override;
    bool open(void* parentWindow) override;
    // close, idle and onWheel are both the host's and the framework's
    // operation: one body serves both.
    void close() override;
    bool isOpen() override { return AEffEditor::isOpen(); }
    TESSEL_IDLE_PATH void idle() override { UPluginEditor::idle(); }
    bool onKeyDown(VstKeyCode& key) override;
    bool onKeyUp(VstKeyCode& key) override;
    bool onWheel(float distance) override { return UPluginEditor::onWheel(distance); }
    bool setKnobMode(int32_t mode) override;

    using UPluginEditor::getRect;
    using UPluginEditor::open;
    using UPluginEditor::onKeyDown;
    using UPluginEditor::onKeyUp;

    // The framework's key event of a VST key code: the character's low byte
    // (the whole code point beside it when above 127), the virtual key as it
    // stands, the modifiers with the command (4) and control (8) bits exchanged.
    static UKeyCode convertKeyCode(const VstKeyCode& key);

protected:
    // While our window is open, a modal loop of ours waiting for input lets
    // the host run its idle (so it repaints): the editor open last is asked.
    void installHostIdle();
    void removeHostIdle();
    bool reopen(uintptr_t parentWindow) override;

    vst::ERect rect{};
};

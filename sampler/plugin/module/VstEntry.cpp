// The exported entry of Tessel.so.

#include <new>

#include "framework/gui/controls/UKnob.h"
#include "framework/gui/window/UPluginEditor.h"
#include "platform/GuiLock.h"
#include "sampler/editor/TesselFullEditor.h"
#include "sampler/plugin/VstSampler.h"

extern "C" __attribute__((visibility("default"))) vst::AEffect* VSTPluginMain(vst::HostCallback host)
{
    try {
        if (!host || host(nullptr, vst::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
            return nullptr;
        // Another instance's editor may be running on our own idle thread.
        platform::GuiHold gui;
        // Every call of the host comes through the entries that take the GUI
        // lock, so a thread of ours may run the editor when the host idles too seldom.
        UPluginEditor::allowOwnIdle(true);
        // The host's knob mode is the one every knob of the GUI reads.
        AudioEffectX::setKnobModeHandler(&UKnob::setKnobMode);
        VstSamplerEdit* effect = new (std::nothrow) VstSamplerEdit(host);
        if (!effect)
            return nullptr;
        // The editor comes with the sampler: the has-editor flag is set whether
        // or not a display is there (without one, opening it answers 0).
        if (auto* editor = new (std::nothrow) TesselFullEditor(effect)) {
            effect->setEditor(editor);
            effect->setEditorController(editor);
            effect->setEditorIdlesItself(true);
        }
        return effect->getAeffect();
    } catch (...) {
        return nullptr;
    }
}

// Older hosts look for the entry under this name.
extern "C" __attribute__((visibility("default"))) vst::AEffect* main_plugin(vst::HostCallback host) __asm__("main");
extern "C" vst::AEffect* main_plugin(vst::HostCallback host)
{
    return VSTPluginMain(host);
}

// Module detach: the framework's shut-down hooks.
__attribute__((destructor)) static void unloadModule()
{
    Tessel::runGlobalTeardown();
}

/*
 * Takes a host's VST editor calls, converts their arguments and passes them to the framework's
 * editor. A successful open puts the editor in a shared list and sets the platform's wait hook;
 * close and the destructor take it out again, and the hook goes with the last entry. While the
 * hook is set, the editor at the back of the list has its effect call the host's idle.
 */
#include "sampler/editor/VSTPluginEditor.h"

#include <algorithm>
#include <vector>

#include "framework/gui/controls/UKnob.h"
#include "platform/gui/Window.h"
#include "sampler/plugin/AudioEffect.h"

namespace vstplugineditor {

// The editors whose windows are open, the one opened last at the back (GUI thread only).
std::vector<VSTPluginEditor*> openEditors;

void runHostIdle()
{
    if (!openEditors.empty())
        if (AudioEffect* effect = openEditors.back()->getEffect())
            effect->masterIdle();
}

} // namespace vstplugineditor

using namespace vstplugineditor;

VSTPluginEditor::VSTPluginEditor(AudioEffect* effect) : AEffEditor(effect) {}

VSTPluginEditor::~VSTPluginEditor()
{
    removeHostIdle();
}

UKeyCode VSTPluginEditor::convertKeyCode(const VstKeyCode& key)
{
    const uint8_t m = key.modifier;
    // Bits 4 and 8 trade places and the others stay: 0x05 becomes 0x09.
    const uint8_t modifiers = uint8_t((m & ~0x0C) | ((m & 8) ? 4 : 0) | ((m & 4) ? 8 : 0));
    UKeyCode out(uint8_t(key.character), key.virt, modifiers);
    if (key.character > 127 && key.character <= 0x10FFFF)
        out.codePoint = char32_t(key.character);
    return out;
}

bool VSTPluginEditor::getRect(vst::ERect** out)
{
    URect r;
    getRect(r);
    // The host gets a pointer to this member, so the next call overwrites what it was given.
    rect.top = int16_t(r.top);
    rect.left = int16_t(r.left);
    rect.bottom = int16_t(r.bottom);
    rect.right = int16_t(r.right);
    if (out)
        *out = &rect;
    return true;
}

bool VSTPluginEditor::open(void* parentWindow)
{
    if (UPluginEditor::getWindow())
        return false;
    systemWindow = parentWindow;
    if (!open(reinterpret_cast<uintptr_t>(parentWindow))) {
        systemWindow = nullptr;
        return false;
    }
    installHostIdle();
    return true;
}

void VSTPluginEditor::close()
{
    AEffEditor::close();
    removeHostIdle();
    UPluginEditor::close();
}

bool VSTPluginEditor::onKeyDown(VstKeyCode& key) { return onKeyDown(convertKeyCode(key)); }

bool VSTPluginEditor::onKeyUp(VstKeyCode& key) { return onKeyUp(convertKeyCode(key)); }

bool VSTPluginEditor::setKnobMode(int32_t mode)
{
    UKnob::setKnobMode(mode);
    return true;
}

void VSTPluginEditor::installHostIdle()
{
    // Leaving the list first keeps an editor in it once and moves it to the back.
    removeHostIdle();
    openEditors.push_back(this);
    platform::setWaitHook(&runHostIdle);
    editorOpened();
}

void VSTPluginEditor::removeHostIdle()
{
    const auto found = std::find(openEditors.begin(), openEditors.end(), this);
    // A second removal ends here, so close followed by the destructor reports editorClosed once.
    if (found == openEditors.end())
        return;
    openEditors.erase(found);
    if (openEditors.empty())
        platform::setWaitHook(nullptr);
    editorClosed();
}

bool VSTPluginEditor::reopen(uintptr_t parentWindow) { return open(reinterpret_cast<void*>(parentWindow)); }

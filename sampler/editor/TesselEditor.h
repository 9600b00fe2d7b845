#pragma once
// The sampler's editor: the VST editor the host opens (through
// VSTPluginEditor), the receiver of the sampler's calls (IVsEditor) and the
// controller the skin asks for its custom views, conditions and values. It
// switches between seven pages in two layouts: the macro page alone at
// 800 x 400, every other page inside the full layout's page frame at 800 x 580.

#include <atomic>
#include <cstdint>
#include <string>

#include "framework/gui/value/IController.h"
#include "framework/gui/value/UValueContainer.h"
#include "framework/gui/window/FControllerList.h"
#include "sampler/editor/VSTPluginEditor.h"
#include "sampler/engine/IVsEditor.h"

class TesselChildWindow;
class UView;
class VstSampler;
class VstSamplerPatch;
class VstSample;

// The base of the sampler's editors: the bridge, the sampler's calls and the
// skin's controller in one object.
class VstSamplerEditor : public VSTPluginEditor, public IVsEditor, public IController
{
    CM_DECLARE_CLASS(VstSamplerEditor, VSTPluginEditor)
public:
    explicit VstSamplerEditor(VstSampler* sampler);
    ~VstSamplerEditor() override;

    VstSampler* getSampler() const { return sampler; }
    int32_t getPluginFormat() override { return pluginFormat; }
    void setPluginFormat(int32_t format) override { pluginFormat = format; }

    // IController; references count nothing (the plug-in object owns the editor).
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    CmObject* getObject() override { return this; }

protected:
    VstSampler* sampler;
    UView* keyboardView = nullptr;
    int32_t pluginFormat = kVsFormatVst;
};

class TesselEditor : public VstSamplerEditor
{
    CM_DECLARE_CLASS(TesselEditor, VstSamplerEditor)
public:
    enum Page : int32_t
    {
        kGlobalPage = 0,
        kKeyzonesPage = 1,
        kLoopPage = 2,
        kSoundPage = 3,
        kImportPage = 4,
        kOptionsPage = 5,
        kMacroPage = 6,
        kPageCount = 7,
    };
    static constexpr int32_t kPageButtonTag = 100;
    static constexpr int32_t kRelativeEditTag = 200;
    static constexpr int32_t kSelectEditTag = 201;
    static constexpr int32_t kSelectionStatusTag = 202;
    static constexpr int32_t kMidiSelectedTag = 224;
    static constexpr int32_t kWidth = 800, kFullHeight = 580, kMacroHeight = 400;
    // The names of the pages: their buttons' values and their skin templates.
    static const char* const kPageNames[kPageCount];

    explicit TesselEditor(VstSampler* sampler);
    ~TesselEditor() override;

    // The host's side (the window bridge).
    void getRect(URect& out) override;
    bool open(uintptr_t parentWindow) override;
    void close() override;
    using VSTPluginEditor::getRect;
    using VSTPluginEditor::open;

    // The editor's own operations.
    virtual bool loadSkin();
    virtual UValue* getParameterValue(int32_t index);
    virtual UValue* createParameterValue(int32_t index);
    virtual bool interpretCommand(const char* category, const char* name);
    virtual bool onMenuItem(CmObject* item) { return false; }
    virtual void resetViews();
    virtual bool createEditorValues() { return valuesCreated = true; }
    virtual bool createController() { return true; }

    bool showPage(int32_t index);
    void buildEditorView();
    // A named sub-controller's object, null without one or of another class.
    CmObject* findController(const char* name, const char* className = nullptr);
    void refreshKeyboardMarks(bool ranges);
    void selectZonesForKey(VstSamplerPatch* patch);
    // The track ball's position (0 to 1 each) as pitch bend and modulation of
    // the edited channel: what the ball's control listener sends.
    void sendTrackBall(double x, double y);
    int32_t getCurrentPageIndex() const { return currentPage; }
    TesselChildWindow* getChildWindow() const;
    UView* getPageFrame() const { return pageFrame; }
    bool isSkinLoaded() const { return skinLoaded; }
    // The host accepted the last size request (then it sized its own window).
    bool hostSizedWindow() const { return hostSized; }

    // IVsEditor
    void onKeyEvent(int32_t channel, int32_t key, int32_t velocity, int32_t state) override;
    int32_t getCurrentPage() override { return currentPage; }
    void showEditorPage(int32_t page) override { showPage(page); }
    void onPluginOpened(bool firstOpen) override;
    void onProgramChanged(int32_t code) override;
    bool setBatchFlag(bool flag) override;
    bool getBatchFlag() override { return batchFlag; }

    // IController
    int32_t notify(FMessage& message) override;
    UValue* getParameter(const char* name) override;
    bool checkCondition(const char* name) override;
    IController* getController(const char* name) override { return controllers.getController(name); }
    UView* createView(UIViewElement* element, UIDescription* description) override;

    // CmObject: the editor's values report user changes here; the GUI
    // controller's idle pass and posted page changes arrive in notify.
    void update(CmObject* sender, int32_t code) override;

    // The key event the audio thread stored last: channel, key and velocity
    // in one word, so the idle pass never reads a half-written event.
    struct KeyEvent
    {
        int32_t channel, key, velocity;
    };
    KeyEvent peekKeyEvent() const { return unpack(keyEvent.load(std::memory_order_acquire)); }

private:
    void selectZonesForKey(VstSamplerPatch* patch, const KeyEvent& event);
    void selectZonesBelow(VstSamplerPatch* patch, const KeyEvent& event, VstSample*& first);
    static uint64_t pack(int32_t channel, int32_t key, int32_t velocity);
    static KeyEvent unpack(uint64_t word);
    void onIdlePass();
    void spinStep();
    // Asks the host to take the editor's size; our own root follows when it
    // does not (its windows stay as they are).
    void resizeHostWindow();
    int32_t editorMessage(FMessage& message);

    struct TrackBallSpin
    {
        bool done = false;
        bool running = false;
        double angle = 0.0;
        double step = 0.3141592653589793;
        double end = 12.566370614359172;
        double savedX = 0.5, savedY = 0.5;
    };

    int32_t diskActivityHold = 0;
    UView* pageFrame = nullptr;
    UView* trackBall = nullptr;
    int32_t currentPage = kMacroPage;
    std::atomic<uint64_t> keyEvent;
    int32_t idleCounter = 0;
    bool showSampleRange = true;
    bool savedSelectMode = true;
    bool commandFromKeys = false;
    bool contextMenuOpen = false;
    bool batchFlag = false;
    bool valuesCreated = false;
    bool skinLoaded = false;
    bool idleReceiver = false;
    bool hostSized = false;
    bool passingInterpret = false;
    UValueContainer values;
    UValueContainer parameterValues;
    FControllerList controllers;
    TrackBallSpin spin;
};

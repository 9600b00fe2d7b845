#pragma once
// The sampler's editor: the VST editor the host opens (through
// VSTPluginEditor), the receiver of the sampler's calls (IVsEditor) and the
// controller the skin asks for its custom views, conditions and values. It
// switches between seven pages in two layouts: the macro page alone at
// 800 x 400, every other page inside the full layout's page frame at 800 x 580.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/gui/value/IController.h"
#include "framework/gui/value/UValueContainer.h"
#include "framework/gui/window/FControllerList.h"
#include "sampler/editor/KeyboardView.h"
#include "sampler/editor/VSTPluginEditor.h"
#include "sampler/engine/IVsEditor.h"

class CTrackBall;

class UIWizard;
class TesselChildWindow;
class FNPath;
class UIWizard;
class UCommandMenuItem;
class UMenu;
class UView;
class VsTopEditor;
class VstSampler;
class VstSamplerPatch;
class VstSample;
class VstPath;
class IVsExportHook;

namespace tesseleditor {
// The skin's template builder: the current one, else the process's own.
UIWizard* wizard();
} // namespace tesseleditor

// 1: after a load the user is asked whether to search missing audio files.
// Commands and imports hold it at 0 while they run.
extern uint8_t askForMissingSamples;

// Holds askForMissingSamples at 0 for a scope; the old value comes back on every way out.
class QuietLoads
{
public:
    QuietLoads() : saved(askForMissingSamples) { askForMissingSamples = 0; }
    ~QuietLoads() { askForMissingSamples = saved; }
    QuietLoads(const QuietLoads&) = delete;
    QuietLoads& operator=(const QuietLoads&) = delete;

private:
    uint8_t saved;
};

// Holds the editor's batch flag set for a scope; the old value comes back on every way out.
class EditorBatchScope
{
public:
    explicit EditorBatchScope(IVsEditor& editor) : editor(editor), old(editor.setBatchFlag(true)) {}
    ~EditorBatchScope() { editor.setBatchFlag(old); }
    EditorBatchScope(const EditorBatchScope&) = delete;
    EditorBatchScope& operator=(const EditorBatchScope&) = delete;

private:
    IVsEditor& editor;
    bool old;
};

// The base of the sampler's editors: the bridge, the sampler's calls and the
// skin's controller in one object.
class VstSamplerEditor : public VSTPluginEditor, public IVsEditor, public IController, public IKeyboardPlayer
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
    KeyboardViewBase* keyboardView = nullptr;
    int32_t pluginFormat = kVsFormatVst;
};

namespace tesseleditor {
// The skin of the editor being built, else the process-wide one.
UIWizard* wizard();
} // namespace tesseleditor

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
    // The skin (ensureSkinLoaded), then the values and controllers.
    virtual bool loadSkin();
    // The skin description, loaded now unless it is; what the first open of
    // the editor calls (anything reading the wizard's description loads it too).
    bool ensureSkinLoaded();
    virtual UValue* getParameterValue(int32_t index);
    virtual UValue* createParameterValue(int32_t index);
    // The context menus (TesselEditorMenus.cpp): built at the mouse and shown
    // modally; false without a target or a sampler.
    virtual bool buildGlobalMenu();
    virtual bool buildProgramMenu(VstSamplerPatch* patch);
    virtual bool buildSampleMenu(VstSample* zone);
    virtual bool buildWaveLoopMenu(VstSample* zone);
    virtual bool interpretCommand(const char* category, const char* name);
    // The program and folder commands (TesselEditorCommands.cpp).
    virtual bool onProgramMenu(VstSamplerPatch* patch, const char* category, const char* name);
    // A program file into the current program, a bank file into all of
    // them; what was there stays when the file does not load.
    virtual bool openProgramOrBankFile(const char* path, bool reportFailure, bool resetChannel);
    // Entries that carry only a tag (the output destinations); always 1.
    virtual bool onMenuItem(CmObject* item);
    virtual bool onGlobalMenu(const char* category, const char* name);
    // The zone commands; false without a zone.
    virtual bool onSampleMenu(VstSample* zone, const char* category, const char* name);
    virtual bool onWaveLoopMenu(VstSample* zone, const char* category, const char* name) { return false; }
    // The key-zone view's split: every zone of the current program (hidden
    // folders left alone) across key k (mode 0) or velocity v (mode 2) becomes
    // two; one undo copy first. The last argument is not used.
    void splitZonesAt(int32_t key, int32_t velocity, int32_t mode, int32_t unused);
    virtual void resetViews();
    virtual bool createEditorValues();
    // The keyboard's display choice and the favourite names a user stored.
    void readStoredEditorSettings();
    // The keyboard's display choice: the skin's define once the skin is
    // loaded, a stored choice over it.
    void readSampleRangeChoice();
    virtual bool createController() { return true; }

    bool showPage(int32_t index);
    // What the plug-in's open makes: the skin's load deferred to its first
    // reader, the values and controllers the host's calls need at once.
    void deferSkinLoad();
    bool createEditorState();

    // A command's entry: the translated text (the command's name without one),
    // the registered command as its target and its first key's text. An
    // unregistered command's entry shows and does nothing.
    UCommandMenuItem* addCommandItem(UMenu* menu, const char* category, const char* name, const char* text,
                                     int32_t tag = -1);
    // The menus the builders show, filled for their target (the caller's reference).
    UMenu* makeGlobalMenu();
    UMenu* makeProgramMenu(VstSamplerPatch* patch);
    UMenu* makeSampleMenu(VstSample* zone);
    UMenu* makeWaveLoopMenu(VstSample* zone);
    // The key menu's entries for the zones of `zones` (tag i for zone i, 1-based).
    UMenu* makeKeyMenu(int32_t key, int32_t velocity, const std::vector<VstSample*>& zones);
    // The zones of the current program and its folders whose key range holds the key.
    void collectKeyZones(int32_t key, std::vector<VstSample*>& zones) const;
    // What the key menu's chosen tag does.
    void applyKeyMenuChoice(int32_t tag, const std::vector<VstSample*>& zones);
    // The targets of the open menu; null when none is open or the target has left the tree.
    VstSamplerPatch* getMenuPatch() const;
    VstSample* getMenuZone() const;
    bool isContextMenuOpen() const { return contextMenuOpen; }
    // The key the program menu's import and mapping entries use.
    int32_t getMenuKey() const { return menuKey; }
    // The web addresses of the global menu's web entries and the association entry's text
    // (settings "Web"; an empty one leaves its entry out).
    static std::string webSetting(const char* key);
    // No editor is left (the last instance closed): the process's skin, and
    // the pack it reads from, goes; the next editor loads it again.
    static void releaseProcessSkin();
    void buildEditorView();
    // A named sub-controller's object, null without one or of another class.
    CmObject* findController(const char* name, const char* className = nullptr);
    void refreshKeyboardMarks(bool ranges);
    // The options page hears the idle pass while the window is open.
    void installOptionsIdleTimer(bool install);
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

    // IVsEditor. The voices' calls (note-offs, keys, track ball, pedals,
    // learned controllers) come on the audio thread: they only store into the
    // audio record, which the idle pass applies to views and values.
    void onNoteOff(int32_t channel, int32_t key, int32_t unused, int32_t state) override;
    void setTrackBallX(int32_t channel, float value) override;
    void setTrackBallY(int32_t channel, float value) override;
    void onKeyEvent(int32_t channel, int32_t key, int32_t velocity, int32_t state) override;
    void onPedal(int32_t channel, int32_t type, bool on) override;
    void playKey(int32_t key, int32_t velocity, bool on) override;
    void onAllNotesOff() override;
    // IKeyboardPlayer: the keyboard's and the key-zone page's requests.
    void setRootKeyOfSelected(int32_t key) override;
    void showKeyMenu(const UPoint& where, int32_t key, int32_t velocity) override;
    void selectKeyZones(int32_t key, bool add, int32_t always1) override;
    bool onKeyboardWheel(const UPoint& where, float distance) override;
    KeyboardViewBase* getKeyboardView() const { return keyboardView; }
    void showBusy() override;
    void onControllerLearned(int32_t channel, int32_t controller, float value) override;
    // The key marked on the keyboard, -1 without one (or without a keyboard).
    int32_t getMarkedKey() override { return keyboardView ? keyboardView->getShownKey() : -1; }
    void onParameterChanged(int32_t hostIndex, float value) override;
    void onSpecialParameter(int32_t hostIndex, float value) override;
    // The quick controls bound to an effect target or a zone parameter follow it.
    void setControlValue(int32_t target, float value) override;
    void onZoneParameterChanged(VstSample* zone, int32_t parameter, float value) override;
    int32_t getCurrentPage() override { return currentPage; }
    void showEditorPage(int32_t page) override { showPage(page); }
    void onPluginOpened(bool firstOpen) override;
    void onProgramChanged(int32_t code) override;
    // The options page reads its values again.
    void updateOptions() override;
    bool setBatchFlag(bool flag) override;
    void setKeyZonesViewArea(double x, double y, double zoomX, double zoomY) override;
    // The key-zone page's pattern fill: kept in the settings ("keyzone", "PatternFill") and passed to the page.
    // Stores the choice and redraws the keyboard's zone marks.
    void setShowSampleRange(bool on);
    bool getShowSampleRange() const { return showSampleRange; }
    void setPatternFill(bool on);
    bool getBatchFlag() override { return batchFlag; }

    // Output configuration, version, manual and the memory warning. The
    // output numbers are stored for the plug-in's next creation; true when
    // they are unchanged or were stored.
    bool configureOutputs(int32_t mono, int32_t stereo, int32_t surround);
    // 0 load the bank as it is, 1 do not load it, 2 load it (the new numbers stored).
    int32_t confirmOutputConfiguration(int32_t mono, int32_t stereo, int32_t surround) override;
    // "3.5.0.593 - Built on Dec 17 2026": the plug-in's vendor version and the build date.
    void formatVersionText(std::string& text) const;
    void showVersionInfo() override;
    bool openManual() override;
    // Once per process, when physical memory ran low and no modal loop runs; true when shown.
    bool showOutOfRamWarning();

    // Program and bank files (TesselEditorFiles.cpp). A null patch is the current program.
    void clearAllPrograms();
    void clearProgram(VstSamplerPatch* patch, bool resetChannel);
    // False when the import dialog was cancelled.
    bool loadProgramFiles(VstSamplerPatch* target, bool asFolders);
    // False without a sampler or a patch.
    bool saveProgramFile(VstSamplerPatch* patch, bool withSamplesMode, bool copySamples);
    // True when at least one program was exported.
    bool exportBank(bool sixteenChannels, bool withSamples, bool asProgramFiles, const VstPath* destination = nullptr,
                    IVsExportHook* hook = nullptr);
    bool exportContentFile(bool sixteenChannels);
    bool repairProgramFiles();
    void repairProgramFile(const char* path);
    void showContentInfo();
    // The program menu's file rows ("Load Folder", "Save Folder", "Load
    // Program", "Save Folder with Samples", "Save Folder without Sample");
    // false for any other name.
    bool runProgramFileCommand(VstSamplerPatch* patch, const char* name);

    // Missing audio files: searched in a folder the user chooses (with the
    // extension modes when asked), around a file just loaded, and offered
    // once from the idle pass when files stayed missing.
    bool searchSamples(VstSample* zone, bool allFiles);
    bool searchInDirectories(const char* path, bool allFiles) override;
    bool askToSearchMissingSamples();

    // Files taken into programs: key low, key high, velocity low, velocity
    // high of the first file; a key of -1 means none was given.
    struct ImportRange
    {
        int32_t keyLow = -1, keyHigh = -1, velocityLow = 0, velocityHigh = 127;
    };
    // Where file i of a list goes (the mapping dialog's modes).
    enum ImportMapping : int32_t
    {
        kMapNone = -1,
        kMapChromatic = 0,
        kMapByNoteName = 1,
        kMapByNumber = 2,
        kMapWhiteKeys = 3,
        kMapBlackKeys = 4,
        kMapStacked = 5,
        kMapVelocityLayers = 6,
    };
    // "Import Sample": the open dialog, then the mapping or import dialog;
    // the range receives what the mapping dialog chose. False without a
    // sampler or target, or when a dialog was cancelled.
    bool importSamples(VstSamplerPatch* target, ImportRange& range, bool drumScript, bool clearFirst);
    // Imports the files in order into the target (null range: none given);
    // false without a sampler or files. Failures are reported once the
    // streaming manager's lock is released.
    bool loadFiles(VstSamplerPatch* target, const std::vector<std::string>& files, int32_t mode,
                   const ImportRange* range, bool useRootKey, bool merge, bool folderPerFile);
    // One file; the first new zone, or null (alerted, or kept for the running loadFiles).
    static VstSample* loadFileIntoPatch(TesselEditor* editor, VstSamplerPatch* patch, const char* path, int32_t mode,
                                        const ImportRange* range, bool useRootKey, bool merge, bool select);

    // A zone's file in an audio editor program (found at skin load, or
    // chosen) or in the host.
    bool findExternalAudioEditor();
    bool chooseExternalAudioEditor();
    // One zone, or every selected zone of the current program; the first
    // starts at once, the others one by one from the idle pass.
    bool openInExternalEditor(VstSample* zone);
    bool writeVstXmlProgram(VstSample* zone);
    // The program's full path, empty when none was found or chosen.
    std::string getExternalEditorText() const;
    // The program's argument vector for a zone (each marker one argument);
    // empty for a zone without a file or with one inside a content file.
    static std::vector<std::string> externalEditorArguments(const std::string& program, VstSample& zone);
    bool hasPendingEditorStarts() const { return !pendingEditorStarts.empty(); }
    void startPendingEditors();
    static constexpr const char* kManualFile = "Tessel_1_Manual.pdf";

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

    static constexpr int32_t kLearnTag = 203;
    static constexpr int32_t kLearningTag = 204;
    static constexpr int32_t kFxUsedTag = 205;
    static constexpr int32_t kDiskStatusResetTag = 206;
    static constexpr int32_t kMidiActivityTag = 207;
    static constexpr int32_t kDiskStatusTag = 223;
    static constexpr int32_t kVoicesTag = 240;
    static constexpr int32_t kPerformanceTag = 241;
    static constexpr int32_t kKeyzoneLockedTag = 242;
    static constexpr int32_t kProgramNameTag = 243;
    static constexpr int32_t kSampleNameTag = 244;
    static constexpr int32_t kProgramListTag = 245;
    static constexpr int32_t kSampleListTag = 246;
    static constexpr int32_t kSampleOutputTag = 247;
    static constexpr int32_t kCategoryTag = 248;
    static constexpr int32_t kSubCategoryTag = 249;
    static constexpr int32_t kAboutTag = 253;
    // Idle passes between two refreshes of the status read-outs.
    static constexpr int32_t kStatusInterval = 32;
    // The key maps are looked at at least this often when nothing that could
    // write zones ran (an edit of another thread's).
    static constexpr uint32_t kKeyMapLookMs = 500;
    static constexpr int32_t kSostenutoPedalTag = 250;
    static constexpr int32_t kSoftPedalTag = 251;
    static constexpr int32_t kSustainPedalTag = 252;

    // What the idle pass took from the audio record (the keyboard view and
    // the track ball draw from it).
    // The velocity a key of the edited channel shows (0 released).
    int32_t getKeyState(int32_t key) const { return key >= 0 && key < 128 ? shownKeys[key] : 0; }
    // The track ball's position, 0 to 1 each.
    double getTrackBallX() const { return trackBallX; }
    double getTrackBallY() const { return trackBallY; }
    // The controller number the sampler's MIDI learn heard last, -1 for none.
    int32_t getLearnedController() const { return learnedController.load(std::memory_order_acquire); }
    // Takes the learned controller number and leaves -1 in its place.
    int32_t takeLearnedController() { return learnedController.exchange(-1, std::memory_order_acq_rel); }
    // The editor's own values (the skin binds them by name).
    UValue* getEditorValue(int32_t tag) { return values.getValueByTag(tag); }
    UValueContainer& getEditorValues() { return values; }
    // The periodic refresh of the read-outs (voices, effects, performance, disk).
    void updateStatusDisplay();
    // RAMTrim: on, the voices record the zones played; off, recording stops
    // and, once the user agrees, every channel's program gives back the
    // audio of the zones nobody played.
    void setRamTrimRecording(bool on);
    // A zone's audio file found again (locate) or exchanged (replace) through
    // the open dialog; true when the zone took the chosen file. A file that
    // cannot be opened leaves the zone as it was.
    bool locateOrReplaceSample(VstSample* zone, bool locate, bool takeTuning, bool resetOffsets);
    // "Play" holds its note this long on the platform clock; the idle pass lets it go.
    static constexpr uint32_t kPlayHoldMs = 1000;
    // The key "Play" holds, -1 for none.
    int32_t getPlayedKey() const { return playedKey; }
    // Lets the held key go once its time is up, or at once.
    void releasePlayedKey(bool now);
    // Menu fillers. Output commands are first output channels relative to
    // base; the effect inputs take the commands below base.
    void fillOutputMenu(UMenu* menu, int32_t kind, int32_t base, CmObject* target);
    // Returns the marked zone's command, -1 without it; number runs across the tree.
    int32_t fillSampleMenu(VstSamplerPatch* patch, UMenu* menu, VstSample* marked, int32_t& number);
    static void fillSubCategoryMenu(UMenu* menu, int32_t category, CmObject* target, int32_t base, bool withAll);
    static void fillCategoryMenu(UMenu* menu, CmObject* target, bool withSubMenus, bool withAll);
    // The program chooser: "07. name", "12. name [3]" (the MIDI channel of a slot playing it).
    static std::string programChooserText(int32_t number, const char* name, int32_t midiChannel);
    void fillProgramMenu(UMenu* menu);

    // The slot the audio thread compares channels with; follows the sampler
    // on every edited-channel change.
    void followEditChannel();
    // Applies what the audio thread stored; the idle pass runs it.
    void applyAudioRecord();

protected:
    // The track ball a subclass made for the skin's "trackBall" view (the window owns it).
    void setTrackBallView(CTrackBall* view) { trackBall = view; }
    CTrackBall* getTrackBallView() const { return trackBall; }
    FControllerList& controllerList() { return controllers; }

private:
    void selectZonesForKey(VstSamplerPatch* patch, const KeyEvent& event);
    void selectZonesBelow(VstSamplerPatch* patch, const KeyEvent& event, VstSample*& first);
    void selectZonesOnKey(VstSamplerPatch* patch, int32_t key, bool select, VstSample*& first);
    static uint64_t pack(int32_t channel, int32_t key, int32_t velocity);
    static KeyEvent unpack(uint64_t word);
    void onIdlePass();
    void setPedalValue(int32_t tag, bool on);
    void onEditorValueChanged(UValue* value);
    // Lights or clears a channel's activity lamp without the click's reaction
    // (editing that channel).
    void showChannelActivity(int32_t channel, bool on);
    bool showingActivity = false;
    void refreshEditorValues(int32_t code);
    // The header's Output box from the edited zone's output as the zone holds it now.
    void showZoneOutput();
    void updateSelectionStatus();
    VstSample* findZoneByCommand(VstSamplerPatch* patch, int32_t command);
    int32_t totalOutputChannels() const;
    // The MIDI channel (0 to 15) the voices of a sampler slot listen on; -1 without voices.
    int32_t slotMidiChannel(int32_t slot) const;
    // The program the edited patch belongs to, null without one.
    VstSamplerPatch* currentProgram() const;
    // Favourite 1 to 5 (slot 0 to 4) takes a typed name.
    void renameFavourite(int32_t slot);
    bool isEditChannel(int32_t channel) const;
    // Settings, volume 1.0, pan 0.5 and no output of a sampler slot.
    void resetChannel(int32_t channel);
    // Loads one program file into a program or a folder (merging when asked).
    bool loadProgramFileInto(VstSamplerPatch* target, const char* path, bool merge);

    // Everything the audio thread hands to the GUI, each field one atomic
    // word: no lock, no allocation, and the idle pass never sees half an event.
    struct AudioRecord
    {
        std::atomic<int32_t> editChannel{0};
        // Velocity per key of the edited channel (0 released), and a change count.
        std::atomic<uint8_t> keys[128] = {};
        std::atomic<uint32_t> keysChanged{0};
        // Bit t: pedal type t is down; bit 8 + t: it changed since the last pass.
        std::atomic<uint32_t> pedals{0};
        // Bit 32: a new position waits; bits 0-31: the float.
        std::atomic<uint64_t> trackBall[2] = {};
    };
    void spinStep();
    // A played key or velocity goes into the key control that holds the
    // mouse; true when the key was taken so.
    bool playIntoHeldControl(int32_t key, int32_t velocity);
    // Loads again what RAMTrim released: of one program, or of every channel's.
    void reloadRamTrimmed(VstSamplerPatch* patch, bool skipMuted);
    void reloadRamTrimmedChannels();
    bool settingLearnBack = false;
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
    // Held by the controller list.
    VsTopEditor* topEditor = nullptr;
    CTrackBall* trackBall = nullptr;
    int32_t currentPage = kMacroPage;
    std::atomic<uint64_t> keyEvent;
    std::atomic<int32_t> learnedController{-1};
    AudioRecord audio;
    uint32_t keysShownAt = 0;
    uint8_t shownKeys[128] = {};
    double trackBallX = 0.5, trackBallY = 0.5;
    int32_t idleCounter = 0;
    // What had run when the key maps were last looked at, and when.
    uint64_t keyMapsLookedAfter = ~0ull;
    uint32_t keyMapsLookedAt = 0;
    bool showSampleRange = true;
    bool savedSelectMode = true;
    bool commandFromKeys = false;
    bool contextMenuOpen = false;
    // The open menu's target (not counted): a command drops it once the
    // target has left the tree (an undo, a load while the popup runs).
    VstSamplerPatch* menuPatch = nullptr;
    VstSample* menuZone = nullptr;
    bool menuTargetLeft = false;
    int32_t menuKey = 48;
    int32_t playedKey = -1;
    uint32_t playedKeyReleaseAt = 0;
    // Shows a built menu at a screen point with the target set; answers the chosen tag (0 none).
    int32_t runContextMenu(UMenu* menu, const UPoint& where, bool quietLoads);
    void clearMenuTarget() { menuPatch = nullptr, menuZone = nullptr; }
    // The program that holds the target (a patch or a zone), the current one without a target.
    VstSamplerPatch* commandPatch() const;
    VstSample* commandZone() const;
    // "Edit in <host>" when the host edits files, else the external editor's entry when allowed.
    void addEditElsewhere(UMenu* menu, bool externalAllowed);
    bool runEditCommand(const char* name, bool& handled);
    bool runNavigateCommand(const char* name, bool& handled);
    bool runKeyzoneCommand(const char* category, const char* name);
    void stepChannel(int32_t direction);
    bool stepZone(int32_t direction);
    bool batchFlag = false;
    // Paths that failed to import while loadFiles holds the streaming lock.
    std::vector<std::string>* importFailures = nullptr;
    void setExternalEditorPath(const char* text);
    FNPath* externalEditorPath = nullptr;
    std::vector<std::vector<std::string>> pendingEditorStarts;
    uint32_t nextEditorStartAt = 0;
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

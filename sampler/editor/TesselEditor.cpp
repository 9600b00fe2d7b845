#include "sampler/editor/TesselEditor.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <algorithm>

#include "framework/core/FDependencies.h"
#include "framework/core/FString.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/draw/UResourceRef.h"
#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/value/UFloatValue.h"
#include "framework/gui/window/UApplication.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UProgress.h"
#include "framework/gui/window/UScheme.h"
#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/gui/window/UKeyCode.h"
#include "platform/IdlePath.h"
#include "sampler/editor/CTrackBall.h"
#include "sampler/editor/EditorToolkit.h"
#include "sampler/editor/TesselChildWindow.h"
#include "sampler/editor/VSTPluginApplication.h"
#include "sampler/editor/VstSamplerParameter.h"
#include "framework/foundation/FDefaults.h"
#include "sampler/editor/VsEditorController.h"
#include "sampler/editor/VsKeyZonesController.h"
#include "sampler/editor/VsQuickControlsEditor.h"
#include "sampler/editor/VsOptionsEditorController.h"
#include "sampler/editor/VsTopEditor.h"
#include "sampler/editor/VstPanelController.h"
#include "platform/gui/Window.h"
#include "sampler/engine/Voicer.h"
#include "sampler/engine/VstSample.h"
#include "sampler/kernels/VstSamplerVoices.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

const char* const TesselEditor::kPageNames[kPageCount] = {"globalEditor", "keyzonesEditor", "loopEditor",
                                                           "soundEditor",  "importEditor",   "optionsEditor",
                                                           "macroEditor"};

namespace tesseleditor {

// One skin for every editor of the process.
bool processSkinLoaded = false;
constexpr const char* kEmbeddedSkin = "TesselSkin";

UIWizard* wizard()
{
    UIWizard* current = UIWizard::getCurrent();
    return current ? current : UIWizard::instance();
}

// The pack beside the module file itself (a link to it changes nothing), so
// a skin installed with the plug-in wins; else the one the module carries.
// The application's loading checks it with the skin manager, takes its
// compiled cache and chooses its colour theme.
void loadSkinDescription(UIWizard* w)
{
    bool loaded = false;
    if (FNPath* pack = getPluginResourcePath()) {
        UApplication* application = UApplication::getInstance();
        loaded = application && w == UIWizard::instance() ? application->loadSkin(*pack, false)
                                                          : w->loadSkinFromPath(*pack);
        pack->release();
    }
    if (!loaded) {
        UResourceRef embedded(UResourceRef::kData, kEmbeddedSkin);
        w->loadSkin(embedded);
    }
}

} // namespace tesseleditor

using namespace tesseleditor;

// ---- VstSamplerEditor ---------------------------------------------------------------------

VstSamplerEditor::VstSamplerEditor(VstSampler* sampler) : VSTPluginEditor(sampler), sampler(sampler)
{
    char rewire[] = "QuillmarkRewireSlaveMode";
    if (sampler && sampler->canHostDo(rewire) == 1)
        pluginFormat = kVsFormatReWire;
}

VstSamplerEditor::~VstSamplerEditor() = default;

// ---- TesselEditor: construction -----------------------------------------------------------

TesselEditor::TesselEditor(VstSampler* sampler) : VstSamplerEditor(sampler), keyEvent(pack(-1, -1, -1)) {}

TesselEditor::~TesselEditor()
{
    TesselEditor::close();
    // Views of a window released later may still hold our values.
    for (int32_t i = 0; i < values.countValues(); ++i)
        if (auto* value = cmCast<UValue>(values.getValueAt(i)))
            value->setTarget(nullptr, value->getTag(), false);
    if (FMessenger* messenger = FMessenger::getInstance())
        messenger->cancelMessages(this);
    if (idleReceiver)
        if (UController* c = UController::getInstance())
            c->removeIdleReceiver(this);
    if (externalEditorPath)
        externalEditorPath->release();
    topEditor = nullptr;
    while (controllers.countControllers() > 0)
        controllers.removeController(controllers.getControllerAt(0));
}

uint64_t TesselEditor::pack(int32_t channel, int32_t key, int32_t velocity)
{
    return uint64_t(uint16_t(channel)) | uint64_t(uint16_t(key)) << 16 | uint64_t(uint16_t(velocity)) << 32;
}

TesselEditor::KeyEvent TesselEditor::unpack(uint64_t word)
{
    return {int16_t(word & 0xFFFF), int16_t((word >> 16) & 0xFFFF), int16_t((word >> 32) & 0xFFFF)};
}

TesselChildWindow* TesselEditor::getChildWindow() const { return static_cast<TesselChildWindow*>(window); }

// ---- the host's side ------------------------------------------------------------------------

void TesselEditor::getRect(URect& out) { out = URect(0, 0, kWidth, currentPage == kMacroPage ? kMacroHeight : kFullHeight); }

bool TesselEditor::open(uintptr_t parentWindow)
{
    // Without the plug-in's GUI (its application and controller) there is nothing to show.
    if (window || !UController::getInstance())
        return false;
    ensureSkinLoaded();
    URect r;
    getRect(r);
    auto* w = new (std::nothrow) TesselChildWindow(parentWindow, r, this);
    if (!w)
        return false;
    // A parent that names no window (or none at all) opens nothing.
    if (!w->createNativeWindow()) {
        w->destroy();
        return false;
    }
    window = w;
    w->setController(this);
    buildEditorView();
    w->show();
    idleCounter = 0;
    installOptionsIdleTimer(true);
    return true;
}

void TesselEditor::installOptionsIdleTimer(bool install)
{
    auto* options = dynamic_cast<IIdleTimerInstaller*>(findController("options"));
    if (!options)
        return;
    if (install)
        options->installIdleTimer();
    else
        options->removeIdleTimer();
}

void TesselEditor::updateOptions()
{
    if (auto* options = cmCast<VsOptionsEditorController>(findController("options")))
        options->refreshValues();
}

void TesselEditor::close()
{
    releasePlayedKey(true);
    if (!window) {
        VSTPluginEditor::close();
        return;
    }
    installOptionsIdleTimer(false);
    UController* c = UController::getInstance();
    UWindow* w = window;
    bool held = false;
    if (c && c->getDesktop()) {
        // Open modal dialogs go first, and the loops running them end, so
        // that they unwind before anything of ours goes; the window itself is
        // released in a later idle step, once those loops have left.
        if (c->isInModalLoop()) {
            c->stopAllModalLoops();
            w->addRef();
            held = true;
        }
        UView* plane = c->getDesktop()->getPlane(UDesktop::kModalPlane);
        while (!plane->getSubViews().empty()) {
            auto* modal = static_cast<UWindow*>(plane->getSubViews().back());
            modal->destroy();
            if (!plane->getSubViews().empty() && plane->getSubViews().back() == modal)
                plane->removeView(modal);
        }
    }
    // Without pumping: what is queued must not reach an editor on its way out.
    if (auto* panels = cmCast<VstPanelController>(findController("panels")))
        panels->closeAllPanels(false);
    auto* child = static_cast<TesselChildWindow*>(w);
    child->setController(nullptr);
    child->forgetEditor();
    VSTPluginEditor::close();
    resetViews();
    parameterValues.removeAll();
    if (held) {
        // The views know the editor as their controller; the editor may go
        // before the window does (a host ending the plug-in from that idle).
        w->removeAllViews();
        c->releaseLater(w);
    }
}

// ---- skin, pages and views ---------------------------------------------------------------

bool TesselEditor::loadSkin()
{
    ensureSkinLoaded();
    return createEditorState();
}

void TesselEditor::deferSkinLoad()
{
    UIWizard* w = wizard();
    w->addCondition("Windows");
    if (!processSkinLoaded && !w->isDescriptionDeferred()) {
        if (w->hasDescription())
            processSkinLoaded = true;
        else
            w->deferDescription([w] { loadSkinDescription(w); });
    }
    skinLoaded = processSkinLoaded;
}

void TesselEditor::releaseProcessSkin()
{
    processSkinLoaded = false;
    UIWizard::instance()->setDescription(nullptr);
}

bool TesselEditor::ensureSkinLoaded()
{
    if (skinLoaded)
        return true;
    UIWizard* w = wizard();
    w->addCondition("Windows");
    // A deferred load runs in hasDescription.
    if (!processSkinLoaded && !w->hasDescription())
        loadSkinDescription(w);
    processSkinLoaded = processSkinLoaded || w->hasDescription();
    skinLoaded = processSkinLoaded;
    if (skinLoaded && valuesCreated)
        readSampleRangeChoice();
    return skinLoaded;
}

bool TesselEditor::createEditorState()
{
    createEditorValues();
    if (!topEditor) {
        auto* tips = new VsToolTipDisplay;
        controllers.addController("tipDisplay", tips);
        tips->release();
        topEditor = new VsTopEditor(this);
        controllers.addController("topEditor", topEditor);
        topEditor->release(); // the list holds it
        auto* keyzones = new VsKeyZonesController(this);
        controllers.addController("keyzones", keyzones);
        keyzones->release();
    }
    values.addValue(this, kRelativeEditTag, "RelativeEditMode");
    const bool selectEdit = sampler && sampler->isSelectEditMode();
    values.addValue(this, kSelectEditTag, "SelectEditMode")->setValue(selectEdit ? 1 : 0);
    values.addIntValue(this, kSelectionStatusTag, "SelectionStatus", 0, 3);
    savedSelectMode = selectEdit;
    for (int32_t i = 0; i < kPageCount; ++i)
        values.addValue(this, kPageButtonTag + i, kPageNames[i]);
    showPage(kMacroPage);
    createController();
    readStoredEditorSettings();
    // The program's and the edited zone's names, lamps and choosers as the
    // sampler has them now, told to the page controllers too.
    onProgramChanged(kVsProgramChanged);
    onProgramChanged(kVsEditZoneChanged);
    refreshEditorValues(kVsEditChannelChanged);
    findExternalAudioEditor();
    if (!idleReceiver)
        if (UController* c = UController::getInstance()) {
            c->addIdleReceiver(this);
            idleReceiver = true;
        }
    return true;
}

bool TesselEditor::showPage(int32_t index)
{
    if (index < 0 || index >= kPageCount)
        return false;
    UScheme::setCurrent(UScheme::getDefault());
    for (int32_t i = 0; i < kPageCount; ++i)
        if (UValue* button = values.getValueByTag(kPageButtonTag + i))
            button->setValue(i == index ? 1 : 0);
    if (!window) {
        currentPage = index;
        return true;
    }
    if (pageFrame && !pageFrame->getSubViews().empty() && index == currentPage)
        return true;
    // Only the layout's size concerns the host: a page of the same layout
    // (and the page the new layout's frame builds inside this call) asks nothing.
    const bool layoutChanges = (currentPage == kMacroPage) != (index == kMacroPage);
    UController* c = UController::getInstance();
    const bool wasBusy = c && c->setInProgress(true);
    if (currentPage != kMacroPage && index != kMacroPage) {
        currentPage = index;
        if (pageFrame) {
            pageFrame->removeAllViews();
            if (UView* page = wizard()->createViewFromTemplate(kPageNames[index], this, nullptr))
                pageFrame->addView(page);
        }
    } else {
        if (currentPage == kMacroPage && savedSelectMode)
            if (UValue* select = values.getValue("SelectEditMode")) {
                select->setValue(1);
                if (sampler)
                    sampler->setSelectEditMode(true);
            }
        currentPage = index;
        buildEditorView();
        refreshKeyboardMarks(true);
        refreshKeyboardMarks(false);
    }
    if (currentPage == kMacroPage) {
        UValue* select = values.getValue("SelectEditMode");
        savedSelectMode = select && select->getValue() > 0;
        if (savedSelectMode) {
            select->setValue(0);
            if (sampler)
                sampler->setSelectEditMode(false);
        }
        if (CmObject* macro = findController("macro")) {
            FMessage options("updateOptions");
            macro->notify(options);
        }
    }
    if (layoutChanges)
        resizeHostWindow();
    if (!spin.done && !spin.running) {
        spin.angle = 0.0;
        if (trackBall) {
            spin.savedX = trackBall->x;
            spin.savedY = trackBall->y;
        }
        spin.running = true;
    }
    if (c)
        c->setInProgress(wasBusy);
    return true;
}

void TesselEditor::resizeHostWindow()
{
    URect r;
    getRect(r);
    char sizeWindow[] = "sizeWindow";
    hostSized = sampler && sampler->canHostDo(sizeWindow) == 1 && sampler->sizeWindow(r.getWidth(), r.getHeight());
    if (auto* w = getChildWindow())
        w->setSize(r.getWidth(), r.getHeight());
}

void TesselEditor::buildEditorView()
{
    if (!window)
        return;
    window->removeAllViews();
    resetViews();
    if (UView* view = wizard()->createViewFromTemplate(currentPage == kMacroPage ? "macroEditor" : "editor", this,
                                                       nullptr))
        window->addView(view);
}

void TesselEditor::resetViews()
{
    if (topEditor)
        topEditor->resetViews();
    keyboardView = nullptr;
    pageFrame = nullptr;
    trackBall = nullptr;
}

UView* TesselEditor::createView(UIViewElement* element, UIDescription*)
{
    if (!element || !element->isTag(UITag::kView))
        return nullptr;
    const FString& name = element->getName();
    if (name.equals("editorFrame") && !pageFrame) {
        FTypes::Rect r;
        element->getRect(r);
        pageFrame = new (std::nothrow) UView(URect(r.left, r.top, r.right, r.bottom), FString("editorFrame"));
        if (pageFrame)
            showPage(currentPage);
        return pageFrame;
    }
    if (name.equals("keyboard") && !keyboardView) {
        FTypes::Rect r;
        element->getRect(r);
        auto* keyboard = new (std::nothrow) KeyboardView(CRect(r.left, r.top, r.right, r.bottom), this, sampler);
        if (!keyboard)
            return nullptr;
        UColor first, second;
        if (UScheme* scheme = UScheme::getCurrent();
            scheme && scheme->findNamedColor("kbUsedKey1", first) && scheme->findNamedColor("kbUsedKey2", second)) {
            keyboard->zoneColor1 = CColor{uint8_t(first.getRed() >> 8), uint8_t(first.getGreen() >> 8),
                                          uint8_t(first.getBlue() >> 8), 255};
            keyboard->zoneColor2 = CColor{uint8_t(second.getRed() >> 8), uint8_t(second.getGreen() >> 8),
                                          uint8_t(second.getBlue() >> 8), 255};
        }
        // C1 at the left at the middle size until the key-zone page's navigation sets the area.
        CViewArea area;
        area.x = 36.0 / 128;
        area.zoomX = 0.5;
        keyboard->setViewArea(area);
        keyboardView = keyboard;
        // The keys sounding now, as the last idle pass took them.
        for (int32_t k = 0; k < 128; ++k)
            if (shownKeys[k])
                keyboard->setKeyPlayed(k, true);
        refreshKeyboardMarks(true);
        refreshKeyboardMarks(false);
        return keyboard;
    }
    return nullptr;
}

CmObject* TesselEditor::findController(const char* name, const char* className)
{
    IController* found = getController(name);
    CmObject* object = found ? found->getObject() : nullptr;
    if (object && className && !object->isTypeOf(className))
        return nullptr;
    return object;
}

namespace tesseleditor {
// The first zone of the program or its folders whose key range holds the key.
VstSample* zoneOnKey(VstSamplerPatch* patch, int32_t key)
{
    for (int32_t i = 0; i < patch->getChildCount(); ++i)
        if (VstSamplerPatch* child = patch->getChild(i))
            if (VstSample* found = zoneOnKey(child, key))
                return found;
    for (int32_t i = 0; i < patch->getSampleCount(); ++i)
        if (VstSample* zone = patch->getSample(i); zone && key >= zone->keyLow && key <= zone->keyHigh)
            return zone;
    return nullptr;
}
} // namespace tesseleditor

void TesselEditor::refreshKeyboardMarks(bool ranges)
{
    // Nothing to mark without the on-screen keyboard.
    if (!keyboardView)
        return;
    VstSamplerPatch* program = currentProgram();
    if (ranges) {
        // Key switches numbered 1, 2 ... and the keyboard ranges' keys -1, -2 ..., each in key order.
        keyboardView->clearKeyMarkers();
        uint8_t switches[128] = {}, ranges[128] = {};
        if (program) {
            program->markKeySwitchKeys(switches);
            program->markKeyboardRangeKeys(ranges);
        }
        int8_t switchNumber = 0, rangeNumber = 0;
        for (int32_t k = 0; k < 128; ++k) {
            if (switches[k] && switchNumber < 127)
                keyboardView->setKeyMarker(k, ++switchNumber);
            if (ranges[k] && rangeNumber > -128)
                keyboardView->setKeyMarker(k, --rangeNumber);
        }
    } else if (showSampleRange) {
        keyboardView->clearKeyZones();
        for (int32_t k = 0; program && k < 128; ++k)
            if (VstSample* zone = tesseleditor::zoneOnKey(program, k))
                keyboardView->setKeyZone(k, int64_t(reinterpret_cast<uintptr_t>(zone)));
        keyboardView->setDirty(true);
    }
    keyboardView->invalidateInParent();
}

bool TesselEditor::checkCondition(const char* name)
{
    if (!name)
        return false;
    if (std::strcmp(name, "isGlobalEditor") == 0)
        return currentPage == kGlobalPage;
    if (std::strcmp(name, "isSoundEditor") == 0)
        return currentPage == kSoundPage;
    if (std::strcmp(name, "isMacroEditor") == 0)
        return currentPage == kMacroPage;
    return std::strcmp(name, "RAMTrimOption") == 0;
}

// ---- values -------------------------------------------------------------------------------

UValue* TesselEditor::getParameter(const char* name)
{
    if (!name || !*name)
        return nullptr;
    if (UValue* own = values.getValue(name))
        return own;
    if (std::strncmp(name, "param:", 6) != 0)
        return nullptr;
    const char* wanted = name + 6;
    if (UValue* known = parameterValues.getValue(wanted))
        return known;
    // The names whole, as the editor knows them: the hosts see them cut to 8 bytes.
    std::string title;
    for (int32_t index = 0; sampler && index < VstSampler::kEditorParameterCount; ++index)
        if (sampler->getEditorParameterName(index, title) && title == wanted)
            return getParameterValue(index);
    return nullptr;
}

UValue* TesselEditor::getParameterValue(int32_t index)
{
    if (UValue* known = parameterValues.getValueByTag(index))
        return known;
    return createParameterValue(index);
}

UValue* TesselEditor::createParameterValue(int32_t index)
{
    std::string title;
    if (!sampler || !sampler->getEditorParameterName(index, title))
        return nullptr;
    // The modulation amounts can show semitones.
    const bool amount = index >= 160 && index <= 171;
    VstSamplerParameter* value = amount ? new (std::nothrow) VstAmountParameter(sampler, index)
                                        : new (std::nothrow) VstSamplerParameter(sampler, index);
    if (!value)
        return nullptr;
    if (index >= VstSampler::kFirstZoneParameter)
        value->setEnabled(sampler->getEditSample() != nullptr);
    return parameterValues.addExistingValue(this, index, title.c_str(), value);
}

void TesselEditor::update(CmObject* sender, int32_t code)
{
    // Only the editor's own values: the host parameters' values have tags of their own.
    auto* value = cmCast<UValue>(sender);
    if (!value || code != kChanged || values.indexOfValue(value) < 0) {
        VstSamplerEditor::update(sender, code);
        return;
    }
    const int32_t tag = value->getTag();
    if (tag >= kPageButtonTag && tag < kPageButtonTag + kPageCount) {
        // After the current event: the click that made it may still be on its
        // way through the views. With the modifiers of the click: Ctrl may be
        // let go before the message comes.
        if (FMessenger* messenger = FMessenger::getInstance()) {
            auto* message = new FMessage("setEditor");
            message->setIntAttribute("select", tag - kPageButtonTag);
            const UController* c = UController::getInstance();
            message->setIntAttribute("modifiers", c ? c->getModifiers() : 0);
            messenger->postMessage(this, message);
        }
    } else if (tag == kRelativeEditTag && sampler) {
        sampler->setRelativeEditMode(value->getValue() > 0);
    } else if (tag == kSelectEditTag && sampler) {
        sampler->setSelectEditMode(value->getValue() > 0);
        updateSelectionStatus();
    } else if (tag > kSelectionStatusTag && tag <= kAboutTag) {
        onEditorValueChanged(value);
    }
}

// ---- messages -----------------------------------------------------------------------------

// An "Edit"/"Delete" fired by the Backspace key.
static bool isBackspaceDelete(FMessage& message)
{
    auto* action = cmCast<GAction>(message.getObjectAttribute("Action"));
    return action && action->getCategory().equals("Edit") && action->getName().equals("Delete") &&
           action->getInt("KeyCommand") == UKeyCode(0, UKeyCode::kBackspace, 0).toInt();
}

TESSEL_IDLE_PATH int32_t TesselEditor::notify(FMessage& message)
{
    // The message of every idle pass first: it is by far the most frequent.
    if (message.isNamed("Idle")) {
        onIdlePass();
        return 0;
    }
    if (message.isNamed("Interpret")) {
        if (!passingInterpret)
            if (UController* c = UController::getInstance())
                if (UView* focus = c->getFocusView()) {
                    // The keys give Backspace to "Delete", which a browser's
                    // view would take as a delete from disk: there it goes up.
                    if (isBackspaceDelete(message) && focus->isTypeOf("GTreeViewerBase"))
                        if (GCommandManager* manager = GCommandManager::getGlobal()) {
                            auto* up = new GAction("Browser", "Up");
                            manager->sendInterpret(up);
                            up->release();
                            return 1;
                        }
                    passingInterpret = true;
                    const int32_t answer = focus->notify(message);
                    passingInterpret = false;
                    if (answer == 1)
                        return 1;
                }
        if (auto* action = cmCast<GAction>(message.getObjectAttribute("Action"))) {
            commandFromKeys = !contextMenuOpen;
            const bool done = interpretCommand(action->getCategory().text(), action->getName().text());
            commandFromKeys = false;
            if (done)
                return 1;
        }
        return CmObject::notify(message);
    }
    if (message.isNamed("RightMouseClick")) {
        CmObject* view = message.getObjectAttribute("MouseView");
        if (!view)
            return CmObject::notify(message);
        // Our toolkit's views are framework views too: a toolkit view other than the frame answers for itself.
        if (!view->isTypeOf("CFrame") && view->isTypeOf("CView")) {
            auto* toolkitView = static_cast<CView*>(view);
            UPoint where;
            toolkitView->getMousePosition(where);
            return toolkitView->onRightClick(where) ? 1 : 0;
        }
        // A browser's tree or folder view shows the menu of the node under the pointer.
        if (view->isTypeOf("GTreeViewerBase"))
            return 0;
        for (const char* background : {"CFrame", "UImage", "UBaseView", "UView", "UChildWindow"})
            if (view->isTypeOf(background))
                return buildGlobalMenu() ? 1 : -1;
        return CmObject::notify(message);
    }
    if (message.isNamed("Focus"))
        return topEditor ? topEditor->notify(message) : 0;
    if (message.isNamed("setEditor")) {
        const int32_t page = message.getIntAttribute("select");
        // A page button's click sends its own (the controller's may have
        // moved on since); another sender means the modifiers held now.
        const UController* c = UController::getInstance();
        const int64_t modifiers = message.hasAttribute("modifiers") ? message.getIntAttribute("modifiers")
                                  : c                               ? c->getModifiers()
                                                                    : 0;
        auto* panels = page == kImportPage ? cmCast<VstPanelController>(findController("panels")) : nullptr;
        if (page == kImportPage && (modifiers & kModifierCtrl)) {
            // The browser opens as a floating panel, the page staying; a
            // second Ctrl+click closes it again.
            if (panels && !panels->closePanel("importBrowserWindow"))
                panels->showPanel("importBrowserWindow");
            if (UValue* button = values.getValueByTag(kPageButtonTag + kImportPage))
                button->setValue(currentPage == kImportPage ? 1 : 0);
            return 1;
        }
        // The Browser page takes the browser back from its floating panel.
        if (panels)
            panels->closePanel("importBrowserWindow");
        showPage(page);
        return 1;
    }
    if (message.isNamed("MenuSelect")) {
        CmObject* item = message.getObjectAttribute("MenuItem");
        return item ? (onMenuItem(item) ? 1 : 0) : -1;
    }
    return CmObject::notify(message);
}

// ---- idle ---------------------------------------------------------------------------------

TESSEL_IDLE_PATH void TesselEditor::onIdlePass()
{
    // Inside the host's idle call the plug-in did its idle work a moment ago.
    if (sampler && !sampler->takeFreshIdleWork())
        sampler->processIdle();
    // What the editor's commands changed of the zones' ranges, roots and
    // triggers reaches the key maps here at the latest. Only a window message,
    // a posted or deferred delivery or a host call can have run a command:
    // a pass after none of them skips the look at every part's zones, all
    // but now and then.
    if (VstSamplerVoices* voices = sampler ? sampler->getVoices() : nullptr) {
        const FMessenger* messenger = FMessenger::getInstance();
        const UController* c = UController::getInstance();
        const uint64_t ran = (c ? c->getMessagesRun() : platform::dispatchedMessages()) +
                             FDependencies::deliveredDeferred() + (messenger ? messenger->deliveredCount() : 0) +
                             sampler->getEditingHostCalls();
        const uint32_t now = platform::tickCount();
        if (ran != keyMapsLookedAfter || now - keyMapsLookedAt >= kKeyMapLookMs) {
            keyMapsLookedAfter = ran;
            keyMapsLookedAt = now;
            voices->refreshKeyMaps();
        }
    }
    applyAudioRecord();
    if (window && ++idleCounter >= kStatusInterval) {
        idleCounter = 0;
        updateStatusDisplay();
    }
    // Take the stored key event, leaving the channel for the next one.
    uint64_t word = keyEvent.load(std::memory_order_acquire);
    KeyEvent event = unpack(word);
    while (event.key >= 0 || event.velocity != -1) {
        if (keyEvent.compare_exchange_weak(word, pack(event.channel, -1, -1), std::memory_order_acq_rel)) {
            const bool taken = playIntoHeldControl(event.key, event.velocity);
            if (event.key >= 0 && !taken && sampler && sampler->isKeyActivatingSample())
                selectZonesForKey(sampler->getEditPatch() ? sampler->getEditPatch()->getProgramPatch() : nullptr,
                                  event);
            break;
        }
        event = unpack(word);
    }
    if (spin.running)
        spinStep();
    startPendingEditors();
    releasePlayedKey(false);
}

namespace tesseleditor {

// Host parameters that hold a key or a velocity of the edited zone.
constexpr int32_t kRootKeyParameter = 147, kNoteLowParameter = 204, kNoteHighParameter = 205;
constexpr int32_t kVelocityLowParameter = 202, kVelocityHighParameter = 203;

// The played number goes into a key control: a key value shown as note
// names takes keys, one shown as numbers velocities; the zone's parameters
// by what they hold.
bool playIntoValue(UValue* value, int32_t number, bool isKey)
{
    if (!value || number < 0 || number > 127)
        return false;
    if (value->isTypeOf(VsKeyValue::kClassName)) {
        auto* keyValue = static_cast<VsKeyValue*>(value);
        if (keyValue->getMode() != (isKey ? VsKeyValue::kNoteNames : VsKeyValue::kNumbers))
            return false;
        value->beginEdit();
        if (isKey)
            value->setValue(number);
        else
            value->setNormalized(float(number) / 127.0f);
        value->endEdit();
        return true;
    }
    if (!cmCast<VstSamplerParameter>(value))
        return false;
    const int32_t index = value->getTag();
    const bool holds = isKey ? (index == kRootKeyParameter || index == kNoteLowParameter || index == kNoteHighParameter)
                             : (index == kVelocityLowParameter || index == kVelocityHighParameter);
    if (!holds)
        return false;
    value->beginEdit();
    value->setNormalized(float(number) / 127.0f);
    value->endEdit();
    return true;
}

} // namespace tesseleditor

bool TesselEditor::playIntoHeldControl(int32_t key, int32_t velocity)
{
    UController* c = UController::getInstance();
    auto* control = c ? cmCast<UControl>(c->getCaptureView()) : nullptr;
    if (!control)
        return false;
    const bool keyTaken = key >= 0 && playIntoValue(control->getValue(), key, true);
    const bool velocityTaken = velocity != -1 && playIntoValue(control->getValue(), velocity, false);
    if (keyTaken || velocityTaken)
        control->invalidate();
    return keyTaken;
}

void TesselEditor::spinStep()
{
    // The ball spirals from the rim into the centre in two turns, then goes
    // back to where it was. Without a ball, or once the user holds it, the
    // spin ends at once: the ball is the user's.
    if (!trackBall || trackBall->isTracking()) {
        spin.running = false;
        spin.done = true;
        return;
    }
    const double a = 6.283185307179586 - spin.angle;
    const double r = (1.0 - spin.angle / spin.end) * 0.6;
    trackBall->x = std::sin(a) * r + 0.5;
    trackBall->y = std::cos(a) * r + 0.5;
    trackBall->setDirty(true);
    spin.angle += spin.step;
    if (spin.angle >= spin.end) {
        spin.running = false;
        spin.done = true;
        trackBall->x = spin.savedX;
        trackBall->y = spin.savedY;
        trackBall->setDirty(true);
    }
}

// ---- the sampler's calls ------------------------------------------------------------------

namespace tesseleditor {

// The activity-lamp chase of long operations, shared by every editor.
struct BusyChase
{
    int32_t channel = 0;
    uint32_t stepTime = 0;
    bool started = false;
};
BusyChase busyChase;

constexpr uint32_t kBusyStep = 250;
constexpr uint64_t kTrackBallPending = uint64_t(1) << 32;

uint64_t packTrackBall(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return kTrackBallPending | bits;
}

float unpackTrackBall(uint64_t word)
{
    const auto bits = uint32_t(word);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace tesseleditor

bool TesselEditor::isEditChannel(int32_t channel) const
{
    return channel >= 0 && channel < 16 && channel == audio.editChannel.load(std::memory_order_relaxed);
}

void TesselEditor::followEditChannel()
{
    if (sampler)
        audio.editChannel.store(sampler->getEditChannel(), std::memory_order_relaxed);
}

void TesselEditor::onNoteOff(int32_t channel, int32_t key, int32_t, int32_t state)
{
    if (!isEditChannel(channel) || key < 0 || key > 127)
        return;
    audio.keys[key].store(uint8_t(state > 0 ? std::clamp(state, 1, 127) : 0), std::memory_order_relaxed);
    audio.keysChanged.fetch_add(1, std::memory_order_release);
}

void TesselEditor::setTrackBallX(int32_t channel, float value)
{
    if (isEditChannel(channel))
        audio.trackBall[0].store(packTrackBall(1.0f - value), std::memory_order_release);
}

void TesselEditor::setTrackBallY(int32_t channel, float value)
{
    if (isEditChannel(channel))
        audio.trackBall[1].store(packTrackBall(1.0f - value), std::memory_order_release);
}

void TesselEditor::onKeyEvent(int32_t channel, int32_t key, int32_t velocity, int32_t state)
{
    // Notes of the other channels play other programs: they pick no zones here.
    if (!isEditChannel(channel))
        return;
    keyEvent.store(pack(channel, key, velocity), std::memory_order_release);
    if (key < 0 || key > 127)
        return;
    audio.keys[key].store(uint8_t(state ? std::clamp(velocity, 1, 127) : 0), std::memory_order_relaxed);
    audio.keysChanged.fetch_add(1, std::memory_order_release);
}

void TesselEditor::onPedal(int32_t channel, int32_t type, bool on)
{
    if (!isEditChannel(channel))
        return;
    // Sustain, sostenuto and soft: any other type counts as the sustain pedal.
    const int32_t t = type == 1 || type == 2 ? type : 0;
    uint32_t word = audio.pedals.load(std::memory_order_relaxed);
    uint32_t next;
    do {
        next = (on ? word | (1u << t) : word & ~(1u << t)) | (1u << (8 + t));
    } while (!audio.pedals.compare_exchange_weak(word, next, std::memory_order_release, std::memory_order_relaxed));
}

void TesselEditor::onAllNotesOff()
{
    for (auto& k : audio.keys)
        k.store(0, std::memory_order_relaxed);
    audio.keysChanged.fetch_add(1, std::memory_order_release);
}

void TesselEditor::onControllerLearned(int32_t, int32_t controller, float)
{
    learnedController.store(controller, std::memory_order_release);
}

void TesselEditor::playKey(int32_t key, int32_t velocity, bool on)
{
    if (!sampler)
        return;
    const int32_t channel = sampler->getEditChannel();
    if (channel >= 0 && channel < 16 && velocity >= 0 && velocity < 128)
        if (Voicer* voicer = sampler->getVoicer())
            velocity = voicer->getVelocityCurveEntry(channel, velocity);
    // A full queue drops the note.
    sampler->queueNote(channel, std::clamp(key, 0, 127), std::clamp(velocity, 1, 127), on);
}

void TesselEditor::selectKeyZones(int32_t key, bool add, int32_t select)
{
    VstSamplerPatch* program = currentProgram();
    if (!program || !sampler)
        return;
    const bool old = setBatchFlag(true);
    if (key < 0) {
        if (select)
            program->selectAllSamples(sampler);
        else
            program->deselectAllSamples(sampler);
    } else {
        if (!add)
            program->deselectAllSamples(sampler);
        VstSample* first = nullptr;
        selectZonesOnKey(program, std::min(key, 127), select != 0, first);
        if (first && select)
            sampler->setEditSample(first);
    }
    setBatchFlag(old);
    onProgramChanged(kVsProgramChanged);
}

void TesselEditor::selectZonesOnKey(VstSamplerPatch* patch, int32_t key, bool select, VstSample*& first)
{
    for (int32_t i = 0; i < patch->getChildCount(); ++i)
        if (VstSamplerPatch* child = patch->getChild(i); child && !child->isMuted())
            selectZonesOnKey(child, key, select, first);
    for (int32_t i = 0; i < patch->getSampleCount(); ++i) {
        VstSample* zone = patch->getSample(i);
        if (!zone || key < zone->keyLow || key > zone->keyHigh)
            continue;
        sampler->setSampleSelected(zone, select, false);
        if (!first)
            first = zone;
    }
}

bool TesselEditor::onKeyboardWheel(const UPoint& where, float distance)
{
    if (currentPage != kKeyzonesPage)
        return false;
    auto* keyzones = static_cast<VsKeyZonesController*>(findController("keyzones", "VsKeyZonesController"));
    return keyzones && keyzones->scrollView(where, distance);
}

void TesselEditor::showBusy()
{
    // Other threads (a loader's worker) must not pump the GUI's messages.
    UController* c = UController::getInstance();
    if (!c || !c->isGuiThread())
        return;
    const uint32_t now = platform::tickCount();
    if (!busyChase.started || now - busyChase.stepTime > kBusyStep) {
        showChannelActivity(busyChase.channel, false);
        busyChase.channel = busyChase.started ? (busyChase.channel + 1) % 16 : busyChase.channel;
        busyChase.started = true;
        showChannelActivity(busyChase.channel, true);
        busyChase.stepTime = now;
    }
    UProgress::yield();
}

void TesselEditor::setPedalValue(int32_t tag, bool on)
{
    if (UValue* pedal = values.getValueByTag(tag))
        pedal->setValue(on ? 1 : 0);
}

TESSEL_IDLE_PATH void TesselEditor::applyAudioRecord()
{
    const uint32_t pedals = audio.pedals.fetch_and(0xFFu, std::memory_order_acquire);
    static const int32_t pedalTags[3] = {kSustainPedalTag, kSostenutoPedalTag, kSoftPedalTag};
    for (int32_t t = 0; t < 3; ++t)
        if (pedals & (1u << (8 + t)))
            setPedalValue(pedalTags[t], (pedals & (1u << t)) != 0);
    for (int32_t axis = 0; axis < 2; ++axis) {
        const uint64_t word = audio.trackBall[axis].exchange(0, std::memory_order_acquire);
        if (word & kTrackBallPending)
            (axis == 0 ? trackBallX : trackBallY) = std::clamp(double(unpackTrackBall(word)), 0.0, 1.0);
    }
    const uint32_t changes = audio.keysChanged.load(std::memory_order_acquire);
    if (changes != keysShownAt) {
        keysShownAt = changes;
        const KeyEvent last = peekKeyEvent();
        int32_t played = -1;
        for (int32_t k = 0; k < 128; ++k) {
            const uint8_t now = audio.keys[k].load(std::memory_order_relaxed);
            if ((now != 0) != (shownKeys[k] != 0)) {
                if (keyboardView)
                    keyboardView->setKeyPlayed(k, now != 0);
                // The key the last event named wins over others struck since the last pass.
                if (now && (played < 0 || k == last.key))
                    played = k;
            }
            shownKeys[k] = now;
        }
        if (keyboardView && played >= 0) {
            keyboardView->setShownVelocity(shownKeys[played]);
            keyboardView->setShownKey(played);
            keyboardView->setDirty(true);
        }
    }
}

void TesselEditor::onParameterChanged(int32_t hostIndex, float value)
{
    if (UValue* shown = parameterValues.getValueByTag(hostIndex))
        if (!shown->isEditing()) {
            // Its controls read the new value from the sampler.
            if (auto* parameter = cmCast<VSTParameterProxy>(shown))
                parameter->forgetCachedValue();
            shown->changed();
        }
    onSpecialParameter(hostIndex, value);
}

void TesselEditor::onSpecialParameter(int32_t hostIndex, float value)
{
    if (hostIndex < VstSampler::kFirstZoneParameter)
        return;
    auto announce = [this](int32_t index) {
        if (UValue* shown = parameterValues.getValueByTag(index))
            shown->changed();
    };
    auto refresh = [this](const char* name) {
        if (CmObject* page = findController(name))
            page->update(this, kVsEditZoneChanged);
    };
    auto envelopes = [this] {
        for (const char* name : {"sound", "macro"})
            if (CmObject* page = findController(name)) {
                FMessage message("updateEnvelopes");
                page->notify(message);
            }
    };
    switch (hostIndex) {
    case 154:
        announce(152);
        break;
    case 158:
        announce(156);
        break;
    case 202:
    case 203:
    case 384:
        refresh("keyzones");
        break;
    case 204:
    case 205:
        refresh("keyzones");
        refreshKeyboardMarks(false);
        break;
    case 266: case 267: case 268: case 276: case 282: case 283: case 284: case 292:
    case 367: case 368: case 369: case 370:
        envelopes();
        break;
    case 133:
        // The header's box holds a value of its own; the zone's output
        // decides which insert slot hears it.
        showZoneOutput();
        refresh("insertFx");
        break;
    case 139: case 140: case 148: case 151: case 339: case 361:
        // The sound page's menus and boxes hold values of their own.
        if (CmObject* page = findController("sound")) {
            FMessage message("updateZoneSettings");
            page->notify(message);
        }
        break;
    default:
        break;
    }
    onZoneParameterChanged(nullptr, hostIndex - VstSampler::kFirstZoneParameter, value);
}

void TesselEditor::setControlValue(int32_t target, float value)
{
    if (auto* quick = static_cast<VsQuickControlsEditor*>(findController("quickControls", "VsQuickControlsEditor")))
        quick->setEffectTargetValue(target, value);
}

void TesselEditor::onZoneParameterChanged(VstSample*, int32_t parameter, float value)
{
    if (auto* quick = static_cast<VsQuickControlsEditor*>(findController("quickControls", "VsQuickControlsEditor")))
        quick->markChanged(parameter);
}

void TesselEditor::onPluginOpened(bool firstOpen)
{
    if (!firstOpen)
        return;
    deferSkinLoad();
    createEditorState();
}

void TesselEditor::onProgramChanged(int32_t code)
{
    // A target that leaves the tree while its menu is open stays gone, even
    // when a new patch or zone takes its address later.
    if (contextMenuOpen && ((menuPatch && !getMenuPatch()) || (menuZone && !getMenuZone()))) {
        clearMenuTarget();
        menuTargetLeft = true;
    }
    if (code == kVsKeyMarksChanged) {
        refreshKeyboardMarks(true);
        return;
    }
    if (code == kVsEditZoneChanged && sampler && sampler->isLoading())
        return;
    refreshEditorValues(code);
    // A command on the program (a mapping, a fill, a paste) may have changed
    // the edited zone too: the header shows it as it is now.
    if (code == kVsProgramChanged && !(sampler && sampler->isLoading()))
        refreshEditorValues(kVsEditZoneChanged);
    changed(code);
}

bool TesselEditor::setBatchFlag(bool flag)
{
    const bool old = batchFlag;
    batchFlag = flag;
    return old;
}

// ---- zones and the track ball -------------------------------------------------------------

void TesselEditor::selectZonesForKey(VstSamplerPatch* patch) { selectZonesForKey(patch, peekKeyEvent()); }

void TesselEditor::selectZonesForKey(VstSamplerPatch* patch, const KeyEvent& event)
{
    if (!patch || !sampler)
        return;
    if (event.channel >= 0 && event.channel < VstSampler::kNumChannels &&
        sampler->getProgramPatch(sampler->getChannelProgram(event.channel)) != patch->getProgramPatch())
        return;
    const bool old = setBatchFlag(true);
    patch->deselectAllSamples(sampler);
    VstSample* first = nullptr;
    selectZonesBelow(patch, event, first);
    if (first && !sampler->setEditSample(first))
        onProgramChanged(kVsSelectionChanged);
    setBatchFlag(old);
}

void TesselEditor::selectZonesBelow(VstSamplerPatch* patch, const KeyEvent& event, VstSample*& first)
{
    for (int32_t i = 0; i < patch->getChildCount(); ++i)
        if (VstSamplerPatch* child = patch->getChild(i))
            selectZonesBelow(child, event, first);
    if (patch->isMuted())
        return;
    for (int32_t i = 0; i < patch->getSampleCount(); ++i) {
        VstSample* zone = patch->getSample(i);
        if (!zone || zone->mute || event.key < zone->keyLow || event.key > zone->keyHigh ||
            event.velocity < zone->velocityLow || event.velocity > zone->velocityHigh)
            continue;
        sampler->setSampleSelected(zone, true, false);
        if (!first)
            first = zone;
    }
}

void TesselEditor::sendTrackBall(double x, double y)
{
    if (!sampler)
        return;
    // 14 bits, seven to a byte: the voices read each data byte's low seven bits.
    const int32_t v = std::clamp(int32_t(x * 16384.0), 0, 16383);
    const int32_t channel = sampler->getEditChannel();
    sampler->queuePitchBend(channel, v & 127, v >> 7);
    sampler->queueController(channel, 1, int32_t((1.0 - y) * 127.0));
}

void TesselEditor::setKeyZonesViewArea(double x, double y, double zoomX, double zoomY)
{
    if (auto* keyzones = static_cast<VsKeyZonesController*>(findController("keyzones", "VsKeyZonesController")))
        keyzones->setViewArea({x, y, zoomX, zoomY});
}

void TesselEditor::setPatternFill(bool on)
{
    if (FDefaultPool* pool = getDefaultPool())
        pool->setInt("keyzone", "PatternFill", on ? 1 : 0);
    if (auto* keyzones = static_cast<VsKeyZonesController*>(findController("keyzones", "VsKeyZonesController")))
        keyzones->setPatternFill(on);
}

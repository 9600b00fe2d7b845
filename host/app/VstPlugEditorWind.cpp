#include "host/app/VstPlugEditorWind.h"

#include "framework/foundation/FMessage.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/window/UApplication.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UMenuBar.h"
#include "framework/persistence/FAlertHook.h"
#include "host/app/PluginInstance.h"
#include "host/app/PluginManager.h"

namespace {

// A menu bar's strip takes the top of the window's X window: the editor goes below it.
int32_t editorTop(UWindow* window)
{
    return window->getMenu() ? platform::kMenuBarHeight : 0;
}

} // namespace

bool (*editorCloseQuestion)(const std::string& question) = nullptr;

std::string quitQuestion(const char* windowTitle)
{
    // The program is what quits, by its Quit command or by this window's
    // close button: both ask with its name, the window's title only without one.
    const UApplication* application = UApplication::getInstance();
    const char* name = application ? application->getApplicationName().text() : windowTitle;
    return fillPlaceholder(translateText("Do you want to quit %s?"), name ? name : "").text();
}

bool VstPlugEditorWind::registerChildClass()
{
    if (platform::isClassRegistered(kChildClassName))
        return true;
    platform::WindowClass c;
    c.name = kChildClassName;
    c.proc = &platform::defWindowProc;
    c.background = 0x00F0F0F0; // the face colour of buttons
    return platform::registerClass(c);
}

void VstPlugEditorWind::unregisterChildClass() { platform::unregisterClass(kChildClassName); }

void VstPlugEditorWind::setPlugin(PluginInstance* instance, bool withEditor)
{
    plugin = instance;
    hasEditor = withEditor;
}

int32_t VstPlugEditorWind::notify(FMessage& message)
{
    if (plugin && message.isNamed("Wheel")) {
        try {
            plugin->vendorCall(fourCC("Whee"), float(message.getIntAttribute("Distance")));
        } catch (...) {
        }
        return 1;
    }
    return UDocWindow::notify(message);
}

bool VstPlugEditorWind::onKeyDown(const UKeyCode& key)
{
    if (!plugin || !hasEditor)
        return false;
    // The controller offers keys to the front document window whatever window
    // they were typed into: the plug-in takes none typed into another window
    // of ours (a BackSpace meant for a field of the Preferences in front of it).
    if (const platform::WindowHandle active = platform::getActiveWindow();
        active && active != getHandle() && platform::isVisible(active))
        return false;
    // Shift 1 -> 1, Alt 2 -> 2, Ctrl 4 -> 8, the fourth key 8 -> 4.
    uint32_t bits = 0;
    if (key.modifiers & 1)
        bits |= 1;
    if (key.modifiers & 2)
        bits |= 2;
    if (key.modifiers & 4)
        bits |= 8;
    if (key.modifiers & 8)
        bits |= 4;
    try {
        return plugin->dispatch(vst::effEditKeyDown, int8_t(key.character), uint8_t(key.code), nullptr, float(bits)) > 0;
    } catch (...) {
        return false;
    }
}

void VstPlugEditorWind::onIdle(uint32_t)
{
    if (!plugin)
        return;
    // A size the editor asked for, maybe from another thread, is applied here.
    if (const uint32_t requested = plugin->takeRequestedEditorSize()) {
        const int32_t width = int32_t(requested >> 16), height = int32_t(requested & 0xFFFF);
        setWindowSize(UPoint(width, height));
        if (editorChild)
            platform::moveWindow(editorChild, {0, editorTop(this), width, editorTop(this) + height});
    }
    if (hasEditor)
        plugin->dispatch(vst::effEditIdle);
}

bool VstPlugEditorWind::canClose()
{
    // In hybrid ReWire mode the window only goes out of the way.
    if (PluginManager* manager = getPluginManager(); manager && manager->isHybridRewireMode() && !isMinimized()) {
        setMinimized(true);
        return false;
    }
    if (!UDocWindow::canClose())
        return false;
    const std::string question = quitQuestion(getName().text());
    if (editorCloseQuestion)
        return editorCloseQuestion(question);
    return showQuestionAlert(question.c_str(), "Quit", "Cancel") == 1;
}

void VstPlugEditorWind::closeEditor()
{
    if (!plugin || !hasEditor)
        return;
    hasEditor = false;
    plugin->dispatch(vst::effEditClose);
}

bool VstPlugEditorWind::destroy()
{
    if (plugin) {
        if (hasEditor && plugin->editorWindow == this)
            plugin->dispatch(vst::effEditClose);
        if (plugin->editorWindow == this) {
            plugin->editorWindow = nullptr;
            plugin->editorHandle = 0;
        }
        plugin = nullptr;
    }
    if (editorChild) {
        platform::destroyWindow(editorChild);
        editorChild = nullptr;
    }
    UController* c = UController::getInstance();
    if (c)
        c->removeIdleView(this);
    const bool result = UDocWindow::destroy();
    // The program runs exactly as long as the editor's window.
    if (c)
        c->requestQuit();
    return result;
}

bool openPluginEditor(PluginManager* manager, PluginInstance* instance)
{
    if (!instance)
        return false;
    if (instance->editorWindow) {
        instance->editorWindow->toFront();
        return true;
    }
    UController* c = UController::getInstance();
    if (!c)
        return false;
    VstPlugEditorWind::registerChildClass();
    // A plug-in without an editor of its own gets an empty window.
    const bool hasEditor = instance->effect && (instance->effect->flags & vst::effFlagsHasEditor);
    int32_t width = 320, height = 120;
    if (hasEditor) {
        vst::ERect* rect = nullptr;
        instance->dispatch(vst::effEditGetRect, 0, 0, &rect);
        if (!rect)
            return false;
        width = rect->right - rect->left;
        height = rect->bottom - rect->top;
    }
    const int32_t p = instance->position;
    const int32_t left = 20 + 20 * p, top = 50 + 20 * p;
    std::string title;
    if (manager)
        manager->getModuleName(title, p);
    auto* window = new VstPlugEditorWind(URect(left, top, left + width, top + height), FString(title.c_str()));
    if (!window->getHandle()) {
        window->destroy();
        return false;
    }
    window->setPlugin(instance, hasEditor);
    c->addIdleView(window);
    char product[256] = {};
    if (instance->dispatch(vst::effGetProductString, 0, 0, product) == 1 && product[0])
        window->setTitle(FString(product));
    instance->editorWindow = window;

    platform::WindowHandle child = platform::createHostedWindow(VstPlugEditorWind::kChildClassName,
                                                                platform::nativeWindow(window->getHandle()),
                                                                {0, 0, width, height});
    if (child) {
        platform::setWindowText(child, "Plugin Editor");
        platform::showWindow(child, platform::SW_SHOW);
        window->setEditorChild(child);
    }
    // With separate windows the application's menu bar moves onto the editor's
    // window, which grows by the bar so that the editor keeps its size.
    if (UMenuBar* bar = c->getMenuBar(); bar && c->getMode() == UController::kWindowMode) {
        bar->detachNative();
        window->setMenu(bar);
        window->setWindowSize(UPoint(width, height));
        if (child)
            platform::moveWindow(child, {0, editorTop(window), width, editorTop(window) + height});
    }
    instance->editorHandle = platform::nativeWindow(child ? child : window->getHandle());
    window->show();
    platform::pumpPending();
    if (hasEditor)
        instance->dispatch(vst::effEditOpen, 0, 0, reinterpret_cast<void*>(instance->editorHandle));
    return true;
}

void closePluginEditor(PluginInstance* instance)
{
    if (!instance || !instance->editorWindow)
        return;
    // The window closes the editor, forgets the plug-in and asks the program to quit.
    instance->editorWindow->destroy();
}

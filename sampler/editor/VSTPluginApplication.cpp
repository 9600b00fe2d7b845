#include "sampler/editor/VSTPluginApplication.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <utility>

#include "framework/app/GActionProcessor.h"
#include "framework/core/FInitializer.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/UAlert.h"
#include "framework/gui/draw/UIconCache.h"
#include "framework/gui/window/UPluginEditor.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/persistence/FResourceArchive.h"
#include "framework/persistence/GHTMLBrowser.h"
#include "platform/Module.h"
#include "platform/draw/TextLayout.h"
#include "platform/gui/DialogBox.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/Window.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/editor/TesselScheme.h"
#include "sampler/plugin/AudioEffect.h"
#include "sampler/plugin/VstSampler.h"

namespace vstpluginapplication {

bool done = false;
VSTPluginApplication* application = nullptr;
UIconCache* shellIcons = nullptr;
GActionProcessor* actionProcessor = nullptr;

// The plug-in's share of its X connection, from its first instance to its last.
bool displayHeld = false;

// The sampler's start-up calls these through its hooks.
void startInstance(AudioEffect* effect)
{
    initPluginGlobals();
    if (application)
        application->addEffect(effect);
    if (!std::exchange(displayHeld, true))
        platform::holdDisplay();
}

// The settings are kept when the last instance closes too: a host that ends
// its process without unloading the module leaves no later moment to.
void stopInstance(AudioEffect* effect)
{
    if (!application)
        return;
    application->removeEffect(effect);
    if (application->countEffects() == 0)
        if (FDefaultPool* pool = getDefaultPool())
            pool->save();
}

// What the libraries above the editor close with the last instance.
void (*lastInstanceHook)() = nullptr;

// The host closed the last instance and keeps the module: no thread of the
// GUI runs and nothing of it stays open until the next instance.
void lastInstanceClosed()
{
    if (lastInstanceHook)
        lastInstanceHook();
    UPluginEditor::stopOwnIdle();
    TesselEditor::releaseProcessSkin();
    platform::releaseClipboardService();
    if (std::exchange(displayHeld, false))
        platform::releaseDisplay();
}

const Tessel::GlobalsHooks hooks{&startInstance, &stopInstance, &releasePluginGlobals, &lastInstanceClosed};
[[maybe_unused]] const bool hooksInstalled = (Tessel::setGlobalsHooks(&hooks), true);

} // namespace vstpluginapplication

using namespace vstpluginapplication;

VSTPluginApplication::VSTPluginApplication(const char* name) : UPluginApplication(name)
{
    skinServices.install(getApplicationName().text());
}

VSTPluginApplication::~VSTPluginApplication()
{
    if (application == this)
        application = nullptr;
}

void VSTPluginApplication::setLastInstanceHook(void (*hook)())
{
    lastInstanceHook = hook;
}

VSTPluginApplication* VSTPluginApplication::getInstance()
{
    return application;
}

void VSTPluginApplication::idleHost()
{
    if (!effects.empty())
        effects.front()->masterIdle();
}

void VSTPluginApplication::addEffect(AudioEffect* effect)
{
    if (effect && std::find(effects.begin(), effects.end(), effect) == effects.end())
        effects.push_back(effect);
}

void VSTPluginApplication::removeEffect(AudioEffect* effect)
{
    effects.erase(std::remove(effects.begin(), effects.end(), effect), effects.end());
}

FString pluginApplicationName(const std::string& modulePath)
{
    const std::string stem = std::filesystem::path(modulePath).stem().string();
    return FString(stem.empty() || stem == "Tessel" ? "Tessel 1" : stem.c_str());
}

FNPath* pluginResourcePathFor(const std::string& modulePath)
{
    std::filesystem::path path(modulePath);
    path.replace_extension(FResourceArchive::getFileType().getExtension().text());
    return new (std::nothrow) FNPath(path.string().c_str(), kPathFile);
}

// The module's path is its file's, links resolved: a host that loads it
// through a link in its plug-in folder (or Kestrel through its own name)
// changes neither the name nor the skin.
FNPath* getPluginResourcePath()
{
    return pluginResourcePathFor(platform::ownModulePath());
}

GActionProcessor* getPluginActionProcessor()
{
    return actionProcessor;
}

bool arePluginGlobalsInitialised()
{
    return done;
}

void initPluginGlobals()
{
    if (done)
        return;
    done = true;
    UAlert::setAlertsTopmost(true);
    // The application's scheme set-up finds it and makes it the current one.
    if (auto* scheme = new (std::nothrow) TesselScheme) {
        UScheme::setDefault(scheme);
        scheme->release();
    }
    const FString name = pluginApplicationName(platform::ownModulePath());
    application = new (std::nothrow) VSTPluginApplication(name.text());
    shellIcons = new (std::nothrow) UIconCache;
    if (shellIcons)
        shellIcons->loadStandardIcons();
    GHTMLBrowser::createInstance();
    actionProcessor = new (std::nothrow) GActionProcessor;
    bool started = false;
    if (application)
        started = application->startPlugin();
    if (!started) {
        // An application that could not start its GUI stops before the
        // framework's hooks; the sampler still needs their registries.
        FPreInitializer::runAll();
        FInitializer::runAll();
    }
    FPostInitializer::runAll();
    FResourceArchive::setDefaultVersion(3);
}

void releasePluginGlobals()
{
    if (!done)
        return;
    done = false;
    // Nothing of ours runs on our own idle thread past this point.
    UPluginEditor::stopOwnIdle();
    if (application)
        application->forgetEffects();
    if (shellIcons) {
        shellIcons->release();
        shellIcons = nullptr;
    }
    // The application's controller runs the framework's terminators as it goes.
    if (VSTPluginApplication* going = std::exchange(application, nullptr))
        going->release();
    FTerminator::runAll();
    if (actionProcessor) {
        actionProcessor->release();
        actionProcessor = nullptr;
    }
    UScheme::setDefault(nullptr);
    UScheme::setDialog(nullptr);
    UScheme::setMenu(nullptr);
    // The skin's description holds its pack open; nothing shows it any more.
    UIWizard::instance()->setDescription(nullptr);
    platform::releaseTextLayoutCaches();
    // The X connection stays (the host may destroy our windows through its
    // own afterwards); no handler of this module's code stays in Xlib.
    platform::releaseDisplayErrorHandler();
}

#pragma once
// The plug-in's application object and the process-wide services its GUI
// needs, made once when the first plug-in object of the process is made and
// released when the module goes: the editor's scheme, the application with
// its GUI controller, the HTML launcher, the global action processor, the
// framework's initializers. The application keeps the live plug-in
// instances, through which it lets the host idle.

#include <string>
#include <vector>

#include "framework/core/FString.h"
#include "framework/gui/skin/ApplicationSkinServices.h"
#include "framework/gui/window/UApplication.h"

class AudioEffect;
class FNPath;
class GActionProcessor;

class VSTPluginApplication : public UPluginApplication
{
    CM_DECLARE_CLASS(VSTPluginApplication, UPluginApplication)
public:
    explicit VSTPluginApplication(const char* name);
    ~VSTPluginApplication() override;
    // The process's one, or null.
    static VSTPluginApplication* getInstance();
    // Runs when the host has closed the last instance and keeps the module,
    // before the editor's own threads and X connection go (the browser ends
    // its scans and closes the media database).
    static void setLastInstanceHook(void (*hook)());

    // The first registered instance sends the host its idle call.
    void idleHost() override;
    // The list does not own the instances.
    virtual void addEffect(AudioEffect* effect);
    virtual void removeEffect(AudioEffect* effect);
    int32_t countEffects() const { return int32_t(effects.size()); }
    // At teardown: no instance is asked to call its host again.
    void forgetEffects() { effects.clear(); }

private:
    std::vector<AudioEffect*> effects;
    // The editor's skin loading is the application's: the skins beside the
    // module and the colour themes, as a program has them.
    ApplicationSkinServices skinServices;
};

// The one-time global initialisation; calling it again does nothing.
void initPluginGlobals();
// The teardown at module unload or process exit; nothing when never initialised.
void releasePluginGlobals();
bool arePluginGlobalsInitialised();

// The plug-in module's own file, links resolved, with the resource archive's
// extension: where the packed skin lies. A new path the caller releases.
FNPath* getPluginResourcePath();
// The same for a module file, the whole path however long.
FNPath* pluginResourcePathFor(const std::string& modulePath);
// The application's name for a module file: "Tessel 1" for Tessel.so, else
// the module's own name without extension.
FString pluginApplicationName(const std::string& modulePath);
// The global action processor (null before the initialisation).
GActionProcessor* getPluginActionProcessor();

#pragma once
// The window that shows the plug-in's editor. Its X window is what the
// plug-in's editor opens on; it forwards idle time, keys and wheel steps to
// the plug-in, asks before it closes, and its closing ends the program.

#include <cstdint>
#include <string>

#include "platform/gui/Window.h"

class PluginInstance;
class PluginManager;

class PluginEditorWindow
{
public:
    static constexpr const char* kClassName = "VSTPluginWindow";

    PluginEditorWindow(PluginInstance* plugin, const platform::IRect& rect, const std::string& title, bool hasEditor);
    ~PluginEditorWindow();
    PluginEditorWindow(const PluginEditorWindow&) = delete;
    PluginEditorWindow& operator=(const PluginEditorWindow&) = delete;

    platform::WindowHandle getHandle() const { return window; }
    PluginInstance* getPlugin() const { return plugin; }
    void onIdle();
    bool onKeyDown(int32_t character, int32_t keyCode, uint32_t modifiers);
    void onWheel(int32_t distance);
    bool canClose();
    // Asks the program to quit once the window is gone.
    void destroy();

private:
    static platform::LResult windowProc(platform::WindowHandle window, uint32_t message, platform::WParam wParam,
                                        platform::LParam lParam);

    PluginInstance* plugin;
    platform::WindowHandle window = nullptr;
    bool hasEditor;
};

bool openPluginEditor(PluginManager* manager, PluginInstance* instance);
void closePluginEditor(PluginInstance* instance);
// Called when the editor window goes: the program's quit request.
extern void (*editorQuitHook)();
// Asked before the window closes: true to close. Headless runs answer the default (close).
extern bool (*editorCloseQuestion)(const std::string& title);

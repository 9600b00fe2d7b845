#pragma once
// The document window that shows the plug-in's editor. Its client area holds
// one window of the class "VSTPluginWindow", an X window of its own, which is
// what the plug-in's editor opens on. The window forwards idle time, keys and
// wheel steps to the plug-in, asks before it closes, and its closing ends the
// program. With separate windows it also carries the application's menu bar.

#include <string>

#include "framework/gui/controls/UDocWindow.h"

class PluginInstance;
class PluginManager;

class VstPlugEditorWind : public UDocWindow
{
    CM_DECLARE_CLASS(VstPlugEditorWind, UDocWindow)
public:
    static constexpr const char* kChildClassName = "VSTPluginWindow";
    // Sizable, minimize, title, menu and 0x80 of the document-window styles.
    static constexpr int32_t kStyle = 0xDA;

    VstPlugEditorWind(const URect& size, const FString& title) : UDocWindow(size, kStyle, title) {}
    VstPlugEditorWind() = default;
    VstPlugEditorWind(const VstPlugEditorWind& other) = default;

    // The class of the editor's own window: registered at the program's start, gone at its end.
    static bool registerChildClass();
    static void unregisterChildClass();

    void setPlugin(PluginInstance* instance, bool withEditor);
    PluginInstance* getPlugin() const { return plugin; }
    void setEditorChild(platform::WindowHandle child) { editorChild = child; }
    // Closes the plug-in's editor while the window stays: from inside the
    // plug-in's own modal loops, which end with it.
    void closeEditor();
    platform::WindowHandle getEditorChild() const { return editorChild; }

    // "Wheel": the plug-in's wheel call; 1 whatever it answers.
    int32_t notify(FMessage& message) override;
    bool onKeyDown(const UKeyCode& key) override;
    // The plug-in editor's idle, and a size the plug-in asked for (from any thread) applied.
    void onIdle(uint32_t now) override;
    bool canClose() override;
    // The editor closes, the window goes, and the program is asked to quit.
    bool destroy() override;

private:
    PluginInstance* plugin = nullptr; // not owned
    bool hasEditor = false;
    platform::WindowHandle editorChild = nullptr;
};

bool openPluginEditor(PluginManager* manager, PluginInstance* instance);
void closePluginEditor(PluginInstance* instance);
// Asked before the window closes, with the question's text: true to close.
// Null: the framework's question (headless runs answer its default, "Quit").
extern bool (*editorCloseQuestion)(const std::string& question);
// "Do you want to quit ...?" with the application's name, else the window title.
std::string quitQuestion(const char* windowTitle);

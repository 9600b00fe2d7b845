// The program and zone commands that ask for a text, answered as a person
// does through XTest, with a window manager and without: "Rename" of a
// program, a folder and a zone (trimmed; Escape keeps the old name) and
// "Search and Replace", which refuses an empty search and folder separators
// and replaces in one pass.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/FString.h"
#include "framework/gui/controls/UCommonDialog.h"
#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Window.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/platform/gui/WindowManagerSupport.h"
#include "tests/sampler/editor/EditorRealInput.h"
#include "tests/sampler/editor/ScriptedUser.h"
#include "tests/sampler/editor/DialogSteps.h"

namespace zonecommandsrealinput {

using Clock = std::chrono::steady_clock;
using Texts = std::vector<std::string>;

// What a prompt showed when it came up.
struct Shown
{
    std::string title, prompt, text;
};

class ZoneCommandsRealInput : public editortest::EditorRealInput
{
protected:
    void SetUp() override
    {
        EditorRealInput::SetUp();
        if (IsSkipped())
            return;
        program = sampler->getEditPatch()->getProgramPatch();
        ASSERT_TRUE(program);
    }
    static std::string textOf(UValue* value)
    {
        FString text;
        if (value)
            value->toString(text);
        return text.text() ? text.text() : "";
    }
    // The modal window on top when it is a prompt. A window manager need
    // not activate a second prompt: a person's click on it does.
    static UCommonDialog* topPrompt() { return cmCast<UCommonDialog>(editortest::DialogSteps::frontModalWindow()); }
    // The prompt on top, once X shows it (framed by the window manager when one runs).
    UCommonDialog* promptOnX()
    {
        UCommonDialog* dialog = topPrompt();
        if (!dialog || !dialog->getHandle())
            return nullptr;
        const Window w = Window(platform::nativeWindow(dialog->getHandle()));
        XWindowAttributes a{};
        if (!w || !XGetWindowAttributes(x.display(), w, &a) || a.map_state != IsViewable)
            return nullptr;
        if (!testsupport::windowManagerName().empty() &&
            (wmtest::frameOf(x.display(), w) == w || wmtest::property(x.display(), w, "_NET_FRAME_EXTENTS").empty()))
            return nullptr;
        return dialog;
    }
    void clickAt(UView* view)
    {
        ASSERT_TRUE(view);
        // Our screen positions follow where X shows the window, framed or not.
        UPoint p;
        view->getScreenPosition(p);
        x.waitPointerFree();
        x.moveTo(p.x + view->getWidth() / 2, p.y + view->getHeight() / 2);
        x.click();
    }
    // Runs the command while each prompt it opens gets the next answer: a
    // click into its field, the proposed text selected and typed over, then
    // Return, or Cancel for Escape. What each prompt showed comes back.
    std::vector<Shown> withPrompts(const std::vector<std::pair<std::string, KeySym>>& typed,
                                   const std::function<void()>& command)
    {
        std::vector<Shown> shown;
        platform::WindowHandle answered = nullptr;
        Clock::time_point clicked;
        std::vector<editortest::DialogSteps::Step> steps;
        for (const auto& [text, end] : typed) {
            steps.push_back({[&] {
                                 UCommonDialog* dialog = promptOnX();
                                 return dialog && dialog->getHandle() != answered;
                             },
                             [&] {
                                 UCommonDialog* dialog = promptOnX();
                                 answered = dialog->getHandle();
                                 // A skin's prompt names its field; a plain one starts with the field in focus.
                                 UView* field = dialog->getUserInputView() ? dialog->getUserInputView()
                                                                           : dialog->getFocusView();
                                 auto* control = cmCast<UControl>(field);
                                 UValueContainer& values = dialog->getValues();
                                 shown.push_back({textOf(values.getValue("title")), textOf(values.getValue("prompt")),
                                                  textOf(control ? control->getValue() : nullptr)});
                                 clickAt(field);
                                 x.sync();
                                 clicked = Clock::now();
                             }});
            // Typed once the click has had its time: a window manager focuses the dialog on it.
            steps.push_back({[&] { return topPrompt() && Clock::now() - clicked > std::chrono::milliseconds(250); },
                             [&, text = text, end = end] {
                                 x.tapKey(XK_a, ControlMask);
                                 EXPECT_TRUE(x.typeText(text));
                                 // Escape stands for Cancel, clicked as a person does.
                                 if (end == XK_Escape)
                                     clickAt(UModalDialog::findControlByTag(topPrompt(), -1));
                                 else
                                     x.tapKey(end);
                                 x.sync();
                             }});
        }
        editortest::DialogSteps::start(std::move(steps));
        command();
        EXPECT_FALSE(editortest::DialogSteps::timedOut) << "step " << editortest::DialogSteps::next;
        return shown;
    }
    VstSample* addZone(VstSamplerPatch* into, const char* name, const std::string& file)
    {
        VstSample* zone = into->getPool()->newSample(into);
        zone->setName(name);
        const VstPath path(file.c_str());
        zone->setPath(&path);
        EXPECT_TRUE(into->addSample(zone));
        return zone;
    }
    static std::string nameOf(const VstSample* z)
    {
        char name[72] = {};
        z->getName(name);
        return name;
    }
    static std::string fileOf(const VstSample* z) { return z->getPath() ? z->getPath()->getTextPointer() : ""; }

    VstSamplerPatch* program = nullptr;
};

TEST_F(ZoneCommandsRealInput, RenameAsksForTheNameAndTakesItTrimmed)
{
    VstSamplerPatch* folder = program->addFolder();
    ASSERT_TRUE(folder);
    program->setName("Piano");
    const std::string programName = program->getName();
    // A key command renames the current program.
    std::vector<Shown> shown =
        withPrompts({{"  Strings  ", XK_Return}}, [&] { EXPECT_TRUE(editor->interpretCommand("Program", "Rename")); });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Rename to ...");
    EXPECT_EQ(shown[0].prompt, "Program name");
    EXPECT_EQ(shown[0].text, "Piano");
    EXPECT_EQ(program->getName(), "Strings");

    shown = withPrompts({{"Violins", XK_Return}},
                        [&] { EXPECT_TRUE(editor->onProgramMenu(folder, "Program", "Rename")); });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].prompt, "Folder name");
    EXPECT_EQ(shown[0].text, "Folder 1");
    EXPECT_EQ(folder->getName(), "Violins");

    shown = withPrompts({{"Bow ", XK_Return}}, [&] { EXPECT_TRUE(editor->interpretCommand("Sample", "Rename")); });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].prompt, "Sample name");
    EXPECT_EQ(shown[0].text, "zone");
    EXPECT_EQ(nameOf(zone), "Bow");

    // Escape keeps the name.
    shown = withPrompts({{"Gone", XK_Escape}}, [&] { EXPECT_TRUE(editor->interpretCommand("Sample", "Rename")); });
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(nameOf(zone), "Bow");
}

TEST_F(ZoneCommandsRealInput, SearchAndReplaceRefusesEmptySearchesAndSeparatorsAndReplacesOnce)
{
    const std::string folder = home.path() + "/kit/";
    zone->setName("kick hard");
    const VstPath path((folder + "kick 01.wav").c_str());
    zone->setPath(&path);
    VstSample* elsewhere = addZone(sampler->getProgramPatch(7), "kick soft", folder + "kick 02.wav");
    VstSample* untouched = addZone(sampler->getProgramPatch(7), "snare", folder + "snare.wav");
    // The question after the prompts is answered "Yes".
    editortest::ScriptedUser answers;
    const std::string title = "Search and replace characters in filename...";

    const struct
    {
        const char* search;
        const char* replacement;
    } refused[] = {{"", "x"}, {"kick", "../kick"}, {"kit/kick", "kick"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(std::string(r.search) + " -> " + r.replacement);
        editortest::questions().asked.clear();
        const std::vector<Shown> shown = withPrompts({{r.search, XK_Return}, {r.replacement, XK_Return}}, [&] {
            EXPECT_TRUE(editor->interpretCommand("Program", "Search and Replace"));
        });
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0].title, title);
        EXPECT_EQ(shown[0].prompt, "Search");
        EXPECT_EQ(shown[1].prompt, "Replace by");
        EXPECT_TRUE(editortest::questions().asked.empty()) << "refused before the question";
        EXPECT_EQ(fileOf(zone), folder + "kick 01.wav");
    }

    // A replacement that holds the search is not searched again; every program takes it.
    editortest::questions().asked.clear();
    withPrompts({{"kick", XK_Return}, {"kick kick", XK_Return}},
                [&] { EXPECT_TRUE(editor->interpretCommand("Program", "Search and Replace")); });
    EXPECT_EQ(editortest::questions().asked, Texts{"Replace in sample name, too?"});
    EXPECT_EQ(fileOf(zone), folder + "kick kick 01.wav");
    EXPECT_EQ(fileOf(elsewhere), folder + "kick kick 02.wav");
    EXPECT_EQ(fileOf(untouched), folder + "snare.wav");
    EXPECT_EQ(nameOf(zone), "kick kick hard") << "\"Yes\": in the zone names too";
    EXPECT_EQ(nameOf(untouched), "snare");
}

} // namespace zonecommandsrealinput

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "framework/core/FString.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/draw/UDIBitmap.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/skin/UIElement.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UMenuValue.h"
#include "framework/gui/window/UView.h"
#include "framework/gui/window/UWindow.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/editor/VsTopEditor.h"
#include "tests/framework/gui/skin/ElementTestSupport.h"
#include "tests/sampler/editor/EditorFixture.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/SourcePath.h"

namespace {

std::string tipFor(UValue* value, const char* tip)
{
    auto* control = new UControl(URect(0, 0, 40, 18), FString("box"), value);
    control->setTooltip(FString(tip));
    FString out;
    VsToolTipDisplay::tipOf(control, UPoint(1, 1), out);
    control->release();
    return out.text();
}

// Six pixels a character: the tip's own lines, each wrapped at spaces; a word
// wider than the box breaks after a '/' or between whole characters.
TEST(VsTipTextTest, LinesWrapAtSpacesAndLongWordsBreak)
{
    const auto measure = [](const std::string& text) {
        int32_t n = 0;
        for (unsigned char c : text)
            n += (c & 0xC0) != 0x80;
        return n * 6;
    };
    struct Case
    {
        const char* text;
        int32_t width;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"Note Low [C 3]", 96, {"Note Low [C 3]"}},
        {"Conditional trigger panel", 96, {"Conditional", "trigger panel"}},
        {"Category: - - -\nContains 5 Samples", 120, {"Category: - - -", "Contains 5 Samples"}},
        {"Category: - - -\nContains 5 Samples\n1.2 MB", 120, {"Category: - - -", "Contains 5 Samples", "1.2 MB"}},
        {"/a/very/long/path/without/spaces", 60, {"/a/very/", "long/path/", "without/", "spaces"}},
        {"In /home/me/Samples/Piano.wav", 60, {"In", "/home/me/", "Samples/", "Piano.wav"}},
        {"Gr\xC3\xBC\xC3\x9F\xC3\xA9" "Ausk\xC3\xB6ln", 30, {"Gr\xC3\xBC\xC3\x9F\xC3\xA9", "Ausk\xC3\xB6", "ln"}},
        {"Category: - - -\n", 120, {"Category: - - -", ""}},
        {"", 60, {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VsTipText::wrapLines(c.text, c.width, measure), c.expected) << c.text;
}

// Every tip the skin gives its controls, with a value of its kind after it
// (none on buttons, push switches and menus, whose values show no text), fits the tip
// display's two lines at its font: it shows whole at once, without turning pages.
TEST(VsTipTextTest, EveryTipOfTheSkinFitsTheDisplay)
{
    // The display (status.xml): 112 pixels less its left-aligned text margins, Arial at 10.
    UDIBitmap bitmap(UPoint(200, 40), 24, nullptr);
    UOffscreen port(&bitmap);
    port.setFont(UFont(0, "Arial", 10));
    const int32_t width = 112 - 2 * 3;
    const auto measure = [&](const std::string& text) { return port.getStringWidth(text.c_str()); };
    ASSERT_GT(measure("Note Low"), 20) << "no font to measure with";
    const std::regex tip("<([a-z]+) ([^>]*)tip=\"([^\"]+)\"([^>]*)>");
    int32_t tips = 0;
    for (const auto& entry : std::filesystem::directory_iterator(testsupport::sourcePath("resources/skins/Tessel"))) {
        if (entry.path().extension() != ".xml")
            continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string xml = text.str();
        for (auto it = std::sregex_iterator(xml.begin(), xml.end(), tip); it != std::sregex_iterator(); ++it, ++tips) {
            const std::string kind = (*it)[1].str();
            const bool push = ((*it)[2].str() + (*it)[4].str()).find("style=\"push") != std::string::npos;
            const std::string value = kind == "button" || kind == "optmenu" || push ? ""
                                      : kind == "switch"                          ? " [Off]"
                                                                                  : " [127]";
            const std::string shown = (*it)[3].str() + value;
            EXPECT_LE(VsTipText::wrapLines(shown, width, measure).size(), 2u)
                << entry.path().filename() << ": \"" << shown << "\" does not fit at once";
        }
    }
    EXPECT_GT(tips, 50);
}

TEST(VsToolTipDisplayTest, TipThenTheValueUnlessAMenuOrEmpty)
{
    auto* level = new UIntValue(0, 10);
    level->setValue(5);
    EXPECT_EQ(tipFor(level, "Level"), "Level [5]");
    auto* menu = new UMenu;
    menu->addItem("Sine");
    auto* wave = new UMenuValue(menu, false);
    menu->release();
    EXPECT_EQ(tipFor(wave, "Waveform"), "Waveform") << "the choice shows on the control already";
    auto* empty = new UStringValue;
    EXPECT_EQ(tipFor(empty, "Name"), "Name");
    auto* plain = new UValue;
    plain->setValue(1);
    EXPECT_EQ(tipFor(plain, "Switch"), "Switch");
    for (UValue* v : {static_cast<UValue*>(level), static_cast<UValue*>(wave), static_cast<UValue*>(empty), plain})
        v->release();
}

// The five views come from elements that bind "param:" names; the window owns them.
UView* verified(VsTopEditor& top, UWindow& window, const char* valueName)
{
    auto* view = new UView(URect(0, 0, 40, 18), FString(valueName));
    window.addView(view);
    const std::unique_ptr<UIElement> element =
        elementtest::readElement(UITag::kValueBox, std::string("name=") + valueName);
    EXPECT_EQ(top.verifyView(view, static_cast<UIViewElement*>(element.get())), view);
    return view;
}

int32_t focus(VsTopEditor& top, const char* command)
{
    FMessage message("Focus");
    message.setStringAttribute("name", command);
    return top.notify(message);
}

using editortest::EditorFixture;

TEST_F(EditorFixture, TopEditorForgetsAViewThatGoesAndFocusesTheNewOnes)
{
    TesselEditor* editor = makeEditor();
    editor->loadSkin();
    auto* top = static_cast<VsTopEditor*>(editor->findController("topEditor", "VsTopEditor"));
    ASSERT_NE(top, nullptr);
    ASSERT_NE(editor->findController("tipDisplay", "UToolTipDisplay"), nullptr);
    EXPECT_NE(top->getParameter("currentProgramName"), nullptr) << "answers the editor's names";

    auto* window = new UWindow(URect(0, 0, 200, 100), 0, FString("top"));
    UView* high = verified(*top, *window, "param:Velocity High");
    verified(*top, *window, "param:Volume");
    EXPECT_EQ(top->getView(VsTopEditor::kVelocityHigh), high);
    EXPECT_EQ(top->getView(VsTopEditor::kNoteLow), nullptr);
    // A page change inside the full layout takes the views without resetViews.
    window->removeAllViews();
    EXPECT_EQ(top->getView(VsTopEditor::kVelocityHigh), nullptr);
    EXPECT_EQ(focus(*top, "Focus HiVel"), kMessageHandled) << "handled with nothing to focus";

    // Closed and opened again: the new views take the commands.
    editor->resetViews();
    UView* again = verified(*top, *window, "param:Velocity High");
    UView* root = verified(*top, *window, "param:Root Key");
    EXPECT_EQ(focus(*top, "Focus HiVel"), kMessageHandled);
    EXPECT_TRUE(window->isFocusView(again));
    EXPECT_EQ(focus(*top, "Focus RootKey"), kMessageHandled);
    EXPECT_TRUE(window->isFocusView(root));
    FMessage unrelated("Idle");
    EXPECT_EQ(top->notify(unrelated), kMessageNotHandled);
    window->setFocusView(nullptr);
    window->removeAllViews();
    window->release();
}

// A tip of more lines than the display holds shows two at a time, the next
// two at each turn and the first again after the last; a new tip starts at
// its first lines, the same tip set again keeps its place, and a tip that
// fits stands still without a timer.
TEST_F(EditorFixture, ALongTipTurnsItsLinesAndOneThatFitsStandsStill)
{
    auto* text = new UStringValue;
    auto* tip = new VsTipText(URect(0, 0, 112, 26), text);
    tip->setFont(UFont(0, "Arial", 10));
    const auto drawn = [&] {
        UDIBitmap bitmap(UPoint(112, 26), 24, nullptr);
        std::memset(bitmap.getPixels(), 0xFF, size_t(112 * 3 * 26)); // white under the black text
        UOffscreen port(&bitmap);
        tip->drawText(port, URect(0, 0, 112, 26));
        const uint8_t* bytes = bitmap.getPixels();
        return std::vector<uint8_t>(bytes, bytes + 112 * 3 * 26);
    };
    FMessage turn("Timer");
    // The value tells its display at the next pass.
    const auto show = [&](const char* tipText) {
        text->setString(tipText);
        pump();
    };
    show("Category: Piano - Grand\nContains 5 Samples\n1.2 MB");
    const std::vector<uint8_t> first = drawn();
    EXPECT_EQ(tip->getPageCount(), 2);
    EXPECT_TRUE(tip->isTurning());
    EXPECT_EQ(tip->notify(turn), 1);
    EXPECT_EQ(tip->getPage(), 1);
    EXPECT_NE(drawn(), first) << "the last line never showed";
    show("Category: Piano - Grand\nContains 5 Samples\n1.2 MB");
    EXPECT_EQ(tip->getPage(), 1) << "the same tip again started over";
    tip->notify(turn);
    EXPECT_EQ(tip->getPage(), 0);
    EXPECT_EQ(drawn(), first) << "the first lines never came round again";
    tip->notify(turn);
    show("Key: C 3 (48), Vel.:64\nMove Sample(s)\nFrom Key: C 3 (48), Vel.:64");
    EXPECT_EQ(tip->getPage(), 0) << "a new tip started at its last page";
    show("Note Low [C 3]");
    drawn();
    EXPECT_EQ(tip->getPageCount(), 1);
    EXPECT_FALSE(tip->isTurning()) << "a tip that fits keeps a timer";
    tip->release();
    text->release();
}

} // namespace

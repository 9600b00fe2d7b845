// The key input of the key-command editors, driven by injected keys: which
// presses it takes and shows, which it leaves to the dialog (Tab still moves
// the focus), what its dependents hear, and how X shows a captured key.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/UKeyCodeEdit.h"
#include "framework/core/FString.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Window.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/PinnedFonts.h"

namespace keycapturetest {

using namespace fieldtest;

// Counts the kChanged notices alone, so heard tells how many key captures the dependents were told
// of.
class Listener : public CmObject
{
public:
    int32_t heard = 0;
    void update(CmObject*, int32_t code) override { heard += code == kChanged; }
};

class KeyCapture : public controllertest::ControllerFixture
{
protected:
    static constexpr int32_t W = 200, H = 70;

    void SetUp() override
    {
        ControllerFixture::SetUp();
        scheme = new DataFieldScheme;
        // The default scheme is in place before any view is made and stays until the window has
        // closed; TearDown then takes it out and gives up the fixture's reference.
        UScheme::setDefault(scheme);
        window = new UWindow(URect(40, 40, 40 + W, 40 + H), 0, FString("key input"));
        window->setBackgroundColor(UBrush(rgb(kBack)));
        input = new UKeyCodeEdit(URect(10, 10, 190, 30), UTextDisplay::kFramed);
        other = new UKeyCodeEdit(URect(10, 40, 190, 60), UTextDisplay::kFramed);
        window->addView(input); // the window takes our references
        window->addView(other);
        listener = new Listener;
        input->addDependent(listener);
        window->show();
        pump();
        focusInput();
    }
    void TearDown() override
    {
        // The listener is taken off before its last reference goes, so the closing input has no
        // dead dependent to notify.
        input->removeDependent(listener);
        listener->release();
        window->close();
        pump();
        ControllerFixture::TearDown();
        UScheme::setDefault(nullptr);
        scheme->release();
    }
    void focusInput()
    {
        controller->setFocusView(input);
        pump();
    }
    // Holds the modifiers while the key goes down and up; each event is
    // handled before the next, as the modifiers are read when it is.
    void press(const std::vector<int32_t>& held, int32_t vk)
    {
        for (int32_t m : held) {
            platform::injectKey(m, true);
            pump();
        }
        // 0 stands for modifiers alone. They come up in the reverse order of going down, Ctrl,
        // Shift, N, Shift, Ctrl for Ctrl+Shift+N, so the key is struck while all of them are down.
        if (vk) {
            key(vk);
            pump();
        }
        for (auto m = held.rbegin(); m != held.rend(); ++m) {
            platform::injectKey(*m, false);
            pump();
        }
    }
    std::string shownText()
    {
        FString text;
        input->getDisplayText(text);
        return text.text() ? text.text() : "";
    }

    DataFieldScheme* scheme = nullptr;
    UWindow* window = nullptr;
    UKeyCodeEdit* input = nullptr;
    UKeyCodeEdit* other = nullptr;
    Listener* listener = nullptr;
};

TEST_F(KeyCapture, TakesKeyCombinationsAndLeavesTheDialogItsKeys)
{
    using namespace platform;
    const int32_t kNone = 0;
    struct Case
    {
        const char* what;
        std::vector<int32_t> held;
        int32_t vk;
        const char* shows; // null: not taken
        bool focusMoves;
    } cases[] = {
        {"Shift alone", {VK_SHIFT}, kNone, nullptr, false},
        {"Ctrl alone", {VK_CONTROL}, kNone, nullptr, false},
        {"Alt alone", {VK_MENU}, kNone, nullptr, false},
        {"Tab moves the focus", {}, VK_TAB, nullptr, true},
        {"Shift+Tab moves the focus back", {VK_SHIFT}, VK_TAB, nullptr, true},
        {"F1 is the dialog's help", {}, VK_F1, nullptr, false},
        {"PgUp alone", {}, VK_PRIOR, nullptr, false},
        {"PgDown alone", {}, VK_NEXT, nullptr, false},
        {"Ctrl+Tab", {VK_CONTROL}, VK_TAB, "Ctrl+Tab", false},
        {"Shift+F1", {VK_SHIFT}, VK_F1, "Shift+F1", false},
        {"Ctrl+PgDown", {VK_CONTROL}, VK_NEXT, "Ctrl+PgDown", false},
        {"a shows the upper-case letter", {}, 'A', "A", false},
        {"Ctrl+Shift+N", {VK_CONTROL, VK_SHIFT}, 'N', "Ctrl+Shift+N", false},
        {"F2 alone", {}, VK_F1 + 1, "F2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The Tab cases leave the focus on the other field, so each case starts by taking it back.
        focusInput();
        // The marker text tells an ignored key from a captured one, and it is set before the
        // counter is read, so a notice setText may send is not counted.
        input->setText("before");
        const int32_t heardBefore = listener->heard;
        // Earlier captures may still be in the input, so an ignored key is compared with this
        // value and not with an empty key.
        const UKeyCode keyBefore = input->getKey();
        press(c.held, c.vk);
        if (c.shows) {
            EXPECT_EQ(shownText(), c.shows);
            // Exactly one notice per combination: pressing and releasing the modifiers around the
            // key adds none.
            EXPECT_EQ(listener->heard, heardBefore + 1);
            FString text;
            input->getKey().toString(text);
            EXPECT_STREQ(text.text(), c.shows);
        } else {
            EXPECT_EQ(shownText(), "before");
            EXPECT_EQ(listener->heard, heardBefore);
            EXPECT_EQ(input->getKey().toInt(), keyBefore.toInt());
        }
        EXPECT_EQ(controller->getFocusView() != input, c.focusMoves);
    }
}

TEST_F(KeyCapture, KeepsTheCharacterUpperCased)
{
    EXPECT_EQ(input->getKey().toInt(), 0) << "empty before the first key";
    press({}, 'A');
    // The key is injected without Shift, yet the stored character is the capital and no modifier
    // is recorded for it.
    EXPECT_EQ(input->getKey().character, 'A');
    EXPECT_EQ(input->getKey().modifiers, 0);
    // The copy carries the captured key and remains a focusable text display; the test owns it and
    // releases it.
    auto* copy = static_cast<UKeyCodeEdit*>(input->clone());
    EXPECT_EQ(copy->getKey().toInt(), input->getKey().toInt());
    EXPECT_TRUE(copy->isTypeOf("UTextDisplay"));
    EXPECT_TRUE(copy->isFocusable());
    copy->release();
}

TEST_F(KeyCapture, XShowsTheCapturedKeyWhileFocusedAndAfter)
{
    press({}, 'A');
    const URect field(10, 10, 190, 30);
    auto inkOf = [&](const platform::Bitmap& px) {
        int32_t ink = 0;
        // Three pixels on each side are left out so that the frame is not counted: for the field
        // 10,10,190,30 the loops cover x 13 to 186 and y 13 to 26. The mask drops the top byte
        // before the colours are compared.
        for (int32_t y = field.top + 3; y < field.bottom - 3; ++y)
            for (int32_t x = field.left + 3; x < field.right - 3; ++x)
                ink += (px.at(x, y) & 0xFFFFFF) != kFieldBack;
        return ink;
    };
    const platform::Bitmap focused = xscreenshot::shown(window->getHandle(), platform::IRect{0, 0, W, H},
                                                        [this] { pump(); });
    ASSERT_NO_FATAL_FAILURE(matchReferencePicture(focused, "key-input-a.png", kBack, "tests/fixtures/app"));
    EXPECT_GT(inkOf(focused), 10) << "the letter shows on the focused field";
    // The second picture is taken without the focus, so the letter has to come from the field's
    // own drawing and not from anything shown for a focused field alone. Only the focused state is
    // matched against the reference picture.
    controller->setFocusView(other);
    pump();
    const platform::Bitmap unfocused = xscreenshot::shown(window->getHandle(), platform::IRect{0, 0, W, H},
                                                          [this] { pump(); });
    EXPECT_GT(inkOf(unfocused), 10) << "and still when the focus left";
}

} // namespace keycapturetest

// In-place editing driven by injected keys in test mode: what the value and
// its target hear on Return, Escape and under live update, the length limit
// with typing and pasting, the focus after an edit inside a dialog, and the
// renaming of an "edit" text switch.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/controls/UPasswordDisplay.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/controls/UTextSwitch.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/Edit.h"
#include "platform/gui/Keys.h"
#include "tests/framework/gui/controls/ModalSteps.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/SourcePath.h"

namespace texteditest {

// What a value tells its target: edits and value reports, in order.
class Target : public CmObject
{
public:
    // Entries are either a bare message name or "value " followed by the text, so one list shows
    // how edits and value reports interleave.
    std::vector<std::string> heard;
    // Messages other than the two edit names are answered with 1 as well but leave no entry.
    int32_t notify(FMessage& message) override
    {
        if (message.isNamed("BeginEdit") || message.isNamed("EndEdit"))
            heard.push_back(message.getNameString().text());
        return 1;
    }
    void update(CmObject* sender, int32_t) override
    {
        // Senders that are not values are ignored. A null text is recorded as "value " because
        // appending a null pointer to a std::string is undefined.
        if (auto* v = cmCast<UValue>(sender)) {
            FString text;
            v->toString(text);
            heard.push_back(std::string("value ") + (text.text() ? text.text() : ""));
        }
    }
    // The comparison is exact: with "value 12" in the list, count("value 1") adds nothing for it.
    int32_t count(const std::string& what) const
    {
        int32_t n = 0;
        for (const std::string& s : heard)
            n += s == what;
        return n;
    }
};

class TextEdits : public controllertest::EmptySchemeFixture
{
protected:
    void SetUp() override
    {
        EmptySchemeFixture::SetUp();
        target = new Target;
        window = new UWindow(URect(40, 40, 340, 200), 0, FString("edits"));
        window->show();
        pump();
    }
    void TearDown() override
    {
        if (window)
            window->close();
        // Closing is pumped to its end while the target still exists, because the fields' values
        // may report to it.
        pump();
        target->release();
        EmptySchemeFixture::TearDown();
    }
    // The caller gets a reference and releases it at the end of its test. The target is attached
    // last, so setting the initial value leaves no entry in its list.
    UIntValue* numberValue(int32_t initial)
    {
        auto* v = new UIntValue(0, 1000);
        v->setKind(UValue::kKindNumber);
        v->setValue(initial);
        v->setNotifyOnEdit(true);
        v->setFlag(UValue::kEditMessages, true);
        v->setTarget(target, 5, false);
        return v;
    }
    UTextEdit* addField(UValue* v, int32_t style = 0, const URect& r = URect(10, 10, 110, 30))
    {
        // The given style is combined with kLabelFitsName. The test keeps its own reference to the
        // value, while the field belongs to the window and is not released by the test.
        auto* field = new UTextEdit(r, style | UTextDisplay::kLabelFitsName, v, FString(), 0);
        window->addView(field); // the window takes our reference
        pump();
        return field;
    }
    void open(UTextEdit* field)
    {
        // Giving a field the focus is enough to open it; no click or key is needed.
        controller->setFocusView(field);
        pump();
        ASSERT_TRUE(field->getCell().isOpen());
    }
    // Letters, digits and a few signs of the US layout.
    void type(const std::string& text)
    {
        for (char c : text) {
            // Key codes of letters are their capitals, so 'a' is sent as 'A' (0x41), while digits
            // map to themselves. No Shift is injected, which is why the tests expect lower case.
            // The cast matters because toupper is undefined for negative values.
            int32_t vk = std::toupper(static_cast<unsigned char>(c));
            if (c == '.')
                vk = platform::VK_OEM_PERIOD;
            else if (c == ' ')
                vk = platform::VK_SPACE;
            key(vk);
        }
        pump();
    }
    void press(int32_t vk)
    {
        key(vk);
        pump();
    }
    void withCtrl(int32_t vk)
    {
        // Control goes down before the key and up after it, so the key is taken together with the
        // modifier.
        platform::injectKey(platform::VK_CONTROL, true);
        key(vk);
        platform::injectKey(platform::VK_CONTROL, false);
        pump();
    }
    static std::string shown(UTextEdit* field)
    {
        // This reads the text of the open edit window, not the value, so the field must be open.
        return platform::getWindowText(field->getCell().getWindow());
    }
    static void putOnClipboard(const std::string& text)
    {
        ASSERT_TRUE(platform::openClipboard(nullptr));
        platform::emptyClipboard();
        // The size includes the closing zero that CF_TEXT data needs. The bytes are passed on
        // unchanged, so a test can supply UTF-8.
        platform::setClipboardData(platform::CF_TEXT, text.c_str(), text.size() + 1);
        platform::closeClipboard();
    }

    Target* target = nullptr;
    UWindow* window = nullptr;
};

TEST_F(TextEdits, ReturnSetsTheValueOnceWithOneEditPair)
{
    UIntValue* v = numberValue(7);
    UTextEdit* field = addField(v);
    open(field);
    EXPECT_EQ(shown(field), "7");
    type("12");
    EXPECT_EQ(shown(field), "12") << "the whole text was selected, so typing replaced it";
    EXPECT_EQ(v->getValue(), 7) << "the value takes the text only when the field closes";
    EXPECT_TRUE(target->heard.empty());
    press(platform::VK_RETURN);
    EXPECT_FALSE(field->getCell().isOpen());
    EXPECT_EQ(v->getValue(), 12);
    // One edit gives one pair. With BeginEdit first and the value report last, EndEdit must lie
    // between them, so the target learns the new value after the edit has ended.
    EXPECT_EQ(target->count("BeginEdit"), 1);
    EXPECT_EQ(target->count("EndEdit"), 1);
    ASSERT_FALSE(target->heard.empty());
    EXPECT_EQ(target->heard.front(), "BeginEdit");
    EXPECT_EQ(target->heard.back(), "value 12");
    FString display;
    field->getDisplayText(display);
    EXPECT_STREQ(display.text(), "12");

    // Return on an unchanged text sends nothing...
    target->heard.clear();
    // The field reopens on "12", and Return closes it without a change, so not even the edit pair
    // is sent.
    open(field);
    press(platform::VK_RETURN);
    EXPECT_TRUE(target->heard.empty());
    v->release();
}

TEST_F(TextEdits, ReturnOnAnUnchangedTextReportsAgainWithTheStyleOrAModifier)
{
    UIntValue* v = numberValue(3);
    UTextEdit* field = addField(v, UTextDisplay::kReportUnchanged);
    open(field);
    press(platform::VK_RETURN);
    // The whole list is compared: the repeated report comes alone, without BeginEdit or EndEdit.
    EXPECT_EQ(target->heard, std::vector<std::string>{"value 3"});
    EXPECT_EQ(v->getValue(), 3);

    target->heard.clear();
    // This replaces the style and drops kReportUnchanged, so the second report can only be due to
    // the held Shift.
    field->setStyle(UTextDisplay::kLabelFitsName);
    open(field);
    // Shift stays down across the pump inside press, so it is still held when Return is handled.
    platform::injectKey(platform::VK_SHIFT, true);
    press(platform::VK_RETURN);
    platform::injectKey(platform::VK_SHIFT, false);
    EXPECT_EQ(target->heard, std::vector<std::string>{"value 3"});
    v->release();
}

TEST_F(TextEdits, EscapeKeepsTheValueAndSendsNothing)
{
    UIntValue* v = numberValue(40);
    UTextEdit* field = addField(v);
    open(field);
    type("55");
    // Edit messages are switched on for this value, yet the typed "55" leaves no trace in it or
    // its target.
    press(platform::VK_ESCAPE);
    EXPECT_FALSE(field->getCell().isOpen());
    EXPECT_EQ(v->getValue(), 40);
    EXPECT_TRUE(v->isEnabled());
    EXPECT_TRUE(target->heard.empty());
    FString display;
    field->getDisplayText(display);
    EXPECT_STREQ(display.text(), "40");
    v->release();
}

TEST_F(TextEdits, LiveUpdateFollowsEveryKeystrokeAndPaste)
{
    // Traced through the steps: "old" is selected on opening, so typing gives "ab", Back gives
    // "a", and Home with Delete gives an empty string. The value is read after each change while
    // the field is still open.
    auto* v = new UStringValue("old");
    UTextEdit* field = addField(v, UTextDisplay::kLiveUpdate);
    open(field);
    type("ab");
    EXPECT_STREQ(v->getString().text(), "ab");
    press(platform::VK_BACK);
    EXPECT_STREQ(v->getString().text(), "a");
    // Home puts the caret before the "a"; at the end of the text Delete would have nothing to
    // remove.
    press(platform::VK_HOME);
    press(platform::VK_DELETE);
    EXPECT_STREQ(v->getString().text(), "");
    putOnClipboard("pasted");
    withCtrl('V');
    EXPECT_STREQ(v->getString().text(), "pasted");
    // Selecting from 0 to -1 takes the whole text, so the paste replaces "pasted" instead of
    // adding to it. Ctrl+V and the WM_PASTE message are separate ways in, and both must reach the
    // value.
    platform::sendMessage(field->getCell().getWindow(), platform::EM_SETSEL, 0, -1);
    putOnClipboard("sent");
    platform::sendMessage(field->getCell().getWindow(), platform::WM_PASTE, 0, 0);
    EXPECT_STREQ(v->getString().text(), "sent");
    press(platform::VK_RETURN);
    EXPECT_STREQ(v->getString().text(), "sent");
    v->release();
}

TEST_F(TextEdits, LengthLimitHoldsForTypingAndPastingAndCountsCharacters)
{
    auto* v = new UStringValue("");
    UTextEdit* field = addField(v);
    // The limit is set before the field opens and counts characters, not bytes.
    field->getCell().setMaxLength(4);
    open(field);
    type("abcde");
    EXPECT_EQ(shown(field), "abcd") << "a fifth plain character is swallowed";
    platform::sendMessage(field->getCell().getWindow(), platform::EM_SETSEL, 0, -1);
    // Two-byte characters: four of them are eight bytes, and none is cut.
    putOnClipboard("\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9Fxyz");
    // The clipboard holds seven characters in eleven bytes. The first four fill eight bytes and
    // are kept; a limit of four bytes would have kept two.
    platform::sendMessage(field->getCell().getWindow(), platform::WM_PASTE, 0, 0);
    EXPECT_EQ(shown(field), "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F");
    // The field is full, so its text is selected again to give the next paste all four places.
    platform::sendMessage(field->getCell().getWindow(), platform::EM_SETSEL, 0, -1);
    putOnClipboard("0123456789");
    withCtrl('V');
    EXPECT_EQ(shown(field), "0123") << "Ctrl+V pastes without WM_PASTE and is limited too";
    press(platform::VK_RETURN);
    EXPECT_STREQ(v->getString().text(), "0123");
    v->release();
}

TEST_F(TextEdits, APasswordIsTypedIntoAHiddenField)
{
    auto* field = new UPasswordDisplay(URect(10, 10, 110, 30), 0, "", FString(), 0);
    window->addView(field);
    pump();
    open(field);
    // The password style hides the text on screen only; the value read at the end is the plain
    // "secret".
    EXPECT_TRUE(platform::getStyle(field->getCell().getWindow()) & platform::ES_PASSWORD);
    type("secret");
    press(platform::VK_RETURN);
    FString text;
    field->getValue()->toString(text);
    EXPECT_STREQ(text.text(), "secret");
}

TEST_F(TextEdits, ATextInTheFieldsOwnColourStaysReadableWhileEdited)
{
    // The second colour is the first with each colour bit flipped: 0xFFFFFF minus 0x00C000 is
    // 0xFF3FFF.
    constexpr uint32_t kGreen = 0x00C000, kInverted = 0xFF3FFF;
    auto* v = new UStringValue("WWWW");
    UTextEdit* field = addField(v, 0, URect(10, 10, 110, 40));
    UFont font = UScheme::getDefault()->getFont(5);
    UColor green;
    green.setRGB(int32_t(kGreen));
    font.setColor(green);
    field->setFont(font);
    // Font and brush share the same green, so without the inverted background the text could not
    // be told from the field.
    field->setBrush(UBrush(green));
    open(field);
    const platform::IRect r = platform::getWindowRect(field->getCell().getWindow());
    // The edit window reports its place on the screen, while the picture is taken in the client
    // coordinates of the outer window. Only the corner is converted; width and height stay the
    // same.
    const platform::IPoint origin = platform::screenToClient(window->getHandle(), {r.left, r.top});
    const platform::Bitmap px = xscreenshot::shown(
        window->getHandle(), {origin.x, origin.y, origin.x + (r.right - r.left), origin.y + (r.bottom - r.top)},
        [&] { pump(); });
    int32_t back = 0, ink = 0;
    for (int32_t y = 0; y < px.height(); ++y)
        for (int32_t x = 0; x < px.width(); ++x) {
            // The mask keeps the 24 colour bits, so the top byte cannot spoil the exact
            // comparison. Pixels blended between the two colours count for neither.
            const uint32_t c = px.at(x, y) & 0xFFFFFF;
            back += c == kInverted;
            ink += c == kGreen;
        }
    EXPECT_GT(back, px.width() * px.height() / 2) << "the field is filled with the inverted colour";
    EXPECT_GT(ink, 10) << "the text in the field's own colour shows on it";
    press(platform::VK_ESCAPE);
    v->release();
}

// The plain scheme of the system metrics, whose fonts name no face: the
// display and the open field both take the default face at the font's size.
class FieldFonts : public controllertest::PlainSchemeFixture
{
protected:
    void SetUp() override
    {
        PlainSchemeFixture::SetUp();
        window = new UWindow(URect(40, 40, 340, 200), 0, FString("field fonts"));
        window->show();
        pump();
    }
    void TearDown() override
    {
        window->close();
        pump();
        PlainSchemeFixture::TearDown();
    }
    UWindow* window = nullptr;
};

TEST_F(FieldFonts, AnOpenFieldShowsItsTextInTheFontTheClosedOneShowed)
{
    auto* v = new UStringValue("Some text Wg");
    auto* field = new UTextEdit(URect(10, 10, 210, 40), UTextDisplay::kLabelFitsName, v, FString(), 0);
    window->addView(field);
    // The field holds its own reference to the value from here on, so the test can let go at once.
    v->release();
    // This is the precondition of the test: with no face named, both the display and the open
    // field must fall back to a default face. Setting a colour on the copied font below does not
    // add one.
    ASSERT_EQ(field->getTextFont().getFaceName(), nullptr);
    UFont font = field->getTextFont();
    font.setColor(UColor(0, 0, 0));
    field->setFont(font);
    // Black text on white gives the brightness test a clear threshold.
    field->setBrush(UBrush(UColor(int32_t(0xFFFFFF))));
    pump();
    const platform::IRect area{10, 10, 210, 40};
    // Where the text's ink is, within its extent (the open field's caret stands right of it).
    auto inkOf = [](const platform::Bitmap& b, int32_t left, int32_t right) {
        // One flag per pixel, row by row. A pixel is dark if its green part is below 128: 0x404040
        // counts as ink, 0xC0C0C0 as background.
        std::vector<bool> dark;
        for (int32_t y = 0; y < b.height(); ++y)
            for (int32_t x = left; x <= right; ++x)
                dark.push_back((b.at(x, y) & 0xFF00) < 0x8000);
        return dark;
    };
    const platform::Bitmap closed = xscreenshot::shown(window->getHandle(), area, [&] { pump(); });
    // The bounds start crossed. If no dark pixel is found, left stays at the width and right at
    // -1, and the assertion after the loop fails.
    int32_t left = closed.width(), right = -1;
    for (int32_t y = 0; y < closed.height(); ++y)
        for (int32_t x = 0; x < closed.width(); ++x)
            if ((closed.at(x, y) & 0xFF00) < 0x8000) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_LT(left, right) << "the closed field shows its text";
    controller->setFocusView(field);
    pump();
    ASSERT_TRUE(field->getCell().isOpen());
    // Position 100 lies beyond the 12 characters, so the selection collapses to a caret at the
    // end. The highlight set on opening would otherwise change the pixels being compared.
    platform::sendMessage(field->getCell().getWindow(), platform::EM_SETSEL, 100, 100);
    pump();
    const platform::Bitmap opened = xscreenshot::shown(window->getHandle(), area, [&] { pump(); });
    // Both pictures are sampled over the columns of the closed text, so a shift or another glyph
    // shape shows up, but the caret to the right does not.
    EXPECT_EQ(inkOf(opened, left, right), inkOf(closed, left, right))
        << "the text took another font when the field opened";
    // Taking the focus away ends the edit before the window is closed.
    controller->setFocusView(nullptr);
    pump();
}

TEST_F(TextEdits, ALongTextIsTakenWhole)
{
    auto* v = new UStringValue("");
    UTextEdit* field = addField(v);
    open(field);
    // With the three-byte sign added below, the text is 303 bytes long. A short fixed buffer would
    // cut it, and a cut inside the last character would show as well.
    const std::string longText(300, 'x');
    platform::setWindowText(field->getCell().getWindow(), longText + "\xE2\x82\xAC");
    press(platform::VK_RETURN);
    EXPECT_EQ(std::string(v->getString().text()), longText + "\xE2\x82\xAC");
    v->release();
}

TEST_F(TextEdits, UpAndDownStepANumberInTheOpenField)
{
    UIntValue* v = numberValue(10);
    v->setFlag(UValue::kEditMessages, false);
    v->setImmediateNotify(true);
    UTextEdit* field = addField(v);
    open(field);
    press(platform::VK_UP);
    press(platform::VK_UP);
    EXPECT_EQ(v->getValue(), 12);
    EXPECT_EQ(shown(field), "12") << "the open field shows the stepped value";
    press(platform::VK_DOWN);
    EXPECT_EQ(v->getValue(), 11);
    // The steps went from 10 to 12 and back to 11 in the value itself, so Escape has nothing to
    // undo. Typed text, by contrast, is dropped by Escape.
    press(platform::VK_ESCAPE);
    EXPECT_EQ(v->getValue(), 11);
    // Unlike a plain display, the edit field steps its value with the wheel.
    FMessage wheel("Wheel");
    wheel.setIntAttribute("Distance", 1);
    // The field is closed by now, and the wheel still reaches the value. The check asks for a
    // rise, not for a certain step size.
    EXPECT_EQ(field->notify(wheel), 1);
    EXPECT_GT(v->getValue(), 11);
    v->release();
}

TEST_F(TextEdits, DisabledValueDoesNotOpenAndNotFocusableFieldOpensOnlyOnDoubleClick)
{
    auto* v = new UStringValue("x");
    v->setEnabled(false);
    UTextEdit* field = addField(v);
    // The focus that opens an enabled field leaves this one closed.
    controller->setFocusView(field);
    pump();
    EXPECT_FALSE(field->getCell().isOpen());
    v->release();

    auto* w = new UStringValue("y");
    UTextEdit* locked = addField(w, UTextDisplay::kNotFocusable, URect(10, 40, 110, 60));
    EXPECT_FALSE(locked->isFocusable());
    // Client point (20, 50) lies inside the second field, which covers 10 to 110 across and 40 to
    // 60 down.
    const platform::IPoint at = platform::clientToScreen(window->getHandle(), {20, 50});
    platform::injectButton(1, true, at);
    platform::injectButton(1, false, at);
    pump();
    EXPECT_FALSE(locked->getCell().isOpen());
    // The clock moves on so that the single click above cannot pair with the first click below.
    // The double click is then exactly the two clicks that follow.
    platform::advanceClock(1000);
    platform::injectButton(1, true, at);
    platform::injectButton(1, false, at);
    platform::injectButton(1, true, at);
    platform::injectButton(1, false, at);
    pump();
    EXPECT_TRUE(locked->getCell().isOpen());
    press(platform::VK_ESCAPE);
    w->release();
}

TEST_F(TextEdits, ClosingWithReturnInADialogMovesTheFocusToTheNextControl)
{
    auto* dialog = new UModalDialog(URect(100, 100, 400, 250), 0, "Names");
    auto* first = new UStringValue("first");
    auto* middle = new UStringValue("middle");
    auto* last = new UStringValue("last");
    auto* a = new UTextEdit(URect(10, 10, 110, 30), UTextDisplay::kLabelFitsName, first, FString(), 0);
    auto* b = new UTextEdit(URect(10, 40, 110, 60), UTextDisplay::kLabelFitsName, middle, FString(), 0);
    auto* c = new UTextEdit(URect(10, 70, 110, 90), UTextDisplay::kLabelFitsName, last, FString(), 0);
    // The order of adding matters: the test expects the focus to go from b to c.
    dialog->addView(a);
    dialog->addView(b);
    dialog->addView(c);
    // Both results are captured while the dialog is still up, since its fields can no longer be
    // judged as open once it has closed.
    UView* focusAfter = nullptr;
    bool openAfter = false;
    controlstest::ModalSteps steps;
    // runModal keeps the test waiting, so the work is split into steps run by a timer. Return is
    // sent without a pump of its own; the dialog's loop handles it before the last step looks at
    // the focus.
    steps.steps = {
        [&] { controller->setFocusView(b); },
        [&] { type("renamed"); },
        [&] { key(platform::VK_RETURN); },
        [&] {
            focusAfter = controller->getFocusView();
            openAfter = c->getCell().isOpen();
            dialog->closeWindow();
        },
    };
    // The timer must run before runModal is entered, because the call returns only after the last
    // step has closed the dialog.
    steps.timer = controller->startTimer(&steps, 0, 10);
    dialog->runModal();
    // The timer refers to the local steps object, so it is stopped before that object goes out of
    // scope.
    UTimer::stop(steps.timer);
    EXPECT_STREQ(middle->getString().text(), "renamed");
    // Editing the middle field tells the two outcomes apart: a search that started again from the
    // front would land on a.
    EXPECT_EQ(focusAfter, c) << "the next control, not the first";
    EXPECT_TRUE(openAfter) << "the next field opens for typing";
    EXPECT_STREQ(first->getString().text(), "first");
    dialog->release();
    first->release();
    middle->release();
    last->release();
}

TEST_F(TextEdits, AnEditTextSwitchIsRenamedInPlaceOnADoubleClick)
{
    auto* button = new UTextSwitch(URect(10, 100, 110, 124), nullptr, "Play", USwitchBase::kPush | 0x2000);
    window->addView(button);
    pump();
    const platform::IPoint at = platform::clientToScreen(window->getHandle(), {30, 110});
    // Two clicks at one point with no clock step between them count as a double click.
    platform::injectButton(1, true, at);
    platform::injectButton(1, false, at);
    platform::injectButton(1, true, at);
    platform::injectButton(1, false, at);
    pump();
    ASSERT_EQ(button->getSubViews().size(), 1u);
    // The cast is unchecked, so the class is asserted before the field's cell is used.
    auto* field = static_cast<UTextEdit*>(button->getSubViews()[0]);
    ASSERT_TRUE(field->isA("UTextEdit"));
    ASSERT_TRUE(field->getCell().isOpen());
    EXPECT_EQ(field->getTextAlignment(), 1);
    EXPECT_EQ(controller->getFocusView(), field);
    type("stop");
    press(platform::VK_RETURN);
    // Return does not remove the field directly but posts a message for it. Delivering it here
    // makes the removal happen before the subviews are counted.
    if (FMessenger::getInstance())
        FMessenger::getInstance()->deliverMessages();
    pump();
    EXPECT_STREQ(button->getName().text(), "stop");
    EXPECT_TRUE(button->getSubViews().empty()) << "the field is removed once its own handling is over";
}

TEST_F(TextEdits, ASwitchGoneBeforeItsRemovalMessageIsNotReached)
{
    auto* button = new UTextSwitch(URect(10, 100, 110, 124), nullptr, "Play", USwitchBase::kPush | 0x2000);
    window->addView(button);
    pump();
    const platform::IPoint at = platform::clientToScreen(window->getHandle(), {30, 110});
    for (int32_t i = 0; i < 2; ++i) {
        platform::injectButton(1, true, at);
        platform::injectButton(1, false, at);
    }
    pump();
    ASSERT_TRUE(button->getEditField());
    // Return posts the removal; the switch goes before the messenger delivers it.
    platform::injectKey(platform::VK_RETURN, true);
    FMessenger* messenger = FMessenger::getInstance();
    ASSERT_TRUE(messenger);
    // With delivery blocked, the pump handles Return and the removal message stays in the queue.
    // The former state is kept so that it can be restored.
    const bool blocked = messenger->setBlocked(true);
    pump();
    // Without this check the test could pass with no message waiting, and the case it is about
    // would never arise.
    EXPECT_TRUE(messenger->hasPostedMessages(button));
    // Once removed from the window, the switch is held by the test's reference, and the release
    // lets it go. The pointer must not be used after that.
    window->removeView(button);
    button->release();
    messenger->setBlocked(blocked);
    // Delivery now runs with the message's receiver gone; it has to drop the message without
    // calling the switch.
    messenger->deliverMessages();
    // Return was only pressed so far; letting it go keeps the key from staying down for later
    // tests.
    platform::injectKey(platform::VK_RETURN, false);
    pump();
}

} // namespace texteditest

// The text editor view over the native rich edit: command keys before typing,
// edit keys to the field, the search with its second run and its one alert,
// commits on focus loss and removal, the buffer's text form, and what X shows.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <cstdint>
#include <vector>

#include "framework/core/FBinaryArchive.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UTextEditorBuffer.h"
#include "framework/gui/controls/UTextEditorView.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UWindow.h"
#include "framework/persistence/FAlertHook.h"
#include "platform/gui/Edit.h"
#include "platform/gui/Keys.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/SourcePath.h"

namespace editorviewtest {

// The hooks are plain function pointers and carry no object, so what they record is kept at
// namespace level. SetUp clears both lists; otherwise counts would run on from one test to the
// next.
std::vector<std::string> alerts;
std::vector<int32_t> executed; // keys the command manager ran, as integers

// Stands in for the alert window: it notes the text and returns at once, so a failed search cannot
// block the test waiting for an answer.
int32_t recordAlert(const char* message, const char*, const char*, const char*, bool*)
{
    alerts.emplace_back(message ? message : "");
    return 1;
}

// The character part is 0 and the letter goes in as a key code, so two keys compare equal by code
// and modifiers alone.
UKeyCode ctrl(char letter) { return UKeyCode(0, uint8_t(letter + UKeyCode::kCharacterCodeOffset), kModifierCtrl); }

// A command manager as far as the editor meets one: Ctrl+F is "Edit" "Find",
// Ctrl+Z "Edit" "Undo", Ctrl+Y "Edit" "Redo", Ctrl+K the extra "Tools" "Spell".
void findKeys(const char* category, const char* name, std::vector<UKeyCode>& keys)
{
    // A command missing from this list leaves the key list untouched, which means it has no key.
    const std::string id = std::string(category) + "/" + name;
    if (id == "Edit/Find")
        keys.push_back(ctrl('F'));
    else if (id == "Edit/Undo")
        keys.push_back(ctrl('Z'));
    else if (id == "Edit/Redo")
        keys.push_back(ctrl('Y'));
    else if (id == "Tools/Spell")
        keys.push_back(ctrl('K'));
}

bool executeKey(const UKeyCode& key)
{
    // The key is rebuilt with character 0, because the event may carry a character that ctrl()
    // does not set. Without this step the integers would not compare equal to those of ctrl('F').
    executed.push_back(UKeyCode(0, key.code, key.modifiers).toInt());
    return true;
}

class Recorder : public CmObject
{
public:
    // Adds 1 for a kChanged code and 0 for other codes, so unrelated updates do not disturb the
    // count.
    void update(CmObject*, int32_t code) override { updates += code == kChanged; }
    int32_t notify(FMessage& message) override
    {
        // Counts a report only if it also names its view.
        typing += message.isNamed("TextEditTyping") && message.getObjectAttribute("View");
        return 0;
    }
    int32_t updates = 0;
    int32_t typing = 0;
};

class TextEditorViews : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        alerts.clear();
        executed.clear();
        setQuestionAlertFunction(&recordAlert);
        UKeyCommandHooks hooks;
        hooks.findKeys = &findKeys;
        hooks.executeKey = &executeKey;
        setKeyCommandHooks(hooks);
        window = new UWindow(URect(30, 30, 330, 230), UWindow::kTitle, FString("editor"));
    }
    void TearDown() override
    {
        // The window closes and its messages run while the hooks are still set, so a view that is
        // shut down here does not fall back to the real alert. After that both hooks are reset for
        // the next test.
        window->close();
        pump();
        setKeyCommandHooks(UKeyCommandHooks());
        setQuestionAlertFunction(nullptr);
        ControllerFixture::TearDown();
    }
    UTextEditorView* shownEditor(UTextEditorBuffer* buffer, int32_t style, const URect& r = URect(10, 10, 210, 110))
    {
        auto* view = new UTextEditorView(r, buffer, style);
        // The window takes the view over, which is why the tests do not release it. The buffer
        // stays the caller's to release.
        window->addView(view);
        window->show();
        // Callers rely on the native field being there when this returns.
        pump();
        return view;
    }
    // Reads the native field and not the buffer, so a test can tell typed text from committed
    // text.
    std::string fieldText(UTextEditorView* view) { return platform::getWindowText(view->getControl()); }
    void press(int32_t vk, bool withCtrl = false)
    {
        if (withCtrl) {
            platform::injectKey(platform::VK_CONTROL, true);
            // Ctrl has to be handled before the letter arrives, and it is let go only after the
            // letter has been handled. Otherwise the letter could be taken as plain typing.
            pump();
        }
        key(vk);
        pump();
        if (withCtrl)
            platform::injectKey(platform::VK_CONTROL, false);
        pump();
    }
    static std::string bufferText(UTextEditorBuffer* buffer)
    {
        // Built from the length, so the terminating zero is part of the string. Expected values
        // therefore spell it out, as in std::string("a\nb\0", 4).
        return std::string(reinterpret_cast<const char*>(buffer->getData()), buffer->getLength());
    }
    UWindow* window = nullptr;
};

TEST_F(TextEditorViews, CommandKeysGoToTheManagerAndEditKeysToTheField)
{
    // Adds the command for the class and not for one view. Its key, Ctrl+K, comes from findKeys
    // like those of the other commands.
    UTextEditorView::addKeyCommand("Tools", "Spell");
    auto* buffer = new UTextEditorBuffer;
    buffer->setTextBytes("hello", 5);
    auto* recorder = new Recorder;
    UTextEditorView* view = shownEditor(buffer, UTextEditorView::kReportTyping);
    // Reports travel by way of the value's target, so the recorder is set there and not on the
    // view.
    view->getValue()->setTarget(recorder, 0, false);
    ASSERT_NE(nullptr, view->getControl());
    EXPECT_TRUE(view->isRichEdit());
    EXPECT_EQ("hello", fieldText(view));
    controller->setFocusView(view);
    // Focus on the view means native focus on its field, and the view becomes the capture view as
    // well.
    EXPECT_EQ(view->getControl(), platform::getFocus());
    EXPECT_EQ(view, controller->getCaptureView());

    press('X');
    // Without Shift the key gives a small x, and it lands in front because the caret of a fresh
    // field stands at 0.
    EXPECT_EQ("xhello", fieldText(view));
    EXPECT_EQ(1, recorder->typing);

    // Find goes to the manager even while typing; the field never sees it.
    press('F', true);
    ASSERT_EQ(1u, executed.size());
    EXPECT_EQ(ctrl('F').toInt(), executed[0]);
    EXPECT_EQ("xhello", fieldText(view));
    press('K', true);
    ASSERT_EQ(2u, executed.size());
    EXPECT_EQ(ctrl('K').toInt(), executed[1]);

    // Undo and redo act on the field and never reach the manager; typing
    // reports see them all the same.
    press('Z', true);
    EXPECT_EQ("hello", fieldText(view));
    press('Y', true);
    EXPECT_EQ("xhello", fieldText(view));
    EXPECT_EQ(2u, executed.size());
    // X, then Ctrl itself four times, Z and Y.
    EXPECT_EQ(7, recorder->typing);

    // Without a command manager every key is typing.
    setKeyCommandHooks(UKeyCommandHooks());
    // The same key that ran a command above now leaves the list of executed keys at two.
    press('F', true);
    EXPECT_EQ(2u, executed.size());
    // The target is cleared before the recorder is released, so nothing sent later, such as when
    // the window closes, goes to it.
    view->getValue()->setTarget(nullptr, 0, false);
    recorder->release();
    buffer->release();
}

TEST_F(TextEditorViews, SearchRunsAgainFromTheStartAndAlertsOnce)
{
    auto* buffer = new UTextEditorBuffer;
    buffer->setTextBytes("one two three", 13);
    UTextEditorView* view = shownEditor(buffer, 0);
    int32_t start = 0, end = 0;

    // The caret stands behind the last character, so the first run finds nothing and only the
    // second run, from the start, can reach "two" at 4 to 7. A match in the second run raises no
    // alert.
    view->setCaret(13);
    EXPECT_TRUE(view->find("two", 0));
    ASSERT_TRUE(view->getSelection(start, end));
    EXPECT_EQ(4, start);
    EXPECT_EQ(7, end);
    EXPECT_TRUE(alerts.empty());

    view->setCaret(0);
    EXPECT_FALSE(view->find("missing", 0));
    view->setCaret(5);
    // findNext repeats "missing" from the middle of the text. Both runs fail, yet the list grows
    // by one: an alert belongs to a search, not to a run.
    EXPECT_FALSE(view->findNext());
    ASSERT_EQ(2u, alerts.size());
    EXPECT_EQ("Text not found.", alerts[0]);

    // Whole words and case.
    view->setText("another other Other");
    view->setCaret(0);
    // "other" also occurs at 2, inside "another"; the whole-word flag passes over it and stops at
    // 8.
    EXPECT_TRUE(view->find("other", UTextEditorView::kWholeWord));
    view->getSelection(start, end);
    EXPECT_EQ(8, start);
    view->setCaret(0);
    // With case counted too, the word at 8 no longer matches and the search goes on to 14.
    EXPECT_TRUE(view->find("Other", UTextEditorView::kWholeWord | UTextEditorView::kMatchCase));
    view->getSelection(start, end);
    EXPECT_EQ(14, start);
    view->setCaret(0);
    EXPECT_FALSE(view->find("OTHER", UTextEditorView::kMatchCase));
    EXPECT_EQ(3u, alerts.size());
    // An empty search text fails quietly: it returns false and adds no alert.
    EXPECT_FALSE(view->find("", 0));
    EXPECT_EQ(3u, alerts.size());
    buffer->release();
}

TEST_F(TextEditorViews, CommitsFillTheBufferWithLineFeedsAndATerminator)
{
    auto* buffer = new UTextEditorBuffer;
    auto* recorder = new Recorder;
    UTextEditorView* view = shownEditor(buffer, 0);
    view->getValue()->setTarget(recorder, 0, false);
    view->setText("a\r\nb");
    // setText changes the field alone. The buffer learns of the text at a commit or, as shown
    // below, when it is saved.
    EXPECT_EQ(0u, buffer->getLength()); // no commit yet
    view->commitText();
    // The carriage return is dropped and a zero added: four characters in, four bytes out.
    EXPECT_EQ(std::string("a\nb\0", 4), bufferText(buffer));
    // The single update belongs to the commit; setText before it sent none.
    EXPECT_EQ(1, recorder->updates);

    // Saving reads the field first; the archive holds the four bytes first.
    view->setText("xy");
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        ASSERT_TRUE(buffer->save(archive));
    }
    // Four bytes of capacity, four of length and the three of "xy" with its zero make 11. Only a
    // lower bound is checked, as the rest depends on the capacity.
    ASSERT_GE(stream.getSize(), 11);
    // Offset 4 is the low byte of the length, and the block begins at offset 8.
    EXPECT_EQ(3, stream.getData()[4]);
    EXPECT_EQ(0, std::memcmp("xy", stream.getData() + 8, 3));

    view->setText("");
    view->commitText();
    // Empty text is stored as length 0, not as a lone terminator of length 1.
    EXPECT_EQ(0u, buffer->getLength());
    FString text("x");
    view->getValue()->toString(text);
    EXPECT_TRUE(text.isEmpty());

    // A cloned buffer has no view: saving it never reads the field.
    view->setText("field");
    // "field" is not committed, so the clone starts from an empty buffer. Had it kept the link to
    // the view, saving it would have pulled in the text and written length 6 instead of 0.
    auto* copy = static_cast<UTextEditorBuffer*>(buffer->clone());
    FMemoryStream copyStream;
    {
        FBinaryArchive archive(&copyStream, true);
        ASSERT_TRUE(copy->save(archive));
    }
    EXPECT_EQ(0, copyStream.getData()[4]);
    copy->release();
    view->getValue()->setTarget(nullptr, 0, false);
    recorder->release();
    buffer->release();
}

TEST_F(TextEditorViews, FocusLossAndRemovalCommitOnlyWithTheirStyles)
{
    auto* onFocus = new UTextEditorBuffer;
    auto* plain = new UTextEditorBuffer;
    UTextEditorView* first = shownEditor(onFocus, UTextEditorView::kCommitOnFocusOut, URect(10, 10, 140, 90));
    auto* second = new UTextEditorView(URect(150, 10, 290, 90), plain, 0);
    window->addView(second);
    pump();
    controller->setFocusView(first);
    first->setText("typed");
    // Moving the focus is the only trigger here; no commitText is called. The second view has
    // style 0, so the same move in the other direction leaves its buffer empty.
    controller->setFocusView(second);
    EXPECT_EQ(std::string("typed\0", 6), bufferText(onFocus));
    second->setText("not kept");
    controller->setFocusView(first);
    EXPECT_EQ(0u, plain->getLength());

    // Removal with style 0x4 commits; attached again, the view shows it.
    auto* removable = new UTextEditorView(URect(10, 100, 140, 180), static_cast<UValue*>(nullptr),
                                          UTextEditorView::kCommitOnRemove);
    window->addView(removable);
    pump();
    removable->setText("kept on removal");
    // Removal gives up the window's hold on the view. This extra reference keeps it alive until it
    // is added again, and it is returned at the end of the step.
    removable->addReference();
    window->removeView(removable);
    // The native field is gone after removal, so the text seen in the new field must have been
    // kept by the view's value.
    EXPECT_EQ(nullptr, removable->getControl());
    window->addView(removable);
    pump();
    ASSERT_NE(nullptr, removable->getControl());
    EXPECT_EQ("kept on removal", fieldText(removable));
    removable->release();

    // A value of another class takes the text through its text face.
    auto* string = new UStringValue("start");
    auto* bound = new UTextEditorView(URect(150, 100, 290, 180), string, 0);
    window->addView(bound);
    pump();
    EXPECT_EQ("start", fieldText(bound));
    bound->setText("line\none");
    bound->commitText();
    // A string value has no buffer behind it, yet a commit reaches it with the line feed intact.
    EXPECT_STREQ("line\none", string->getString().text());
    // A buffer can only be set where the value is an editor value; with a string value bound, the
    // call is refused.
    EXPECT_FALSE(bound->setBuffer(plain, false));
    string->release();
    onFocus->release();
    plain->release();
}

TEST_F(TextEditorViews, XShowsTheTextInTheFontsColour)
{
    auto* buffer = new UTextEditorBuffer;
    buffer->setTextBytes("Red words\nand more", 18);
    UTextEditorView* view = shownEditor(buffer, UTextEditorView::kWordWrap);
    UFont font = view->getFont();
    // Colour channels have 16 bits, so 0xFFFF is full red; the screenshot below has 8 bits per
    // channel.
    font.setColor(UColor(0xFFFF, 0, 0));
    view->setFont(font);
    view->setFont(font); // the field's earlier font is freed, not leaked
    view->setBackgroundColor(UColor(0xFFFF, 0xFFFF, 0xFFFF));
    pump();
    const platform::Bitmap shot =
        xscreenshot::shown(window->getHandle(), platform::IRect{10, 10, 210, 110}, [&] { pump(); });
    int32_t red = 0, dark = 0;
    for (int32_t y = 0; y < shot.height(); ++y)
        for (int32_t x = 0; x < shot.width(); ++x) {
            // The mask drops the top byte and leaves red, green and blue from high to low.
            // 0xFF0000 counts as red and 0x000000 as dark, while the white background and the
            // blended edges of letters count as neither.
            const uint32_t p = shot.at(x, y) & 0xFFFFFF;
            red += (p >> 16) > 0xC0 && ((p >> 8) & 0xFF) < 0x40 && (p & 0xFF) < 0x40;
            dark += (p >> 16) < 0x30 && ((p >> 8) & 0xFF) < 0x30 && (p & 0xFF) < 0x30;
        }
    EXPECT_GT(red, 40);
    // Some dark pixels are allowed, but text drawn in black would push their number far above a
    // quarter of the red ones.
    EXPECT_LT(dark, red / 4);

    // Another buffer replaces the text at once.
    auto* other = new UTextEditorBuffer;
    other->setTextBytes("other", 5);
    EXPECT_TRUE(view->setBuffer(other, true));
    // The link has to move with the buffer. Saving reads the field through the view, so a buffer
    // that kept its old link would store the text of its successor.
    EXPECT_EQ(nullptr, buffer->getView());
    EXPECT_EQ(view, other->getView());
    // The old buffer keeps its own 18 characters and the terminator; the new text does not spill
    // into it.
    EXPECT_EQ(std::string("Red words\nand more\0", 19), bufferText(buffer));
    EXPECT_EQ("other", fieldText(view));
    other->release();
    buffer->release();
}

TEST_F(TextEditorViews, ValueFaceLoadAndLineSelectionReachTheField)
{
    auto* buffer = new UTextEditorBuffer;
    UTextEditorView* view = shownEditor(buffer, 0);

    // The value's text face goes to the field only; the buffer waits for a commit.
    view->getValue()->getIValue2()->setText("via face");
    EXPECT_EQ("via face", fieldText(view));
    EXPECT_EQ(0u, buffer->getLength());

    // Loading an archive puts its text into the field.
    const std::vector<uint8_t> stored = {11, 0, 0, 0, 11, 0, 0, 0, 'f', 'i', 'r', 's', 't', '\n', 'l', 'i', 'n',
                                         'e', 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The stream takes a pointer it could write through, hence the cast; the archive on it is
    // opened for reading only. The bytes are capacity 11, length 11, ten characters with their
    // zero, the cursor 3 and two zero words.
    FMemoryStream stream(const_cast<uint8_t*>(stored.data()), int32_t(stored.size()));
    FBinaryArchive archive(&stream, false);
    ASSERT_TRUE(buffer->load(archive));
    // No call on the view is needed: loading the buffer refreshes the field linked to it.
    EXPECT_EQ("first\nline", fieldText(view));
    EXPECT_EQ(3, buffer->getCursor());
    int32_t start = 0, end = 0;
    view->setCaret(2);
    view->selectLine();
    view->getSelection(start, end);
    EXPECT_EQ(0, start);
    // The selection stops before the line feed at 5. That break counts as one position, so the
    // second line runs from 6 to 10.
    EXPECT_EQ(5, end);
    FByteBuffer selected;
    ASSERT_TRUE(view->getSelectedText(selected));
    // The selected bytes end with a zero, so they can be compared as a C string.
    EXPECT_STREQ("first", reinterpret_cast<const char*>(selected.getData()));
    view->setCaret(8);
    view->selectLine();
    view->getSelection(start, end);
    EXPECT_EQ(6, start);
    EXPECT_EQ(10, end);

    FMessage canSelect("MenuCanSelect");
    // 7 and 16 lie just outside the accepted range and 8 and 15 are its ends, so a bound moved by
    // one would show.
    for (int32_t tag : {7, 8, 15, 16}) {
        canSelect.setIntAttribute("Tag", tag);
        EXPECT_EQ(tag >= 8 && tag <= 15 ? 1 : 0, view->notify(canSelect)) << tag;
    }
    buffer->release();
}

} // namespace editorviewtest

// The input dialogs: a cancelled number answers 0, the text dialog is sized
// only in width (300 to 1000), typed texts come back, the native prompt
// stays inside its buffer, and the HTTP client gets the name and password
// typed into the login dialog.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/NStream.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FUrl.h"
#include "framework/foundation/FUrlHttpHandler.h"
#include "framework/gui/controls/UAlert.h"
#include "framework/gui/controls/UComboBox.h"
#include "framework/gui/controls/UCommonDialog.h"
#include "framework/gui/controls/UPasswordDisplay.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UScheme.h"
#include "platform/gui/CommonDialogs.h"
#include "platform/gui/Keys.h"
#include "tests/framework/foundation/HttpTestServer.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

namespace commondialogtest {

using namespace std::chrono_literals;

// Steps that each repeat tick after tick until they answer true.
class Script : public CmObject
{
public:
    // Works off its steps from a controller timer while a modal dialog blocks the test. The
    // deadline runs on the real clock from the moment the object is made, so all steps together
    // have five seconds.
    UTimer* timer = nullptr;
    std::vector<std::function<bool()>> steps;
    size_t next = 0;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + 5s;
    int32_t notify(FMessage& message) override
    {
        // Other timers can reach this handler as well; comparing the timer object keeps them from
        // driving the steps.
        if (!message.isNamed("Timer") || message.getObjectAttribute("Timer") != timer)
            return 0;
        if (std::chrono::steady_clock::now() > deadline) {
            if (next < steps.size())
                ADD_FAILURE() << "step " << next << " never came true";
            // Moving next to the end reports the failure once and skips the remaining steps. Later
            // ticks come through here again, so dialogs lying over one another are closed one per
            // tick.
            next = steps.size();
            // Whatever still runs is closed, so the test ends.
            if (auto* d = cmCast<UModalDialog>(UWindow::fromHandle(platform::getActiveWindow())))
                d->closeWindow();
            return 1;
        }
        if (next >= steps.size())
            return 0;
        // Lets real time pass between two tries, so that another thread, such as the HTTP worker
        // below, can get on while a step waits for it.
        std::this_thread::sleep_for(1ms);
        // One step at most per tick. What a step injects can thus be handled by the dialog before
        // the next step looks at it.
        if (steps[next]())
            ++next;
        return 1;
    }
};

class CommonDialogs : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        auto* scheme = new UScheme();
        scheme->loadSystemColors();
        scheme->loadSystemMetrics();
        UScheme::setDefault(scheme);
        scheme->release();
    }
    // The scheme stays the default while the base fixture takes the controller down, and goes
    // afterwards.
    void TearDown() override
    {
        ControllerFixture::TearDown();
        UScheme::setDefault(nullptr);
    }
    // The body blocks in a dialog's loop while the timer drives the steps, and its answer is
    // passed on, so it has to return a value. The script lives on the stack, so its timer must be
    // stopped before the function ends. Comparing the counts catches a dialog that closed before
    // all its steps were done.
    template <typename Body>
    auto withSteps(std::vector<std::function<bool()>> list, Body body)
    {
        Script script;
        script.steps = std::move(list);
        script.timer = controller->startTimer(&script, 0, 10);
        auto answer = body();
        UTimer::stop(script.timer);
        EXPECT_EQ(script.steps.size(), script.next);
        return answer;
    }
    // Null while the active window is missing or of another class. Steps use this to wait: they
    // answer false until the dialog is up.
    static UCommonDialog* shownDialog() { return cmCast<UCommonDialog>(UWindow::fromHandle(platform::getActiveWindow())); }
    // Searches depth first and so also finds the edit field inside a combo box. The first match
    // wins, which in the login dialog is the name field. The cast requires that className names
    // UTextEdit or a class derived from it.
    static UTextEdit* findField(UView* view, const char* className)
    {
        for (UView* v : view->getSubViews()) {
            if (v->isA(className))
                return static_cast<UTextEdit*>(v);
            if (UTextEdit* found = findField(v, className))
                return found;
        }
        return nullptr;
    }
    static void click(UView* view)
    {
        // Presses and releases five pixels inside the view's top left corner. The tests use it on
        // the controls with tag 1, which accepts, and tag -1, which cancels.
        ASSERT_NE(nullptr, view);
        UPoint p;
        view->getScreenPosition(p);
        const platform::IPoint at{p.x + 5, p.y + 5};
        platform::setCursorPos(at);
        platform::injectButton(1, true, at);
        platform::injectButton(1, false, at);
    }
    // Opens the field's editor and types the letters (lower case); Return
    // ends the edit and, as in every dialog, presses OK.
    void typeInto(UTextEdit* field, const std::string& text, bool enter)
    {
        // Letters go in as key codes, which are upper case, and arrive as lower case since no
        // shift is held. The cast is needed because toupper is undefined for negative char values.
        // An empty text with enter set just confirms what the field holds.
        ASSERT_NE(nullptr, field);
        controller->setFocusView(field);
        for (char c : text)
            key(std::toupper(static_cast<unsigned char>(c)));
        if (enter)
            key(platform::VK_RETURN);
    }
};

TEST_F(CommonDialogs, WithoutATemplateTheDialogsKeepTheirOwnStyleAndValues)
{
    // The same number is checked twice: as the plain answer for no template, and below as part of
    // the dialog's style, where kAddedStyle is joined to it.
    EXPECT_EQ(int32_t(0x800420f2), UCommonDialog::getStyle(0));
    UCommonDialog dialog(URect(0, 0, 350, 90), "Title", 0, UCommonDialog::kTypePassword, "Prompt:");
    EXPECT_FALSE(dialog.hasTemplateContent());
    EXPECT_EQ(int32_t(0x800420f2) | UModalDialog::kAddedStyle, dialog.getStyle());
    FString text;
    // The dialog is never shown here, so its title, prompt, type and input values must exist from
    // construction on.
    dialog.getValues().getValue("title")->toString(text);
    EXPECT_STREQ("Title", text.text());
    EXPECT_EQ(UCommonDialog::kTypePassword, dialog.getValues().getValueByTag(UCommonDialog::kTypeTag)->getValue());
    dialog.getValues().getValue("prompt")->toString(text);
    EXPECT_STREQ("Prompt:", text.text());
    EXPECT_NE(nullptr, dialog.getValues().getValue("userinput"));
    EXPECT_FALSE(dialog.isAccepted());
}

TEST_F(CommonDialogs, ACancelledNumberAnswers0EvenOutsideTheRange)
{
    // 0 lies outside the range 3 to 9, so the cancel answer is not fitted into the range. The same
    // call confirmed with OK gives the proposed 5.
    EXPECT_EQ(0, withSteps({[] { return shownDialog() != nullptr; },
                            [&] {
                                click(UModalDialog::findControlByTag(shownDialog(), -1));
                                return true;
                            }},
                           [] { return UCommonDialog::askInt("Number", "Value", 5, 3, 9); }));
    EXPECT_EQ(5, withSteps({[] { return shownDialog() != nullptr; },
                            [&] {
                                click(UModalDialog::findControlByTag(shownDialog(), 1));
                                return true;
                            }},
                           [] { return UCommonDialog::askInt("Number", "Value", 5, 3, 9); }));
}

TEST_F(CommonDialogs, TheTextDialogIsSizedInWidthOnlyAndGivesTheTypedText)
{
    int32_t height = 0;
    struct Case
    {
        int32_t asked;
        int32_t width;
    } cases[] = {{2000, 1000}, {100, 300}, {640, 640}};
    FString result("unchanged");
    EXPECT_FALSE(withSteps({[&] {
                                UCommonDialog* d = shownDialog();
                                if (!d)
                                    return false;
                                // Taken before any resizing, so each case is held against the
                                // original height although it asks for 200 more.
                                height = d->getHeight();
                                for (const Case& c : cases) {
                                    d->setWindowSize(UPoint(c.asked, height + 200));
                                    EXPECT_EQ(c.width, d->getWidth()) << c.asked;
                                    EXPECT_EQ(height, d->getHeight()) << c.asked;
                                }
                                click(UModalDialog::findControlByTag(d, -1));
                                return true;
                            }},
                           [&] { return UCommonDialog::askText("Name", "Name:", "start", result); }));
    // Cancel leaves the caller's string untouched; it is not emptied.
    EXPECT_STREQ("unchanged", result.text());

    EXPECT_TRUE(withSteps({[&] { return shownDialog() != nullptr; },
                           [&] {
                               typeInto(findField(shownDialog(), "UTextEdit"), "typed", true);
                               return true;
                           }},
                          [&] { return UCommonDialog::askText("Name", "Name:", nullptr, result); }));
    // The initial text may be null, and the dialog then still takes typing.
    EXPECT_STREQ("typed", result.text());
    // Without a template the initial text is what the field starts with.
    EXPECT_TRUE(withSteps({[&] { return shownDialog() != nullptr; },
                           [&] {
                               typeInto(findField(shownDialog(), "UTextEdit"), "", true);
                               return true;
                           }},
                          [&] { return UCommonDialog::askText("Name", "Name:", "start", result); }));
    EXPECT_STREQ("start", result.text());
    // The proposed text comes selected, so what is typed replaces it.
    EXPECT_TRUE(withSteps({[&] { return shownDialog() != nullptr; },
                           [&] {
                               typeInto(findField(shownDialog(), "UTextEdit"), "new", true);
                               return true;
                           }},
                          [&] { return UCommonDialog::askText("Name", "Name:", "start", result); }));
    // Had the proposal not been selected, the new letters would have been added to "start".
    EXPECT_STREQ("new", result.text());
}

TEST_F(CommonDialogs, TheChoiceDialogGivesTheChosenOrTypedText)
{
    // The null pointer at the end tells askChoice where the texts stop, as no count is passed. The
    // combo box must therefore offer 3 entries and not 4.
    const char* const levels[] = {"Low", "Mid", "High", nullptr};
    FString result("unchanged");
    UComboBox* combo = nullptr;
    // The combo box offers the texts and starts with the initial one; what it
    // shows on OK is the answer (choosing from its list is the combo box's own test).
    EXPECT_TRUE(withSteps({[&] {
                               UCommonDialog* d = shownDialog();
                               if (!d)
                                   return false;
                               for (UView* v : d->getSubViews())
                                   if (v->isA("UComboBox"))
                                       combo = static_cast<UComboBox*>(v);
                               EXPECT_NE(nullptr, combo);
                               if (combo) {
                                   auto* list = static_cast<UStringListValue*>(combo->getListValue());
                                   EXPECT_EQ(3, list->getCount());
                                   EXPECT_STREQ("High", list->getString(2));
                               }
                               FString shown;
                               if (UTextEdit* field = findField(d, "UTextEdit"))
                                   field->getValue()->toString(shown);
                               EXPECT_STREQ("Mid", shown.text());
                               return true;
                           },
                           [&] {
                               // Typed in lower case on purpose of the check: the answer "high"
                               // differs from the entry "High", so the text comes back as typed
                               // and is not replaced by a matching choice.
                               typeInto(findField(shownDialog(), "UTextEdit"), "high", true);
                               return true;
                           }},
                          [&] { return UCommonDialog::askChoice("Level", "Level:", "Mid", result, levels); }));
    EXPECT_STREQ("high", result.text());
    // A text of one's own is taken too; Cancel leaves the result.
    EXPECT_TRUE(withSteps({[&] { return shownDialog() != nullptr; },
                           [&] {
                               typeInto(findField(shownDialog(), "UTextEdit"), "loud", true);
                               return true;
                           }},
                          [&] { return UCommonDialog::askChoice("Level", "Level:", "", result, levels); }));
    EXPECT_STREQ("loud", result.text());
    EXPECT_FALSE(withSteps({[&] { return shownDialog() != nullptr; },
                            [&] {
                                click(UModalDialog::findControlByTag(shownDialog(), -1));
                                return true;
                            }},
                           [&] { return UCommonDialog::askChoice("Level", "Level:", "Low", result, levels); }));
    EXPECT_STREQ("loud", result.text());
}

TEST_F(CommonDialogs, TheNativePromptStaysInsideItsBufferAndCutsAtACharacter)
{
    // Ten bytes of text in a buffer said to hold 8, and a guard behind them.
    char buffer[16];
    // The buffer holds no zero byte at all, so the prompt has to stop reading at the size it was
    // told, 8. The letters are two bytes each in UTF-8, which makes a cut in the middle of one
    // possible.
    std::memset(buffer, '#', sizeof buffer);
    std::memcpy(buffer, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 10);
    const bool ok = withSteps({[] { return platform::currentCommonDialog() != nullptr; },
                               [&] {
                                   key('X');
                                   key(platform::VK_RETURN);
                                   return true;
                               }},
                              [&] { return showNativeTextPrompt(nullptr, "Folder", "Name:", buffer, 8); });
    EXPECT_TRUE(ok);
    // Four characters fit in 8 bytes with no room for the zero: three and the zero.
    EXPECT_STREQ("\xC3\xA9\xC3\xA9\xC3\xA9", buffer);
    // Bytes 8 and 9 lie behind the stated size too, but they held text before the call, so the
    // guard is checked from 10 on.
    for (size_t i = 10; i < sizeof buffer; ++i)
        EXPECT_EQ('#', buffer[i]) << i;

    // Cancelled, the buffer still takes what was typed.
    char name[16] = "ab";
    // Two differences from askText: the letter is added behind "ab" and does not replace it, and
    // the buffer changes even though the prompt answers false.
    const bool cancelled = withSteps({[] { return platform::currentCommonDialog() != nullptr; },
                                      [&] {
                                          key('C');
                                          key(platform::VK_ESCAPE);
                                          return true;
                                      }},
                                     [&] { return showNativeTextPrompt(nullptr, "Folder", "Name:", name, sizeof name); });
    EXPECT_FALSE(cancelled);
    EXPECT_STREQ("abc", name);
}

TEST_F(CommonDialogs, AsXShowsThem)
{
    struct Case
    {
        const char* picture;
        std::function<void()> ask;
    } cases[] = {
        {"input-text.png",
         [] {
             FString r;
             UCommonDialog::askText("Rename", "New name:", "Piano 1", r);
         }},
        {"input-password.png",
         [] {
             FString r;
             UCommonDialog::askPassword("Server", "Password:", "secret", r);
         }},
        {"input-int.png", [] { UCommonDialog::askInt("Transpose", "Keys", 12, -48, 48); }},
        {"input-login.png",
         [] {
             FString name, password;
             UCommonDialog::askLogin("Authentication needed", "Server 127.0.0.1", "user", "pw", name, password);
         }},
    };
    // The steps after the first each use a tick of their own: one lets the dialog settle, the next
    // closes the editor, and the last takes the picture before it cancels. The body returns 0
    // because withSteps needs an answer.
    for (const Case& c : cases) {
        platform::Bitmap shot;
        withSteps({[] { return shownDialog() != nullptr; },
                   [] { return true; },
                   [&] {
                       // The focus field opens its editor: closed again for a steady picture.
                       controller->releaseFocus();
                       return true;
                   },
                   [&] {
                       const platform::WindowHandle h = shownDialog()->getHandle();
                       shot = xscreenshot::shown(h, [h] { platform::updateWindow(h); });
                       click(UModalDialog::findControlByTag(shownDialog(), -1));
                       return true;
                   }},
                  [&] {
                      c.ask();
                      return 0;
                  });
        // An empty picture means the last step never ran. The macro on the next line passes on a
        // fatal failure inside the helper, which would otherwise end the helper alone and let the
        // loop continue.
        ASSERT_GT(shot.width(), 0) << c.picture;
        ASSERT_NO_FATAL_FAILURE(fieldtest::matchReferencePicture(shot, c.picture, shot.at(1, 1) & 0xFFFFFF));
    }
}

TEST_F(CommonDialogs, TheHttpClientGetsTheLoginTypedIntoTheDialog)
{
    NStream::startNetwork();
    testsupport::registerTestUrlHandlers();
    testsupport::HttpTestServer server;
    ASSERT_NE(0, server.port());
    UAlert::install(); // and with it the login dialog
    FUrlHttpHandler::setLoginTimeout(20000);
    FUrl url(server.url("http", "/auth").c_str());
    ASSERT_TRUE(url.findHandler());
    // -1 means still opening, 0 failed and 1 opened. The worker writes it while the steps read it
    // on the main thread, hence the atomic.
    std::atomic<int> opened{-1};
    // open() waits for the login, which is typed into a dialog on the main thread. It therefore
    // runs on a thread of its own, or nobody would be left to run that dialog.
    std::thread worker([&] { opened = url.getHandler()->open() ? 1 : 0; });
    // Keeps a modal loop running on the main thread until the worker is done. It is no
    // UCommonDialog, so shownDialog() stays null until the login dialog lies on top of it.
    auto* host = new UModalDialog(URect(0, 0, 200, 100), 0, "host");
    std::string title;
    const bool done = withSteps({[&] {
                                     UCommonDialog* d = shownDialog();
                                     if (!d)
                                         return false;
                                     title = d->getName().text();
                                     // No Return after the name: it would press OK before the
                                     // password is typed.
                                     typeInto(findField(d, "UTextEdit"), "user", false);
                                     return true;
                                 },
                                 [&] {
                                     typeInto(findField(shownDialog(), "UPasswordDisplay"), "secret", true);
                                     return true;
                                 },
                                 [&] {
                                     // Answers false tick after tick until the worker has its
                                     // result, and then closes the host, which ends runModal().
                                     if (opened.load() < 0)
                                         return false;
                                     host->closeWindow();
                                     return true;
                                 }},
                                [&] { return host->runModal(); });
    (void)done;
    // The worker uses url and opened, so it must have ended before the test reads the answer from
    // the same handler.
    worker.join();
    host->release();
    UAlert::uninstall();
    EXPECT_EQ("Authentication needed", title);
    ASSERT_EQ(1, opened.load());
    char body[64] = {};
    const int64_t n = url.getHandler()->getStream()->read(body, sizeof body - 1);
    // A negative count from read is raised to 0 first, since -1 turned into a size_t would be a
    // huge length. The text itself proves that the server accepted the typed name and password.
    EXPECT_EQ("welcome", std::string(body, size_t(std::max<int64_t>(n, 0))));
    url.getHandler()->close();
}

} // namespace commondialogtest

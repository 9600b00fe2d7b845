// The application's standard preferences: the undo depth whose largest value
// means unlimited, the link preference, and the preferences that flags add,
// their values moving between the preference and the application both ways,
// and their page as X shows it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/app/GActionProcessor.h"
#include "framework/app/GApplicationPreferences.h"
#include "framework/app/GPreferenceEditor.h"
#include "framework/app/GPreferenceManager.h"
#include "framework/app/GTree.h"
#include "framework/app/GTreeViewer.h"
#include "framework/app/UsageProfile.h"
#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FDefaults.h"
#include "framework/gui/controls/ULabel.h"
#include "framework/gui/controls/UKnob.h"
#include "framework/gui/controls/ULinkView.h"
#include "framework/gui/controls/USlider.h"
#include "framework/gui/controls/UTextButton.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/persistence/GHTMLBrowser.h"
#include "framework/gui/value/UFloatValue.h"
#include "framework/gui/value/UStringValue.h"
#include "tests/framework/app/ApplicationTestSupport.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/FakeProgram.h"

namespace applicationpreferencestest {

// Runs typed texts through one value object and checks the stored number and the text shown for
// it. The largest allowed number doubles as the unlimited state, so it has no digits of its own
// and prints as "oo".
TEST(MaxUndoValue, TheLargestValueIsShownAndTypedAsUnlimited)
{
    // Allows 1 to 100000, so 100000 is the number that stands for unlimited in the rows below.
    GMaxUndoValue value(1, 100000);
    struct Case
    {
        const char* typed;
        int32_t value;
        const char* shown;
    };
    // Typed "0" is raised to the lower bound 1, while "-5", an empty text and "unlimited" become
    // 100000. Typed "200000" is cut to 100000 and so also shows as "oo". The row "99999" is the
    // neighbour just below the limit and must still print as digits.
    const Case cases[] = {{"250", 250, "250"}, {"oo", 100000, "oo"}, {"7", 7, "7"},     {"unlimited", 100000, "oo"},
                          {"99999", 99999, "99999"}, {"", 100000, "oo"}, {"0", 1, "1"}, {"-5", 100000, "oo"},
                          {"200000", 100000, "oo"}};
    // The same object takes each row in turn, so a row also proves that the text before it leaves
    // nothing behind, such as the "7" that follows "oo".
    for (const Case& c : cases) {
        value.setText(c.typed);
        EXPECT_EQ(value.getValue(), c.value) << c.typed;
        FString text;
        value.toString(text);
        EXPECT_STREQ(text.text(), c.shown) << c.typed;
    }
    // The class name proves that the copy is a GMaxUndoValue and not a plainer base value, which
    // would print 100000 as digits. The range must be copied too, since the unlimited state
    // depends on it.
    auto* copy = static_cast<GMaxUndoValue*>(value.clone());
    EXPECT_STREQ(copy->getClassName(), "GMaxUndoValue");
    EXPECT_EQ(copy->getMax(), 100000);
    copy->release();
}

// Checks the link preference by itself, without a manager: its place in the class hierarchy, the
// control it builds, its copy and the two cases in which it builds no control.
TEST(PrefLink, ShowsItsTitleAsALinkToItsTarget)
{
    GPrefLink link("Usage Profiling Info", "https://example.org/usage");
    EXPECT_TRUE(link.isValueItem());
    EXPECT_TRUE(link.isTypeOf("GPreference"));
    EXPECT_TRUE(link.isTypeOf("GModel"));
    // The caller owns the returned view and gives it back with the release further down.
    UView* view = link.createControl(URect(5, 6, 300, 26));
    // The cast answers null for a control of another class, so the assertion stops the test before
    // the link is read through it.
    auto* shown = cmCast<ULinkView>(view);
    ASSERT_NE(shown, nullptr);
    EXPECT_STREQ(shown->getLink().text(), "https://example.org/usage");
    ASSERT_NE(shown->getLabel(), nullptr);
    EXPECT_STREQ(shown->getLabel()->getName().text(), "Usage Profiling Info");
    // The rectangle starts at 5, 6 and not at the origin, so a control that ignored the place it
    // was given would be noticed.
    EXPECT_EQ(shown->getSize().left, 5);
    EXPECT_EQ(shown->getSize().top, 6);
    view->release();

    auto* copy = static_cast<GPrefLink*>(link.clone());
    EXPECT_STREQ(copy->getTarget().text(), "https://example.org/usage");
    copy->release();
    // A link with no title, or with a null target, builds no control at all, so whoever lays out a
    // page must be ready for null.
    EXPECT_EQ(GPrefLink("", "https://example.org").createControl(URect(0, 0, 100, 20)), nullptr);
    EXPECT_EQ(GPrefLink("Title", nullptr).createControl(URect(0, 0, 100, 20)), nullptr);
}

// One preference flattened into plain values, so that a whole folder can be compared in a single
// expectation. A preference that carries no value has -1 as its type and tag.
struct Row
{
    std::string title;
    int32_t type;
    int32_t tag;
    std::string storage, sortKey;
    // The defaulted comparison covers each field, so a field added here takes part in the folder
    // comparisons without further work.
    bool operator==(const Row&) const = default;
};

// Lets the test framework print a readable row when a comparison fails. It has to stay in the
// namespace of Row, since that is where argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& out, const Row& r)
{
    return out << r.title << "/" << r.type << "/" << r.tag << "/" << r.storage << "/" << r.sortKey;
}

// Tags of the values that were filled, in call order. It lives outside the fixture because
// recordFill is passed as a plain function and can't carry an object with it; SetUp empties it for
// each test.
std::vector<int32_t> filledTags;
// Stands in for the application's callback. Code 0 asks the callback to fill the value from the
// application, so other codes are left out of the record.
void recordFill(UValue* value, int32_t code)
{
    if (code == 0)
        filledTags.push_back(value->getTag());
}

// Builds the standard preferences in a manager of the test's own, with recordFill in place of the
// application's callback, so the folders, tags and storage names can be read without an
// application object.
class StandardPreferences : public controllertest::PlainSchemeFixture
{
protected:
    void SetUp() override
    {
        PlainSchemeFixture::SetUp();
        filledTags.clear();
        manager = new GPreferenceManager;
    }
    // The manager goes first, while the controller of the base fixture still exists. Then the
    // defaults group is dropped, so that a value stored by one test can't turn up in the next.
    void TearDown() override
    {
        manager->release();
        getDefaultPool()->removeDefaults("GApplication");
        PlainSchemeFixture::TearDown();
    }
    // The preferences of one folder in the order they were added.
    std::vector<Row> rows(const char* const* path)
    {
        // A folder that was never added leaves this list empty, and the result is then an empty
        // vector. The flag tests rely on this to show that a folder is absent.
        CmLinkedList found;
        manager->collectPreferences(path, found);
        std::vector<Row> out;
        for (int32_t i = 0; i < found.count(); ++i) {
            auto* preference = cmCast<GPreference>(found.at(i));
            FString storage;
            preference->getStorageName(storage);
            // Null for a link, which is a preference without a value; the -1 entries below come
            // from this.
            auto* value = cmCast<GPreferenceValue>(preference);
            // A storage name or sort key may have no text, and a std::string must not be built
            // from a null pointer, so an empty string takes its place.
            out.push_back({preference->getName().text(), value ? value->getType() : -1,
                           value ? value->getValue()->getTag() : -1, storage.text() ? storage.text() : "",
                           preference->getSortKey().text() ? preference->getSortKey().text() : ""});
        }
        return out;
    }
    // Answers the first value preference with this title, passing over links, or null if the
    // folder has none. The manager keeps ownership, so callers don't release the result.
    GPreferenceValue* find(const char* const* path, const char* title)
    {
        CmLinkedList found;
        manager->collectPreferences(path, found);
        for (int32_t i = 0; i < found.count(); ++i)
            if (auto* value = cmCast<GPreferenceValue>(found.at(i)))
                if (value->getName().equals(title))
                    return value;
        return nullptr;
    }

    GPreferenceManager* manager = nullptr;
    // A folder path is a list of names from the outside in, ended by a null pointer. The array
    // sizes count that end mark, so "Editing" and "Controls" need three places.
    const char* general[2] = {"General", nullptr};
    const char* editing[2] = {"Editing", nullptr};
    const char* controls[3] = {"Editing", "Controls", nullptr};
};

// Switches on the nine low flag bits and compares each folder row by row, in the order of adding.
// Titles, tags and storage names are fixed here because stored settings are found again through
// them.
TEST_F(StandardPreferences, FlagsChooseThePreferencesTheirFoldersTagsAndSettings)
{
    // Starts from a delay of zero so that the 200 checked further down must come from
    // addStandardPreferences.
    controller->setDragDelay(0);
    addStandardPreferences(*manager, 0x1FF, false, &recordFill);
    // The storage name is the group and the title run together, as in "GApplication" and "Knob
    // Mode". The auto save and startup rows in the general folder instead have names that differ
    // from their titles.
    EXPECT_EQ(rows(controls), (std::vector<Row>{{"Knob Mode", 2, 1006, "GApplicationKnob Mode", "z Controls"},
                                               {"Slider Mode", 2, 1008, "GApplicationSlider Mode", "z Controls"}}));
    EXPECT_EQ(rows(editing), (std::vector<Row>{{"Drag Delay", 3, 1007, "GApplicationDrag Delay", "edit"}}));
    EXPECT_EQ(rows(general),
              (std::vector<Row>{{"Show Tips", 0, 1000, "GApplicationShow Tips", "edit"},
                                {"Maximum Undo", 3, 1001, "GApplicationMaximum Undo", "edit"},
                                {"Auto Save", 0, 1002, "GApplication - AutosaveOnOff", "autoSave"},
                                {"Auto Save Interval", 3, 1003, "GApplication - AutosaveInterval", "autoSave"},
                                {"Maximum Backup Files", 3, 1004, "GApplication - AutosaveVersions", "autoSave"},
                                {"On Startup", 2, 1005, "GApplication - StartupAction", "startup"},
                                {"Usage Profile", 0, 1009, "GApplicationUsage Profile", "usage profile"},
                                {"Send Usage Profile to Quillmark", 6, 1011, "", "usage profile"},
                                {"Usage Profiling Info", -1, -1, "", "usage profile"}}));
    // Every value preference was filled from the application when it was built.
    for (int32_t tag : {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1011})
        EXPECT_NE(std::find(filledTags.begin(), filledTags.end(), tag), filledTags.end()) << tag;
    // The zero set above has been replaced by the 200 ms default while the preferences were built.
    EXPECT_EQ(controller->getDragDelay(), 200u);

    EXPECT_STREQ(find(editing, "Drag Delay")->getUnit().text(), "ms");
    EXPECT_STREQ(find(general, "Auto Save Interval")->getUnit().text(), "min");
    // The interval is edited in minutes with fractions, from half a minute to an hour, so the
    // value must be a float one and not a whole number.
    auto* minutes = cmCast<UFloatValue>(find(general, "Auto Save Interval")->getValue());
    ASSERT_NE(minutes, nullptr);
    EXPECT_EQ(minutes->getMinFloat(), 0.5f);
    EXPECT_EQ(minutes->getMaxFloat(), 60.0f);
    EXPECT_EQ(find(general, "Maximum Undo")->getValue()->getMax(), 100000);
    EXPECT_STREQ(find(general, "Maximum Undo")->getValue()->getClassName(), "GMaxUndoValue");
    auto* startup = cmCast<UStringListValue>(find(general, "On Startup")->getValue());
    ASSERT_NE(startup, nullptr);
    // The maximum is the last index and not the count, so 5 means six choices, with "Do Nothing"
    // at index 0.
    EXPECT_EQ(startup->getMax(), 5);
    EXPECT_STREQ(startup->getString(0), "Do Nothing");

    // The link opens the usage-profiling page of the settings.
    CmLinkedList found;
    // The link was added last and has no value, so find() would pass over it. It is fetched here
    // by its position at the end of the folder.
    manager->collectPreferences(general, found);
    auto* link = cmCast<GPrefLink>(found.at(found.count() - 1));
    ASSERT_NE(link, nullptr);
    EXPECT_STREQ(link->getTarget().text(), "https://www.quillmark.example/usage-profiling/");
}

// Gives the backup flag 0x10 without the auto save preferences, together with the startup flag
// 0x20, and asks for the frameless set of choices.
TEST_F(StandardPreferences, BackupFilesOnlyWithAutoSaveAndFramelessStartupChoices)
{
    addStandardPreferences(*manager, 0x10 | 0x20, true, &recordFill);
    const std::vector<Row> shown = rows(general);
    // Asserted and not merely expected, because the next line reads the first row.
    ASSERT_EQ(shown.size(), 1u) << "0x10 alone adds nothing";
    EXPECT_EQ(shown[0].title, "On Startup");
    auto* startup = cmCast<UStringListValue>(find(general, "On Startup")->getValue());
    ASSERT_NE(startup, nullptr);
    // The frameless list has no "Do Nothing", so each remaining choice moves down by one: "Open
    // Last Project" is index 0 here and the last index is 4. A stored startup number therefore
    // depends on the mode.
    EXPECT_EQ(startup->getMax(), 4) << "five choices";
    EXPECT_STREQ(startup->getString(0), "Open Last Project");
    EXPECT_TRUE(rows(editing).empty());
    EXPECT_TRUE(rows(controls).empty());
}

// Field and selection colours apart from the white, and a link colour.
class PageScheme : public fieldtest::BoxScheme
{
public:
    PageScheme()
    {
        setEntryColor(findColorIndex("listselect"), fieldtest::rgb(0x3050A0));
        setEntryColor(findColorIndex("listselecttext"), fieldtest::rgb(0xFFFFFF));
        setEntryColor(35, fieldtest::rgb(0x0033CC));
    }
};

// The application's preferences through its own callback, with a scheme
// to show them and a fake mail program on PATH.
class ApplicationPreferences : public applicationtest::ApplicationFixture
{
protected:
    void SetUp() override
    {
        ApplicationFixture::SetUp();
        // These three settings are static and outlive the application, so they are read before a
        // test changes them and written back in TearDown.
        savedUndo = GActionProcessor::getMaxUndo();
        savedKnob = UKnob::getKnobMode();
        savedSlider = USlider::getSliderMode();
        start(UController::kFrameMode).recordOnly = true;
        ASSERT_TRUE(registerStandardFolders("ApplicationTest"));
        FString text;
        ASSERT_TRUE(getStandardFolderText(kFolderUserData, text));
        ::mkdir(text.text(), 0700);
        ASSERT_TRUE(UOffscreen::createSharedOffscreenBitmap(512, 512));
        auto* scheme = new PageScheme;
        UScheme::setDefault(scheme);
        // The default scheme keeps its own reference, so the one from new is given up here.
        scheme->release();
        // Clears what an earlier editor may have stored under its group, so the page opens from
        // the same state each time.
        getDefaultPool()->removeDefaults("PreferenceEditor");

        const std::string bin = dir.path() + "/bin";
        ::mkdir(bin.c_str(), 0755);
        record = dir.path() + "/record";
        // A small program named xdg-email writes down how it was called, which lets a test read
        // the mail request without a mail program being started.
        testsupport::writeRecorder(bin + "/xdg-email", record);
        oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        // The folder goes in front of the old path, so that the recorder is found before an
        // installed xdg-email, while other programs can still be found.
        setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
        ASSERT_NE(GHTMLBrowser::createInstance(), nullptr);
    }
    // The editor closes first, and the pump handles the messages its closing leaves, while the
    // scheme and the shared bitmap still exist. The base fixture goes last because the steps
    // before it still use what it set up.
    void TearDown() override
    {
        if (editor) {
            editor->closeWindow();
            editor->release();
            pump();
        }
        setenv("PATH", oldPath.c_str(), 1);
        GActionProcessor::setMaxUndo(savedUndo);
        UKnob::setKnobMode(savedKnob);
        USlider::setSliderMode(savedSlider);
        getDefaultPool()->removeDefaults("PreferenceEditor");
        getDefaultPool()->removeDefaults(GApplication::kDefaultsGroup);
        UScheme::setDefault(nullptr);
        UOffscreen::releaseSharedOffscreenBitmap();
        unregisterStandardFolders();
        ApplicationFixture::TearDown();
    }
    void pump()
    {
        // Looks without removing, so the message is still in the queue when the controller
        // processes it. The loop ends when nothing is waiting.
        platform::Message m;
        while (platform::peekMessage(m, nullptr, 0, 0, platform::PM_NOREMOVE))
            UController::getInstance()->processMessage();
    }
    GPreferenceManager* manager() const { return GPreferenceManager::getApplicationManager(); }
    GPreferenceValue* find(const char* const* path, const char* title)
    {
        CmLinkedList found;
        manager()->collectPreferences(path, found);
        for (int32_t i = 0; i < found.count(); ++i)
            if (auto* value = cmCast<GPreferenceValue>(found.at(i)))
                if (value->getName().equals(title))
                    return value;
        return nullptr;
    }
    // Answers null for an unknown title, which lets the table below assert with the title in its
    // message.
    UValue* value(const char* const* path, const char* title)
    {
        GPreferenceValue* preference = find(path, title);
        return preference ? preference->getValue() : nullptr;
    }
    void openGeneralPage()
    {
        // The folder is chosen before the window is shown, so the general page is the first one to
        // appear. The editor stays in the member for TearDown to close and release.
        editor = new GPreferenceEditor(manager(), -1);
        editor->getViewer()->setCurrentEntry(manager()->findEntry(general, false), false, true);
        ASSERT_TRUE(editor->show());
        pump();
    }

    testsupport::TempDir dir;
    std::string record, oldPath;
    GPreferenceEditor* editor = nullptr;
    int32_t savedUndo = 0, savedKnob = 0, savedSlider = 0;
    const char* general[2] = {"General", nullptr};
    const char* editing[2] = {"Editing", nullptr};
    const char* controls[3] = {"Editing", "Controls", nullptr};
};

// Follows each setting both ways: from the application into a new value, from a changed value back
// to the application, and once more into the value when it is filled again.
TEST_F(ApplicationPreferences, ValuesShowTheApplicationsStateAndSetIt)
{
    UController* controller = UController::getInstance();
    // The state must be set before addPreferences, since the values are filled as they are made.
    // Most numbers differ from one another, so that a value wired to the wrong setting is likely
    // to show.
    controller->setTooltipsEnabled(false);
    GActionProcessor::setMaxUndo(-1);
    UKnob::setKnobMode(1);
    USlider::setSliderMode(2);
    application->setAutoSave(true);
    application->setAutoSaveInterval(600000);
    application->setAutoSaveFiles(3);
    application->setStartupAction(4);
    application->setUsageProfiling(true);
    application->addPreferences(0x1FF);

    // Filled from the application when they were made.
    struct Shown
    {
        const char* const* path;
        const char* title;
        int32_t value;
    };
    // Two settings change form on the way: an undo depth of -1 appears as 100000, and 600000 ms
    // appears as 10 minutes. The send row is a button and rests at 0.
    for (const Shown& s : {Shown{general, "Show Tips", 0}, Shown{general, "Maximum Undo", 100000},
                           Shown{general, "Auto Save", 1}, Shown{general, "Auto Save Interval", 10},
                           Shown{general, "Maximum Backup Files", 3}, Shown{general, "On Startup", 4},
                           Shown{general, "Usage Profile", 1}, Shown{general, "Send Usage Profile to Quillmark", 0},
                           Shown{controls, "Knob Mode", 1}, Shown{controls, "Slider Mode", 2},
                           Shown{editing, "Drag Delay", 200}}) {
        UValue* v = value(s.path, s.title);
        ASSERT_NE(v, nullptr) << s.title;
        EXPECT_EQ(v->getValue(), s.value) << s.title;
    }
    FString text;
    value(general, "Maximum Undo")->toString(text);
    EXPECT_STREQ(text.text(), "oo");
    // Filling must not count as a user's change. Otherwise the 100000 shown for unlimited would be
    // written back as a real depth in place of -1.
    EXPECT_EQ(GActionProcessor::getMaxUndo(), -1) << "filling sets nothing else";

    // A user's changes (through the values' outside interface) reach the application and the toolkit.
    value(general, "Show Tips")->updateValue(1);
    EXPECT_TRUE(controller->areTooltipsEnabled());
    value(general, "Maximum Undo")->updateValue(250);
    EXPECT_EQ(GActionProcessor::getMaxUndo(), 250);
    // The text becomes 100000 in the value, and the callback turns that back into the -1 that the
    // action processor uses for unlimited.
    value(general, "Maximum Undo")->setText("oo");
    EXPECT_EQ(GActionProcessor::getMaxUndo(), -1) << "unlimited";
    value(general, "Auto Save")->updateValue(0);
    EXPECT_FALSE(application->isAutoSave());
    // 0.75 minutes are 0.75 times 60000, which is 45000 ms. A conversion that went through whole
    // minutes would lose the fraction.
    static_cast<UFloatValue*>(value(general, "Auto Save Interval"))->setValueFloat(0.75f, true);
    EXPECT_EQ(application->getAutoSaveInterval(), 45000);
    value(general, "Maximum Backup Files")->updateValue(7);
    EXPECT_EQ(application->getAutoSaveFiles(), 7);
    value(general, "On Startup")->updateValue(2);
    EXPECT_EQ(application->getStartupAction(), 2);
    value(general, "Usage Profile")->updateValue(0);
    EXPECT_FALSE(application->isUsageProfiling());
    value(controls, "Knob Mode")->updateValue(2);
    EXPECT_EQ(UKnob::getKnobMode(), 2);
    value(controls, "Slider Mode")->updateValue(3);
    EXPECT_EQ(USlider::getSliderMode(), 3);
    value(editing, "Drag Delay")->updateValue(150);
    EXPECT_EQ(controller->getDragDelay(), 150u);

    // And the application's state shows again when the values are filled anew.
    application->setAutoSaveInterval(90000);
    // Changed directly in the processor, so the value still holds the unlimited state until it is
    // filled again.
    GActionProcessor::setMaxUndo(12);
    // Code 0 asks for filling, the opposite direction to a user's change: 90000 ms come back as
    // 1.5 minutes.
    GApplication::preferenceChanged(value(general, "Auto Save Interval"), 0);
    GApplication::preferenceChanged(value(general, "Maximum Undo"), 0);
    EXPECT_FLOAT_EQ(static_cast<UFloatValue*>(value(general, "Auto Save Interval"))->getFloat(), 1.5f);
    EXPECT_EQ(value(general, "Maximum Undo")->getValue(), 12);
}

TEST_F(ApplicationPreferences, WithoutAManagerNothingIsAdded)
{
    // The manager is taken away for the one call and put back before the checks, because manager()
    // and the fixture's cleanup need it. The false answer shows that not even the folder was made.
    GPreferenceManager* kept = manager();
    GPreferenceManager::setApplicationManager(nullptr);
    application->addPreferences(0x1FF);
    GPreferenceManager::setApplicationManager(kept);
    CmLinkedList found;
    EXPECT_FALSE(manager()->collectPreferences(general, found));
}

TEST_F(ApplicationPreferences, TheGeneralPageAsShownAndItsSendButtonMailsTheProfile)
{
    application->setAutoSaveInterval(600000);
    application->setUsageProfiling(true);
    GActionProcessor::setMaxUndo(-1);
    application->addPreferences(0x1FF);
    // Five commands are counted four times each, so the profile holds something before it is sent
    // and the zero count at the end means that sending emptied it.
    for (int c = 0; c < 5; ++c)
        for (int t = 0; t < 4; ++t)
            application->countCommandUse("GCommandFire-Edit", ("Command " + std::to_string(c)).c_str(), 1);
    openGeneralPage();
    ASSERT_NE(editor->getCurrentPage(), nullptr);
    // The callback keeps handling messages while the picture is taken, so that the window gets to
    // paint itself.
    const platform::Bitmap px = xscreenshot::shown(editor->getHandle(), [this] { pump(); });
    fieldtest::matchReferencePicture(px, "application-preferences.png", 0xFFFFFF, "tests/fixtures/app");

    // The button, pressed as a user would.
    UTextButton* button = nullptr;
    // Keeps the last text button among the direct children of the page, so a second one added to
    // this page would change which button is pressed.
    for (UView* view : editor->getCurrentPage()->getSubViews())
        if (auto* b = cmCast<UTextButton>(view))
            button = b;
    ASSERT_NE(button, nullptr);
    // Starts as the middle of the button in its own coordinates; getScreenPosition then turns the
    // same point into screen coordinates, which the injected mouse events expect.
    UPoint p(button->getWidth() / 2, button->getHeight() / 2);
    button->getScreenPosition(p);
    // The queue is emptied after each event, so the button sees the move, the press and the
    // release one after another as from a real mouse.
    platform::injectMouseMove({p.x, p.y});
    pump();
    platform::injectButton(1, true, {p.x, p.y});
    pump();
    platform::injectButton(1, false, {p.x, p.y});
    pump();
    const std::vector<std::string> args = testsupport::readRecord(record);
    // Guards the fixed positions read below: the program's name is entry 0 and the subject is
    // entry 2.
    ASSERT_GE(args.size(), 3u);
    EXPECT_EQ(args[0], "xdg-email");
    EXPECT_EQ(args[2], "ApplicationTest") << "the subject";
    EXPECT_EQ(args.back(), "usage-profile@quillmark.example");
    EXPECT_EQ(application->getUsageProfile().count(), 0);
    // The button's value falls back to 0 after the mail, so that it can be pressed again.
    EXPECT_EQ(value(general, "Send Usage Profile to Quillmark")->getValue(), 0);
}

} // namespace applicationpreferencestest

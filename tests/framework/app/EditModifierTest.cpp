// Edit modifiers: gestures and their texts, the pool and its copies, the file
// "Edit Modifiers" (its bytes, the defaults of a missing file, a damaged file
// kept aside before the next save), the page's assignment with its question,
// and the page as X shows it.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "framework/app/GEditModifierPreference.h"
#include "framework/app/GEditModifiers.h"
#include "framework/app/GPreferenceManager.h"
#include "framework/app/GTree.h"
#include "framework/core/FAttributes.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/UStringList.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UController.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/gui/window/UWindow.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/RecordedAlerts.h"
#include "tests/support/TempHome.h"

namespace editmodifiertest {

using testsupport::readFile;
using testsupport::writeFile;

// Both fixtures below register their gestures under this name in the process-wide
// gEditModifierPool and remove it again in TearDown. The golden file spells the name out, so a
// change here needs the same change there.
constexpr const char* kCategory = "Edit Modifier Test";

// Gets a category by name and adds an empty one if the pool lacks it. The second lookup returns
// what the pool holds under the name, not the pointer handed to add().
GEditModifiers* category(GEditModifierPool& pool, const char* name)
{
    if (GEditModifiers* found = pool.find(name))
        return found;
    pool.add(new GEditModifiers(name));
    return pool.find(name);
}

TEST(EditModifierTexts, ReadAndWrittenAsTheControllerNamesThem)
{
    struct Case
    {
        const char* text;
        int32_t bits;
    };
    // Shift is 1, Alt and Option are 2, Ctrl and Command are 4, and Control is 8. Names joined by
    // "+" add up, so "Shift+Ctrl" gives 1 + 4 = 5. "Control" is therefore not another spelling of
    // "Ctrl": it sets the bit that is written as "Meta" further down. Unknown text counts as no
    // modifier.
    const Case cases[] = {{"Shift+Alt", 3}, {"Control", 8}, {"Command", 4}, {"Option", 2}, {"none", 0},
                          {"Shift+Ctrl", 5}, {"nothing known", 0}};
    GEditModifiers gestures("Controls");
    // The gesture has to be registered first, because restoring does not add names. The zeros
    // expected for "none" and "nothing known" are real changes, as the rows before them leave 2
    // and 5.
    gestures.addModifier("Gesture", 1);
    for (const Case& c : cases) {
        FAttributes attributes;
        attributes.setString("Gesture", c.text);
        gestures.restoreAttributes(attributes);
        EXPECT_EQ(gestures.getModifiers("Gesture"), c.bits) << c.text;
    }
    // Written in the order Shift, Ctrl, Alt, Meta; 0 as "none".
    gestures.addModifier("Gesture", 15);
    // A gesture without modifiers still gets an attribute, which keeps it apart from a gesture
    // that the stored data does not mention.
    gestures.addModifier("Other", 0);
    FAttributes stored;
    gestures.storeAttributes(stored);
    FString text;
    ASSERT_TRUE(stored.getFString("Gesture", text));
    EXPECT_STREQ(text.text(), "Shift+Ctrl+Alt+Meta");
    ASSERT_TRUE(stored.getFString("Other", text));
    EXPECT_STREQ(text.text(), "none");
    // A gesture without an attribute keeps its bits.
    FAttributes empty;
    gestures.restoreAttributes(empty);
    EXPECT_EQ(gestures.getModifiers("Gesture"), 15);
    // An unregistered gesture reads as 0, the same answer as a registered one without modifiers,
    // so the result alone cannot tell the two apart.
    EXPECT_EQ(gestures.getModifiers("Nobody"), 0);
}

TEST(EditModifierPools, CopiesAreDeepAndUnknownNamesAreIgnored)
{
    GEditModifierPool pool;
    auto* controls = new GEditModifiers("Controls");
    controls->addModifier("Reset to Default Value", 4);
    pool.add(controls);
    EXPECT_EQ(pool.getModifiers("Controls", "Reset to Default Value"), 4);
    // A missing category also answers 0, so callers may ask for categories that were not
    // registered.
    EXPECT_EQ(pool.getModifiers("Size Objects", "Disable Snapping"), 0);

    auto* copy = static_cast<GEditModifierPool*>(pool.clone());
    // Adding a gesture that already exists replaces its bits, here 4 by 1. If the clone shared its
    // categories with the pool, the next check would read 1 as well.
    copy->find("Controls")->addModifier("Reset to Default Value", 1);
    EXPECT_EQ(pool.getModifiers("Controls", "Reset to Default Value"), 4);

    FAttributes attributes;
    // The stored attributes carry the clone's 1, so restoring them into the pool must turn its 4
    // into 1. The two foreign entries planted next must leave no trace.
    copy->storeAttributes(attributes);
    FAttributes* nested = attributes.getAttributes("Controls");
    ASSERT_NE(nested, nullptr);
    nested->setString("Unregistered", "Shift");
    // A whole category under a name that the pool does not know. Restoring walks past it instead
    // of creating it, which find() confirms below.
    attributes.storeMember("Unknown Category", copy->find("Controls"));
    pool.restoreAttributes(attributes);
    EXPECT_EQ(pool.getModifiers("Controls", "Reset to Default Value"), 1);
    EXPECT_EQ(pool.getModifiers("Controls", "Unregistered"), 0);
    EXPECT_EQ(pool.find("Unknown Category"), nullptr);
    copy->release();
}

// Runs the preference against real files. The members are built before SetUp, so the temporary
// home is in place when the standard folders are registered.
class EditModifierFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id gives test runs at the same time different folder names.
        ASSERT_TRUE(registerStandardFolders(("EditModifierTest" + std::to_string(getpid())).c_str()));
        FString folder;
        ASSERT_TRUE(getStandardFolderText(kFolderUserData, folder));
        userFolder = folder.text();
        ::mkdir(userFolder.c_str(), 0700);
        GEditModifiers* mine = category(gEditModifierPool, kCategory);
        // These two values appear in the golden file: 4 is written as "Ctrl" and 0 as "none".
        mine->addModifier("Reset to Default Value", 4);
        mine->addModifier("Nothing", 0);
    }
    void TearDown() override
    {
        preference->release();
        unregisterStandardFolders();
        // The golden file lists the whole process-wide pool: no test leaves its category behind.
        gEditModifierPool.remove(kCategory);
    }
    // The storage name, which the golden test checks, with ".xml" added, in the user data folder.
    std::string filePath() const { return userFolder + "/Edit Modifiers.xml"; }
    // Reads the process-wide pool, because that is where loadDefaults() puts what it has read.
    int32_t bits(const char* gesture) const { return gEditModifierPool.getModifiers(kCategory, gesture); }

    testsupport::TempHome home;
    std::string userFolder;
    GEditModifierPreference* preference = new GEditModifierPreference;
};

TEST_F(EditModifierFile, GoldenFileAndItsReadingBack)
{
    FString name;
    ASSERT_TRUE(preference->getStorageName(name));
    EXPECT_STREQ(name.text(), "Edit Modifiers");
    EXPECT_FALSE(preference->isValueItem());
    preference->saveDefaults();
    // The comparison is byte for byte, so line ends (CR LF), the indent of three spaces and the
    // order of the entries are part of the expected format.
    const std::string written = readFile(filePath());
    // Gestures in name order, each as its text.
    EXPECT_EQ(written, "<EditModifiers>\r\n"
                       "   <member name=\"Edit Modifier Test\">\r\n"
                       "      <string name=\"Nothing\" value=\"none\"/>\r\n"
                       "      <string name=\"Reset to Default Value\" value=\"Ctrl\"/>\r\n"
                       "   </member>\r\n"
                       "</EditModifiers>\r\n");

    // Moves the pool away from the saved value, so the 4 found after loading can come from the
    // file alone.
    gEditModifierPool.find(kCategory)->addModifier("Reset to Default Value", 1);
    preference->loadDefaults();
    EXPECT_EQ(bits("Reset to Default Value"), 4);
    EXPECT_FALSE(GEditModifierPreference::isFileDamaged());
    // The first restore kept what was registered before it as the factory pool.
    ASSERT_NE(GEditModifierPreference::getFactoryPool(), nullptr);
}

TEST_F(EditModifierFile, ADamagedFileIsKeptAsideBeforeTheNextSave)
{
    // Cut off inside an attribute value, so the text cannot be parsed as XML.
    const std::string truncated = "<EditModifiers>\r\n   <list name=\"";
    writeFile(filePath(), truncated);
    // Alt (2) differs from the 4 set in SetUp. It must survive the failed load and then turn up in
    // the newly saved file as "Alt".
    gEditModifierPool.find(kCategory)->addModifier("Reset to Default Value", 2);
    preference->loadDefaults();
    EXPECT_TRUE(GEditModifierPreference::isFileDamaged());
    EXPECT_EQ(bits("Reset to Default Value"), 2); // the registered combination stays
    // Loading only notes the damage and leaves the file as it is; the old bytes are put aside by
    // the save that follows.
    EXPECT_EQ(readFile(filePath()), truncated);

    preference->saveDefaults();
    // The save keeps the old bytes under the second name, writes a good file in their place and
    // clears the damage flag.
    EXPECT_EQ(readFile(userFolder + "/Edit Modifiers_damaged.xml"), truncated);
    EXPECT_NE(readFile(filePath()).find("value=\"Alt\""), std::string::npos);
    EXPECT_FALSE(GEditModifierPreference::isFileDamaged());
    // A good file is replaced by the next save and the kept one stays.
    preference->saveDefaults();
    // With the flag cleared, this save puts nothing aside. Otherwise the good file would have
    // replaced the damaged text kept here.
    EXPECT_EQ(readFile(userFolder + "/Edit Modifiers_damaged.xml"), truncated);

    // A missing file is not damaged: nothing is set aside.
    ::unlink(filePath().c_str());
    ::unlink((userFolder + "/Edit Modifiers_damaged.xml").c_str());
    preference->loadDefaults();
    EXPECT_FALSE(GEditModifierPreference::isFileDamaged());
}

// A directory at the file's path makes opening it for writing fail whatever the permissions are,
// so the test also works for a user who may write everywhere.
TEST_F(EditModifierFile, AFailedSaveIsReported)
{
    // A folder where the file goes: nothing can be written there.
    ASSERT_EQ(::mkdir(filePath().c_str(), 0700), 0);
    testsupport::recordAlerts();
    preference->saveDefaults();
    // The handler is reset before the assertion, because a failed ASSERT leaves the test at once
    // and would keep the recorder installed for later tests.
    setQuestionAlertFunction(nullptr);
    ASSERT_EQ(testsupport::recordedAlerts().size(), 1u);
    EXPECT_EQ(testsupport::recordedAlerts()[0], "The file could not be saved.\n" + filePath());
    ::rmdir(filePath().c_str());

    // With the directory gone the same save succeeds. The empty list expected below relies on
    // recordAlerts() starting afresh, since the failed save has already recorded one message.
    testsupport::recordAlerts();
    preference->saveDefaults();
    setQuestionAlertFunction(nullptr);
    EXPECT_TRUE(testsupport::recordedAlerts().empty());
}

// Drives the page through its view and tells two pools apart: the preference's edit pool, which
// the page changes, and gEditModifierPool, which follows on apply().
class EditModifierPage : public controllertest::PlainSchemeFixture
{
protected:
    void SetUp() override
    {
        PlainSchemeFixture::SetUp();
        // The gestures must be registered before a test calls createControl(), as the page edits a
        // copy of them. The preference object itself is older: it is built with the fixture's
        // members.
        GEditModifiers* mine = category(gEditModifierPool, kCategory);
        mine->addModifier("Reset to Default Value", 4);
        mine->addModifier("Copy", 2);
        mine->addModifier("Nothing", 0);
    }
    void TearDown() override
    {
        // Repeated here because a failed ASSERT skips the reset in the test body.
        setQuestionAlertFunction(nullptr);
        // The preference lets go of its control before the fixture gives up its own reference. The
        // page is null if a test ended before creating it.
        preference->discardControl();
        if (page)
            page->release();
        preference->release();
        gEditModifierPool.remove(kCategory);
        PlainSchemeFixture::TearDown();
    }
    // Selects the test category and the gesture row.
    void choose(const char* gesture)
    {
        // The category is changed through the list's value, and the matrix then shows that
        // category's gestures. The checks below make sure the change arrived before a row is
        // selected.
        UStringList* list = view()->getCategoryList();
        for (int32_t i = 0; i < list->getStringCount(); ++i)
            if (std::string(list->getStringAt(i)) == kCategory)
                list->getValue()->updateValue(i);
        GEditModifiers* edited = view()->getMatrixDef()->getCategory();
        // An ASSERT in a helper leaves only the helper, so the calling test goes on after a
        // failure here.
        ASSERT_NE(edited, nullptr);
        ASSERT_STREQ(edited->getName().text(), kCategory);
        for (int32_t row = 0; row < edited->countGestures(); ++row)
            if (std::string(edited->getGestureAt(row)) == gesture) {
                // Clearing the old selection first leaves the wanted gesture as the one selected
                // row, which is what assign() works on.
                view()->getMatrix()->deselectAll();
                view()->getMatrix()->selectRow(row);
            }
    }
    GEditModifierView* view() { return preference->getView(); }
    int32_t edited(const char* gesture) { return preference->getEditPool()->getModifiers(kCategory, gesture); }

    GEditModifierPreference* preference = new GEditModifierPreference;
    UView* page = nullptr;
};

// Stands in for the user pressing Cancel, which is answer 2. It notes the message itself, so a
// test can use it without recordAlerts() but has to clear the list first.
int32_t answerCancel(const char* message, const char*, const char*, const char*, bool*)
{
    testsupport::recordedAlerts().emplace_back(message);
    return 2;
}

TEST_F(EditModifierPage, AssignAsksBeforeTakingACombinationAndApplyCopiesTheEdits)
{
    page = preference->createControl(URect(0, 0, 200, 300));
    ASSERT_NE(page, nullptr);
    // The page was asked for at a width of 200 and must not get narrower than its contents need.
    EXPECT_GE(page->getSize().getWidth(), 350);

    // Another gesture holds Alt: Cancel leaves both rows.
    testsupport::recordedAlerts().clear();
    setQuestionAlertFunction(&answerCancel);
    choose("Reset to Default Value");
    view()->getMatrixDef()->assign(2);
    ASSERT_EQ(testsupport::recordedAlerts().size(), 1u);
    EXPECT_EQ(testsupport::recordedAlerts()[0],
              "This modifier combination is used by Copy.\nDo you want to overwrite it?");
    EXPECT_EQ(edited("Reset to Default Value"), 4);
    EXPECT_EQ(edited("Copy"), 2);

    // Overwrite (the headless answer) takes it away from the other gesture.
    setQuestionAlertFunction(nullptr);
    // The row chosen above is still selected, so this repeats the same assignment with the other
    // answer. The two gestures do not swap: one goes from 4 to 2, the other from 2 to 0.
    view()->getMatrixDef()->assign(2);
    EXPECT_EQ(edited("Reset to Default Value"), 2);
    EXPECT_EQ(edited("Copy"), 0);
    // No modifier clears without a question.
    testsupport::recordedAlerts().clear();
    choose("Nothing");
    // Copy has just been left with 0 as well, so this also shows that sharing "no modifier" is not
    // treated as a conflict.
    view()->getMatrixDef()->assign(0);
    EXPECT_TRUE(testsupport::recordedAlerts().empty());

    // Only the edited copy changed until Apply.
    EXPECT_EQ(gEditModifierPool.getModifiers(kCategory, "Reset to Default Value"), 4);
    preference->apply();
    EXPECT_EQ(gEditModifierPool.getModifiers(kCategory, "Reset to Default Value"), 2);
    EXPECT_EQ(gEditModifierPool.getModifiers(kCategory, "Copy"), 0);
}

// Row texts and a selection colour apart from the lists' white.
class SelectionScheme : public fieldtest::BoxScheme
{
public:
    SelectionScheme()
    {
        // The reference picture contains these colours, so a change here needs a new picture.
        setEntryColor(findColorIndex("listfore"), fieldtest::rgb(0x000000));
        setEntryColor(findColorIndex("listselect"), fieldtest::rgb(0x3050A0));
        setEntryColor(findColorIndex("listselecttext"), fieldtest::rgb(0xFFFFFF));
    }
};

TEST_F(EditModifierPage, ShowsTheCategoriesTheGesturesAndTheKeys)
{
    // Other tests of the process-wide pool change the combinations; the picture needs these.
    GEditModifiers* mine = gEditModifierPool.find(kCategory);
    ASSERT_NE(mine, nullptr);
    for (int32_t i = 0; i < mine->countGestures(); ++i) {
        const std::string gesture = mine->getGestureAt(i);
        mine->setModifiersAt(i, gesture == "Reset to Default Value" ? 4 : gesture == "Copy" ? 2 : 0);
    }
    auto* scheme = new SelectionScheme;
    // The scheme has to be the default before the page is created. The default keeps its own
    // reference, which is why the test can release its one right away.
    UScheme::setDefault(scheme);
    scheme->release();
    page = preference->createControl(URect(0, 0, 420, 300));
    ASSERT_NE(page, nullptr);
    choose("Copy");
    const URect size = page->getSize();
    // The window takes the page's real size, which may differ from the rectangle passed to
    // createControl().
    auto* window = new UWindow(URect(30, 30, 30 + size.getWidth(), 30 + size.getHeight()), 0, FString("modifiers"));
    window->setBackgroundColor(UBrush(fieldtest::rgb(fieldtest::kBack)));
    window->addView(page); // the window takes the fixture's reference until removeView gives it back
    ASSERT_TRUE(window->show());
    pump();
    const platform::Bitmap px = xscreenshot::shown(window->getHandle(), [this] { pump(); });
    fieldtest::matchReferencePicture(px, "tool-modifiers-page.png", fieldtest::kBack, "tests/fixtures/app");
    window->removeView(page);
    window->close();
    pump();
}

TEST(EditModifierPreferences, APoolOtherThanTheProcessWideOneBringsNoPage)
{
    auto* manager = new GPreferenceManager;
    GPreferenceManager::setApplicationManager(manager);
    GEditModifierPool pool;
    pool.add(new GEditModifiers("Local")); // not the process-wide pool
    const char* page[] = {"Editing", "Tool Modifiers", nullptr};
    EXPECT_EQ(manager->findPreference(page), nullptr);
    // The global pointer is cleared before the release, so that it does not outlive the manager.
    GPreferenceManager::setApplicationManager(nullptr);
    manager->release();
}

} // namespace editmodifiertest

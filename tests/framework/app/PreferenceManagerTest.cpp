// The preference manager: folders by exact title, commands of the on/off and
// choice preferences with their messages, the defaults pool's callbacks, and
// configurations of every preference or of the marked folders only.

#include <gtest/gtest.h>

#include <string>

#include "tests/framework/gui/window/ControllerTestSupport.h"

#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/GPreference.h"
#include "framework/app/GPreferenceManager.h"
#include "framework/app/GTree.h"
#include "framework/core/CmArray.h"
#include "framework/core/FAttributes.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/ULabel.h"
#include "framework/gui/controls/UPopupWindow.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UDesktop.h"

namespace preferencemanagertest {

// Drives a preference manager against two plain globals, so that each test can compare what the
// manager did with what the application would hold. One preference reaches its global through a
// pointer to the flag, the other through a callback called with a code. The fixture builds a new
// manager for each test, while the command manager, the desktop's popups and the defaults pool are
// shared and have to be cleaned between tests. Commands are fired as actions, and their effect is
// read back from the globals and from the popup they leave.
bool follow = false;
int32_t mode = 0;

// Code 0 asks for the application's setting, so the value is filled from mode. Any other code,
// such as the tag 1 given in modePreference, hands the value over to mode.
void modeCallback(UValue* value, int32_t code)
{
    if (code == 0)
        value->setValue(mode);
    else
        mode = value->getValue();
}

class PreferenceManagerFixture : public controllertest::PlainSchemeFixture
{
protected:
    void SetUp() override
    {
        PlainSchemeFixture::SetUp();
        // The globals outlive a test, so they are reset before the preferences that read them are
        // built.
        follow = false;
        mode = 0;
        manager = new GPreferenceManager;
    }
    void TearDown() override
    {
        // A fired command leaves its message popup on the desktop, where popupText of a later test
        // could find it.
        if (UDesktop* desktop = UDesktop::getInstance())
            desktop->closeWindowsOfClass("UPopupWindow");
        pump();
        // The application manager is static state. Clearing it keeps this manager from being used
        // after its release, and the defaults test relies on starting with none.
        GPreferenceManager::setApplicationManager(nullptr);
        manager->release();
        // Commands live in the global command manager, not in the fixture. They are filed under
        // the category Preferences and named by folder title, " - " and preference title.
        for (const char* name : {"General - Follow", "General - Mode", "General - Early"})
            commands().removeCommand("Preferences", name);
        getDefaultPool()->removeDefaults("ManagerTest");
        PlainSchemeFixture::TearDown();
    }
    static GCommandManager& commands() { return *GCommandManager::getGlobal(); }
    // The range 0 to 2 gives three choices. Tag 1 is the code the callback gets when a choice is
    // taken, and it must not be 0, which means fill.
    GPreferenceValue* modePreference()
    {
        auto* value = new UIntValue(0, 2);
        return new GPreferenceValue(GPreferenceValue::kOptionMenu, "Mode", &modeCallback, 1, value);
    }
    // Fires the command as a key would, answering what the chain answered.
    int32_t fire(const char* name, const char* description)
    {
        auto* action = new GAction("Preferences", name);
        // The description is the text that the popup message is built around.
        action->setDescription(description);
        const int32_t answer = commands().sendInterpret(action);
        action->release();
        return answer;
    }
    // Reads the message from the name of the popup's first subview. Without a desktop, a popup or
    // a subview it answers "(none)", so a missing message fails as a text comparison and not as a
    // null access.
    static std::string popupText()
    {
        UDesktop* desktop = UDesktop::getInstance();
        UWindow* popup = desktop ? desktop->findWindow("UPopupWindow") : nullptr;
        if (!popup || popup->getSubViews().empty())
            return "(none)";
        return popup->getSubViews().front()->getName().text();
    }
    GPreferenceManager* manager = nullptr;
};

TEST_F(PreferenceManagerFixture, FoldersAreFoundByExactTitle)
{
    // A path is a list of titles from the outermost folder inwards, ended by a null pointer.
    const char* general[] = {"General", nullptr};
    const char* lower[] = {"general", nullptr};
    const char* audio[] = {"General", "Audio", nullptr};
    EXPECT_TRUE(manager->addPreference(new GPrefBoolValue("Follow", &follow), general, "b"));
    EXPECT_TRUE(manager->addPreference(modePreference(), general, "a"));
    // "general" differs from "General" only in case, so it opens a second top folder.
    EXPECT_TRUE(manager->addPreference(new GPreferenceValue(GPreferenceValue::kNumberBox, "Other", nullptr), lower));
    EXPECT_TRUE(manager->addPreference(new GPreferenceValue(GPreferenceValue::kNumberBox, "Deep", nullptr), audio));

    GTreeEntry* root = manager->getTree()->getRoot();
    EXPECT_STREQ(root->getTitle(), "Preferences");
    int folders = 0;
    // Counts the root's direct children that carry no data object, which are the folders. General
    // and general make 2; Audio lies one level down inside General and is not reached.
    for (GTreeEntry* e = root->getFirstChild(); e; e = e->getNextSibling())
        folders += e->getDataObject() == nullptr;
    EXPECT_EQ(folders, 2);

    CmArray found;
    EXPECT_TRUE(manager->collectPreferences(general, found));
    // Follow and Mode are found. Deep sits in the Audio subfolder, so collecting does not descend.
    EXPECT_EQ(found.count(), 2);
    const char* mode[] = {"General", "Mode", nullptr};
    auto* pref = cmCast<GPreference>(manager->findPreference(mode));
    ASSERT_NE(pref, nullptr);
    EXPECT_STREQ(pref->getSortKey().text(), "a");
    // A row of its folder's page is not a folder of the tree.
    EXPECT_FALSE(manager->findEntry(mode, false)->mayHaveChildren());
    // The folder exists but the last title does not, so a partial match must not count as found.
    const char* missing[] = {"General", "Nothing", nullptr};
    EXPECT_EQ(manager->findPreference(missing), nullptr);
    EXPECT_EQ(manager->findEntry(missing, false), nullptr);
    found.removeAll();
    EXPECT_FALSE(manager->collectPreferences(missing, found));
}

TEST_F(PreferenceManagerFixture, CommandsStepThePreferenceAndSayWhatChanged)
{
    const char* general[] = {"General", nullptr};
    // Added before commands were enabled: never gets one.
    manager->addPreference(new GPreferenceValue(GPreferenceValue::kCheckBox, "Early", nullptr), general);
    // From here on the manager is a handler in the command chain, and preferences added later get
    // commands.
    manager->setCommandsEnabled(true);
    EXPECT_TRUE(commands().hasHandlerDeep(manager));
    bool* flag = &follow;
    manager->addPreference(new GPrefBoolValue("Follow", flag), general);
    manager->addPreference(modePreference(), general);
    EXPECT_EQ(commands().findCommand("Preferences", "General - Early"), nullptr);
    GCommand* command = commands().findCommand("Preferences", "General - Follow");
    ASSERT_NE(command, nullptr);
    EXPECT_STREQ(command->getTitle().text(), "General - Follow");

    struct Case
    {
        const char* name;
        int32_t answer;
        const char* message;
    };
    // The order matters, as each case starts from the state left by the one before: Follow goes
    // from off to on and back to off, then Mode steps from 0 to 1. The "%d" stays as written, with
    // the new value appended after a colon. An unknown name is answered with 0 but still shows a
    // message.
    const Case cases[] = {
        {"General - Follow", 1, "Activated: Follow it"},
        {"General - Follow", 1, "Deactivated: Follow it"},
        {"General - Mode", 1, "Mode %d: 1"},
        {"General - Unknown", 0, "Changed: Mode %d"},
    };
    for (const Case& c : cases) {
        // Wrapping the name in std::string compares the characters; two char pointers would be
        // compared by address.
        const char* description = std::string(c.name) == "General - Follow" ? "Follow it" : "Mode %d";
        EXPECT_EQ(fire(c.name, description), c.answer) << c.name;
        EXPECT_EQ(popupText(), c.message) << c.name;
    }
    // Two toggles bring the flag back to where it began, while the single step of Mode stays.
    EXPECT_FALSE(follow);
    EXPECT_EQ(mode, 1);

    manager->setCommandsEnabled(false);
    EXPECT_FALSE(commands().hasHandlerDeep(manager));
}

TEST_F(PreferenceManagerFixture, DefaultsCallbacksLoadAndSaveEveryPreference)
{
    auto* pref = new GPrefBoolValue("Follow", &follow);
    pref->setStorage("ManagerTest", "Follow");
    const char* general[] = {"General", nullptr};
    manager->addPreference(pref, general);
    // Setting up the storage while follow was false left 0 in the pool, so a 1 there can only
    // reach the flag by loading.
    getDefaults("ManagerTest")->setInt("Follow", 1);
    loadPreferences(); // no application manager: nothing
    EXPECT_FALSE(follow);
    GPreferenceManager::setApplicationManager(manager);
    loadPreferences();
    EXPECT_TRUE(follow);
    // The flag is changed behind the preference's back, so saving has to read it afresh to store 0
    // and not the loaded 1.
    follow = false;
    savePreferences();
    EXPECT_EQ(getDefaults("ManagerTest")->getInt("Follow"), 0);
}

TEST_F(PreferenceManagerFixture, ConfigurationsHoldEveryOrTheMarkedFoldersPreferences)
{
    const char* general[] = {"General", nullptr};
    const char* audio[] = {"Audio", nullptr};
    auto* a = new GPrefBoolValue("Follow", &follow);
    // The storage name is the key under which the preference appears in a configuration.
    a->setStorageName("Follow");
    auto* b = modePreference();
    b->setStorageName("Mode");
    // Has no storage name, and sits in the same folder as Follow to show that it does not disturb
    // the named ones.
    auto* unnamed = new GPreferenceValue(GPreferenceValue::kCheckBox, "Unnamed", nullptr);
    manager->addPreference(a, general);
    manager->addPreference(unnamed, general);
    manager->addPreference(b, audio);

    FAttributes all;
    follow = true;
    mode = 2;
    manager->storeAttributes(all);
    EXPECT_TRUE(all.contains("Follow"));
    EXPECT_TRUE(all.contains("Mode"));

    // No folder is marked yet, so the set comes out without either preference.
    manager->setStoreMarkedOnly(true);
    FAttributes none;
    manager->storeAttributes(none);
    EXPECT_FALSE(none.contains("Follow"));
    EXPECT_FALSE(none.contains("Mode"));
    // Marking Audio lets in Mode alone, since Follow belongs to General.
    manager->findEntry(audio, false)->setMarked(true);
    FAttributes marked;
    manager->storeAttributes(marked);
    EXPECT_FALSE(marked.contains("Follow"));
    EXPECT_TRUE(marked.contains("Mode"));

    // Restoring reaches only the preferences in the set and marks them for Apply.
    follow = false;
    mode = 0;
    // The set holds Mode with 2, so mode goes from 0 to 2. Follow is absent from it and its
    // preference is not even marked as shown.
    manager->restoreAttributes(marked);
    EXPECT_FALSE(follow);
    EXPECT_FALSE(a->isShown());
    EXPECT_EQ(mode, 2);
    EXPECT_TRUE(b->isShown());
}

} // namespace preferencemanagertest

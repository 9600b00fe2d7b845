// The preference editor: pages of the folders with their controls, Apply,
// OK, Cancel and Defaults on the live values and their defaults, the page
// remembered between openings, the marks of the "Store" column; the buttons
// also clicked on the shown dialog, configurations stored under names typed
// into their naming dialog and chosen again from the menu, and what X shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

#include "framework/core/FAttributes.h"
#include "framework/app/GPreference.h"
#include "framework/app/GPreferenceEditor.h"
#include "framework/app/GPreferenceManager.h"
#include "framework/app/GTree.h"
#include "framework/app/GTreeViewer.h"
#include "framework/app/GTreeView.h"
#include "framework/gui/window/UControl.h"
#include "framework/foundation/FDefaults.h"
#include "framework/gui/controls/UTextDisplay.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/foundation/FNPath.h"
#include "framework/core/FPreset.h"
#include "framework/gui/controls/UPresetListValue.h"
#include "framework/gui/controls/UCommonDialog.h"
#include "framework/gui/controls/UOptionMenu.h"
#include "tests/support/TempHome.h"
#include "tests/support/TimerSteps.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Window.h"

namespace preferenceeditortest {

struct ModalSteps;
using Steps = testsupport::TimerSteps<ModalSteps>;

bool follow = false;
int32_t delay = 0;

void delayCallback(UValue* value, int32_t code)
{
    if (code == 0)
        value->setValue(delay);
    else
        delay = value->getValue();
}

// A selection colour apart from the list's white, so the chosen folder shows.
class SelectionScheme : public fieldtest::BoxScheme
{
public:
    SelectionScheme()
    {
        setEntryColor(findColorIndex("listselect"), fieldtest::rgb(0x3050A0));
        setEntryColor(findColorIndex("listselecttext"), fieldtest::rgb(0xFFFFFF));
    }
};

class PreferenceEditorFixture : public controllertest::PlainSchemeFixture
{
protected:
    void SetUp() override
    {
        PlainSchemeFixture::SetUp();
        follow = false;
        delay = 10;
        getDefaultPool()->removeDefaults("PreferenceEditor");
        manager = new GPreferenceManager;
        const char* general[] = {"General", nullptr};
        const char* audio[] = {"General", "Audio", nullptr};
        const char* empty[] = {"Other", nullptr};
        manager->addPreference(new GPrefBoolValue("Follow", &follow), general, "b");
        delayPref = new GPreferenceValue(GPreferenceValue::kNumberBox, "Delay", &delayCallback, 1,
                                         new UIntValue(0, 100));
        manager->addPreference(delayPref, general, "a");
        manager->addPreference(new GPreferenceValue(GPreferenceValue::kCheckBox, "Loud", nullptr), audio);
        manager->findEntry(empty, true);
    }
    void TearDown() override
    {
        close();
        manager->release();
        getDefaultPool()->removeDefaults("PreferenceEditor");
        PlainSchemeFixture::TearDown();
    }
    void open(int32_t page = -1) { editor = new GPreferenceEditor(manager, page); }
    void close()
    {
        if (!editor)
            return;
        editor->closeWindow();
        editor->release();
        editor = nullptr;
        pump();
    }
    void press(int32_t tag)
    {
        auto* button = new UValue();
        button->setTag(tag);
        editor->update(button, kChanged);
        button->release();
    }
    // Clicks the dialog's button of the tag as a user would, on the shown window.
    void click(int32_t tag)
    {
        UControl* button = UModalDialog::findControlByTag(editor, tag);
        ASSERT_NE(button, nullptr) << tag;
        UPoint p(button->getWidth() / 2, button->getHeight() / 2);
        button->getScreenPosition(p);
        platform::injectMouseMove({p.x, p.y});
        pump();
        platform::injectButton(1, true, {p.x, p.y});
        pump();
        platform::injectButton(1, false, {p.x, p.y});
        pump();
    }
    // Runs the dialog's loop and clicks the button of the tag from within it; true when
    // the click ended the loop (else the last step ends it).
    bool clickInModalLoop(int32_t tag)
    {
        bool stuck = false;
        platform::IPoint at{};
        Steps::steps = {[&] {
                            UControl* button = UModalDialog::findControlByTag(editor, tag);
                            ASSERT_NE(button, nullptr) << tag;
                            UPoint p(button->getWidth() / 2, button->getHeight() / 2);
                            button->getScreenPosition(p);
                            at = {p.x, p.y};
                            platform::injectMouseMove(at);
                            platform::injectButton(1, true, at);
                        },
                        [&] { platform::injectButton(1, false, at); }};
        Steps::steps.resize(40, [] {});
        Steps::steps.push_back([&] {
            stuck = true;
            editor->closeWindow();
        });
        Steps::next = 0;
        const uintptr_t timer = platform::setTimer(nullptr, 0, 10, &Steps::run);
        editor->runModal();
        platform::killTimer(nullptr, timer);
        Steps::steps.clear();
        pump();
        return !stuck;
    }
    // Runs the dialog's loop with steps that each repeat, tick after tick, until
    // they answer true. Whatever dialog is still up after the last tick is closed,
    // so a step that never comes true fails the test instead of hanging it.
    void runScript(std::vector<std::function<bool()>> script, int32_t ticks = 400)
    {
        size_t done = 0;
        Steps::steps.assign(size_t(ticks), [&] {
            if (done < script.size() && script[done]())
                ++done;
        });
        Steps::steps.push_back([&] {
            while (auto* d = cmCast<UModalDialog>(UWindow::fromHandle(platform::getActiveWindow()))) {
                d->closeWindow();
                if (d == editor)
                    break;
            }
        });
        Steps::next = 0;
        const uintptr_t timer = platform::setTimer(nullptr, 0, 10, &Steps::run);
        editor->runModal();
        platform::killTimer(nullptr, timer);
        Steps::steps.clear();
        pump();
        EXPECT_EQ(done, script.size()) << "step " << done << " never came true";
    }
    static UCommonDialog* namingDialog()
    {
        return cmCast<UCommonDialog>(UWindow::fromHandle(platform::getActiveWindow()));
    }
    // A press and release in the middle of the view, on the screen.
    static void clickView(UView* view)
    {
        ASSERT_NE(view, nullptr);
        UPoint p(view->getWidth() / 2, view->getHeight() / 2);
        view->getScreenPosition(p);
        const platform::IPoint at{p.x, p.y};
        platform::injectMouseMove(at);
        platform::injectButton(1, true, at);
        platform::injectButton(1, false, at);
    }
    // Types the name by the keys of its letters (it arrives in lower case) into the naming dialog's focus and enters it.
    bool typeName(const std::string& name)
    {
        if (!namingDialog())
            return false;
        for (char c : name)
            key(std::toupper(static_cast<unsigned char>(c)));
        key(platform::VK_RETURN);
        return true;
    }
    // Opens the presets menu with a click and takes the entry of the preset index by keys.
    void choosePreset(std::function<int32_t()> index, std::vector<std::function<bool()>>& script)
    {
        script.push_back([this] {
            clickView(presetsMenu());
            return true;
        });
        script.push_back([index, this] {
            if (!presetsMenu()->isOpen())
                return false;
            // The menu's first entry is "-", no configuration.
            for (int32_t i = -1; i <= index(); ++i)
                key(platform::VK_DOWN);
            key(platform::VK_RETURN);
            return true;
        });
        script.push_back([this] { return !presetsMenu()->isOpen(); });
    }
    UOptionMenu* presetsMenu()
    {
        return static_cast<UOptionMenu*>(
            UView::findView(editor, &UView::isOfClass, const_cast<char*>("UOptionMenu"), nullptr, true));
    }
    FPresetList* configurationList() { return editor->getConfigurations()->getPresetList(); }
    void openShown()
    {
        open();
        ASSERT_TRUE(editor->show());
        pump();
    }
    GTreeEntry* entry(const char* const* path) { return manager->findEntry(path, false); }
    std::string headerText()
    {
        FString text;
        editor->getHeader()->getValue()->toString(text);
        return text.text();
    }

    GPreferenceManager* manager = nullptr;
    GPreferenceValue* delayPref = nullptr;
    GPreferenceEditor* editor = nullptr;
};

TEST_F(PreferenceEditorFixture, ApplyOkCancelAndDefaultsOnTheLiveValues)
{
    open();
    ASSERT_NE(editor->getCurrentPage(), nullptr);
    EXPECT_EQ(headerText(), "General");
    // Both rows of the first page, in sort-key order.
    ASSERT_EQ(editor->getCurrentPage()->getSubViews().size(), 2u);
    EXPECT_TRUE(delayPref->isShown());
    ASSERT_NE(delayPref->getControlValue(), nullptr);

    delayPref->getControlValue()->updateValue(40);
    EXPECT_EQ(delay, 10);
    press(GPreferenceEditor::kApplyTag);
    EXPECT_EQ(delay, 40);

    // Defaults: the factory value goes into the control only.
    press(GPreferenceEditor::kDefaultsTag);
    EXPECT_EQ(delayPref->getControlValue()->getValue(), 10);
    EXPECT_EQ(delay, 40);

    // Cancel drops the edit.
    press(-1);
    close();
    EXPECT_EQ(delay, 40);
    EXPECT_EQ(delayPref->getControlValue(), nullptr);
    EXPECT_FALSE(delayPref->isShown());

    // An edit, another page and back, then OK applies it.
    open();
    delayPref->getControlValue()->updateValue(55);
    const char* audio[] = {"General", "Audio", nullptr};
    UView* general = editor->getCurrentPage();
    editor->getViewer()->setCurrentEntry(entry(audio), false, true);
    pump();
    EXPECT_EQ(headerText(), "General-Audio");
    EXPECT_NE(editor->getCurrentPage(), general);
    const char* generalPath[] = {"General", nullptr};
    editor->getViewer()->setCurrentEntry(entry(generalPath), false, true);
    pump();
    EXPECT_EQ(editor->getCurrentPage(), general);
    press(1);
    EXPECT_EQ(delay, 55);
}

TEST_F(PreferenceEditorFixture, ClickedButtonsApplyResetAndClose)
{
    openShown();
    ASSERT_NE(delayPref->getControlValue(), nullptr);
    delayPref->getControlValue()->updateValue(40);
    click(GPreferenceEditor::kApplyTag);
    EXPECT_EQ(delay, 40);
    EXPECT_TRUE(editor->isVisible());

    delayPref->getControlValue()->updateValue(70);
    click(GPreferenceEditor::kDefaultsTag);
    EXPECT_EQ(delayPref->getControlValue()->getValue(), 10);
    EXPECT_EQ(delay, 40);

    // Cancel ends the dialog and leaves the live value as the last Apply set it.
    delayPref->getControlValue()->updateValue(80);
    EXPECT_TRUE(clickInModalLoop(-1));
    close();
    EXPECT_EQ(delay, 40);

    // OK applies and ends it.
    openShown();
    ASSERT_NE(delayPref->getControlValue(), nullptr);
    EXPECT_EQ(delayPref->getControlValue()->getValue(), 40);
    delayPref->getControlValue()->updateValue(65);
    EXPECT_TRUE(clickInModalLoop(1));
    EXPECT_EQ(delay, 65);
}

TEST_F(PreferenceEditorFixture, ShowsTheTreeThePageAndTheButtons)
{
    auto* scheme = new SelectionScheme;
    UScheme::setDefault(scheme);
    scheme->release();
    openShown();
    const platform::Bitmap px = xscreenshot::shown(editor->getHandle(), [this] { pump(); });
    fieldtest::matchReferencePicture(px, "preference-editor.png", 0xFFFFFF, "tests/fixtures/app");
}

TEST_F(PreferenceEditorFixture, RemembersThePageAndShowsAnEmptyFoldersLabel)
{
    open();
    const char* empty[] = {"Other", nullptr};
    editor->getViewer()->setCurrentEntry(entry(empty), false, true);
    pump();
    ASSERT_NE(editor->getCurrentPage(), nullptr);
    EXPECT_STREQ(editor->getCurrentPage()->getName().text(), "Select an entry...");
    close();
    int32_t remembered = -1;
    EXPECT_TRUE(getDefaultPool()->findInt("PreferenceEditor", "FocusEntry", remembered));
    EXPECT_EQ(remembered, 2);
    open();
    EXPECT_EQ(editor->getViewer()->getCurrentEntry(), entry(empty));
    close();
    // A remembered page that no longer exists opens the first one.
    getDefaultPool()->setInt("PreferenceEditor", "FocusEntry", 9);
    open();
    const char* general[] = {"General", nullptr};
    EXPECT_EQ(editor->getViewer()->getCurrentEntry(), entry(general));
}

TEST_F(PreferenceEditorFixture, StoreColumnMarksFoldersAndWhatTheManagerStores)
{
    delayPref->setStorageName("Delay");
    open();
    editor->setMarkMode(true);
    EXPECT_TRUE(manager->isStoreMarkedOnly());
    GTreeInformer* informer = editor->getViewer()->getInformer();
    const char* general[] = {"General", nullptr};
    const char* audio[] = {"General", "Audio", nullptr};
    const char* empty[] = {"Other", nullptr};
    EXPECT_TRUE(informer->editCell(entry(general), URect(), 1, editor->getViewer(), 0));
    EXPECT_TRUE(entry(general)->isMarked());
    EXPECT_TRUE(entry(audio)->isMarked());
    EXPECT_FALSE(entry(empty)->isMarked());
    FAttributes marked;
    manager->storeAttributes(marked);
    EXPECT_TRUE(marked.contains("Delay"));

    // With a modifier held every folder takes the new mark.
    platform::injectKey(platform::VK_SHIFT, true);
    pump();
    EXPECT_TRUE(informer->editCell(entry(general), URect(), 1, editor->getViewer(), 0));
    platform::injectKey(platform::VK_SHIFT, false);
    pump();
    EXPECT_FALSE(entry(general)->isMarked());
    EXPECT_FALSE(entry(audio)->isMarked());
    FAttributes none;
    manager->storeAttributes(none);
    EXPECT_FALSE(none.contains("Delay"));
    // Other columns are left to the viewer.
    EXPECT_FALSE(informer->editCell(entry(general), URect(), 0, editor->getViewer(), 0));

    close();
    EXPECT_FALSE(manager->isStoreMarkedOnly());
}

TEST_F(PreferenceEditorFixture, ConfigurationsWorkOnTheManager)
{
    testsupport::TempHome home;
    ASSERT_TRUE(registerStandardFolders("PreferenceEditorTest"));
    manager->setConfigurationsEnabled(true);
    open();
    UPresetListValue* configurations = editor->getConfigurations();
    ASSERT_NE(configurations, nullptr);
    ASSERT_NE(configurations->getPresetList(), nullptr);
    EXPECT_STREQ(configurations->getPresetList()->getName().text(), "Configurations");
    // Storing takes the manager's attributes, choosing restores them.
    EXPECT_EQ(configurations->getPresetTarget(), manager);
    EXPECT_EQ(configurations->getDataMode(), 1);
    close();
    unregisterStandardFolders();
}

TEST_F(PreferenceEditorFixture, StoresConfigurationsUnderTypedNamesAndChoosesThemAgain)
{
    testsupport::TempHome home;
    ASSERT_TRUE(registerStandardFolders("PreferenceEditorTest"));
    delayPref->setStorageName("Delay");
    manager->setConfigurationsEnabled(true);
    openShown();
    ASSERT_NE(editor->getConfigurations(), nullptr);
    ASSERT_NE(delayPref->getControlValue(), nullptr);

    // Two configurations, each named in the dialog that Store opens; the edit
    // copy is what goes into them.
    std::vector<std::function<bool()>> script;
    for (const auto& configuration : {std::pair{"fast", 40}, {"slow", 70}}) {
        const char* name = configuration.first;
        const int value = configuration.second;
        script.push_back([this, value] {
            delayPref->getControlValue()->updateValue(value);
            clickView(UModalDialog::findControlByTag(editor, GPreferenceEditor::kStoreTag));
            return true;
        });
        script.push_back([this, name] { return typeName(name); });
        script.push_back([this] { return UWindow::fromHandle(platform::getActiveWindow()) == editor; });
    }
    // Choosing "fast" again puts its value into the edit copy; Apply takes it.
    int32_t fast = -1;
    script.push_back([&] {
        for (int32_t i = 0; i < configurationList()->getPresetCount(); ++i)
            if (std::string(configurationList()->getPresetName(i)) == "fast")
                fast = i;
        EXPECT_GE(fast, 0);
        return true;
    });
    choosePreset([&] { return fast; }, script);
    script.push_back([&] {
        EXPECT_EQ(editor->getConfigurations()->getValue(), fast);
        EXPECT_EQ(delayPref->getControlValue()->getValue(), 40);
        EXPECT_EQ(delay, 10);
        clickView(UModalDialog::findControlByTag(editor, GPreferenceEditor::kApplyTag));
        return true;
    });
    script.push_back([] { return delay == 40; });
    script.push_back([this] {
        clickView(UModalDialog::findControlByTag(editor, -1));
        return true;
    });
    runScript(script);
    ASSERT_EQ(configurationList()->getPresetCount(), 2);
    EXPECT_EQ(delay, 40);
    close();

    // The configurations are files of their own: a new editor lists them again.
    open();
    ASSERT_EQ(configurationList()->getPresetCount(), 2);
    std::vector<std::string> names{configurationList()->getPresetName(0), configurationList()->getPresetName(1)};
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"fast", "slow"}));
    close();
    unregisterStandardFolders();
}

// "Store marked preferences only": the marked folders' preferences go into the
// configuration, the others not; off again, everything is stored.
TEST_F(PreferenceEditorFixture, WithMarkedFoldersOnlyTheirPreferencesAreStored)
{
    testsupport::TempHome home;
    ASSERT_TRUE(registerStandardFolders("PreferenceEditorTest"));
    delayPref->setStorageName("Delay");
    auto* levelPref = new GPreferenceValue(GPreferenceValue::kNumberBox, "Level", nullptr, 1, new UIntValue(0, 9));
    levelPref->setStorageName("Level");
    const char* sound[] = {"Sound", nullptr};
    manager->addPreference(levelPref, sound);
    manager->setConfigurationsEnabled(true);
    openShown();
    ASSERT_NE(delayPref->getControlValue(), nullptr);
    const char* general[] = {"General", nullptr};
    const char* audio[] = {"General", "Audio", nullptr};

    auto markOnly = [this] {
        auto named = [](UView* v, void*) {
            return v->isTypeOf("UCheckBox") && std::string(v->getName().text()) == "Store marked preferences only";
        };
        UView* box = UView::findView(editor, named, nullptr, nullptr, true);
        ASSERT_NE(box, nullptr);
        UPoint p(6, box->getHeight() / 2);
        box->getScreenPosition(p);
        platform::injectMouseMove({p.x, p.y});
        platform::injectButton(1, true, {p.x, p.y});
        platform::injectButton(1, false, {p.x, p.y});
    };
    // A click in the "Store" cell of a folder's row: the last 35 pixels of the viewer.
    auto clickStoreCell = [this](GTreeEntry* folder) {
        GTreeRow row(folder);
        URect r;
        ASSERT_TRUE(editor->getViewer()->getRowRectOf(row, r));
        UPoint p(editor->getViewer()->getWidth() - 35 + 8, (r.top + r.bottom) / 2);
        editor->getViewer()->getScreenPosition(p);
        platform::injectMouseMove({p.x, p.y});
        platform::injectButton(1, true, {p.x, p.y});
        platform::injectButton(1, false, {p.x, p.y});
    };
    auto store = [this](const char* name, std::vector<std::function<bool()>>& script) {
        script.push_back([this] {
            clickView(UModalDialog::findControlByTag(editor, GPreferenceEditor::kStoreTag));
            return true;
        });
        script.push_back([this, name] { return typeName(name); });
        script.push_back([this] { return UWindow::fromHandle(platform::getActiveWindow()) == editor; });
    };
    const int32_t width = editor->getWidth();
    std::vector<std::function<bool()>> script = {
        [&] {
            markOnly();
            return true;
        },
        [&] {
            if (!manager->isStoreMarkedOnly())
                return false;
            EXPECT_EQ(editor->getWidth(), width + 35);
            clickStoreCell(entry(general));
            return true;
        },
        [&] { return entry(general)->isMarked(); },
        [&] {
            EXPECT_TRUE(entry(audio)->isMarked());
            EXPECT_FALSE(entry(sound)->isMarked());
            delayPref->getControlValue()->updateValue(40);
            return true;
        },
    };
    store("marked", script);
    script.push_back([&] {
        markOnly();
        return true;
    });
    script.push_back([&] { return !manager->isStoreMarkedOnly(); });
    store("all", script);
    script.push_back([this] {
        clickView(UModalDialog::findControlByTag(editor, -1));
        return true;
    });
    runScript(script);

    ASSERT_EQ(configurationList()->getPresetCount(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        const std::string name = configurationList()->getPresetName(i);
        SCOPED_TRACE(name);
        CmObject* data = configurationList()->getPresetObject(i);
        auto* stored = cmCast<FAttributes>(data);
        ASSERT_NE(stored, nullptr);
        EXPECT_TRUE(stored->contains("Delay"));
        EXPECT_EQ(stored->contains("Level"), name == "all");
        data->release();
    }
    close();
    // The marks stay in the tree; storing everything comes back with the editor closed.
    EXPECT_TRUE(entry(general)->isMarked());
    EXPECT_FALSE(manager->isStoreMarkedOnly());
    unregisterStandardFolders();
}

} // namespace preferenceeditortest

/*
 * Loads skins into a UIWizard from folders, packed archives, embedded resources and plain text,
 * and checks what the wizard then holds. The fixture makes its own wizard current for a test and
 * restores the previous one afterwards; helpers write small XML skins to a temporary folder, and
 * the tests look templates up by name in the loaded description. Failed loads matter as much as
 * good ones: they must leave the earlier description in place. Other cases cover reloads,
 * observers that come and go during a notification, presets that land in an application-wide pool,
 * and the rules for which wizard is current.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include "framework/core/FAttributes.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/draw/UResourceRef.h"
#include "framework/gui/draw/USkinBitmap.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/window/UScheme.h"
#include "framework/persistence/FPresetPool.h"
#include "framework/persistence/FResourceArchive.h"
#include "tests/support/RecordedAlerts.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"

namespace uiwizardtest {

void writeFile(const std::string& path, const std::string& text)
{
    // An output stream does not create missing folders, so this has to come first; a folder that
    // already exists is no error.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Binary mode keeps "\r\n" and "\n" as given. The stream is a temporary, so the file is
    // complete and closed at the semicolon, before a load reads it. An existing file is
    // overwritten, which the reload tests rely on.
    std::ofstream(path, std::ios::binary) << text;
}

// For "A" and {"b.xml"} this gives <skin><header><include file='b.xml'/></header><template
// name='A'/></skin>. Nothing is escaped, so names and paths must not contain quotes or markup
// characters.
std::string skinWithIncludes(const std::string& templateName, const std::vector<std::string>& includes)
{
    std::string text = "<skin><header>";
    for (const std::string& include : includes)
        text += "<include file='" + include + "'/>";
    return text + "</header><template name='" + templateName + "'/></skin>";
}

// A wizard of the test's own, current while the test runs (include
// conditions ask the current wizard).
class WizardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FResourceArchive::registerFileType();
        UIWizard::setCurrent(&wizard);
    }
    // Runs before the members are destroyed, so the current pointer has left this wizard by the
    // time it goes.
    void TearDown() override { UIWizard::setCurrent(previous); }

    bool loadFolderSkin(const std::string& folder)
    {
        FNPath path((folder + "/skin.xml").c_str(), kPathFile);
        return wizard.loadSkinFromPath(path);
    }
    // Needs a loaded description, because the result of getDescription() is used without a null
    // check.
    bool hasTemplate(const char* name) { return wizard.getDescription()->findTemplate(name) != nullptr; }

    // Must stay declared before the wizard: members are initialised in this order, and a wizard
    // made while none is current makes itself current. Read later, this could hold the test's own
    // wizard, and TearDown would leave a dangling pointer.
    UIWizard* const previous = UIWizard::getCurrent();
    UIWizard wizard;
    testsupport::TempDir dir;
};

// sub/a.xml asks for "b.xml", which lies beside skin.xml and not in sub. Include paths therefore
// start at the skin's root, not at the folder of the including file.
TEST_F(WizardTest, FolderSkinReadsIncludesTwoLevelsDeep)
{
    writeFile(dir.path() + "/skin.xml", skinWithIncludes("Main", {"sub/a.xml"}));
    writeFile(dir.path() + "/sub/a.xml", skinWithIncludes("A", {"b.xml"}));
    writeFile(dir.path() + "/b.xml", "<skin><template name='B'/></skin>");
    ASSERT_TRUE(loadFolderSkin(dir.path()));
    EXPECT_TRUE(hasTemplate("Main"));
    EXPECT_TRUE(hasTemplate("A"));
    EXPECT_TRUE(hasTemplate("B"));
    EXPECT_EQ(wizard.getErrorText().text(), std::string());
}

TEST_F(WizardTest, IncludesThreeLevelsDeepFailAndKeepTheOldDescription)
{
    writeFile(dir.path() + "/old/skin.xml", "<skin><template name='Old'/></skin>");
    ASSERT_TRUE(loadFolderSkin(dir.path() + "/old"));
    // Equal addresses alone would not prove that the old description survived, since a new one
    // could be allocated in the same place. The template lookups after the failed load settle it.
    UIDescription* old = wizard.getDescription();

    const std::string deep = dir.path() + "/deep";
    // The chain is skin.xml, a.xml, b.xml, c.xml: three includes below the root, one more than the
    // chain that loads in the test before.
    writeFile(deep + "/skin.xml", skinWithIncludes("Main", {"a.xml"}));
    writeFile(deep + "/a.xml", skinWithIncludes("A", {"b.xml"}));
    writeFile(deep + "/b.xml", skinWithIncludes("B", {"c.xml"}));
    writeFile(deep + "/c.xml", "<skin><template name='C'/></skin>");
    EXPECT_FALSE(loadFolderSkin(deep));
    EXPECT_EQ(wizard.getDescription(), old);
    EXPECT_TRUE(hasTemplate("Old"));
    EXPECT_FALSE(hasTemplate("Main"));

    // A description that includes itself ends at the same bound.
    writeFile(dir.path() + "/self/skin.xml", skinWithIncludes("Self", {"skin.xml"}));
    EXPECT_FALSE(loadFolderSkin(dir.path() + "/self"));
    EXPECT_EQ(wizard.getDescription(), old);
}

TEST_F(WizardTest, IncludeConditionsAskTheWizard)
{
    // The two conditions exclude each other, so exactly one of the includes should be read whether
    // or not "big" is set.
    writeFile(dir.path() + "/skin.xml",
              "<skin><header><include file='big.xml' condition='big'/><include file='small.xml' "
              "condition='NOT big'/></header></skin>");
    writeFile(dir.path() + "/big.xml", "<skin><template name='Big'/></skin>");
    writeFile(dir.path() + "/small.xml", "<skin><template name='Small'/></skin>");
    ASSERT_TRUE(loadFolderSkin(dir.path()));
    EXPECT_FALSE(hasTemplate("Big"));
    EXPECT_TRUE(hasTemplate("Small"));

    // The skin is loaded again after the condition is set, because includes are chosen during a
    // load. That Small then disappears also shows that a load replaces the description instead of
    // merging into it.
    wizard.addCondition("big");
    ASSERT_TRUE(loadFolderSkin(dir.path()));
    EXPECT_TRUE(hasTemplate("Big"));
    EXPECT_FALSE(hasTemplate("Small"));
}

TEST_F(WizardTest, ErrorTextsDescribeTheIncludingFilesOwnParse)
{
    writeFile(dir.path() + "/skin.xml", skinWithIncludes("Main", {"broken.xml"}));
    writeFile(dir.path() + "/broken.xml", "<skin>\n<template name='x'>\n<oops</skin>");
    EXPECT_FALSE(loadFolderSkin(dir.path()));
    // The load failed in broken.xml, yet the text is empty: it belongs to the parse of skin.xml,
    // which had no error of its own.
    EXPECT_EQ(wizard.getErrorText().text(), std::string());

    // A file that fails itself leaves its message and line.
    writeFile(dir.path() + "/bad/skin.xml", "<skin>\n<template name='a'/>\n<oops</skin>");
    EXPECT_FALSE(loadFolderSkin(dir.path() + "/bad"));
    EXPECT_FALSE(wizard.getErrorText().isEmpty());
    // Compares the first five characters, so the test does not depend on the line number the
    // parser reports.
    EXPECT_EQ(wizard.getErrorPosition().subString(0, 5).text(), std::string("Line "));

    // Has to come before showValidationError(), so that the alert lands in the recorded list.
    testsupport::recordAlerts();
    wizard.showValidationError();
    // An ASSERT, because the next check reads element 0.
    ASSERT_EQ(testsupport::recordedAlerts().size(), 1u);
    EXPECT_EQ(testsupport::recordedAlerts()[0],
              std::string("Skin validation failed: ") + wizard.getErrorText().text() + "\n" +
                  wizard.getErrorPosition().text());
    setQuestionAlertFunction(nullptr);
}

TEST_F(WizardTest, PathsThatNameNoSkinAreRefused)
{
    // The content is a well-formed skin element, so the refusal comes from the file's name and not
    // from its text.
    writeFile(dir.path() + "/notes.txt", "<skin/>");
    FNPath text((dir.path() + "/notes.txt").c_str(), kPathFile);
    EXPECT_FALSE(wizard.loadSkinFromPath(text));
    EXPECT_EQ(wizard.getErrorText().text(), std::string("Invalid Skin File!"));

    // A packed skin file that is no archive.
    writeFile(dir.path() + "/fake.qrf", "not an archive");
    FNPath fake((dir.path() + "/fake.qrf").c_str(), kPathFile);
    EXPECT_FALSE(wizard.loadSkinFromPath(fake));
    // The wizard started without a description, and neither refused path may leave one behind.
    EXPECT_FALSE(wizard.hasDescription());
}

// The packed skin of the fixture, made afresh from its folder.
std::string packFixture(const std::string& target)
{
    FNPath folder(testsupport::sourcePath("tests/fixtures/skin-wizard/pack").c_str(), kPathFolder);
    FNPath path(target.c_str(), kPathFile);
    auto* archive = new FResourceArchive(&path);
    // The result is kept instead of returned at once, so the archive is released after a failure
    // too.
    const bool made = archive->createFromFolder(&folder, kResourceRecurse, nullptr, nullptr);
    archive->release();
    // An empty string reports failure; the callers test for it with empty().
    return made ? target : std::string();
}

TEST_F(WizardTest, PackedSkinFileIsReadWithItsIncludes)
{
    const std::string packed = packFixture(dir.path() + "/skin.qrf");
    ASSERT_FALSE(packed.empty());
    FNPath path(packed.c_str(), kPathFile);
    ASSERT_TRUE(wizard.loadSkinFromPath(path));
    EXPECT_TRUE(hasTemplate("PackedMain"));
    EXPECT_TRUE(hasTemplate("PackedIncluded"));
    FString name;
    EXPECT_TRUE(wizard.getDescription()->getHeaderInfo("Skin-Name", name));
    EXPECT_EQ(name.text(), std::string("Packed"));
}

// Not a test: rebuilds the packed skin that the test binary embeds.
TEST_F(WizardTest, DISABLED_RebuildPackedSkin)
{
    // GoogleTest skips names that begin with DISABLED_ unless it is run with
    // --gtest_also_run_disabled_tests. The file is written into the source tree, so the test
    // binary must be built again before PackedSkinInAModuleResource sees the new content.
    EXPECT_FALSE(packFixture(testsupport::sourcePath("tests/fixtures/skin-wizard/packed.qrf")).empty());
}

TEST_F(WizardTest, PackedSkinInAModuleResource)
{
    UResourceRef packed(UResourceRef::kData, "WizardPackedSkin");
    ASSERT_TRUE(wizard.loadSkin(packed));
    EXPECT_TRUE(hasTemplate("PackedMain"));
    EXPECT_TRUE(hasTemplate("PackedIncluded"));

    // This resource exists but holds a plain description, as the next test shows, so it fails for
    // a different reason than the missing one.
    UResourceRef notPacked(UResourceRef::kData, "WizardDescription");
    UResourceRef missing(UResourceRef::kData, "NoSuchResource");
    EXPECT_FALSE(wizard.loadSkin(notPacked));
    EXPECT_FALSE(wizard.loadSkin(missing));
    // Both failures must leave the packed skin loaded before them in place.
    EXPECT_TRUE(hasTemplate("PackedMain"));
}

TEST_F(WizardTest, DescriptionResourceMergesOrReplaces)
{
    writeFile(dir.path() + "/skin.xml", "<skin><template name='Main'/></skin>");
    ASSERT_TRUE(loadFolderSkin(dir.path()));
    UResourceRef text(UResourceRef::kData, "WizardDescription");
    // With true the resource is merged into the current description, so Main survives; with false,
    // further down, it takes its place and Main is gone.
    ASSERT_TRUE(wizard.loadDescriptionResource(text, true));
    EXPECT_TRUE(hasTemplate("Main"));
    EXPECT_TRUE(hasTemplate("ResourceMain"));

    ASSERT_TRUE(wizard.loadDescriptionResource(text, false));
    EXPECT_FALSE(hasTemplate("Main"));
    EXPECT_TRUE(hasTemplate("ResourceMain"));

    UResourceRef missing(UResourceRef::kData, "NoSuchResource");
    EXPECT_FALSE(wizard.loadDescriptionResource(missing, true));
}

TEST_F(WizardTest, DescriptionTextBecomesCurrentThenMerges)
{
    ASSERT_FALSE(wizard.hasDescription());
    wizard.addDescriptionText("<skin><template name='First'/></skin>");
    ASSERT_TRUE(wizard.hasDescription());
    UIDescription* description = wizard.getDescription();
    wizard.addDescriptionText("<skin><template name='Second'/></skin>");
    // The template is never closed, so the text is malformed. It must add nothing, not even the
    // template that was opened.
    wizard.addDescriptionText("<skin><template name='Broken'></skin>");
    EXPECT_EQ(wizard.getDescription(), description);
    EXPECT_TRUE(hasTemplate("First"));
    EXPECT_TRUE(hasTemplate("Second"));
    EXPECT_FALSE(hasTemplate("Broken"));

    // Two templates are added and the first of them is returned, as the lookup of "Added"
    // confirms.
    UIElement* added = wizard.addTemplatesText("<skin><template name='Added'/><template name='Later'/></skin>");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added, wizard.getDescription()->findTemplate("Added"));
    // Counted with Added and Later already in. The header-only text that follows must not change
    // the number, or the check for one less after the removal would fail.
    const int32_t templates = wizard.getDescription()->getTemplates()->countChildren();
    // Without a template in the text there is nothing to return, and its header entry is not taken
    // over either.
    EXPECT_EQ(wizard.addTemplatesText("<skin><header><info name='x' value='1'/></header></skin>"), nullptr);
    FString info;
    EXPECT_FALSE(wizard.getDescription()->getHeaderInfo("x", info));

    wizard.removeTemplateElement(added);
    EXPECT_EQ(wizard.getDescription()->getTemplates()->countChildren(), templates - 1);
    EXPECT_FALSE(hasTemplate("Added"));
}

// Counts what it is told; may run an action while it is told.
class CountingObserver : public UIWizardObserver
{
public:
    // No test registers an observer by a call: constructing one is enough to be told, and
    // destroying it ends that. The counter is held by reference and must outlive the observer.
    explicit CountingObserver(int32_t& count) : count(count) {}
    void descriptionLoaded() override
    {
        ++count;
        if (action)
            action();
    }
    int32_t& count;
    // May stay empty; calling an empty std::function throws, hence the check before the call.
    std::function<void()> action;
};

TEST_F(WizardTest, ReloadReadsTheChangedFilesAndTellsTheObserversOnce)
{
    writeFile(dir.path() + "/skin.xml", skinWithIncludes("Main", {"part.xml"}));
    writeFile(dir.path() + "/part.xml", "<skin><template name='Part'/></skin>");
    ASSERT_TRUE(loadFolderSkin(dir.path()));
    int32_t told = 0;
    // Made after the first load, so the counter starts with the reload.
    CountingObserver observer(told);

    writeFile(dir.path() + "/part.xml", "<skin><template name='Changed'/></skin>");
    ASSERT_TRUE(wizard.reloadDescription());
    // Two files were read again, but observers are told once for the whole reload.
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(hasTemplate("Main"));
    EXPECT_TRUE(hasTemplate("Changed"));
    EXPECT_FALSE(hasTemplate("Part"));

    // A broken file keeps what was there and tells nobody.
    UIDescription* kept = wizard.getDescription();
    writeFile(dir.path() + "/part.xml", "<skin><template name='Changed'/><oops</skin>");
    EXPECT_FALSE(wizard.reloadDescription());
    EXPECT_EQ(told, 1);
    EXPECT_EQ(wizard.getDescription(), kept);

    // The file must be readable again, as the message triggers the same reload that has just
    // failed.
    writeFile(dir.path() + "/part.xml", "<skin><template name='ByMessage'/></skin>");
    FMessage reload("ReloadDescription");
    FMessage other("Other");
    // The result says whether the message was recognised: 0 for an unknown one, 1 for
    // "ReloadDescription".
    EXPECT_EQ(wizard.notify(other), 0);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(wizard.notify(reload), 1);
    EXPECT_EQ(told, 2);
    EXPECT_TRUE(hasTemplate("ByMessage"));
}

TEST_F(WizardTest, SkinBitmapsFollowAReload)
{
    const std::string pictures = testsupport::sourcePath("tests/fixtures/skin-resources");
    writeFile(dir.path() + "/skin.xml", "<skin><resources><bitmap name='pic' path='pic.png'/></resources></skin>");
    std::filesystem::copy_file(pictures + "/strip.png", dir.path() + "/pic.png");
    ASSERT_TRUE(loadFolderSkin(dir.path()));
    USkinBitmap bitmap("pic");
    // The width is stored as a number, so the comparison after the reload does not depend on the
    // old bitmap still existing.
    const int32_t before = bitmap.getWidth();
    EXPECT_GT(before, 0);

    // copy_file fails on an existing target by default, and pic.png is already there.
    std::filesystem::copy_file(pictures + "/glyphs.png", dir.path() + "/pic.png",
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(wizard.reloadDescription());
    UBitmap* reloaded = wizard.getBitmap("pic", 0);
    ASSERT_NE(reloaded, nullptr);
    // Holds as long as strip.png and glyphs.png differ in width, so a change to either fixture has
    // to keep that difference.
    EXPECT_NE(reloaded->getWidth(), before);
    EXPECT_EQ(bitmap.getWidth(), reloaded->getWidth());
    EXPECT_EQ(bitmap.getSkinBitmap(), reloaded);
}

TEST_F(WizardTest, ReadTimeVariantsWithoutConditionHideTheirContent)
{
    // A variant without a condition counts as not met, rather than as one that applies everywhere.
    wizard.addDescriptionText("<skin><variant><template name='Hidden'/></variant>"
                              "<variant condition='WINDOWS AND NOT Mac'><template name='Shown'/></variant></skin>");
    EXPECT_FALSE(hasTemplate("Hidden"));
    EXPECT_TRUE(hasTemplate("Shown"));
}

TEST_F(WizardTest, ReloadOfADescriptionWithoutArchiveChangesNothing)
{
    wizard.addDescriptionText("<skin><template name='Text'/></skin>");
    UIDescription* description = wizard.getDescription();
    int32_t told = 0;
    CountingObserver observer(told);
    FMessage reload("ReloadDescription");
    // The message is still answered with 1, although the reload behind it fails: text has no files
    // to read again.
    EXPECT_EQ(wizard.notify(reload), 1);
    EXPECT_FALSE(wizard.reloadDescription());
    EXPECT_EQ(wizard.getDescription(), description);
    EXPECT_EQ(told, 0);
}

// A preset document as the pool's lists write them: the root element, then
// the object "Preset" (here a set with one "Value").
std::string presetDocument(const std::string& root, int32_t value)
{
    // The root must match the list the preset goes to: "WzKitsPreset" for the list "WzKits", and
    // "Wz_PackedPreset" for "Wz Packed", where an underscore stands in for the space.
    return "<" + root + ">\r\n"
           "   <obj class=\"FAttributes\" name=\"Preset\" ID=\"1\">\r\n"
           "      <int name=\"Value\" value=\"" + std::to_string(value) + "\"/>\r\n"
           "   </obj>\r\n"
           "</" + root + ">\r\n";
}

// The pool is the application's one; each test empties the lists it used.
class WizardPresetTest : public WizardTest
{
protected:
    void TearDown() override
    {
        // The pool outlives the test, so presets left here would be found by the next one and
        // change its counts and names.
        for (const char* name : {"WzKits", "Wz Packed"})
            list(name).removeAll();
        WizardTest::TearDown();
    }
    static FPresetList& list(const char* name) { return *FPresetPool::getGlobal().findOrCreateList(name, false); }
    static std::vector<std::string> names(FPresetList& presets)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < presets.getPresetCount(); ++i)
            out.push_back(presets.getPresetName(i));
        return out;
    }
    static int32_t valueAt(FPresetList& presets, int32_t index)
    {
        // Remains the result when the object is missing or is no FAttributes; the tests expect 5,
        // 7 and 9, so it cannot pass for a real value.
        int32_t value = -1;
        if (auto* set = cmCast<FAttributes>(presets.getPresetObject(index)))
            set->getInt32("Value", value);
        return value;
    }
};

TEST_F(WizardPresetTest, InstallingAFolderSkinAddsItsReadablePresetsOnce)
{
    const std::string skin = dir.path() + "/skin";
    // Eight presets are named and two can be read. The other six must be passed over without
    // failing the load of the skin.
    writeFile(skin + "/skin.xml",
              "<skin><resources>"
              "<preset name='Soft' data='WzKits' path='presets/soft.xml'/>"
              "<preset name='Hard' data='WzKits' path='presets\\hard.xml' flags='temporary'/>"
              "<preset name='Missing' data='WzKits' path='presets/none.xml'/>"
              "<preset name='Damaged' data='WzKits' path='presets/damaged.xml'/>"
              "<preset name='OtherRoot' data='WzKits' path='presets/other.xml'/>"
              "<preset name='NoObject' data='WzKits' path='presets/empty.xml'/>"
              "<preset name='Outside' data='WzKits' path='../outside.xml'/>"
              "<preset name='Absolute' data='WzKits' path='" + dir.path() + "/outside.xml'/>"
              "</resources></skin>");
    writeFile(skin + "/presets/soft.xml", presetDocument("WzKitsPreset", 5));
    writeFile(skin + "/presets/hard.xml", presetDocument("WzKitsPreset", 9));
    // The first 60 characters are the 16 of the root line and 44 of the next, which ends the text
    // inside the obj tag, right after ID.
    writeFile(skin + "/presets/damaged.xml", presetDocument("WzKitsPreset", 1).substr(0, 60));
    writeFile(skin + "/presets/other.xml", presetDocument("OtherPreset", 2));
    // The root is the expected one, but there is no object "Preset" inside it.
    writeFile(skin + "/presets/empty.xml",
              "<WzKitsPreset>\r\n   <int name=\"Value\" value=\"3\"/>\r\n</WzKitsPreset>\r\n");
    // A valid preset with the right root, so Outside and Absolute can be refused only because
    // their paths lead out of the skin's folder.
    writeFile(dir.path() + "/outside.xml", presetDocument("WzKitsPreset", 4));

    ASSERT_TRUE(loadFolderSkin(skin));
    FPresetList& kits = list("WzKits");
    // The index checks below rest on this order: Hard comes first, although the skin names Soft
    // before it.
    ASSERT_EQ(names(kits), (std::vector<std::string>{"Hard", "Soft"}));
    EXPECT_FALSE(kits.canModifyPreset(0));
    EXPECT_TRUE(kits.canModifyPreset(1));
    EXPECT_EQ(valueAt(kits, 0), 9);
    EXPECT_EQ(valueAt(kits, 1), 5);

    // A reload and a new install of the same skin add only what the list
    // holds under no such name: renamed by the user, "Soft" comes back once.
    kits.renamePreset(1, "Mine");
    // Names are compared whole, so "Soft2" must not count as "Soft". The reload then adds Soft,
    // and the install after it finds both names present and adds nothing.
    kits.addPreset(new FAttributes, "Soft2", true, -1);
    ASSERT_TRUE(wizard.reloadDescription());
    ASSERT_TRUE(loadFolderSkin(skin));
    EXPECT_EQ(names(kits), (std::vector<std::string>{"Hard", "Mine", "Soft2", "Soft"}));
}

TEST_F(WizardPresetTest, PresetsOfAPackedSkinAndAListNameThatIsNoXmlName)
{
    const std::string folder = dir.path() + "/pack";
    writeFile(folder + "/skin.xml", "<skin><resources>"
                                    "<preset name='Warm' data='Wz Packed' path='presets/warm.xml'/>"
                                    "</resources></skin>");
    writeFile(folder + "/presets/warm.xml", presetDocument("Wz_PackedPreset", 7));
    FNPath source(folder.c_str(), kPathFolder);
    FNPath packed((dir.path() + "/skin.qrf").c_str(), kPathFile);
    auto* archive = new FResourceArchive(&packed);
    ASSERT_TRUE(archive->createFromFolder(&source, kResourceRecurse, nullptr, nullptr));
    archive->release();
    // With the source folder gone, the preset can come only from the archive.
    std::filesystem::remove_all(folder);

    ASSERT_TRUE(wizard.loadSkinFromPath(packed));
    FPresetList& warm = list("Wz Packed");
    ASSERT_EQ(names(warm), std::vector<std::string>{"Warm"});
    EXPECT_EQ(valueAt(warm, 0), 7);
    EXPECT_TRUE(warm.canModifyPreset(0));
}

// A description without files (text, module resource) reads no presets.
TEST_F(WizardPresetTest, DescriptionsWithoutFilesLoadNoPresets)
{
    wizard.addDescriptionText(
        "<skin><resources><preset name='Soft' data='WzKits' path='soft.xml'/></resources></skin>");
    // Asks for the presets explicitly, so the count of 0 does not merely mean that nobody tried to
    // load them.
    wizard.getDescription()->loadPresets();
    EXPECT_EQ(list("WzKits").getPresetCount(), 0);
}

// Goes away while it is told.
class LeavingObserver : public UIWizardObserver
{
public:
    explicit LeavingObserver(int32_t& count) : count(count) {}
    void descriptionLoaded() override
    {
        // Counts before the delete, because the reference is a member and must not be touched
        // afterwards. The observer has to be created with plain new.
        ++count;
        delete this;
    }
    int32_t& count;
};

TEST_F(WizardTest, ObserversRemovedWhileOthersAreToldAreNotCalled)
{
    int32_t firstTold = 0, secondTold = 0, leavingTold = 0, thirdTold = 0, addedTold = 0;
    CountingObserver first(firstTold);
    auto* second = new CountingObserver(secondTold);
    // No pointer is kept, since the observer deletes itself the first time it is told.
    new LeavingObserver(leavingTold);
    CountingObserver third(thirdTold);
    std::unique_ptr<CountingObserver> added;
    // The first removes the second and adds a new one.
    first.action = [&] {
        // In the second round there is nothing left to remove, so no further observer is added.
        if (!second)
            return;
        delete second;
        second = nullptr;
        added = std::make_unique<CountingObserver>(addedTold);
    };
    // Observers are told in the order they were made. The first deletes the second before its
    // turn, the leaving one is told and goes, and the third must still be reached. The one added
    // meanwhile waits for the next round.
    wizard.notifyObservers();
    EXPECT_EQ(firstTold, 1);
    EXPECT_EQ(secondTold, 0);
    EXPECT_EQ(leavingTold, 1);
    EXPECT_EQ(thirdTold, 1);
    EXPECT_EQ(addedTold, 0);

    wizard.notifyObservers();
    EXPECT_EQ(firstTold, 2);
    EXPECT_EQ(leavingTold, 1);
    EXPECT_EQ(thirdTold, 2);
    EXPECT_EQ(addedTold, 1);
}

TEST_F(WizardTest, AnObserverMadeWhereARemovedOneLivedWaitsForTheNextTime)
{
    int32_t firstTold = 0, removedTold = 0, newTold = 0;
    CountingObserver first(firstTold);
    // Raw storage with the right size and alignment, so that two observers can live one after the
    // other at the same address. A list that knew its observers by address alone would take the
    // new one for the old and call it in the same round.
    alignas(CountingObserver) unsigned char place[sizeof(CountingObserver)];
    auto* removed = new (place) CountingObserver(removedTold);
    CountingObserver* made = nullptr;
    // The first removes the one after it and makes a new one in its place.
    first.action = [&] {
        if (made)
            return;
        // Only the destructor is run, as the storage is on the stack; it also takes the observer
        // out of the notifications.
        removed->~CountingObserver();
        made = new (place) CountingObserver(newTold);
    };
    wizard.notifyObservers();
    EXPECT_EQ(removedTold, 0);
    EXPECT_EQ(newTold, 0);
    wizard.notifyObservers();
    EXPECT_EQ(newTold, 1);
    // An object made by placement new is not destroyed by itself, and without this call a pointer
    // into this stack frame would remain registered.
    made->~CountingObserver();
}

TEST(UIWizard, TheFirstWizardBecomesCurrentUntilItGoes)
{
    UIWizard* const before = UIWizard::getCurrent();
    // Clears the current wizard, as a new one takes that role only when there is none.
    UIWizard::setCurrent(nullptr);
    {
        UIWizard first;
        EXPECT_EQ(UIWizard::getCurrent(), &first);
        EXPECT_EQ(UIConditions::getCurrent(), &first);
        EXPECT_EQ(USkinSource::getCurrent(), &first);
        {
            // Neither a second wizard nor a clone may take over, and their end must not clear the
            // pointer to the first.
            UIWizard second;
            UIWizard* copy = static_cast<UIWizard*>(first.clone());
            copy->release();
        }
        EXPECT_EQ(UIWizard::getCurrent(), &first);
    }
    EXPECT_EQ(UIWizard::getCurrent(), nullptr);
    EXPECT_EQ(UIConditions::getCurrent(), nullptr);
    UIWizard::setCurrent(before);
}

TEST(UIWizard, CloneSharesTheDescriptionAndCopiesTheConditions)
{
    UIWizard wizard;
    wizard.addDescriptionText("<skin><template name='Shared'/></skin>");
    wizard.addCondition("big");
    auto* copy = static_cast<UIWizard*>(wizard.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDescription(), wizard.getDescription());
    EXPECT_TRUE(copy->hasCondition("big"));
    copy->removeCondition("big");
    EXPECT_TRUE(wizard.hasCondition("big"));
    copy->release();
    // Releasing the clone gives up its own share of the description; the original must still be
    // able to use it.
    EXPECT_NE(wizard.getDescription()->findTemplate("Shared"), nullptr);
}

TEST(UIWizard, ChangedNamedColoursAreKeptInTheApplicationsSkin)
{
    // The global wizard stays; it must not stay current for the other tests.
    UIWizard* const before = UIWizard::getCurrent();
    // Creates the global wizard now if it does not exist yet. That may make it current, which the
    // next line undoes.
    UIWizard::instance();
    UIWizard::setCurrent(before);
    UScheme scheme;
    scheme.setNamedColor("wizardtest-accent", UColor(200, 0, 0));
    const UColor& changed = UScheme::setNamedColorHue("wizardtest-accent", 85, scheme);
    UColor kept;
    ASSERT_TRUE(UIWizard::instance()->getDescription()->findColor("wizardtest-accent", kept));
    EXPECT_TRUE(kept == changed);
    // Guards against a hue change that did nothing, which would still satisfy the comparison
    // above.
    EXPECT_FALSE(kept == UColor(200, 0, 0));
}

} // namespace uiwizardtest

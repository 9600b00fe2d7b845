// The editor's dialogs as values: the mapping dialog's key rules for each
// layout, its end fields, the import options kept only after a run that was
// not cancelled, the progress reporter's step and its headless runs, and the
// about box as X shows it with the skin's template and without.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/foundation/FDefaults.h"
#include "framework/gui/controls/UProgressDialog.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/value/UValue.h"
#include "framework/persistence/FResourceArchive.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Window.h"
#include "sampler/editor/TesselScheme.h"
#include "sampler/editor/VstAboutDialog.h"
#include "sampler/editor/VstImportDialog.h"
#include "sampler/editor/VstMappingDialog.h"
#include "sampler/editor/VstProgressDialog.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/framework/gui/skin/WizardFixture.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"
#include "tests/sampler/editor/EditorTestSupport.h"

namespace editordialogstest {

using Range = VstMappingDialog::KeyRange;

std::string text(UValueContainer& values, const char* name)
{
    FString out;
    values.getValueText(name, out);
    return out.text();
}

// What the user's change does: through the value's outside face, so the dialog hears of it.
void userSets(UValueContainer& values, const char* name, int32_t value)
{
    UValue* v = values.getValue(name);
    ASSERT_TRUE(v) << name;
    v->getIValue2()->setValue(value);
}

TEST(MappingDialog, KeysMoveToWhatTheLayoutCanStartOn)
{
    struct Case
    {
        int32_t low, high, type;
        int32_t wantLow, wantHigh;
    };
    const Case cases[] = {
        {-1, -1, VstMappingDialog::kChroma, 36, 36},      // no range yet: C1 for both ends
        {49, 60, VstMappingDialog::kWhiteKeys, 48, 59},   // a black key steps down, the high key with it
        {48, 60, VstMappingDialog::kWhiteKeys, 48, 60},   // a white key stays
        {64, 64, VstMappingDialog::kBlackKeys, 66, 66},   // E: past F to F#
        {71, 71, VstMappingDialog::kBlackKeys, 73, 73},   // B: past C to C#
        {60, 60, VstMappingDialog::kBlackKeys, 61, 61},   // C to C#
        {61, 61, VstMappingDialog::kBlackKeys, 61, 61},   // a black key stays
        {127, 127, VstMappingDialog::kBlackKeys, 127, 127}, // G8 has no black key above it inside the range
        {70, 50, VstMappingDialog::kStack, 70, 70},       // the high key never below the low one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.low * 1000 + c.type);
        VstMappingDialog dialog(Range{c.low, c.high, 0, 127}, c.type, false);
        const Range shown = dialog.getKeyRange();
        EXPECT_EQ(shown.lowKey, c.wantLow);
        EXPECT_EQ(shown.highKey, c.wantHigh);
        EXPECT_EQ(dialog.getMappingType(), c.type);
    }
    VstMappingDialog fresh(Range{}, VstMappingDialog::kChroma, true);
    EXPECT_EQ(text(fresh.getValues(), "noteStart"), "C");
    EXPECT_EQ(text(fresh.getValues(), "octaveStart"), "1");
    EXPECT_EQ(text(fresh.getValues(), "octaveEnd"), "1");
    EXPECT_TRUE(fresh.getUseRootKey());
}

// Octave "8" holds G8 (127) as its last key: B there would be 131.
TEST(MappingDialog, TheTopOctavesUpperNotesStopAtKey127)
{
    VstMappingDialog dialog(Range{36, 36, 0, 127}, VstMappingDialog::kStack, false);
    userSets(dialog.getValues(), "octaveStart", 10);
    userSets(dialog.getValues(), "noteStart", 11);
    EXPECT_EQ(dialog.getKeyRange().lowKey, 127);
    EXPECT_EQ(text(dialog.getValues(), "noteStart"), "G");
    userSets(dialog.getValues(), "octaveEnd", 10);
    userSets(dialog.getValues(), "noteEnd", 11);
    EXPECT_EQ(dialog.getKeyRange().highKey, 127);
}

// "stack" and "velocity" edit the high key; the others only the low one.
// The row always holds exactly one layout.
TEST(MappingDialog, StackEnablesTheEndFieldsAndTheRowKeepsOneLayout)
{
    VstMappingDialog dialog(Range{60, 72, 0, 127}, VstMappingDialog::kChroma, false);
    UValueContainer& v = dialog.getValues();
    EXPECT_FALSE(v.getValue("noteEnd")->isEnabled());
    EXPECT_FALSE(v.getValue("octaveEnd")->isEnabled());
    userSets(v, "stack", 1);
    EXPECT_EQ(dialog.getMappingType(), VstMappingDialog::kStack);
    EXPECT_EQ(v.getValueNumber("chroma"), 0);
    EXPECT_TRUE(v.getValue("noteEnd")->isEnabled());
    EXPECT_TRUE(v.getValue("octaveEnd")->isEnabled());
    // The high key never goes below the low one, and the next layout keeps it.
    userSets(v, "octaveEnd", 2);
    EXPECT_EQ(dialog.getKeyRange().highKey, 60);
    userSets(v, "octaveEnd", 7);
    EXPECT_EQ(dialog.getKeyRange().highKey, 84);
    userSets(v, "chroma", 1);
    EXPECT_FALSE(v.getValue("noteEnd")->isEnabled());
    EXPECT_EQ(dialog.getKeyRange().highKey, 84);
    userSets(v, "chroma", 0);
    EXPECT_EQ(v.getValueNumber("chroma"), 1) << "switched off by the user, on again";
    EXPECT_EQ(dialog.getMappingType(), VstMappingDialog::kChroma);
}

class ImportDialog : public ::testing::Test
{
protected:
    void SetUp() override { getDefaultPool()->removeDefaults(VstImportDialog::kSettingsGroup); }
    void TearDown() override { getDefaultPool()->removeDefaults(VstImportDialog::kSettingsGroup); }
};

TEST_F(ImportDialog, OptionsAreKeptOnlyAfterARunThatWasNotCancelled)
{
    {
        VstImportDialog dialog(nullptr, "simpleImportDialog");
        UValueContainer& v = dialog.getValues();
        EXPECT_EQ(dialog.getImportMode(), 1);
        EXPECT_EQ(v.getValueNumber("shareSamples"), 1);
        userSets(v, "shareSamples", 0);
        userSets(v, "insertAtTarget", 1);
        userSets(v, "cancel", 1);
        EXPECT_TRUE(dialog.isCancelled());
    }
    {
        VstImportDialog dialog(nullptr, "simpleImportDialog");
        EXPECT_EQ(dialog.getValues().getValueNumber("shareSamples"), 1) << "the cancelled run kept nothing";
        EXPECT_EQ(dialog.getImportMode(), 1);
        userSets(dialog.getValues(), "shareSamples", 0);
        userSets(dialog.getValues(), "useEmpty", 1);
        EXPECT_EQ(dialog.getValues().getValueNumber("merge"), 0);
        userSets(dialog.getValues(), "ok", 1);
    }
    VstImportDialog dialog(nullptr, "simpleImportDialog2");
    EXPECT_EQ(dialog.getValues().getValueNumber("shareSamples"), 0);
    EXPECT_EQ(dialog.getImportMode(), 3);
    // Switching the only mode off leaves none.
    userSets(dialog.getValues(), "useEmpty", 0);
    EXPECT_EQ(dialog.getImportMode(), 0);
    auto* target = cmCast<UStringListValue>(dialog.getValues().getValue("target"));
    ASSERT_TRUE(target);
    ASSERT_EQ(target->getCount(), 128);
    EXPECT_STREQ(target->getString(0), "01. ");
    EXPECT_STREQ(target->getString(127), "128. ");
}

class ProgressDialog : public controllertest::PlainSchemeFixture
{
};

// A single bar has no step bar: the step is only remembered.
TEST_F(ProgressDialog, SetStepOnASingleBarStoresTheStepAndLeavesTheBar)
{
    VstProgressDialog single("Saving", "Bank", 0, false);
    ASSERT_TRUE(single.getDialog());
    single.setMaximum(10);
    single.setProgress(3);
    single.setStep(7);
    EXPECT_EQ(single.getStep(), 7);
    EXPECT_EQ(single.getDialog()->getValues().getValueNumber("progress"), 3);
    EXPECT_FALSE(single.isCanceled());

    VstProgressDialog multi("Saving", "Bank", 1, true);
    auto* steps = cmCast<UMultiStepProgressDialog>(multi.getDialog());
    ASSERT_TRUE(steps);
    multi.setStepMaximum(8);
    multi.setStep(5);
    EXPECT_EQ(multi.getStep(), 5);
    EXPECT_EQ(steps->getStep(), 5);
}

// Where nobody can answer it, Escape or no, the operation runs to its end;
// where someone can, Escape cancels it.
TEST_F(ProgressDialog, AHeadlessRunIsNeverCancelled)
{
    for (const bool headless : {true, false}) {
        SCOPED_TRACE(headless);
        // Test mode counts as someone there; the headless reporter is made outside it.
        if (headless) {
            setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
            platform::setTestMode(false);
        }
        {
            VstProgressDialog progress("Searching", "Samples", 0, false);
            platform::setTestMode(true);
            ASSERT_TRUE(progress.getDialog());
            platform::setFocus(progress.getDialog()->getHandle());
            platform::injectKey(platform::VK_ESCAPE, true);
            platform::injectKey(platform::VK_ESCAPE, false);
            pump();
            progress.setText("Still searching");
            EXPECT_EQ(progress.isCanceled(), !headless);
        }
        unsetenv("QUILLMARK_NONINTERACTIVE");
        pump();
    }
}

class AboutBox : public testskin::WizardFixture
{
protected:
    void SetUp() override
    {
        WizardFixture::SetUp();
        editortest::useTesselScheme();
        editortest::loadTesselSkin(wizard);
        ASSERT_FALSE(HasFailure());
    }
    platform::Bitmap shown(VstAboutDialog* about)
    {
        about->show();
        pump();
        const platform::Bitmap image = xscreenshot::shown(about->getHandle(), {0, 0, 500, 300}, [this] { pump(); });
        about->closeWindow();
        about->release();
        pump();
        return image;
    }
    static constexpr const char* kVersion = "3.5.0.593 - Built on Dec 17 2026";
};

TEST_F(AboutBox, TheSkinsTemplateShowsTheVersionAndTheCredits)
{
    auto* about = new VstAboutDialog(kVersion, " - Version 64Bit - VST Format - ");
    EXPECT_TRUE(about->usesTemplate());
    EXPECT_EQ(about->getWidth(), 500);
    EXPECT_EQ(about->getHeight(), 300);
    EXPECT_EQ(text(about->getValues(), "thanks"),
              std::string(30, ' ') + kVersion + " - Version 64Bit - VST Format - ");
    EXPECT_EQ(about->getValues().getValueNumber("scroll"), 1);
    fieldtest::matchReferencePicture(shown(about), "about-template.png", 0x1C1F24, "tests/fixtures/tessel-skin");
}

TEST_F(AboutBox, WithoutTheTemplateThePictureShowsTheVersionBelow)
{
    wizard.removeTemplateElement(wizard.getDescription()->findTemplate(VstAboutDialog::kTemplateName));
    auto* about = new VstAboutDialog(kVersion, "");
    EXPECT_FALSE(about->usesTemplate());
    EXPECT_EQ(text(about->getValues(), "thanks"), kVersion) << "no blanks before the version alone";
    fieldtest::matchReferencePicture(shown(about), "about-picture.png", 0x1C1F24, "tests/fixtures/tessel-skin");
}

} // namespace editordialogstest

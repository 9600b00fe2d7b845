// The full editor of a sampler in the test host makes its two import pages:
// "import" for the editor's import page, between "global" and "sound", and a
// page of its own, "importPanel", for the floating import browser.

#include <gtest/gtest.h>

#include <string>

#include "framework/foundation/FDefaults.h"
#include "sampler/browser/ImportController.h"
#include "sampler/editor/VstPanelController.h"
#include "tests/sampler/editor/EditorFixture.h"

namespace importpageineditor {

void forgetPageSettings()
{
    FDefaultPool* pool = getDefaultPool();
    for (const char* name : {"import", "importPanel"}) {
        pool->removeDefaults(name);
        for (int i = 0; i < ImportController::kPageCount; ++i)
            pool->removeDefaults((std::string(name) + " " + std::to_string(i)).c_str());
    }
}

class ImportPageInEditor : public editortest::EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        forgetPageSettings();
        editor = makeFullEditor();
        ASSERT_TRUE(editor->createController());
    }
    void TearDown() override
    {
        EditorFixture::TearDown();
        forgetPageSettings();
    }
    TesselFullEditor* editor = nullptr;
};

TEST_F(ImportPageInEditor, TheEditorMakesTheImportPageAndTheFloatingBrowsersOwn)
{
    auto* page = cmCast<ImportController>(editor->findController("import", "ImportController"));
    ASSERT_TRUE(page);
    EXPECT_STREQ(page->getName().text(), "import");
    EXPECT_EQ(page->getSampler(), sampler);
    EXPECT_TRUE(page->checkCondition("importlib"));
    EXPECT_EQ(page->getController("sampleInfo"), static_cast<IController*>(&page->getSampleInfo()));

    auto* panels = cmCast<VstPanelController>(editor->findController("panels"));
    ASSERT_TRUE(panels);
    PanelItem* browser = panels->findPanel("importBrowserWindow");
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->getStyle(), 12499);
    auto* own = browser->getController() ? cmCast<ImportController>(browser->getController()->getObject()) : nullptr;
    ASSERT_TRUE(own);
    EXPECT_NE(own, page);
    EXPECT_STREQ(own->getName().text(), "importPanel");
    EXPECT_EQ(own->getSampler(), sampler);
}

} // namespace importpageineditor

// The locator's question as the framework's alert shows it: the template's
// list of places and check box, answered through the alert's controls.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/UAlert.h"
#include "framework/gui/controls/UCheckBox.h"
#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/controls/UStringList.h"
#include "framework/gui/value/UValue.h"
#include "sampler/browser/AutoBrowseDB.h"
#include "sampler/browser/FileLocator.h"
#include "sampler/browser/FolderStack.h"
#include "tests/framework/gui/controls/ModalSteps.h"
#include "tests/framework/gui/skin/WizardFixture.h"
#include "tests/support/TempHome.h"

namespace locatorquestiontest {

// Searches depth first and returns the first match, testing a child before its own children. The
// starting view itself is not tested and must not be null; without a match the result is null.
template <typename T>
T* findIn(UView* view)
{
    for (UView* sub : view->getSubViews()) {
        if (auto* found = cmCast<T>(sub))
            return found;
        if (T* found = findIn<T>(sub))
            return found;
    }
    return nullptr;
}

// Three folders hold a file of the same name, so a search for it is ambiguous and brings up the
// alert until a folder has been accepted.
class LocatorQuestion : public testskin::WizardFixture
{
protected:
    void SetUp() override
    {
        WizardFixture::SetUp();
        UAlert::install();
        for (const char* path : {"/q/one/Kick.wav", "/q/two/Kick.wav", "/q/three/Kick.wav"}) {
            std::string text = path;
            // The folder is the text before the last slash: "/q/one/Kick.wav" gives "/q/one".
            FolderStack stack(FNPath(text.substr(0, text.rfind('/')).c_str(), kPathFolder));
            db.addFile(FNPath(path, kPathFile), -1, stack);
        }
    }
    void TearDown() override
    {
        UAlert::uninstall();
        WizardFixture::TearDown();
    }
    // Asks for the location while a timer plays the given steps. The call returns only when the
    // alert is answered, so the timer has to run beforehand; it is stopped before the local steps
    // object goes away.
    std::string choose(FileLocator& locator, std::vector<std::function<void()>> list)
    {
        controlstest::ModalSteps steps;
        steps.steps = std::move(list);
        steps.timer = controller->startTimer(&steps, 0, 10);
        FPath* found = locator.chooseLocation("Kick.wav", "/old/Kick.wav");
        UTimer::stop(steps.timer);
        std::string text = found ? AutoBrowseDB::pathText(*found) : std::string("null");
        // The caller owns a reference to the path found, given back once its text is copied.
        if (found)
            found->removeReference();
        return text;
    }
    // Null when the active window is not an alert.
    static UAlert* shownAlert() { return cmCast<UAlert>(UWindow::fromHandle(platform::getActiveWindow())); }
    static void click(UView* view)
    {
        ASSERT_NE(nullptr, view);
        UPoint p;
        view->getScreenPosition(p);
        // Five pixels in from the view's corner, so the press and release land inside it and not
        // on its edge.
        const platform::IPoint at{p.x + 5, p.y + 5};
        platform::setCursorPos(at);
        platform::injectButton(1, true, at);
        platform::injectButton(1, false, at);
    }
    static void clickButton(int32_t tag) { click(UModalDialog::findControlByTag(shownAlert(), tag)); }

    // Declared before the database, whose file lies in this folder: members are built in this
    // order and destroyed in reverse.
    testsupport::TempDir dir;
    AutoBrowseDB db{FNPath((dir.path() + "/autobrowse2.db").c_str(), kPathFile)};
};

TEST_F(LocatorQuestion, SelectWithTheFolderAcceptedThenSkipAndCancel)
{
    FileLocator locator(&db);
    int32_t rows = 0;
    EXPECT_EQ(choose(locator, {[&] {
                                   UAlert* alert = shownAlert();
                                   ASSERT_NE(nullptr, alert);
                                   auto* list = findIn<UListBox>(alert);
                                   ASSERT_NE(nullptr, list);
                                   // The value counts from 0, so a maximum of 2 means three rows.
                                   rows = list->getValue()->getMax() + 1;
                                   list->getValue()->setValue(2); // the third place
                                   click(findIn<UCheckBox>(alert));
                               },
                               [&] { clickButton(1); }}),
              "/q/three/Kick.wav");
    EXPECT_EQ(rows, 3);
    // The accepted folder answers without a question.
    EXPECT_EQ(choose(locator, {}), "/q/three/Kick.wav");

    // A fresh locator does not know the folder accepted above, so the same name brings up the
    // question again.
    FileLocator other(&db);
    EXPECT_EQ(choose(other, {[&] { clickButton(2); }}), "null"); // Skip sample
    EXPECT_FALSE(other.isSkippingAll());
    EXPECT_EQ(choose(other, {[&] { clickButton(3); }}), "null"); // Cancel
    EXPECT_TRUE(other.isSkippingAll());
}

} // namespace locatorquestiontest

// The text file controller: the window title follows the shown file, a save
// onto the shown file keeps its text, and a failed save is reported, keeps
// the old file and the title.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/core/FFileType.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/UScrollView.h"
#include "framework/gui/controls/UTextEditController.h"
#include "framework/gui/controls/UTextStreamViewer.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UWindow.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FFileStream.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/RecordedAlerts.h"
#include "tests/support/TempHome.h"

namespace texteditcontrollertest {

// This reference aliases the list kept by the test support, so an alert recorded during a save can
// be read here as soon as the save returns.
std::vector<std::string>& alerts = testsupport::recordedAlerts();
using testsupport::readFile;
using testsupport::writeFile;

class TextEditControllers : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        testsupport::recordAlerts();
        // The fixture owns this reference until TearDown gives it back; the window is handed the
        // same object as its controller.
        edit = new UTextEditController(nullptr);
        window = new UWindow(URect(10, 10, 200, 100), UWindow::kTitle, FString("start"));
        window->setController(edit);
        controller->addDocWindow(window);
    }
    void TearDown() override
    {
        // The window is closed and its pending work pumped while edit is still referenced, so the
        // window does not outlive its controller. The alert function is reset before the base
        // fixture goes down.
        window->close();
        pump();
        edit->release();
        setQuestionAlertFunction(nullptr);
        ControllerFixture::TearDown();
    }
    std::string title() const { return window->getName().text(); }

    testsupport::TempDir dir;
    UTextEditController* edit = nullptr;
    UWindow* window = nullptr;
};

TEST_F(TextEditControllers, TitleFollowsTheShownFile)
{
    EXPECT_NE(nullptr, edit->getParameter("openFile"));
    EXPECT_NE(nullptr, edit->getParameter("saveFile"));
    ASSERT_EQ(1, edit->getFileTypes().getSize());
    // The size assertion above keeps at(0) in range; the cast itself checks nothing.
    auto* type = static_cast<FFileType*>(edit->getFileTypes().at(0));
    EXPECT_STREQ("Text File", type->getDescription().text());
    EXPECT_STREQ("txt", type->getExtension().text());

    FMessage beforeOpen("Before Open");
    // The window was created as "start", so "Untitled" can only have been set while this message
    // was handled.
    EXPECT_EQ(1, edit->notify(beforeOpen));
    EXPECT_EQ("Untitled", title());

    const std::string file = dir.path() + "/notes.txt";
    writeFile(file, "one\ntwo\n");
    auto* path = new FNPath(file.c_str(), kPathFile);
    EXPECT_TRUE(edit->openFile(path));
    path->release();
    EXPECT_EQ("notes.txt", title());

    // A file that cannot be opened keeps what is shown.
    FStream* shown = edit->getStream();
    auto* missing = new FNPath((dir.path() + "/missing.txt").c_str(), kPathFile);
    EXPECT_FALSE(edit->openFile(missing));
    missing->release();
    // Comparing pointers demands the very same stream object, not a stream with equal content.
    EXPECT_EQ(shown, edit->getStream());

    // A title set by hand lasts until the next stream arrives. A memory stream brings no file
    // name, so the title falls back to "Untitled".
    edit->updateTitle("Given");
    EXPECT_EQ("Given", title());
    auto* memory = new FMemoryStream;
    edit->setStream(memory);
    memory->release();
    EXPECT_EQ("Untitled", title());
}

// "editView" is the viewer of the shown stream in a scroll view with both
// bars and a border; a new stream reaches the viewer.
TEST_F(TextEditControllers, TheEditViewIsAViewerInAScrollView)
{
    // An unknown name and a null name both give no view instead of a default one.
    EXPECT_EQ(edit->createView(FString("other"), URect(0, 0, 10, 10)), nullptr);
    EXPECT_EQ(edit->createView(nullptr, nullptr), nullptr);
    UView* made = edit->createView(FString("editView"), URect(5, 6, 205, 156));
    ASSERT_NE(made, nullptr);
    auto* scroll = cmCast<UScrollView>(made);
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->getSize(), URect(5, 6, 205, 156));
    EXPECT_EQ(scroll->getStyle(), 147);
    auto* viewer = cmCast<UTextStreamViewer>(scroll->getClient());
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->getSize().left, 0);
    EXPECT_EQ(viewer->getSize().top, 0);
    // The view joins the window before the stream changes, so the last check shows that setStream
    // updates an existing viewer; it could not pass merely because the viewer was created with
    // that stream.
    window->addView(made);
    auto* memory = new FMemoryStream;
    memory->write("line\n", 5);
    edit->setStream(memory);
    memory->release();
    EXPECT_EQ(viewer->getStream(), edit->getStream());
}

TEST_F(TextEditControllers, SavingOntoTheShownFileKeepsItsText)
{
    std::string text;
    // The text is 4890 bytes long: 500 times 7 fixed characters plus 1390 digits. The "\r\n"
    // endings would expose any conversion of line ends.
    for (int i = 0; i < 500; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    const std::string file = dir.path() + "/shown.txt";
    writeFile(file, text);
    auto* path = new FNPath(file.c_str(), kPathFile);
    ASSERT_TRUE(edit->openFile(path));
    // Without this the title would already read "shown.txt" from opening the file, and the check
    // after the save would prove nothing.
    edit->updateTitle("other");
    // Source and target are the same file here. A save that emptied the target before reading the
    // shown stream would have nothing left to copy.
    EXPECT_TRUE(edit->saveFile(path));
    EXPECT_EQ(text, readFile(file));
    EXPECT_EQ("shown.txt", title());
    path->release();

    auto* copy = new FNPath((dir.path() + "/copy.txt").c_str(), kPathFile);
    // A save to a new name also moves the title to that name.
    EXPECT_TRUE(edit->saveFile(copy));
    copy->release();
    EXPECT_EQ(text, readFile(dir.path() + "/copy.txt"));
    EXPECT_EQ("copy.txt", title());
    EXPECT_TRUE(alerts.empty());
}

TEST_F(TextEditControllers, AFailedSaveIsReportedAndChangesNothing)
{
    auto* memory = new FMemoryStream;
    memory->write("new text", 8);
    edit->setStream(memory);
    memory->release();
    // The title is set after setStream because a new stream resets it to "Untitled".
    edit->updateTitle("kept");

    // The target is a folder: the rename over it fails, the folder stays and
    // no temporary file is left beside it.
    const std::string folder = dir.path() + "/taken";
    ASSERT_EQ(0, mkdir(folder.c_str(), 0777));
    // The file inside makes the folder non-empty, and reading it back later shows that the folder
    // was not replaced.
    writeFile(folder + "/inside", "old");
    auto* onFolder = new FNPath(folder.c_str(), kPathFile);
    EXPECT_FALSE(edit->saveFile(onFolder));
    onFolder->release();
    EXPECT_EQ("old", readFile(folder + "/inside"));

    // The folder of the target is a file: nothing can be created.
    const std::string blocker = dir.path() + "/plain";
    writeFile(blocker, "old");
    auto* below = new FNPath((blocker + "/name.txt").c_str(), kPathFile);
    EXPECT_FALSE(edit->saveFile(below));
    below->release();
    EXPECT_EQ("old", readFile(blocker));

    // Two failed saves give two alerts, one for each. The assertion must come before alerts[0] is
    // read.
    ASSERT_EQ(2u, alerts.size());
    EXPECT_NE(std::string::npos, alerts[0].find("could not be saved"));
    EXPECT_NE(std::string::npos, alerts[0].find(folder));
    EXPECT_EQ("kept", title());
    std::vector<std::string> left;
    // If the folder cannot be opened, the list stays empty and the comparison below fails.
    if (DIR* d = opendir(dir.path().c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                left.emplace_back(e->d_name);
        closedir(d);
    }
    // readdir promises no order, so the names are sorted before they are compared with a fixed
    // list.
    std::sort(left.begin(), left.end());
    EXPECT_EQ((std::vector<std::string>{"plain", "taken"}), left) << "a temporary file was left behind";
}

// The buttons run our own file dialogs; the user's choice is injected.
TEST_F(TextEditControllers, ButtonsOpenAndSaveThroughTheFileDialogs)
{
    const std::string file = dir.path() + "/shown.txt";
    writeFile(file, "from disk\n");
    FNPath folder(dir.path().c_str(), kPathFolder);
    // The dialogs start from this stored folder: "shown.txt" then has a row to click, and
    // "copy.txt", typed without a folder, lands in the temporary directory.
    folder.storeDefaultPath("Default Path for \".txt\" Files");

    // Cancelled: the shown stream stays.
    auto* memory = new FMemoryStream;
    memory->write("in memory", 9);
    edit->setStream(memory);
    memory->release();
    // The steps are queued first because setting the button's value runs the whole dialog, and the
    // next line already checks the result.
    dialogtest::drive({[] { dialogtest::clickControl(platform::IDCANCEL); }});
    edit->getParameter("openFile")->getIValue2()->setValue(1);
    EXPECT_EQ(memory, edit->getStream());

    dialogtest::drive({[] { dialogtest::clickRow(dialogtest::rowOf("shown.txt")); },
                       [] { dialogtest::clickControl(platform::IDOK); }});
    edit->getParameter("openFile")->getIValue2()->setValue(1);
    auto* opened = cmCast<FFileStream>(edit->getStream());
    // The cast result is non-null only if a file stream has replaced the memory stream.
    ASSERT_NE(nullptr, opened);
    EXPECT_EQ("shown.txt", title());

    // Typed keys go to the control with the focus, so the name field takes it before the text is
    // typed.
    dialogtest::drive({[] {
                           platform::setFocus(platform::fileDialogControl(platform::currentCommonDialog(),
                                                                          platform::kFileNameField));
                           dialogtest::type("copy.txt");
                       },
                       [] { dialogtest::clickControl(platform::IDOK); }});
    edit->getParameter("saveFile")->getIValue2()->setValue(1);
    // The saved text is that of the file opened through the dialog, not the earlier "in memory"
    // text.
    EXPECT_EQ("from disk\n", readFile(dir.path() + "/copy.txt"));
    EXPECT_EQ("copy.txt", title());
    EXPECT_TRUE(alerts.empty());
}

} // namespace texteditcontrollertest

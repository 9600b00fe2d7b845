// The merge of a split Giga file started as a person does, through XTest: a
// right click on the first part in the import page's folder view, a click on
// "Merge multiple Giga files ..."; the target folder and the further parts
// are answered by the file dialogs of test mode. While part 3 is asked for,
// the progress dialog X shows names part 2. The merged file is the original
// and the page shows it. Runs with a window manager and without.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <dirent.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/app/GFolderViewer.h"
#include "framework/app/GTree.h"
#include "framework/app/GTreeViewer.h"
#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/controls/UProgressDialog.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UWindow.h"
#include "framework/persistence/FFileDialogHook.h"
#include "platform/gui/Menu.h"
#include "platform/gui/Window.h"
#include "sampler/browser/ImportSettings.h"
#include "sampler/browser/MultiGigaFileNode.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/sampler/browser/ImportPageSupport.h"
#include "tests/sampler/browser/RealInputPageSupport.h"
#include "tests/sampler/import/GigTestFile.h"

namespace gigamergerealinput {

using namespace importpage;

std::vector<std::string> gAnswers;
std::function<void()> gWhileAsking;

int32_t answerDialog(const FFileDialogRequest& request, CmLinkedList& results)
{
    if (gWhileAsking)
        gWhileAsking();
    if (gAnswers.empty())
        return 0;
    auto* path = new FNPath(gAnswers.front().c_str(), request.kind >= 3 ? kPathFolder : kPathFile);
    gAnswers.erase(gAnswers.begin());
    results.add(path);
    path->removeReference();
    return 1;
}

std::string textOf(const FPath& path)
{
    const FString text = path.getFullPathText();
    return text.text() ? text.text() : "";
}

UProgressDialog* shownProgressDialog()
{
    for (platform::WindowHandle h : platform::getTopLevelWindows())
        if (auto* dialog = cmCast<UProgressDialog>(UWindow::fromHandle(h)))
            if (platform::isVisible(h))
                return dialog;
    return nullptr;
}

class GigaMergeRealInput : public ImportPageWindowBase<browserpage::RealInputPageFixture>
{
protected:
    void SetUp() override
    {
        ImportPageWindowBase::SetUp();
        // As a person runs it: the progress dialog shows.
        ::setenv("QUILLMARK_NONINTERACTIVE", "0", 1);
        previous = getFileDialogFunction();
        setFileDialogFunction(&answerDialog);
        before = *FileNode::getFileKind(FileNode::kGigaFirstPart);
        registerMultiGigaFileKind(); // as the plug-in's start-up does
    }
    void TearDown() override
    {
        gWhileAsking = nullptr;
        gAnswers.clear();
        setFileDialogFunction(previous);
        FileNode::setFileKindFactory(FileNode::kGigaFirstPart, before.factory, before.check);
        ::setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
        ImportPageWindowBase::TearDown();
    }

    // A .gig of libgig in three parts in top/giga, the page showing them;
    // answers the original's bytes.
    std::string showParts()
    {
        parts = top + "/giga";
        target = top + "/merged";
        ::mkdir(parts.c_str(), 0777);
        ::mkdir(target.c_str(), 0777);
        gigtest::Standard standard;
        standard.write(dir.path() + "/original.gig");
        const std::string original = browserpage::readFile(dir.path() + "/original.gig");
        // Parts of uneven sizes: the bar stands at 78 % while part 3 is asked for.
        EXPECT_GT(original.size(), 60000u);
        browserpage::makeFile(parts + "/lib_H1.gi!", original.substr(0, 40000));
        browserpage::makeFile(parts + "/lib_H2.gi!", original.substr(40000, 20000));
        browserpage::makeFile(parts + "/lib_H3.gi!", original.substr(60000));

        showImportPage();
        waitPlaced();
        page->showFolder(FNPath(parts.c_str(), kPathFolder));
        pump();
        files = page->getFolderViewer();
        EXPECT_TRUE(files);
        EXPECT_TRUE(settle([&] {
            GTreeEntry* folderEntry = page->getTreeViewer()->getCurrentEntry();
            first = folderEntry ? child(folderEntry, "lib_H1.gi!") : nullptr;
            return first != nullptr;
        }));
        if (files && first)
            files->setCurrentEntry(first, false, true);
        pump();
        return original;
    }
    // A right click on the first part, then a click on the menu's first
    // entry; until the merge has asked its last dialog.
    void chooseMerge(const std::function<bool()>& asked)
    {
        ASSERT_TRUE(rightClickAndChoose(rowPoint(files, first), {0}, asked)) << "the menu's entry started no merge";
        ASSERT_TRUE(settle([&] { return !shownProgressDialog(); }));
    }

    std::string parts, target; // in the test's folder
    GFolderViewer* files = nullptr;
    GTreeEntry* first = nullptr;
    FFileDialogFunction previous = nullptr;
    FileNode::FileTypeDesc before;
};

TEST_F(GigaMergeRealInput, TheContextMenuMergesThePartsWithTheirProgressShown)
{
    const std::string original = showParts();
    ASSERT_TRUE(first);
    const std::vector<std::string> items = browserpage::contextMenuOf(files);
    // The node's one entry, then what the page adds for every node.
    ASSERT_EQ(items, (std::vector<std::string>{"Merge multiple Giga files ...", "~-~", "Properties"}));

    gAnswers = {target, parts + "/lib_H2.gi!", parts + "/lib_H3.gi!"};
    int32_t asked = 0;
    bool looked = false;
    gWhileAsking = [&] {
        // The third dialog asks for part 3: the progress dialog shows part 2.
        if (++asked != 3)
            return;
        UProgressDialog* dialog = shownProgressDialog();
        ASSERT_TRUE(dialog);
        const platform::WindowHandle h = dialog->getHandle();
        const platform::Bitmap image = xscreenshot::shown(h, platform::getClientRect(h), [this] { pump(); });
        fieldtest::matchReferencePicture(image, "giga-merge-progress.png",
                                         image.at(image.width() - 1, image.height() - 1) & 0xFFFFFF,
                                         browserpage::kPageReferences);
        looked = true;
    };
    ASSERT_NO_FATAL_FAILURE(chooseMerge([&] { return asked == 3; }));
    EXPECT_TRUE(looked);
    EXPECT_TRUE(browserpage::readFile(target + "/lib.gig") == original);
    EXPECT_EQ(textOf(getImportTargetFolder()), target);
    EXPECT_EQ(textOf(getImportSourcePath()), target);
    // The page shows the merged file.
    GTreeEntry* current = page->getTreeViewer()->getCurrentEntry();
    ASSERT_TRUE(current && nodeOf(current));
    EXPECT_STREQ(nodeOf(current)->getName().text(), "lib.gig");
    EXPECT_EQ(textOf(*nodeOf(current)->getPath()), target + "/lib.gig");
}

// "Abort" clicked while part 2 is asked for: the merge stops there and
// leaves nothing in the target folder.
TEST_F(GigaMergeRealInput, AbortAtPartTwoLeavesNoFile)
{
    showParts();
    ASSERT_TRUE(first);
    gAnswers = {target, parts + "/lib_H2.gi!", parts + "/lib_H3.gi!"};
    int32_t asked = 0;
    bool heard = false;
    gWhileAsking = [&] {
        if (++asked != 2)
            return;
        UProgressDialog* dialog = shownProgressDialog();
        ASSERT_TRUE(dialog);
        UControl* abort = UModalDialog::findControlByTag(dialog, UProgressDialog::kAbortTag);
        ASSERT_TRUE(abort);
        UPoint p(abort->getSize().getWidth() / 2, abort->getSize().getHeight() / 2);
        abort->localToWindow(p);
        // A person clicks the button where X shows it: the dialog maps once it
        // has painted, and the window manager may still be placing it.
        const Window native = Window(platform::nativeWindow(dialog->getHandle()));
        ASSERT_TRUE(settle([&] { return testsupport::shownOnX(x.display(), native); }))
            << "X never showed the progress dialog";
        // The X window holds the client area.
        const auto [left, top] = x.rootOrigin(native);
        x.waitPointerFree();
        x.moveTo(left + p.x, top + p.y);
        x.click();
        heard = settle([&] { return dialog->isCanceled(); });
    };
    ASSERT_NO_FATAL_FAILURE(chooseMerge([&] { return asked == 2; }));
    EXPECT_TRUE(heard);
    EXPECT_EQ(asked, 2); // part 3 never asked for
    std::vector<std::string> left;
    if (DIR* d = ::opendir(target.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                left.emplace_back(e->d_name); // the temporary file too
        ::closedir(d);
    }
    EXPECT_TRUE(left.empty());
}

} // namespace gigamergerealinput

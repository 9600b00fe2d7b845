#pragma once
// The full editor in the test host's window with the key-zones page shown
// (its keyboard and program list), and a window of our own beside it from
// which a person drags browser nodes onto the editor through the X server.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <vector>

#include "framework/gui/window/UWindow.h"
#include "sampler/browser/ImportItems.h"
#include "sampler/browser/KeyboardImportFeedback.h"
#include "sampler/browser/ListViewDragFeedback.h"
#include "sampler/editor/KeyboardView.h"
#include "sampler/editor/VsListEditorController.h"
#include "sampler/editor/VsListView.h"
#include "tests/sampler/browser/DroppedFilesSupport.h"
#include "tests/support/HandDrag.h"
#include "tests/sampler/editor/EditorRealInput.h"

namespace droptest {

class EditorDragFixture : public editortest::EditorOnX, protected BrowsedFiles
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        if (!x.ok())
            GTEST_SKIP() << "no X display with the XTest extension";
        platform::setTestMode(false);
        editor = makeFullEditor();
        ASSERT_NO_FATAL_FAILURE(openOnX());
        ListViewDragFeedback::installListDragHandler();
        KeyboardImportFeedback::installDragHandler();
        ImportItems::registerObjectFilters();
        ASSERT_NO_FATAL_FAILURE(openFiles(sampler, std::filesystem::path(home.path()) / "library"));
        ASSERT_TRUE(editor->showPage(TesselEditor::kKeyzonesPage));
        keyboard = dynamic_cast<KeyboardView*>(editor->getKeyboardView());
        ASSERT_NE(keyboard, nullptr);
        auto* page = static_cast<VsListEditorController*>(editor->findController("list", "VsListEditorController"));
        list = page ? page->getView() : nullptr;
        ASSERT_NE(list, nullptr);

        sourceWindow = new UWindow(URect(600, 500, 680, 560), UWindow::kTitle, FString("Browser"));
        sourceView = new handdrag::DragSource(URect(0, 0, 80, 60));
        sourceWindow->addView(sourceView);
        sourceWindow->show();
        ASSERT_TRUE(waitFor([&] {
            return testsupport::shownOnX(x.display(), Window(platform::nativeWindow(sourceWindow->getHandle())));
        }));
    }
    void TearDown() override
    {
        if (sourceWindow)
            sourceWindow->close();
        sourceWindow = nullptr;
        closeFiles();
        EditorOnX::TearDown();
    }
    VstSamplerPatch* program(int32_t number) { return sampler->getProgramPatch(number); }
    // The browser's nodes dragged from the source window to the point, as
    // the import list a tree selection makes.
    void drag(const std::vector<BrowserNode*>& dragged, UPoint to)
    {
        sourceView->make = [dragged]() -> CmObject* {
            auto* items = new ImportItems;
            for (BrowserNode* n : dragged)
                items->add(n);
            return items;
        };
        // A drop on the list activates the editor, which may then lie over the source.
        platform::bringToTop(sourceWindow->getHandle());
        delivered();
        const platform::IPoint from = platform::clientToScreen(sourceWindow->getHandle(), {40, 30});
        const int32_t drags = sourceView->drags;
        handdrag::handDrag(x, from, to, {}, resting, {}, [&] { return sourceView->drags > drags; },
                           [this] { settle(); }, [this] { return sourceView->dragging.load(); });
        ASSERT_GT(sourceView->drags, drags) << "the drag never started";
        EXPECT_EQ(sourceView->result, UDragPack::kCopied);
    }
    // The middle of a row of the program list, 30 pixels in, on the root window.
    UPoint rowOnRoot(int32_t row)
    {
        const int32_t h = list->getRowHeight();
        UPoint p(30, row * h + h / 2);
        list->localToWindow(p);
        return onRoot(p.x, p.y);
    }
    // Over the left edge of a white key, at a share of the keyboard's height:
    // from 0.425 to 0.45 of it two items take one key each.
    UPoint keyOnRoot(int32_t key, double height)
    {
        UPoint p(int32_t(keyboard->getKeyX(key)) + 3, int32_t(keyboard->getSize().getHeight() * height));
        keyboard->localToWindow(p);
        return onRoot(p.x, p.y);
    }
    // A white C two octaves into the shown keys.
    int32_t firstC() const { return (keyboard->firstKey + 11) / 12 * 12 + 12; }

    TesselFullEditor* editor = nullptr;
    KeyboardView* keyboard = nullptr;
    VsListView* list = nullptr;
    UWindow* sourceWindow = nullptr;
    handdrag::DragSource* sourceView = nullptr;
    std::atomic<bool> resting{false};
};

} // namespace droptest

// Path selector views and path controllers: typed paths that must exist,
// browsing with the kind of dialog the flags ask for, the layout, copies that
// outlive their original, and the path list's add and remove.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/FDependencies.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/UPathController.h"
#include "framework/gui/controls/UPathSelectorView.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/SourcePath.h"

namespace pathselectortest {

namespace fs = std::filesystem;

// The path writes itself into an FString; a null text pointer becomes an empty string here, since
// building a std::string from null is undefined.
std::string textOf(const FPath* p)
{
    FString s;
    p->getPathString(s);
    return s.text() ? s.text() : "";
}

// The same for a value, through its toString, so that the shown text and the path behind it can be
// compared as plain strings.
std::string textOf(const UValue* v)
{
    FString s;
    v->toString(s);
    return s.text() ? s.text() : "";
}

// Looks at the direct children and returns the first whose text matches exactly, or null when none
// does. The browse tests use it to find the folder browser's OK button.
platform::WindowHandle childWithText(platform::WindowHandle parent, const std::string& text)
{
    for (platform::WindowHandle w : platform::getChildren(parent))
        if (platform::getWindowText(w) == text)
            return w;
    return nullptr;
}

// A list of items kept with a reference each.
class PathList : public IPathList
{
public:
    // Gives back the references addItem took on whatever is still in the list.
    ~PathList()
    {
        for (FUnknown* i : items)
            i->release();
    }
    tresult queryInterface(const FUID&, void** object) override
    {
        *object = nullptr;
        // No interface is handed out: the out pointer is cleared and the result is a failure code.
        return -1;
    }
    uint32_t addRef() override { return ++refs; }
    // Counts but never deletes, because the tests keep their lists on the stack. What remains in
    // refs shows whether a controller gave back what it took.
    uint32_t release() override { return --refs; }
    int32_t countItems() override { return int32_t(items.size()); }
    FUnknown* getItem(int32_t index) override
    {
        // Any index outside 0 to count - 1, negative ones included, gives null. The pointer is
        // lent: no reference is added for the caller.
        return index >= 0 && index < countItems() ? items[size_t(index)] : nullptr;
    }
    tresult addItem(FUnknown* item) override
    {
        // The list takes a reference of its own, so a caller may release its own right after
        // adding. Duplicates are accepted here, so a test that expects none relies on the
        // controller to refuse them.
        item->addRef();
        items.push_back(item);
        return 0;
    }
    tresult removeItem(FUnknown* item) override
    {
        // Items are matched by pointer, not by path text: an equal path in another object is not
        // found and the result is 1.
        auto it = std::find(items.begin(), items.end(), item);
        if (it == items.end())
            return 1;
        (*it)->release();
        // Erased after the release, because erasing makes the iterator invalid.
        items.erase(it);
        return 0;
    }
    std::vector<FUnknown*> items;
    // Starts at one for the test that owns the list, so a balanced controller leaves it at one
    // again.
    uint32_t refs = 1;
};

// Gives every test a default scheme, a shown window and a temporary folder that holds one
// subfolder, "there". Names such as "missing" and "new" are never created, so they stand for paths
// that do not exist.
class Paths : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        auto* scheme = new UScheme;
        scheme->loadSystemMetrics();
        UScheme::setDefault(scheme);
        scheme->release();
        // A folder of the test's own: another run of these tests may make and remove one at the same time.
        folder = (fs::temp_directory_path() / "qmpaths-XXXXXX").string();
        // mkdtemp replaces the six X in place, so folder must be a writable buffer and holds the
        // real name from here on.
        ASSERT_NE(::mkdtemp(folder.data()), nullptr);
        fs::create_directories(folder + "/there");
        window = new UWindow(URect(40, 40, 440, 240), 0, FString("paths"));
        window->show();
        pump();
    }
    void TearDown() override
    {
        // The window closes and its events are handled while the scheme is still the default; the
        // folder is removed after that.
        window->close();
        pump();
        UScheme::setDefault(nullptr);
        fs::remove_all(folder);
        ControllerFixture::TearDown();
    }
    // Delivers the change notifications that were put off. Without it a check could read a value
    // that has not yet heard of the change.
    static void flush()
    {
        if (FDependencies* d = FDependencies::getInstance())
            d->flushDeferred();
    }
    // The rectangle makes the view 380 wide (390 - 10), the number the layout test counts on. A
    // test that takes the view out of the window again also releases it.
    UPathSelectorView* addSelector(int32_t flags, FNPath* path, const char* label, const char* button)
    {
        auto* view = new UPathSelectorView(URect(10, 10, 390, 60), flags, path, label, button, nullptr);
        window->addView(view);
        pump();
        return view;
    }
    // Searches the direct subviews and returns the first text edit, or null when there is none.
    // The type check comes first, which makes the static cast valid.
    static UTextEdit* fieldOf(UView* view)
    {
        for (UView* sub : view->getSubViews())
            if (sub->isTypeOf("UTextEdit"))
                return static_cast<UTextEdit*>(sub);
        return nullptr;
    }
    // Enters text as a user would: the focus opens the edit cell, the keys fill it and Return
    // commits it. The pump and flush at the end let the path follow before the caller checks it. A
    // failed assertion leaves this helper but not the calling test.
    void typeInto(UTextEdit* field, const std::string& text)
    {
        controller->setFocusView(field);
        pump();
        ASSERT_TRUE(field->getCell().isOpen());
        // Typed through the keys of the US layout: the folder's path holds
        // letters of both cases, digits, '/', '-', '_' and '.'.
        for (char c : text) {
            // Capitals and the underscore need Shift: 'Q' is the Q key with Shift, 'q' the same
            // key without, and '_' is the shifted minus key.
            const bool shifted = std::isupper(static_cast<unsigned char>(c)) || c == '_';
            // Letter keys carry the code of the capital letter and digit keys that of the digit,
            // so toupper suits both; the three punctuation marks get their own codes below.
            int32_t vk = std::toupper(static_cast<unsigned char>(c));
            if (c == '/')
                vk = platform::VK_OEM_2;
            else if (c == '-' || c == '_')
                vk = platform::VK_OEM_MINUS;
            else if (c == '.')
                vk = platform::VK_OEM_PERIOD;
            // Shift goes down and up around a single key, so it cannot change the next character.
            if (shifted)
                platform::injectKey(platform::VK_SHIFT, true);
            key(vk);
            if (shifted)
                platform::injectKey(platform::VK_SHIFT, false);
        }
        key(platform::VK_RETURN);
        pump();
        flush();
    }
    // The caller owns the returned reference and releases it once the path is handed over.
    FNPath* folderPath(const std::string& p) { return new FNPath(p.c_str(), kPathFolder); }

    std::string folder;
    UWindow* window = nullptr;
};

// ---- the view ----

TEST_F(Paths, AMissingFolderTypedWithTheExistenceFlagReverts)
{
    FNPath* start = folderPath(folder);
    UPathSelectorView* view = addSelector(UPathSelectorView::kMustExist | 0x20, start, nullptr, nullptr);
    start->release();
    UTextEdit* field = fieldOf(view);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(textOf(view->getTextValue()), folder);

    // Both the path and the shown text are checked, since reverting just one would leave the two
    // disagreeing.
    typeInto(field, folder + "/missing");
    EXPECT_EQ(textOf(view->getPathValue()), folder);
    EXPECT_EQ(textOf(view->getTextValue()), folder);

    // An existing one is taken.
    typeInto(field, folder + "/there");
    EXPECT_EQ(textOf(view->getPathValue()), folder + "/there");
    EXPECT_TRUE(view->getPathValue()->isFolder());

    // Without the flag any text is.
    UPathSelectorView* free = addSelector(0x20, nullptr, nullptr, nullptr);
    // This selector lies on the same rectangle as the first one. That does not matter, because the
    // text reaches it through the focus and not through a mouse position.
    typeInto(fieldOf(free), folder + "/missing");
    EXPECT_EQ(textOf(free->getPathValue()), folder + "/missing");
}

TEST_F(Paths, TheLabelTheButtonAndTheFieldShareTheWidth)
{
    // The metrics are read from the scheme instead of being written as numbers, so the expected
    // layout holds whatever the system's metrics are.
    const int32_t margin = UScheme::getDefault()->getMetric(0);
    const int32_t fieldHeight = UScheme::getDefault()->getMetric(3);
    // Label above, a folder, a button.
    UPathSelectorView* above = addSelector(0x21, nullptr, "Folder", "Browse...");
    ASSERT_NE(above->getBrowseButton(), nullptr);
    const URect button = above->getBrowseButton()->getSize();
    // Sizes are in the view's own coordinates: its right edge is 390 - 10 = 380, not 390.
    EXPECT_EQ(button.right, 380);
    // The label is expected to be the first subview, in this layout and in the one below.
    UView* label = above->getSubViews().front();
    EXPECT_TRUE(label->isTypeOf("ULabel"));
    const URect field = fieldOf(above)->getSize();
    EXPECT_EQ(field.left, 0);
    // The field ends one margin before the button, so the two never overlap.
    EXPECT_EQ(field.right, button.left - margin);
    EXPECT_GE(field.top, label->getSize().bottom + margin / 2);
    EXPECT_EQ(field.getHeight(), fieldHeight);
    EXPECT_TRUE(above->isFolderMode());

    // Label beside, no button: the field reaches the right edge.
    auto* beside = new UPathSelectorView(URect(10, 80, 390, 110), 0x10, nullptr, "File", nullptr, nullptr);
    window->addView(beside);
    // There is no pump after adding this view: its subviews must have their final sizes at once.
    EXPECT_EQ(beside->getBrowseButton(), nullptr);
    const URect f = fieldOf(beside)->getSize();
    EXPECT_EQ(f.left, beside->getSubViews().front()->getSize().right + margin);
    EXPECT_EQ(f.top, 0);
    EXPECT_EQ(f.right, 380);
    EXPECT_FALSE(beside->isFolderMode());
}

TEST_F(Paths, DisablingTheTextDisablesTheButton)
{
    UPathSelectorView* view = addSelector(0x21, nullptr, nullptr, "Browse...");
    // The text is disabled directly and not through the view, so the button can learn of it only
    // by notification; hence the flush before the check.
    view->getTextValue()->getIValue2()->setEnabled(false);
    flush();
    EXPECT_FALSE(view->getBrowseButton()->getValue()->isEnabled());
    // The way back goes through the view's own call, which must enable the text and the button
    // together.
    view->setPathEnabled(true);
    flush();
    EXPECT_TRUE(view->isPathEnabled());
    EXPECT_TRUE(view->getBrowseButton()->getValue()->isEnabled());
}

TEST_F(Paths, ACopyNeverReachesTheOriginalsButton)
{
    UPathSelectorView* original = addSelector(0x21, nullptr, "Folder", "Browse...");
    // The clone comes with a reference for the test, released at the end.
    auto* copy = static_cast<UPathSelectorView*>(original->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getBrowseButton(), nullptr);
    // The pointers are compared: original and copy share one path value and do not hold equal
    // ones.
    EXPECT_EQ(copy->getPathValue(), original->getPathValue());
    // The original leaves the window before its last reference goes, so the window is not left
    // with a deleted view.
    window->removeView(original);
    original->release(); // the button goes with it
    // The copy follows the shared text value without touching what is gone.
    copy->getTextValue()->getIValue2()->setEnabled(false);
    // The text is set while its value is disabled, and the path must still take it.
    copy->getTextValue()->getIValue2()->setText(folder.c_str());
    flush();
    EXPECT_EQ(textOf(copy->getPathValue()), folder);
    copy->release();
}

// Each case builds a selector, presses its button and lets a prepared step answer the dialog. The
// caption tells which dialog came up, the path whether the answer was taken.
TEST_F(Paths, BrowsingOpensTheDialogTheFlagsAskFor)
{
    using namespace dialogtest;
    struct Case
    {
        int32_t flags;
        std::string title; // how the dialog's caption begins
        bool folder;       // the folder browser, which is confirmed; the file dialogs are cancelled
    };
    const Case cases[] = {
        {0x21, "Select directory", true},
        {0x24, "Select directory", true},
        {0x14, "Select - [", false}, // the open dialog
        {0x10, "Save - [", false},   // the save dialog
    };
    for (const Case& c : cases) {
        FNPath* start = folderPath(folder);
        auto* view = new UPathSelectorView(URect(10, 10, 390, 60), c.flags, start, nullptr, "Browse...", nullptr);
        start->release();
        window->addView(view);
        pump();
        std::string title;
        // The step is handed over before the button is pressed, since the press opens the dialog
        // and the test goes on when it has closed. The caption is read inside the step, while the
        // dialog exists.
        drive({[&] {
            WindowHandle d = currentCommonDialog();
            title = getWindowText(d);
            if (c.folder) {
                browseSetSelection(d, folder + "/there");
                clickWindow(childWithText(d, "OK"));
            } else {
                clickControl(IDCANCEL);
            }
        }});
        // Going to 1 is the press; the value is then put back to 0.
        view->getBrowseButton()->getValue()->getIValue2()->setValue(1);
        view->getBrowseButton()->getValue()->setValue(0);
        // A search that may match only at position 0 is a prefix test, so the rest of the caption
        // may vary.
        EXPECT_EQ(title.rfind(c.title, 0), 0u) << c.flags << ": " << title;
        if (c.folder) {
            EXPECT_EQ(textOf(view->getPathValue()), folder + "/there") << c.flags;
            EXPECT_EQ(textOf(view->getTextValue()), folder + "/there") << c.flags;
        } else {
            // Cancelled: nothing changes.
            EXPECT_EQ(textOf(view->getPathValue()), folder) << c.flags;
        }
        // Removed and released in each pass, so the next case starts with an empty window.
        window->removeView(view);
        view->release();
    }
}

// ---- the controllers ----

TEST_F(Paths, AControllerRevertsAMissingFolderTypedWithTheExistenceFlag)
{
    FNPath* start = folderPath(folder);
    auto* controller = new UPathController(start);
    start->release();
    controller->setFlags(UPathController::kMustExist);
    // Controller values are looked up by name, and an unknown name may give null, hence the
    // assertion before use.
    UValue* text = controller->getParameter("pathString");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(textOf(text), folder);
    // Nothing is pumped or flushed here: the controller must have judged the text by the time
    // setText returns.
    text->getIValue2()->setText((folder + "/missing").c_str());
    EXPECT_EQ(textOf(text), folder);
    EXPECT_EQ(textOf(controller->getPath()), folder);
    text->getIValue2()->setText((folder + "/there").c_str());
    EXPECT_EQ(textOf(controller->getPath()), folder + "/there");
    controller->release();
}

// A file path browses with the open dialog, a folder path with the folder
// browser; a chosen folder is taken and shown, a cancelled dialog changes nothing.
TEST_F(Paths, AControllerBrowsesWithTheDialogOfItsKind)
{
    using namespace dialogtest;
    struct Case
    {
        int32_t kind; // 1 folder, 0 file
        std::string title;
    };
    const Case cases[] = {{1, "Select directory"}, {0, "Select - ["}};
    for (const Case& c : cases) {
        auto* controller = new UPathController(c.kind);
        std::string title;
        // Prepared before the browse value changes, for the same reason as in the view's test: the
        // dialog runs inside that change.
        drive({[&] {
            WindowHandle d = currentCommonDialog();
            title = getWindowText(d);
            if (c.kind) {
                browseSetSelection(d, folder + "/there");
                clickWindow(childWithText(d, "OK"));
            } else {
                clickControl(IDCANCEL);
            }
        }});
        UValue* browse = controller->getParameter("browse");
        ASSERT_NE(browse, nullptr);
        browse->getIValue2()->setValue(1);
        browse->setValue(0);
        EXPECT_EQ(title.rfind(c.title, 0), 0u) << c.kind << ": " << title;
        // This controller starts without a path, so after a cancelled file dialog both texts are
        // still empty.
        const std::string expected = c.kind ? folder + "/there" : "";
        EXPECT_EQ(textOf(controller->getPath()), expected) << c.kind;
        EXPECT_EQ(textOf(controller->getParameter("pathString")), expected) << c.kind;
        controller->release();
    }
}

TEST_F(Paths, ANullPathLeavesAnEmptyPathToWriteInto)
{
    FNPath* start = folderPath(folder);
    auto* controller = new UPathController(start);
    // The test keeps its own reference to start, so it can look at the former path after the
    // controller has let it go.
    controller->setPath(nullptr);
    ASSERT_NE(controller->getPath(), nullptr);
    EXPECT_EQ(textOf(controller->getPath()), "");
    EXPECT_EQ(textOf(controller->getParameter("pathString")), "");
    // Writing must reach the new empty path; if the controller still used the old object, start
    // would change too.
    controller->getParameter("pathString")->getIValue2()->setText((folder + "/new").c_str());
    EXPECT_EQ(textOf(controller->getPath()), folder + "/new");
    EXPECT_EQ(textOf(start), folder) << "the former path is not written into";
    start->release();
    // The kind follows the path given.
    auto* files = new UPathController(int32_t(0));
    EXPECT_EQ(files->getFolderKind(), 0);
    // start is assigned anew inside the call, so the release below is for this second path; the
    // first was released above.
    files->setPath(start = folderPath(folder));
    EXPECT_EQ(files->getFolderKind(), 1);
    start->release();
    files->release();
    controller->release();
}

TEST_F(Paths, ThePathListAddsOnceAndRemovesOnlyASelection)
{
    using namespace dialogtest;
    // The list lives on the stack and must outlive the controller's use of it.
    PathList list;
    FNPath* a = folderPath(folder + "/there");
    list.addItem(a);
    a->release();
    auto* paths = new UPathListController;
    paths->setPathList(&list);
    // The cast relies on this parameter being a string list, one entry for each path of the list.
    auto* shown = static_cast<UStringListValue*>(paths->getParameter("pathList"));
    ASSERT_EQ(shown->getCount(), 1);
    EXPECT_STREQ(shown->getString(0), (folder + "/there").c_str());

    // Adding a folder the list holds changes nothing; a new one is added.
    for (const std::string& chosen : {folder + "/there", folder}) {
        // One step per pass, because each press opens a dialog of its own.
        drive({[&] {
            WindowHandle d = currentCommonDialog();
            browseSetSelection(d, chosen);
            clickWindow(childWithText(d, "OK"));
        }});
        UValue* add = paths->getParameter("addPath");
        add->getIValue2()->setValue(1);
        add->setValue(0);
    }
    // One entry at the start, none from the duplicate and one from the new folder make 2. PathList
    // itself would have accepted the duplicate, so this shows the controller's check.
    ASSERT_EQ(list.countItems(), 2);
    ASSERT_EQ(shown->getCount(), 2);
    EXPECT_STREQ(shown->getString(1), folder.c_str());

    // The selected entry goes from both.
    shown->setValue(0);
    // Entry 0 is selected at this point, so removing takes "there" and leaves the folder added
    // last.
    UValue* remove = paths->getParameter("removePath");
    remove->getIValue2()->setValue(1);
    remove->setValue(0);
    ASSERT_EQ(list.countItems(), 1);
    EXPECT_EQ(shown->getCount(), 1);

    // With nothing shown there is nothing selected: the list keeps what it holds.
    PathList other;
    paths->setPathList(&other);
    FNPath* b = folderPath(folder);
    // Added to the list directly, after the controller was given it empty. The list then holds one
    // item while the controller shows none, so a removal by a leftover index 0 would be noticed.
    other.addItem(b);
    b->release();
    EXPECT_EQ(shown->getCount(), 0);
    remove->getIValue2()->setValue(1);
    remove->setValue(0);
    EXPECT_EQ(other.countItems(), 1);
    paths->release();
    // Both lists are back to their own single reference, the first one although it was replaced
    // and not released with the controller.
    EXPECT_EQ(list.refs, 1u);
    EXPECT_EQ(other.refs, 1u);
}

} // namespace pathselectortest

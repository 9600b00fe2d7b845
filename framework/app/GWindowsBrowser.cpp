/*
 * Shows the desktop's windows as a tree beside a column of controls that activate, minimize,
 * restore or close them. The informer feeds the tree from the desktop and rebuilds it whenever the
 * desktop notifies its dependents. Controls report to the view's update as tagged value changes;
 * it picks the windows by mode and selection and runs the command, while tags 1 and -1 go on to
 * the enclosing window or dialog, which closes. openWindowsBrowser runs a modal dialog in frame
 * mode and otherwise keeps a single window, whose place is saved in the default pool when it is
 * destroyed.
 */
#include "framework/app/GWindowsBrowser.h"

#include <algorithm>

#include "framework/app/GTree.h"
#include "framework/app/GTreeIterator.h"
#include "framework/app/GTreeView.h"
#include "framework/app/GTreeViewer.h"
#include "framework/core/CmClassRecord.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/FInitializer.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UOnlineHelp.h"
#include "framework/gui/controls/UOptionToggle.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UMenuBar.h"
#include "framework/gui/window/UScheme.h"

namespace {

constexpr int32_t kAllEdges = UView::kAttachLeft | UView::kAttachTop | UView::kAttachRight | UView::kAttachBottom;

struct Place
{
    const char* key;
    int32_t value;
};
// An XPos of -1 marks "no position stored yet": the window constructor then centers itself and
// reads none of the other keys.
constexpr Place kPlaceDefaults[] = {{"Width", 350}, {"Height", 350}, {"XPos", -1}, {"YPos", -1}};

// Falls back to -1 when there is no default pool, which the constructor treats like a position
// never stored.
int32_t storedPlace(const char* key)
{
    int32_t value = -1;
    if (FDefaultPool* pool = getDefaultPool())
        pool->findInt(GWindowsBrowserWindow::kDefaultsGroup, key, value);
    return value;
}

// The metrics the view is laid out with: margin, button height and the column's width.
struct Metrics
{
    int32_t margin = 0;
    int32_t buttonHeight = 0;
    int32_t column = 0;
};

// Without a scheme all metrics stay 0, so callers can calculate with them unchecked. The column is
// one and a half times the scheme's metric 2, cut to a whole number: 75 gives 112.
Metrics metricsOf(UScheme* scheme)
{
    Metrics m;
    if (scheme) {
        m.margin = scheme->getMetric(0);
        m.buttonHeight = scheme->getMetric(1);
        m.column = int32_t(1.5 * scheme->getMetric(2));
    }
    return m;
}

// Keeps a process-wide window flag for the span of a command.
class FlagScope
{
public:
    // The setter has to return the previous state, since that is what the destructor puts back.
    // Nested scopes on different flags therefore unwind independently.
    FlagScope(bool (*set)(bool), bool on) : set(set), was(set(on)) {}
    ~FlagScope() { set(was); }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool (*set)(bool);
    bool was;
};

// Windows that the commands hold on to while windows close.
class HeldWindows
{
public:
    // One reference per list entry keeps the pointers valid, not the windows open: a held window
    // may well be closed, so users still have to check its state.
    explicit HeldWindows(std::vector<UWindow*> list) : windows(std::move(list))
    {
        for (UWindow* w : windows)
            w->addReference();
    }
    ~HeldWindows()
    {
        for (UWindow* w : windows)
            w->removeReference();
    }
    HeldWindows(const HeldWindows&) = delete;
    HeldWindows& operator=(const HeldWindows&) = delete;
    const std::vector<UWindow*>& get() const { return windows; }

private:
    std::vector<UWindow*> windows;
};

// Writes only the keys that are missing, so values saved by an earlier window survive and a second
// call changes nothing.
bool registerBrowserDefaults()
{
    FDefaultPool* pool = getDefaultPool();
    if (!pool)
        return true;
    for (const Place& p : kPlaceDefaults) {
        int32_t value = 0;
        if (!pool->findInt(GWindowsBrowserWindow::kDefaultsGroup, p.key, value))
            pool->setInt(GWindowsBrowserWindow::kDefaultsGroup, p.key, p.value);
    }
    return true;
}

// Returns a value only so that a global constant can be initialized with it, which runs the hook
// installation at load time.
bool installWindowsBrowser()
{
    UMenuBar::setWindowsBrowserHook(&openWindowsBrowser);
    return true;
}

FInitializer browserDefaults(&registerBrowserDefaults, GWindowsBrowserWindow::kDefaultsGroup);

} // namespace

// Named by framework/app's link interface: the window menu offers the browser in every program.
extern "C" __attribute__((used)) const bool tesselWindowsBrowserInstalled = installWindowsBrowser();

// ===========================================================================
// GWindowsInformer

GWindowsInformer::GWindowsInformer() : GTreeInformer(new GTree("", UDesktop::getInstance(), 0), kNoRename | kNoDrag)
{
    tree->removeReference(); // the informer's own reference holds it
    tree->expandAll(true);
    if (UDesktop* desktop = UDesktop::getInstance())
        desktop->addDependent(this);
}

// The copy registers itself as a dependent of its own, because each informer's destructor takes
// one registration away.
GWindowsInformer::GWindowsInformer(const GWindowsInformer& other) : GTreeInformer(other)
{
    if (UDesktop* desktop = UDesktop::getInstance())
        desktop->addDependent(this);
}

GWindowsInformer::~GWindowsInformer()
{
    if (UDesktop* desktop = UDesktop::getInstance())
        desktop->removeDependent(this);
}

// Reacts to any change code, but only from the desktop. The order matters: viewers drop their
// entries, the tree is reread, and only then are the viewers measured and drawn.
void GWindowsInformer::update(CmObject* sender, int32_t)
{
    UDesktop* desktop = UDesktop::getInstance();
    if (!sender || sender != desktop || !tree || !tree->getRoot())
        return;
    std::vector<GTreeViewerBase*> shown;
    for (int32_t i = 0; i < countViewers(); ++i)
        if (auto* viewer = cmCast<GTreeViewerBase>(getViewerAt(i)))
            shown.push_back(viewer);
    // The viewers let go of every entry before the tree is read anew.
    GTreeEntry* root = tree->getRoot();
    for (GTreeViewerBase* viewer : shown) {
        viewer->selectAllRows(false);
        viewer->setCurrentEntry(nullptr, false, false);
    }
    // The flag spans just this first round of viewer updates and is down again before the entries
    // are walked and the children reread.
    root->setRebuilding(true);
    for (GTreeViewerBase* viewer : shown)
        viewer->update(root, 0);
    root->setRebuilding(false);
    for (GTreeIterator it(tree, kIterAll | kIterRecursive); !it.isDone(); it.next())
        it.getCurrent()->setMarked(false);
    tree->rebuildChildren(root);
    // Expanded anew because the reread may have brought entries for windows opened since; the row
    // sizes below depend on the result.
    tree->expandAll(true);
    for (GTreeViewerBase* viewer : shown) {
        viewer->recalcSize(true, true);
        viewer->drawNow();
    }
}

const char* GWindowsInformer::getTitle(CmObject* object)
{
    auto* window = cmCast<UWindow>(object);
    return window ? window->getName().text() : nullptr;
}

int32_t GWindowsInformer::getIcon(CmObject*, bool, UBitmap*&) { return -1; }

// Answers by type alone, so a window without children says yes too; getChildObjects then delivers
// the empty list.
bool GWindowsInformer::mayHaveChildren(CmObject* object, GTreeEntry*) { return cmCast<UWindow>(object) != nullptr; }

// The tree grows from here: the desktop at the root yields its child windows, each of those its
// own. False means "not a window", while a window without children gives true and adds nothing.
bool GWindowsInformer::getChildObjects(CmObject* object, CmContainer& list, int32_t&)
{
    auto* window = cmCast<UWindow>(object);
    if (!window)
        return false;
    for (UWindow* child : window->getChildWindows())
        list.add(child);
    return true;
}

// Uses the edit request as a "bring to front" gesture; no cell is ever edited. Bit 0 of kind must
// be set and bit 1 clear: 1 and 5 pass, 0, 2 and 3 are refused.
bool GWindowsInformer::editCell(GTreeEntry* entry, const URect&, int32_t, CmObject*, int32_t kind)
{
    auto* window = entry ? cmCast<UWindow>(entry->getDataObject()) : nullptr;
    if (!(kind & 1) || (kind & 2) || !window)
        return false;
    window->toFront();
    // Fronting another window can take the focus along, so it is handed back to the first viewer
    // of the tree.
    if (auto* first = cmCast<UView>(getViewerAt(0)))
        if (UController* c = UController::getInstance())
            c->setFocusView(first);
    return true;
}

// ===========================================================================
// GWindowsBrowserView

GWindowsBrowserView::GWindowsBrowserView(const URect& r) : UView(r, FString())
{
    const Metrics m = metricsOf(getScheme());
    const int32_t h = m.buttonHeight, b = m.column;

    informer = new GWindowsInformer();

    // The tree gets what the control column leaves. With a width of 350, margin 10 and column 100,
    // its right edge goes from 340 to 230; the column then runs from 240 to 340, one margin from
    // the edge.
    URect treeRect(0, 0, r.getWidth(), r.getHeight());
    treeRect.inset(m.margin);
    treeRect.right -= m.margin + b;
    treeView = new GTreeView(treeRect, informer, 1082, 19, 16);
    treeView->setAttachment(kAllEdges);
    addView(treeView);

    // The column of controls right of the tree.
    const int32_t left = treeRect.right + m.margin;
    int32_t top = m.margin;
    UScheme* scheme = getScheme();
    // Places a control at the current top and moves top down by its height, even when no control
    // could be made, so the rows below keep their places. The tag is what update later switches
    // on.
    auto button = [&](const char* title, int32_t tag, int32_t height) {
        UControl* control = scheme ? scheme->createControl(0, URect(left, top, left + b, top + height), 0, nullptr,
                                                           translateText(title))
                                   : nullptr;
        if (control) {
            control->setTarget(this, tag);
            control->setAttachment(kAttachTop | kAttachRight);
            addView(control);
        }
        top += height;
    };
    button("OK", 1, h);
    top += 2 * m.margin;

    // The order has to match kSelected, kCascaded and kAll, because the commands compare the
    // mode's value with those constants. The null entry ends the list, and the fourth slot of the
    // translated array stays null for the same reason.
    static const char* const kModes[] = {"Selected", "Cascaded", "All", nullptr};
    const char* modes[4] = {};
    for (int32_t i = 0; i < 3; ++i)
        modes[i] = translateText(kModes[i]);
    // Owned by the view and released in its destructor; the toggle only edits it.
    mode = new UStringListValue(modes);
    const int32_t toggleHeight = h - m.margin / 2;
    auto* toggle = new UOptionToggle(URect(left, top, left + b, top + toggleHeight), 0, mode,
                                     FString(translateText("Mode")), b * 3 / 4);
    toggle->setAttachment(kAttachTop | kAttachRight);
    addView(toggle);
    top += toggleHeight;

    UController* controller = UController::getInstance();
    const bool frameMode = controller && controller->getMode() == UController::kFrameMode;
    struct Command
    {
        const char* title;
        int32_t tag;
    };
    static constexpr Command kCommands[] = {
        {"Activate", kActivate}, {"Minimize", kMinimize}, {"Restore", kRestore}, {"Close Windows", kCloseWindows}};
    for (const Command& c : kCommands) {
        // Skipped before the margin is added, so the column shows no gap where "Activate" would
        // be.
        if (c.tag == kActivate && !frameMode)
            continue;
        top += m.margin;
        button(c.title, c.tag, h);
    }

    if (UOnlineHelp::getInstance() && scheme) {
        // Measured up from the bottom edge and attached there, so the help button stays in the
        // corner when the view grows.
        const int32_t bottom = r.getHeight() - m.margin;
        if (UControl* help = scheme->createControl(1, URect(left, bottom - h, left + b, bottom), 0, nullptr,
                                                   "window/windows")) {
            help->setAttachment(kAttachBottom | kAttachRight);
            addView(help);
        }
    }
    autoSize(m.margin, m.margin);
}

// The informer and the mode are shared with the other view; the extra reference taken on each
// pairs with the release in the destructor.
GWindowsBrowserView::GWindowsBrowserView(const GWindowsBrowserView& other)
    : UView(other), informer(cmHold(other.informer)), mode(cmHold(other.mode)), treeView(other.treeView)
{
}

GWindowsBrowserView::~GWindowsBrowserView()
{
    // The member is null before the release runs, so code reached from the release can't meet a
    // dying object through it.
    if (mode)
        std::exchange(mode, nullptr)->release();
    if (informer)
        std::exchange(informer, nullptr)->release();
}

// Lists the windows a command works on: every window in the tree, or just the selected ones. The
// desktop is left out because it is the tree's root and a window itself. The pointers carry no
// reference, so callers that change windows wrap the list in HeldWindows.
std::vector<UWindow*> GWindowsBrowserView::commandWindows(bool all) const
{
    std::vector<UWindow*> out;
    if (!informer)
        return out;
    if (all) {
        GTree* tree = informer->getTree();
        if (!tree)
            return out;
        for (GTreeIterator it(tree, kIterAll | kIterRecursive); !it.isDone(); it.next())
            if (auto* w = cmCast<UWindow>(it.getCurrent()->getDataObject()); w && !w->isTypeOf(UDesktop::kClassName))
                out.push_back(w);
        return out;
    }
    CmLinkedList selected;
    // The list only borrows the windows; it must not dispose of them when it goes out of scope.
    selected.setOwnership(CmContainer::kNotOwned);
    informer->collectSelectedObjects(selected, true);
    CmIterator* it = selected.newIterator();
    while (it && !it->done())
        if (auto* w = cmCast<UWindow>(it->next()); w && !w->isTypeOf(UDesktop::kClassName))
            out.push_back(w);
    delete it;
    return out;
}

// For "All" the list is the desktop's direct children rather than the whole tree; for the other
// modes it is the selection.
void GWindowsBrowserView::closeWindows()
{
    UDesktop* desktop = UDesktop::getInstance();
    const bool all = mode && mode->getValue() == kAll;
    if (all && !desktop)
        return;
    // Closing changes the desktop's list and the tree (the browser may go too):
    // walk a copy that keeps every window alive, and skip those already gone.
    const HeldWindows held(all ? desktop->getChildWindows() : commandWindows(false));
    for (UWindow* w : held.get()) {
        // Closing one window can take others with it: if A and B are listed and closing A also
        // closes B, B has no handle left and is passed over.
        if (!w->getHandle())
            continue;
        if (all) {
            // Fetched again on each round, since the previous close may have changed the desktop's
            // list.
            const std::vector<UWindow*>& now = desktop->getChildWindows();
            if (std::find(now.begin(), now.end(), w) == now.end())
                continue;
        }
        w->close();
    }
}

// Receives the value changes of all the view's controls and sorts them by tag.
void GWindowsBrowserView::update(CmObject* sender, int32_t code)
{
    auto* value = cmCast<UValue>(sender);
    if (!value || code != kChanged)
        return;
    const int32_t tag = value->getTag();
    // Not handled here: the enclosing window or dialog decides what 1 and -1 mean. Without a
    // window the change is dropped.
    if (tag == 1 || tag == -1) {
        if (UWindow* w = getWindow())
            w->update(sender, code);
        return;
    }
    if (tag == kCascade) {
        UWindow::setCascadeChildren(value->getValue() != 0);
        return;
    }
    // Relies on the four command tags being numbered without strangers between kMinimize and
    // kActivate; a new command must fall within that range to get through.
    if (tag < kMinimize || tag > kActivate)
        return;
    // The command may close the browser itself.
    releaseObjectPointer hold(cmHold(static_cast<CmObject*>(this)));
    const int32_t scope = mode ? int32_t(mode->getValue()) : kSelected;
    // "Cascaded" picks the same windows as "Selected"; the difference is this flag, which is up
    // for the whole command. It is declared after the hold, so it is put back before the view can
    // be released.
    const FlagScope cascade(&UWindow::setCascadeChildren, scope == kCascaded);
    switch (tag) {
    case kCloseWindows: {
        const FlagScope closing(&UWindow::setCloseOverride, true);
        closeWindows();
        break;
    }
    case kActivate:
    case kMinimize:
    case kRestore: {
        // "Activate" fronts the first selected window, then restores as "Restore" does.
        if (tag == kActivate) {
            const HeldWindows selected(commandWindows(false));
            if (!selected.get().empty())
                selected.get().front()->toFront();
        }
        // Collected after the fronting above, not before. In mode "All", "Activate" thus fronts
        // the first selected window but restores every window in the tree.
        const HeldWindows held(commandWindows(scope == kAll));
        const std::vector<UWindow*>& windows = held.get();
        for (UWindow* w : windows) {
            if (tag == kMinimize) {
                // Only a group loses its maximized state before it is minimized; a single window
                // keeps it.
                if (windows.size() > 1)
                    w->setMaximized(false);
                w->setMinimized(true);
            } else {
                w->setMinimized(false);
            }
        }
        break;
    }
    default:
        break;
    }
}

// ===========================================================================
// GWindowsBrowserWindow

GWindowsBrowserWindow::GWindowsBrowserWindow()
    : UDocWindow(URect(0, 0, 350, 350), 270579, FString(translateText("Windows")))
{
    auto* view = new GWindowsBrowserView(URect(0, 0, getWidth(), getHeight()));
    view->setSize(URect(0, 0, getWidth(), getHeight()), false);
    view->setAttachment(kAllEdges);
    addView(view);

    const Metrics m = metricsOf(view->getScheme());
    // Left and top are the smallest width and height, right and bottom the largest. Margin 10,
    // button height 20 and column 150 give a minimum of 300 by 190.
    setSizeLimits(URect(2 * m.column, 7 * m.margin + 6 * m.buttonHeight, 1000, 1000));
    const int32_t x = storedPlace("XPos");
    if (x != -1) {
        setFrame(UPoint(x, storedPlace("YPos")));
        setWindowSize(UPoint(storedPlace("Width"), storedPlace("Height")));
    } else {
        centerOnScreen();
    }
    // Makes the window known to the desktop, where openWindowsBrowser looks for an open browser
    // before making another.
    if (UDesktop* desktop = UDesktop::getInstance())
        desktop->addChildWindow(this);
    show();
}

GWindowsBrowserWindow::~GWindowsBrowserWindow()
{
    if (FDefaultPool* pool = getDefaultPool()) {
        // Stores the restored size and position rather than the current ones, so closing while
        // maximized or minimized doesn't spoil the place for next time.
        UPoint size, position;
        getRestoredSize(size);
        getRestoredPosition(position);
        pool->setInt(kDefaultsGroup, "Width", size.x);
        pool->setInt(kDefaultsGroup, "Height", size.y);
        pool->setInt(kDefaultsGroup, "XPos", position.x);
        pool->setInt(kDefaultsGroup, "YPos", position.y);
    }
}

void GWindowsBrowserWindow::update(CmObject* sender, int32_t code)
{
    auto* value = cmCast<UValue>(sender);
    // Both tags, passed on by the view, simply close; a browser window has no result to deliver.
    // Other changes go to the base class.
    if (value && code == kChanged && (value->getTag() == 1 || value->getTag() == -1)) {
        close();
        return;
    }
    UDocWindow::update(sender, code);
}

// ===========================================================================
// GWindowsBrowserDialog

GWindowsBrowserDialog::GWindowsBrowserDialog() : UModalDialog(URect(0, 0, 450, 350), 8192, translateText("Windows"))
{
    addView(new GWindowsBrowserView(URect(0, 0, getWidth(), getHeight())));
    // The view has already fitted itself to its controls in its constructor, so the dialog can now
    // shrink around it.
    sizeAroundViews(0, 0);
}

void GWindowsBrowserDialog::update(CmObject* sender, int32_t code)
{
    auto* value = cmCast<UValue>(sender);
    if (!value || code != kChanged || (value->getTag() != 1 && value->getTag() != -1)) {
        UModalDialog::update(sender, code);
        return;
    }
    // Only 1, the "OK" button, acts on the selection; -1 closes the dialog and leaves the windows
    // as they are.
    if (value->getTag() == 1) {
        // The browser view is found as the first sub-view, so the constructor must go on adding it
        // before any other.
        auto* view = subViews.empty() ? nullptr : cmCast<GWindowsBrowserView>(subViews.front());
        GWindowsInformer* informer = view ? view->getInformer() : nullptr;
        CmLinkedList selected;
        selected.setOwnership(CmContainer::kNotOwned);
        if (informer)
            informer->collectSelectedObjects(selected, true);
        auto* first = cmCast<UWindow>(selected.at(0));
        // Posted rather than called, with the dialog closing right after. Nothing is posted unless
        // the first selected object is a window.
        if (FMessenger* messenger = FMessenger::getInstance(); first && messenger)
            messenger->postMessage(first, new FMessage("Activate"));
    }
    closeWindow();
}

// ===========================================================================

void openWindowsBrowser()
{
    UController* controller = UController::getInstance();
    if (!controller)
        return;
    // In frame mode the browser is modal: runModal returns once the dialog is closed, and the
    // reference from new is then given up here.
    if (controller->getMode() == UController::kFrameMode) {
        auto* dialog = new GWindowsBrowserDialog();
        dialog->runModal();
        dialog->release();
        return;
    }
    UDesktop* desktop = controller->getDesktop();
    // At most one browser window per desktop: a second request fronts the open one.
    if (UWindow* open = desktop ? desktop->findWindow(GWindowsBrowserWindow::kClassName) : nullptr) {
        open->toFront();
        return;
    }
    new GWindowsBrowserWindow(); // lives until it is closed
}

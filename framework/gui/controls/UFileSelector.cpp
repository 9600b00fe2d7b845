/*
 * Runs the platform's open, save and folder dialogs and collects the chosen paths in a result
 * list. run() settles the start folder and calls one of three dialog methods, which fill a
 * platform spec and block until the dialog closes. Meanwhile the hook procedures in
 * FileSelectorHooks receive its messages, embed an optional view in a child window and tell that
 * view about selections, type changes, OK and cancel. The variables at the top are shared by these
 * procedures and hold the state of a single dialog, so two must not run at once. Static
 * initialisers also register a default dialog position and route the native file system's dialogs
 * through this selector.
 */
#include "framework/gui/controls/UFileSelector.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include <algorithm>
#include <new>

#include "framework/core/CmString.h"
#include "framework/core/FFileType.h"
#include "framework/core/FInitializer.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/draw/UPen.h"
#include "framework/gui/draw/URect.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UScheme.h"
#include "framework/persistence/FFileDialogHook.h"
#include "framework/persistence/FNFileSystem.h"
#include "platform/Text.h"
#include "platform/gui/Button.h"
#include "platform/gui/CommonDialogs.h"
#include "platform/gui/Menu.h"
#include "platform/gui/SystemMetrics.h"

namespace {

constexpr const char* kSelectorGroup = "UFileSelector";
constexpr const char* kSelectorLocation = "Location";
constexpr const char* kAddedClass = "AddedWindow";

// One file dialog is open at a time: these belong to it.
bool resultPending = false;
// The path last reported for a selection change, which keeps the same path from being sent twice
// in a row. It is cleared when a dialog starts.
std::string lastSelection;
UAddedWindow* currentAdded = nullptr;

// The folder browser's own state, kept across its reopening.
std::string currentFolderText;

// `name` inside `folder`, with one separator between them.
std::string selectorJoin(std::string folder, const std::string& name)
{
    // "/a" and "b" give "/a/b", and "/" and "b" give "/b". An empty folder also gives "/b", so
    // callers that must not land in the root check the folder first.
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder + name;
}
// Set when the Create button has made a folder. It makes runFolderDialog() open the browser again
// and keeps selection messages of the closing browser from replacing the new folder's path.
bool reopenBrowser = false;
platform::IPoint rememberedPosition;
// The Create button's own procedure, which still handles its messages apart from the mouse
// release.
platform::WindowProc previousButtonProc = nullptr;

std::string fsText(const char* text) { return translateText(text); }

// stat() follows symbolic links, so a link whose target is gone counts as absent.
bool fsExists(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

UController* fsController() { return UController::getInstance(); }

bool registerSelectorLocation()
{
    // The default is written just into an empty group, so a position stored earlier is kept.
    FDefaults* group = getDefaults(kSelectorGroup, 0, true);
    if (group && group->isEmpty())
        group->setObject(kSelectorLocation, new UPoint(300, 200));
    return true;
}

[[maybe_unused]] FInitializer locationInitializer(&registerSelectorLocation, kSelectorGroup);

// The native file system's dialogs run through a selector.
int32_t runSelectorForFileSystem(const FFileDialogRequest& request, CmLinkedList& results)
{
    UFileSelector selector(request.kind, request.title, request.fileTypes, request.typeIndex, request.startPath);
    // The type test comes before the cast because the request does not carry a UWindow pointer.
    // The handler below is treated the same way.
    if (request.parentWindow && request.parentWindow->isTypeOf("UWindow"))
        selector.setParentWindow(static_cast<UWindow*>(request.parentWindow));
    if (request.handler && request.handler->isTypeOf("UView"))
        selector.setHandler(static_cast<UView*>(request.handler));
    const int32_t count = selector.run();
    for (int32_t i = 0; i < count; ++i)
        results.add(selector.getPath(i));
    return count;
}

// The comma expression turns the installing call into an initial value, so it runs during static
// initialisation without being called from elsewhere.
[[maybe_unused]] const bool fileDialogInstalled = (setFileDialogFunction(&runSelectorForFileSystem), true);

} // namespace

// ---- UAddedWindow ------------------------------------------------------------------

UAddedWindow::UAddedWindow(UView* hosted) : UWindow(hosted ? hosted->getSize() : URect(), 0, FString("AddedWindow")),
                                            view(hosted)
{
    if (view) {
        // The subview list holds the window's reference.
        view->addRef();
        // Attached at all four sides, the view follows the window when the dialog is resized.
        view->setAttachment(kAttachLeft | kAttachTop | kAttachRight | kAttachBottom);
        addView(view);
    }
}

// The copy takes a reference of its own, which the destructor gives back because the view is not
// among the copy's sub-views.
UAddedWindow::UAddedWindow(const UAddedWindow& other) : UWindow(other), view(other.view)
{
    if (view)
        view->addRef();
}

UAddedWindow::~UAddedWindow()
{
    // Both global pointers are cleared first, so nobody can fetch this window while it is being
    // taken down.
    if (currentAdded == this)
        currentAdded = nullptr;
    if (UDesktop::getAddedWindow() == this)
        UDesktop::setAddedWindow(nullptr);
    if (view && !destroying)
        view->removed(this);
    // The handle is forgotten and the native window's user data cleared before the window is
    // destroyed. Messages sent during its destruction then no longer lead back to this object.
    if (handle) {
        platform::WindowHandle h = handle;
        handle = nullptr;
        platform::setUserData(h, nullptr);
        platform::destroyWindow(h);
    }
    platform::unregisterClass(kAddedClass);
    // A copy holds the view without making it its subview.
    if (view && std::find(subViews.begin(), subViews.end(), view) == subViews.end())
        view->release();
    view = nullptr;
}

UAddedWindow* UAddedWindow::getCurrent() { return currentAdded; }

// The hosted view handles the message under the dialog's scheme, and the scheme in force before is
// put back afterwards. The result is 1 whatever the view returned; without a view the base class
// answers.
int32_t UAddedWindow::notify(FMessage& message)
{
    if (!view)
        return UWindow::notify(message);
    UScheme* before = UScheme::getCurrent();
    UScheme::setCurrent(getScheme());
    view->notify(message);
    UScheme::setCurrent(before);
    return 1;
}

// Needs the native window, so createNativeWindow() has to come first. A window that is already
// visible is left as it is.
bool UAddedWindow::show()
{
    if (!handle)
        return false;
    if (flags & kVisible)
        return true;
    if (UController* c = fsController())
        c->suspendMouseOver(false);
    UView::show();
    readNativeSize();
    return true;
}

UScheme* UAddedWindow::getScheme() { return UScheme::getDialog() ? UScheme::getDialog() : UScheme::getDefault(); }

// Mouse activation gets the platform's default treatment instead of UWindow's; other messages take
// the usual path.
platform::LResult UAddedWindow::addedWindowProc(platform::WindowHandle hwnd, uint32_t message, platform::WParam wParam,
                                                platform::LParam lParam)
{
    if (message == platform::WM_MOUSEACTIVATE)
        return platform::defWindowProc(hwnd, message, wParam, lParam);
    return UWindow::windowProc(hwnd, message, wParam, lParam);
}

// A second call returns true without making another window. The width comes from the dialog and
// the height from the hosted view. The window becomes the current one just after creation
// succeeded, so a failure leaves the global pointers alone.
bool UAddedWindow::createNativeWindow(platform::WindowHandle parent, int32_t width)
{
    if (handle)
        return true;
    // The destructor unregisters the class, so it may have to be registered again for the next
    // dialog.
    if (!platform::isClassRegistered(kAddedClass))
        platform::registerClass({kAddedClass, &UAddedWindow::addedWindowProc, 0,
                                 platform::getSysColor(platform::COLOR_BTNFACE)});
    const int32_t height = view ? view->getSize().getHeight() : size.getHeight();
    handle = platform::createWindow(kAddedClass, "Added Window", platform::WS_CHILD | platform::WS_VISIBLE, 0,
                                    {0, 0, width, height}, parent, this);
    if (!handle)
        return false;
    UColor face;
    face.setColorRef(platform::getSysColor(platform::COLOR_BTNFACE));
    setBackgroundColor(UBrush(face));
    readNativeSize();
    currentAdded = this;
    UDesktop::setAddedWindow(this);
    return true;
}

// ---- UFileSelector ------------------------------------------------------------------

UFileSelector::UFileSelector(int32_t kind, const char* title, FNPath* startPath)
    : kind(kind), title(title ? title : ""), startPath(startPath), fileTypes(new CmLinkedList)
{
    fileTypes->setOwnership(CmContainer::kOwned);
    // The dialogs hand their paths to the list; it holds its own references.
    results.setOwnership(CmContainer::kShared);
}

// The list receives a copy of the type, so the caller's object need not outlive the selector.
UFileSelector::UFileSelector(int32_t kind, const char* title, const FFileType& type, FNPath* startPath)
    : UFileSelector(kind, title, startPath)
{
    fileTypes->add(new FFileType(type));
}

// The caller's list is shared, not copied: later changes to it show up here. A null list is
// replaced by an empty one, and an index of -1 stands for no particular type.
UFileSelector::UFileSelector(int32_t kind, const char* title, CmLinkedList* types, int16_t index, FNPath* startPath)
    : typeIndex(index), kind(kind), title(title ? title : ""), startPath(startPath), fileTypes(types)
{
    results.setOwnership(CmContainer::kShared);
    if (fileTypes) {
        fileTypes->addRef();
    } else {
        fileTypes = new CmLinkedList;
        fileTypes->setOwnership(CmContainer::kOwned);
    }
}

// The type list and the handler view are shared through added references. The added window and the
// table of shown types are left out, as they belong to a running dialog.
UFileSelector::UFileSelector(const UFileSelector& other)
    : CmObject(), fileType(other.fileType), typeIndex(other.typeIndex), saving(other.saving), kind(other.kind),
      title(other.title), startPath(other.startPath), fileTypes(other.fileTypes), results(other.results),
      parentWindow(other.parentWindow), addedView(other.addedView)
{
    if (fileTypes)
        fileTypes->addRef();
    if (addedView)
        addedView->addRef();
}

UFileSelector::~UFileSelector()
{
    // The added window goes first, while the selector still holds its reference on the view inside
    // it.
    destroyAddedWindow();
    if (fileTypes)
        fileTypes->release();
    if (addedView)
        addedView->release();
}

// The new view is referenced before the old one is released, so setting the same view again cannot
// drop its last reference. A null view removes the handler.
void UFileSelector::setHandler(UView* view)
{
    if (view)
        view->addRef();
    if (addedView)
        addedView->release();
    addedView = view;
}

// Returns null outside the list. The pointer is borrowed, and the next dialog empties the list
// before it opens.
FNPath* UFileSelector::getPath(int32_t index) const
{
    if (index < 0 || index >= results.count())
        return nullptr;
    return static_cast<FNPath*>(results.at(index));
}

// Null outside the list is a normal answer here: the dialogs pass -1 and the positions of the
// combined entries, which have no type behind them.
FFileType* UFileSelector::getFileType(int32_t index) const
{
    if (!fileTypes || index < 0 || index >= fileTypes->count())
        return nullptr;
    return static_cast<FFileType*>(fileTypes->at(index));
}

FFileType* UFileSelector::findFileType(int32_t macType) const
{
    for (int32_t i = 0; fileTypes && i < fileTypes->count(); ++i)
        if (getFileType(i)->getMacType() == macType)
            return getFileType(i);
    return nullptr;
}

// The first window with a native handle is taken: the caller's parent, then the front document
// window, then the frame window. The result is null when there is none of them.
platform::WindowHandle UFileSelector::ownerHandle() const
{
    if (parentWindow && parentWindow->getHandle())
        return parentWindow->getHandle();
    if (UDesktop* desktop = UDesktop::getInstance())
        if (UWindow* front = desktop->getFrontDocWindow(); front && front->getHandle())
            return front->getHandle();
    return fsController() ? fsController()->getFrameWindowHandle() : nullptr;
}

// Makes one entry for each type in list order, so an entry's position is also the type's index,
// and adds the general entries after them. For jpg with the second extension jpeg, and png, the
// patterns are "*.jpg;*.jpeg", "*.png", "*.jpg;*.jpeg;*.png" and "*.*".
void UFileSelector::buildOpenFilters(std::vector<std::pair<std::string, std::string>>& out)
{
    out.clear();
    std::vector<std::string> distinct;
    const int32_t count = fileTypes ? fileTypes->count() : 0;
    for (int32_t i = 0; i < count; ++i) {
        const FFileType* type = getFileType(i);
        std::vector<std::string> extensions{type->getExtension().text()};
        const std::string second = type->getUnixType().text();
        if (!second.empty() && second != extensions.front())
            extensions.push_back(second);
        // An extension shared by several types appears once in the combined entry, which takes at
        // most 100 of them.
        for (const std::string& e : extensions)
            if (distinct.size() < 100 && std::find(distinct.begin(), distinct.end(), e) == distinct.end())
                distinct.push_back(e);
        std::string description = std::string(type->getDescription().text()) + " (." + extensions.front();
        std::string pattern = "*." + extensions.front();
        if (extensions.size() > 1) {
            description += ",." + extensions[1];
            pattern += ";*." + extensions[1];
        }
        out.emplace_back(description + ")", pattern);
    }
    // With a single extension the combined entry would match the same files as the type's own, so
    // it is left out.
    if (distinct.size() > 1) {
        std::string patterns;
        for (const std::string& e : distinct)
            patterns += (patterns.empty() ? "*." : ";*.") + e;
        out.emplace_back(fsText("All Types: (") + patterns + ")", patterns);
        // The combined entry sits right after the types, so its position equals their count. With
        // two types, -1 becomes 2. This changes the member, so the filter index must be worked out
        // after this call.
        if (typeIndex == -1)
            typeIndex = count;
    }
    out.emplace_back(fsText("Any Type (*.*)"), "*.*");
}

// Skipped types make entry and type index differ, and positions records the way back. For types
// txt, one without extension, and csv, positions is {0, 2}: entry 1 is type 2.
void UFileSelector::buildSaveFilters(std::vector<std::pair<std::string, std::string>>& out,
                                     std::vector<int32_t>& positions)
{
    out.clear();
    positions.clear();
    for (int32_t i = 0; fileTypes && i < fileTypes->count(); ++i) {
        const FFileType* type = getFileType(i);
        const std::string extension = type->getExtension().text();
        if (extension.empty())
            continue; // a type without extension cannot name a file
        out.emplace_back(std::string(type->getDescription().text()) + " (." + extension + ")", "*." + extension);
        positions.push_back(i);
    }
}

std::string UFileSelector::dialogTitle(const std::string& title, const std::string& folder)
{
    return title + " - [" + folder + "]";
}

// A multiple selection arrives as quoted names, and the first one stands for all. With "x.wav"
// "y.wav" in the folder /a, the result is /a/x.wav. A quote without its partner makes the call
// fail.
bool UFileSelector::getDialogPath(platform::WindowHandle dialog, std::string& out) const
{
    std::string file;
    if (!platform::fileDialogGetFilePath(dialog, file))
        return false;
    if (kind == kOpenFiles && file.find('"') != std::string::npos) {
        std::string folder;
        if (!platform::fileDialogGetFolderPath(dialog, folder))
            return false;
        const size_t open = file.find('"');
        const size_t close = file.find('"', open + 1);
        if (close == std::string::npos)
            return false;
        out = selectorJoin(folder, file.substr(open + 1, close - open - 1));
        return true;
    }
    out = file;
    return true;
}

// Does nothing without an added window, so callers need not check for one. The message takes over
// the new type string but just borrows the path and the file type, which the callers keep and
// release themselves.
void UFileSelector::sendSelectorMessage(const char* type, FNPath* path, FFileType* chosenType, bool withType)
{
    if (!addedWindow)
        return;
    FMessage message("FileSelector");
    message.setObjectAttribute("Type", new CmString(type), true);
    if (path)
        message.setObjectAttribute("SelectedPath", path, false);
    // An entry with no type behind it, such as the combined one, sends the message without a
    // "FileType" attribute.
    if (withType && chosenType)
        message.setObjectAttribute("FileType", chosenType, false);
    addedWindow->notify(message);
}

// Text that names nothing on the disk is dropped, which covers half-typed names. The path begins
// as a file and becomes a folder when the disk says so.
void UFileSelector::sendPathMessage(const std::string& text)
{
    if (!fsExists(text))
        return;
    FNFileSystem* files = FNFileSystem::instance();
    auto* path = new FNPath(text.c_str(), kPathFile);
    if (files->folderExists(path))
        path->setKind(kPathFolder);
    // The hidden flag is read before the shortcut is resolved, so it describes the item shown in
    // the dialog and not its target.
    if (files->isHidden(path))
        path->setFlags(int16_t(path->getFlags() | kPathHidden));
    files->resolveShortcut(path);
    sendSelectorMessage("NewSelectedPath", path, nullptr, false);
    path->release();
}

void UFileSelector::updateDialogTitle(platform::WindowHandle dialog)
{
    std::string folder;
    if (!platform::fileDialogGetFolderPath(dialog, folder))
        return;
    // The text is built from the stored title again each time, so the old folder is replaced and
    // not added to.
    platform::setWindowText(dialog, dialogTitle(title.text(), folder));
}

void UFileSelector::placeDialog(platform::WindowHandle dialog)
{
    // A plug-in's editor in a host is wherever the host put it, which moves
    // between two dialogs: there the dialog stays centred on its owner, as
    // the window system opened it, and one point of the screen would leave
    // it far from the editor.
    if (UController* c = fsController(); c && c->getMode() == UController::kHostedMode && ownerHandle())
        return;
    FDefaults* group = getDefaults(kSelectorGroup, 0, true);
    // Used when no position is stored or the stored object is not a point.
    UPoint where(300, 200);
    if (group)
        if (auto* stored = static_cast<UPoint*>(group->getObject(kSelectorLocation, "UPoint")))
            where = *stored;
    URect screen;
    if (UDesktop* desktop = UDesktop::getInstance()) {
        screen = desktop->getScreenRect();
    } else {
        for (const platform::Monitor& m : platform::getMonitors())
            if (m.primary)
                screen = URect(m.rect.left, m.rect.top, m.rect.right, m.rect.bottom);
    }
    // A position is taken just when it leaves the corner at least partly reachable. On a screen
    // reaching from 0 to 1920, x = 1914 is accepted and 1915 is not. A refused position leaves the
    // dialog where it opened.
    if (where.x >= screen.left && where.x < screen.right - 5 && where.y >= screen.top && where.y < screen.bottom - 5) {
        const platform::IRect r = platform::getWindowRect(dialog);
        platform::moveWindow(dialog, {where.x, where.y, where.x + r.right - r.left, where.y + r.bottom - r.top});
    }
}

void UFileSelector::saveDialogLocation(platform::WindowHandle dialog)
{
    // Without a pool there is nowhere to keep the position.
    if (!getDefaultPool())
        return;
    if (FDefaults* group = getDefaults(kSelectorGroup, 0, true)) {
        const platform::IRect r = platform::getWindowRect(dialog);
        group->setObject(kSelectorLocation, new UPoint(r.left, r.top));
    }
}

// Runs while the dialog is being initialised. The hook window is a child of the dialog, so the
// dialog is its parent, and the added window in turn becomes a child of the hook window.
void UFileSelector::embedAddedView(platform::WindowHandle hook)
{
    if (!addedView)
        return;
    platform::WindowHandle dialog = platform::getParent(hook);
    const platform::IRect ok = platform::getWindowRect(platform::fileDialogControl(dialog, platform::IDOK));
    // The OK button's right edge, in the hook window's coordinates, becomes the right edge of the
    // view.
    const platform::IPoint okRight = platform::screenToClient(hook, {ok.right, ok.top});
    URect r = addedView->getSize();
    r.left = 105;
    r.right = okRight.x;
    addedView->setSize(r, false);
    addedWindow = new UAddedWindow(addedView);
    const platform::IRect client = platform::getClientRect(dialog);
    addedWindow->createNativeWindow(hook, client.right);
    addedWindow->show();
    const int32_t height = r.getHeight();
    // The hook window is moved to the lower edge of the dialog's client area. With a client height
    // of 400 and a view 60 high it reaches from 399 to 463.
    platform::moveWindow(hook, {0, client.bottom - 1, client.right, client.bottom - 1 + height + 4});
}

void UFileSelector::destroyAddedWindow()
{
    if (addedWindow) {
        UAddedWindow* w = addedWindow;
        // The member is cleared before the window is destroyed, so messages that arise meanwhile
        // find no added window and a nested call does nothing.
        addedWindow = nullptr;
        w->destroy();
    }
}

// The hook procedures of the three dialogs.
struct FileSelectorHooks
{
    // The title (the default when the caller gave none), no results yet, and the owner.
    template <typename Spec>
    static void begin(UFileSelector& s, Spec& spec, const char* defaultTitle)
    {
        // A template because the file and folder specs are separate types with the same owner and
        // title members. The default title is stored in the selector since updateDialogTitle()
        // needs it for each folder change.
        if (s.title.isEmpty())
            s.title.assign(fsText(defaultTitle).c_str());
        s.results.removeAll();
        spec.owner = s.ownerHandle();
        spec.title = s.title.text();
    }

    // Where a dialog opens: the start folder, or the folder of the start file.
    static std::string startFolder(const FNPath& start)
    {
        FString text;
        if (start.getKind() == kPathFile)
            start.getFolder(text);
        else
            start.getFullPath(text);
        return text.text();
    }

    // A dialog that took no result was cancelled; the added view goes with it.
    static bool finish(UFileSelector& s)
    {
        // resultPending is still set after a cancel, and also after a save whose replacement was
        // declined. The message has to go out before the added window is destroyed, since it
        // travels through that window.
        if (resultPending || s.results.count() == 0)
            s.sendSelectorMessage("CancelClicked", nullptr, nullptr, false);
        resultPending = false;
        s.destroyAddedWindow();
        return s.results.count() > 0;
    }

    static UFileSelector* selectorOf(platform::WindowHandle hook)
    {
        // Null until the dialog's first message has stored the selector.
        return static_cast<UFileSelector*>(platform::getUserData(hook));
    }

    // Handles the messages of both file dialogs; save marks the points where they differ. The
    // selector arrives once, in the spec passed with WM_INITDIALOG, and is then kept in the hook
    // window's user data.
    static platform::LResult common(platform::WindowHandle hook, uint32_t message, platform::LParam lParam, bool save)
    {
        using namespace platform;
        if (message == WM_INITDIALOG) {
            auto* spec = reinterpret_cast<FileDialogSpec*>(lParam);
            auto* s = static_cast<UFileSelector*>(spec->data);
            setUserData(hook, s);
            setStyle(hook, getStyle(hook) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
            s->embedAddedView(hook);
            // Without this, a first selection equal to the last one of an earlier dialog would not
            // be reported.
            lastSelection.clear();
            return 1;
        }
        UFileSelector* s = selectorOf(hook);
        // Messages that come before WM_INITDIALOG have no selector yet and are left to the
        // platform.
        if (!s)
            return 0;
        switch (message) {
        case WM_NOTIFY: {
            const auto* n = reinterpret_cast<const FileDialogNotify*>(lParam);
            switch (n->code) {
            // The dialog's controls exist by now, so they can take their translated labels and the
            // dialog its position.
            case CDN_INITDONE:
                fileDialogSetControlText(n->dialog, kFileTypeLabel, fsText("Files of type:"));
                fileDialogSetControlText(n->dialog, kFileNameLabel, fsText("File name:"));
                fileDialogSetControlText(n->dialog, kLookInLabel, fsText("Look in:"));
                fileDialogSetControlText(n->dialog, IDCANCEL, fsText("Cancel"));
                fileDialogSetControlText(n->dialog, IDOK, fsText(save ? "Save" : "Open"));
                s->placeDialog(n->dialog);
                return 1;
            case CDN_TYPECHANGE: {
                // The dialog counts its filters from 1. In the open dialog the entry is the type's
                // index; in the save dialog it goes through shownTypes. With {0, 2}, filter 2 is
                // entry 1 and therefore type 2.
                const int32_t entry = n->spec->filterIndex - 1;
                int32_t position = entry;
                if (save)
                    position = entry >= 0 && entry < int32_t(s->shownTypes.size()) ? s->shownTypes[entry] : -1;
                FFileType* type = s->getFileType(position);
                s->sendSelectorMessage("NewFileType", nullptr, type, true);
                return 1;
            }
            case CDN_FOLDERCHANGE: {
                s->updateDialogTitle(n->dialog);
                std::string path;
                if (!s->getDialogPath(n->dialog, path))
                    return 1;
                // A save dialog announces the change without a path, while an open dialog sends
                // the path it now shows.
                if (save)
                    s->sendSelectorMessage("NewSelectedFolder", nullptr, nullptr, false);
                else
                    s->sendPathMessage(path);
                return 1;
            }
            case CDN_SELCHANGE: {
                // In a save dialog a selection does not name the file to be written, so the view
                // is not told.
                if (save)
                    return 0;
                std::string path;
                // The dialog can report the same selection more than once; just a different path
                // is passed on.
                if (s->getDialogPath(n->dialog, path) && (lastSelection.empty() || path != lastSelection)) {
                    s->sendPathMessage(path);
                    lastSelection = path;
                }
                return 1;
            }
            default:
                return 0;
            }
        }
        case WM_SIZE:
            if (s->addedWindow && s->addedWindow->getHandle()) {
                // The added window spans the dialog's width.
                const IRect client = getClientRect(getParent(hook));
                const IRect r = getWindowRect(s->addedWindow->getHandle());
                // The window keeps its place and height inside the hook window; just its right
                // edge moves with the dialog.
                const IPoint topLeft = screenToClient(hook, {r.left, r.top});
                moveWindow(s->addedWindow->getHandle(),
                           {topLeft.x, topLeft.y, topLeft.x + client.right, topLeft.y + r.bottom - r.top});
            }
            return 0;
        case WM_DESTROY:
            if (save)
                if (UController* c = fsController())
                    c->releaseFocus();
            // The dialog still has its rectangle at this moment, which is the last chance to store
            // its position.
            s->saveDialogLocation(getParent(hook));
            return 0;
        default:
            return 0;
        }
    }

    // A hook has no parameter for the kind of dialog, so open and save each have a small procedure
    // that supplies it.
    static platform::LResult openHook(platform::WindowHandle hook, uint32_t message, platform::WParam,
                                      platform::LParam lParam)
    {
        return common(hook, message, lParam, false);
    }
    static platform::LResult saveHook(platform::WindowHandle hook, uint32_t message, platform::WParam,
                                      platform::LParam lParam)
    {
        return common(hook, message, lParam, true);
    }

    // ---- folder browser ----

    static platform::WindowHandle findButton(platform::WindowHandle browser, uint32_t id)
    {
        for (platform::WindowHandle c : platform::getChildren(browser))
            if (platform::equalsNoCase(platform::getClassName(c), "BUTTON") && platform::getControlId(c) == id)
                return c;
        return nullptr;
    }

    // The new button copies the style, size, row and font of a button already in the browser.
    // Without such a model none is made and the browser works as before.
    static bool addCreateButton(platform::WindowHandle browser)
    {
        using namespace platform;
        setWindowText(browser, fsText("Select directory"));
        if (WindowHandle ok = findButton(browser, IDOK))
            setWindowText(ok, fsText("OK"));
        if (WindowHandle cancel = findButton(browser, IDCANCEL))
            setWindowText(cancel, fsText("Cancel"));
        WindowHandle first = nullptr;
        for (WindowHandle c : getChildren(browser))
            if (equalsNoCase(getClassName(c), "BUTTON"))
                first = c; // children come front to back: the last is the first made
        if (!first)
            return false;
        const IRect r = getWindowRect(first);
        const IPoint topLeft = screenToClient(browser, {r.left, r.top});
        const auto* font = reinterpret_cast<const FontSpec*>(sendMessage(first, WM_GETFONT, 0, 0));
        const FontSpec fontCopy = font ? *font : FontSpec{};
        const bool hasFont = font != nullptr;
        // Placed at x = 10 in the model's row. A model 80 wide and 24 high at y = 300 gives
        // 10,300,90,324.
        WindowHandle button = createWindow(kButtonClass, fsText("Create"), getStyle(first), 0,
                                           {10, topLeft.y, 10 + r.right - r.left, topLeft.y + r.bottom - r.top},
                                           browser);
        if (!button)
            return false;
        if (hasFont)
            sendMessage(button, WM_SETFONT, WParam(&fontCopy), 1);
        // From here on the button's messages pass through createButtonProc(), which needs the
        // previous procedure for those it does not handle.
        previousButtonProc = setWindowProc(button, &createButtonProc);
        // selectionChanged() finds the button here to enable or disable it.
        setUserData(browser, button);
        return true;
    }

    // Acts on the mouse release: asks for a name, makes the folder and has the browser reopened on
    // it. The original procedure does not see that release. After a failure the browser stays
    // open, so the user can try another name.
    static platform::LResult createButtonProc(platform::WindowHandle button, uint32_t message, platform::WParam wParam,
                                              platform::LParam lParam)
    {
        using namespace platform;
        if (message != WM_LBUTTONUP)
            return callWindowProc(previousButtonProc, button, message, wParam, lParam);
        // The button lets go of the mouse, as its release would have.
        if (getCapture() == button)
            releaseCapture();
        WindowHandle browser = getParent(button);
        // The new folder goes inside the one the dialog shows, never inside
        // a folder it did not name (a blank one would be the root).
        if (currentFolderText.empty() || currentFolderText.front() != '/') {
            messageBox(button, translateText("No directory is selected to create the new one in."),
                       UController::getApplicationName().text(), MB_OK | MB_ICONERROR);
            return 0;
        }
        std::string answer;
        // A prompt that was cancelled leaves the browser and its selection unchanged.
        if (!textPrompt(button, fsText("Select/Create new directory"),
                        fsText("In directory:") + std::string("\n\n") + UFileSelector::createPrompt(currentFolderText),
                        answer))
            return 0;
        const std::string newPath = selectorJoin(currentFolderText, answer);
        FNFileSystem* files = FNFileSystem::instance();
        // Cleared because a refused name never reaches mkdir(), and an old error would then be
        // shown as the reason.
        errno = 0;
        // The name is checked first, so "..", or a name with a slash, cannot lead mkdir() out of
        // the folder shown. The process's file mode mask narrows the 0777.
        if (UFileSelector::isValidFolderName(answer) && ::mkdir(newPath.c_str(), 0777) == 0) {
            // The path and the flag are set before the browser is closed. Selection messages sent
            // while it closes are then ignored, and the next opening selects the new folder at the
            // same place.
            currentFolderText = newPath;
            reopenBrowser = true;
            const IRect r = getWindowRect(browser);
            rememberedPosition = {r.left, r.top};
            sendMessage(browser, WM_CLOSE, 0, 0);
            return 0;
        }
        // Saved at once, because the file system calls below may change errno.
        const int error = errno;
        FNPath probe(newPath.c_str(), kPathFile);
        // An invalid name is not looked up, so "." is reported as not valid and not as existing.
        const bool there = UFileSelector::isValidFolderName(answer) && (files->folderExists(&probe) || files->exists(&probe));
        std::string text = fillPlaceholder(
            translateText(there ? "The directory:\n%s\nalready exists!" : "The selected path:\n%s\nis not valid."),
            newPath.c_str()).text();
        // A name that could be a folder's was refused by the disk: say why.
        if (!there && error && error != EEXIST)
            text += std::string("\n") +
                    (error == EACCES || error == EPERM || error == EROFS
                         ? translateText("The folder it would go in is not writable.")
                         : std::strerror(error));
        messageBox(button, text, UController::getApplicationName().text(), MB_OK | MB_ICONERROR);
        return 0;
    }

    static int32_t browseCallback(platform::WindowHandle browser, uint32_t message, platform::LParam lParam, void* data)
    {
        using namespace platform;
        auto* s = static_cast<UFileSelector*>(data);
        if (message == BFFM_INITIALIZED) {
            // Just these two kinds offer the Create button, although run() sends other kinds to
            // this browser as well.
            if (s->kind == UFileSelector::kSelectFolder || s->kind == UFileSelector::kCreateFolder)
                addCreateButton(browser);
            if (reopenBrowser) {
                // Cleared at once: selection messages count again, and a cancel of this browser
                // ends the loop in runFolderDialog().
                reopenBrowser = false;
                const IRect r = getWindowRect(browser);
                moveWindow(browser, {rememberedPosition.x, rememberedPosition.y,
                                     rememberedPosition.x + r.right - r.left, rememberedPosition.y + r.bottom - r.top});
                browseSetSelection(browser, currentFolderText);
            } else if (s->startPath) {
                browseSetSelection(browser, startFolder(*s->startPath));
            }
            // What the browser shows selected now, also when nothing set it:
            // not the folder of an earlier opening.
            selectionChanged(browser, browseSelection(browser));
        } else if (message == BFFM_SELCHANGED && !reopenBrowser) {
            // A selection without a path counts as an empty one, which disables the Create button.
            const char* text = reinterpret_cast<const char*>(lParam);
            selectionChanged(browser, text ? text : "");
        }
        return 0;
    }

    // Keeps the folder in which the Create button will work and enables the button to match. An
    // empty selection or a CD-ROM drive disables it.
    static void selectionChanged(platform::WindowHandle browser, const std::string& folder)
    {
        using namespace platform;
        currentFolderText = folder;
        bool enable = !currentFolderText.empty();
        if (enable) {
            FNPath probe(currentFolderText.c_str(), kPathFolder);
            enable = FNFileSystem::instance()->getDriveFlags(&probe) != kDriveCdRom;
        }
        // Browsers without a Create button have no user data, and the button may already be gone
        // while its browser closes.
        if (auto button = static_cast<WindowHandle>(getUserData(browser)); button && isWindow(button))
            enableWindow(button, enable);
    }
};

// The limit counts characters, not bytes, so a character of several bytes is not split.
std::string UFileSelector::createPrompt(const std::string& folder)
{
    // Long folders show their first 48 characters and "..".
    size_t characters = 0, cut = 0;
    for (size_t i = 0; i < folder.size(); i = platform::nextCharBoundary(folder, i)) {
        if (characters == 48)
            cut = i;
        ++characters;
    }
    // A shortened text is 50 characters long, so cutting pays just beyond that. A folder of 50
    // characters is shown whole, and one of 51 becomes its first 48 and the dots.
    return characters > 50 ? folder.substr(0, cut) + ".." : folder;
}

// Accepts one path component: "a/b" and ".." are refused, ".x" passes. A null character is refused
// because it would cut the name short in the C call.
bool UFileSelector::isValidFolderName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Fills the spec, waits for the dialog and turns its answer into paths. typeIndex goes in as the
// preselected filter and comes out as the filter the user left selected.
bool UFileSelector::runOpenDialog()
{
    saving = 0;
    platform::FileDialogSpec spec;
    FileSelectorHooks::begin(*this, spec, "Select");
    std::vector<std::pair<std::string, std::string>> filters;
    // Must come before the filter index is set, since it may move typeIndex from -1 to the
    // combined entry.
    buildOpenFilters(filters);
    for (auto& f : filters)
        spec.filters.push_back({f.first, f.second});
    if (startPath) {
        spec.initialFolder = FileSelectorHooks::startFolder(*startPath);
        if (startPath->getKind() == kPathFile)
            spec.fileName = startPath->getName().text();
    }
    spec.flags = platform::OFN_ENABLESIZING | platform::OFN_EXPLORER | platform::OFN_FILEMUSTEXIST |
                 platform::OFN_PATHMUSTEXIST | platform::OFN_ENABLEHOOK | platform::OFN_HIDEREADONLY;
    if (kind == kOpenFiles)
        spec.flags |= platform::OFN_ALLOWMULTISELECT;
    // -1 still, without a combined entry: "Any Type", right after the types.
    const int32_t typeCount = fileTypes ? fileTypes->count() : 0;
    // Counted from 1. With three types, index 1 gives filter 2, and both -1 and the combined
    // entry's 3 give filter 4, the one right after the types.
    spec.filterIndex = (typeIndex < 0 ? typeCount : typeIndex) + 1;
    spec.hook = &FileSelectorHooks::openHook;
    spec.data = this;
    // Stays set if the dialog is cancelled, which finish() reads as a cancel.
    resultPending = true;
    if (platform::getOpenFileName(spec)) {
        resultPending = false;
        typeIndex = spec.filterIndex - 1;
        // The entry right after the types goes back to -1, so the next run works out its default
        // again from the list it then has.
        if (typeIndex == typeCount)
            typeIndex = -1;
        // Several names come separately from their folder and are joined here. They are added in
        // sorted order, not in the order in which they were picked.
        if (kind == kOpenFiles && !spec.names.empty()) {
            bool first = true;
            for (const std::string& name : spec.names) {
                const std::string joined = selectorJoin(spec.folder, name);
                auto* path = new FNPath(joined.c_str(), kPathFile);
                results.addSorted(path);
                path->release();
                // "OkClicked" goes out once for the whole selection and carries no path.
                if (first)
                    sendSelectorMessage("OkClicked", nullptr, nullptr, false);
                first = false;
            }
        } else {
            auto* path = new FNPath(spec.fileName.c_str(), kPathFile);
            // A chosen type sets the path's type and extension. The combined entry and "Any Type"
            // have none, so the name stays as the dialog gave it.
            if (kind == kOpenFile) {
                fileType = getFileType(spec.filterIndex - 1);
                if (fileType) {
                    path->setFileType(*fileType);
                    path->addExtension(true);
                }
            }
            results.append(path);
            sendSelectorMessage("OkClicked", path, nullptr, false);
            path->release();
        }
    }
    return FileSelectorHooks::finish(*this);
}

// Works like the open dialog, but maps filters to types through shownTypes, completes the name
// with the type's extension and asks before an existing file is replaced.
bool UFileSelector::runSaveDialog()
{
    saving = 1;
    platform::FileDialogSpec spec;
    FileSelectorHooks::begin(*this, spec, "Save");
    if (startPath) {
        spec.initialFolder = FileSelectorHooks::startFolder(*startPath);
        if (startPath->getKind() == kPathFile) {
            FString name;
            // The extension is left off because the type chosen in the dialog supplies it
            // afterwards.
            startPath->getNameWithoutExtension(name);
            spec.fileName = name.text();
        }
    }
    fileType = getFileType(typeIndex);
    // An index outside the list falls back to the first type.
    if (!fileType) {
        typeIndex = 0;
        fileType = getFileType(0);
    }
    std::vector<std::pair<std::string, std::string>> filters;
    // Has to be filled before the dialog opens, because the hook reads shownTypes on each change
    // of type.
    buildSaveFilters(filters, shownTypes);
    for (auto& f : filters)
        spec.filters.push_back({f.first, f.second});
    // The preselected type's own entry; a type left out preselects the first.
    spec.filterIndex = 1;
    // With shownTypes {0, 2} and typeIndex 2, the match is at position 1, so filter 2 is
    // preselected.
    for (size_t i = 0; i < shownTypes.size(); ++i)
        if (shownTypes[i] == typeIndex)
            spec.filterIndex = int32_t(i) + 1;
    spec.flags = platform::OFN_ENABLESIZING | platform::OFN_EXPLORER | platform::OFN_ENABLEHOOK |
                 platform::OFN_HIDEREADONLY;
    spec.hook = &FileSelectorHooks::saveHook;
    spec.data = this;
    fileType = getFileType(0);
    resultPending = true;
    if (platform::getSaveFileName(spec)) {
        auto* path = new FNPath(spec.fileName.c_str(), kPathFile);
        FNFileSystem* files = FNFileSystem::instance();
        // Resolved first, so that the extension and the question about replacing apply to the
        // target.
        files->resolveShortcut(path);
        const int32_t entry = spec.filterIndex - 1;
        // The type is null when the dialog had no filters to offer, and the name then stays as
        // typed.
        fileType = entry >= 0 && entry < int32_t(shownTypes.size()) ? getFileType(shownTypes[entry]) : nullptr;
        if (fileType) {
            path->setFileType(*fileType);
            path->addExtension(false);
        }
        // The check comes after the extension was added, since the dialog saw the name without it:
        // for "song" saved as wav, the file that matters is song.wav. A No leaves the results
        // empty, and finish() then reports a cancel.
        if (files->exists(path)) {
            const std::string question = fsText("Do you want to replace ") + path->getName().text() + "?";
            platform::WindowHandle owner = fsController() ? fsController()->getFrameWindowHandle() : nullptr;
            if (platform::messageBox(owner, question, UController::getApplicationName().text(),
                                     platform::MB_YESNO | platform::MB_ICONWARNING) == platform::IDYES)
                results.append(path);
        } else {
            results.append(path);
        }
        // begin() emptied the list, so a count above zero means this path was accepted.
        if (results.count() > 0) {
            resultPending = false;
            sendSelectorMessage("OkClicked", path, nullptr, false);
        }
        path->release();
    }
    return FileSelectorHooks::finish(*this);
}

// No view is embedded in the folder browser, so this method does not go through finish().
bool UFileSelector::runFolderDialog()
{
    platform::BrowseSpec spec;
    FileSelectorHooks::begin(*this, spec, "Select directory");
    spec.flags = platform::BIF_RETURNONLYFSDIRS;
    spec.callback = &FileSelectorHooks::browseCallback;
    spec.data = this;
    bool chosen = false;
    // The Create button closes the browser without a choice but with reopenBrowser set, which
    // leads to another round. A plain cancel leaves the flag off and ends the loop.
    for (;;) {
        chosen = platform::browseForFolder(spec);
        if (chosen || !reopenBrowser)
            break;
    }
    reopenBrowser = false;
    if (chosen) {
        auto* path = new FNPath(spec.path.c_str(), kPathFolder);
        results.append(path);
        path->release();
    }
    return chosen;
}

// Runs the dialog for the kind and returns the number of chosen paths, 0 after a cancel. The
// caller's start path takes precedence; otherwise the folder stored for the type's extension is
// used.
int32_t UFileSelector::run()
{
    results.setOwnership(CmContainer::kShared);
    // The folder last used for the selected type, when the caller names no start.
    static FNPath remembered(kPathFolder);
    // Stays empty when the caller gave a start path or no type is selected, and then no folder is
    // stored at the end either.
    std::string key;
    FNPath* callerStart = startPath;
    if (!startPath)
        if (FFileType* type = getFileType(typeIndex)) {
            key = type->getExtension().text();
            if (remembered.loadDefaultPath(key.c_str()))
                startPath = &remembered;
        }
    switch (kind) {
    case kOpenFile:
    case kOpenFiles:
        runOpenDialog();
        break;
    case kSaveFile:
        runSaveDialog();
        break;
    default:
        runFolderDialog();
        break;
    }
    // startPath may point to the static path above. Putting the caller's value back, often null,
    // makes the next run look up the folder afresh.
    startPath = callerStart;
    // Just the open dialogs store a folder; a save dialog reads it. The key is that of the type
    // selected before the dialog opened, even if the user changed the filter.
    if ((kind == kOpenFile || kind == kOpenFiles) && !key.empty() && results.count() > 0) {
        // Works on a copy, so the path in the results keeps its file name. From /a/b.wav the
        // stored folder is /a.
        FNPath folder(*getPath(0));
        folder.ascend();
        folder.storeDefaultPath(key.c_str());
    }
    // Activation goes back to the parent window after the dialog has closed, or to the frame
    // window when there is no parent with a native handle.
    if (parentWindow && parentWindow->getHandle())
        platform::setActiveWindow(parentWindow->getHandle());
    else if (fsController() && fsController()->getFrameWindowHandle())
        platform::setActiveWindow(fsController()->getFrameWindowHandle());
    return results.count();
}

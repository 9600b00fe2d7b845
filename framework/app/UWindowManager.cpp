/*
 * Keeps the process-wide registry of window factories and the lists of layouts and workspaces, and
 * drives them from menus, commands and settings files. Commands and menu tags arrive in notify and
 * end in methods that capture or restore a layout, after which the menus are rebuilt. A workspace
 * is a layout with a flag, and leaving an unlocked active one captures the screen into it first.
 * The active workspace and the current layout are plain pointers into the lists, so code that
 * replaces or removes an entry must also correct them. The manager is made on first use, but
 * answers commands and handles its settings file only after install.
 */
#include "framework/app/UWindowManager.h"


#include <cstring>
#include <new>

#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/UNewLayoutDialog.h"
#include "framework/app/UWindowLayout.h"
#include "framework/core/CmClassRecord.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FInitializer.h"
#include "framework/core/FStream.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FHostService.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/skin/UIElement.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UMenuBar.h"
#include "framework/gui/window/UWindow.h"
#include "framework/persistence/FXmlArchive.h"

CM_REGISTER_CLASS(UWindowManager);

namespace {

// The manager can exist long before it is installed, because each factory's constructor asks for
// it. The two are therefore tracked apart.
UWindowManager* theManager = nullptr;
bool installed = false;

constexpr const char* kWorkspaces = "Workspaces";
constexpr const char* kWindowLayout = "Window Layout";

// The names are matched as text in interpretWorkspaceCommand, and fillWorkspacesMenu builds
// "Workspace 1" to "Workspace 9" itself. A name changed here has to be changed there too.
const GCommandManager::TableEntry kCommands[] = {
    {kWorkspaces, "New", UKeyCode(0, 24, 4)},
    {kWorkspaces, "Lock/Unlock Active Workspace", UKeyCode(0, 24, 2)},
    {kWorkspaces, "Organize", UKeyCode('W', 0, 0)},
    {kWorkspaces, "Workspace 1", UKeyCode(0, 25, 2)},
    {kWorkspaces, "Workspace 2", UKeyCode(0, 26, 2)},
    {kWorkspaces, "Workspace 3", UKeyCode(0, 27, 2)},
    {kWorkspaces, "Workspace 4", UKeyCode(0, 28, 2)},
    {kWorkspaces, "Workspace 5", UKeyCode(0, 29, 2)},
    {kWorkspaces, "Workspace 6", UKeyCode(0, 30, 2)},
    {kWorkspaces, "Workspace 7", UKeyCode(0, 31, 2)},
    {kWorkspaces, "Workspace 8", UKeyCode(0, 32, 2)},
    {kWorkspaces, "Workspace 9", UKeyCode(0, 33, 2)},
};

// Accepts any index. Many callers rely on -1, the result of a failed search, giving null here.
UWindowLayout* layoutAt(const CmLinkedList& list, int32_t index)
{
    return index >= 0 && index < list.count() ? static_cast<UWindowLayout*>(list.at(index)) : nullptr;
}

// A copy of the layout with the workspace flag set or cleared (the caller's reference).
UWindowLayout* copyAs(const UWindowLayout& layout, bool workspace)
{
    auto* copy = new (std::nothrow) UWindowLayout(layout);
    // Null after a failed allocation; callers may pass that straight on to appendTo, which takes
    // it as a failure.
    if (copy)
        copy->setFlag(UWindowLayout::kWorkspace, workspace);
    return copy;
}

// Uses up the caller's reference in every case, as UWindowLayout::addState does. A null layout
// gives false, so the result of an allocation needs no separate test.
bool appendTo(CmLinkedList& list, UWindowLayout* layout)
{
    if (layout && list.append(layout))
        return true;
    if (layout)
        layout->release();
    return false;
}

void restoreLayoutsInto(FAttributes& a, CmLinkedList& list)
{
    // Adds to what the list already holds; callers empty it first. The cursor is rewound so that
    // reading the same set twice finds all its layouts again.
    a.resetListCursor("Layouts");
    while (FAttributes* set = a.nextFromSubList("Layouts")) {
        auto* layout = new (std::nothrow) UWindowLayout();
        if (layout) {
            layout->restoreAttributes(*set);
            appendTo(list, layout);
        }
        set->release();
        if (!layout)
            break;
    }
}

void storeLayoutsInto(FAttributes& a, const CmLinkedList& list)
{
    for (int32_t i = 0; i < list.count(); ++i)
        a.storeToSubList("Layouts", list.at(i));
}

bool applicationBindsCommands()
{
    // Decides how menu entries are made: as command items if the application object is a
    // GApplication, otherwise as plain items that report a tag to the manager.
    FHostApplication* host = getHostApplication();
    CmObject* application = host ? host->getApplicationObject() : nullptr;
    return application && application->isTypeOf("GApplication");
}

// The number after the prefix of a command name; none when no digit follows
// (the number is then no number at all, not whatever was left in memory).
bool numberAfter(const FString& name, size_t offset, int32_t& number)
{
    // The offset skips the prefix and its blank: for "Workspace 3" and offset 10 the scan starts
    // at "3". A bare "Workspace" has 9 characters and is refused before the pointer is moved past
    // its end.
    if (size_t(name.length()) < offset)
        return false;
    return scanSkinInt(name.text() + offset, number);
}

UMenuItem* workspacesMenuOfInstalledManager()
{
    UWindowManager* manager = UWindowManager::peekInstance();
    return UWindowManager::isInstalled() && manager ? manager->createWorkspacesMenu() : nullptr;
}

void menuGone(UMenu* menu)
{
    // Looks without creating: a menu that dies after the manager must not bring a new one to life.
    if (UWindowManager* manager = UWindowManager::peekInstance())
        manager->removeMenu(menu);
}

bool registerWindowManagerDefaults()
{
    if (FDefaultPool* pool = getDefaultPool()) {
        int32_t value = 0;
        // Written only if absent, so a value already in the defaults is kept.
        if (!pool->findInt(UWindowManager::kDefaultsGroup, "Keep Open", value))
            pool->setInt(UWindowManager::kDefaultsGroup, "Keep Open", 1);
    }
    return true;
}

bool deleteWindowManager()
{
    UWindowManager::destroyInstance();
    return true;
}

FInitializer windowManagerStartup(&registerWindowManagerDefaults, "UWindowManager");
// The GUI's teardown deletes the manager with the windows' controller still there.
FTerminator windowManagerEnd(&deleteWindowManager, "UWindowManager");

} // namespace

// ---- UWindowFactory ----

UWindowFactory::UWindowFactory() { UWindowManager::instance()->addFactory(this); }

// The base makes no window, and restoreWindow then returns null. A factory has to override at
// least one of the two to bring windows back.
UWindow* UWindowFactory::createWindow(CmObject*) { return nullptr; }

UWindow* UWindowFactory::restoreWindow(FAttributes& attributes, CmObject* context)
{
    UWindow* window = createWindow(context);
    if (!window)
        return nullptr;
    // The window's own setting is remembered, because offscreen drawing is forced on while the
    // attributes are applied and put back afterwards.
    const bool offscreen = window->isOffscreenDrawn();
    window->setOffscreenDrawn(true);
    window->restoreAttributes(attributes);
    window->setStateFrozen(true);
    window->setOffscreenDrawn(offscreen);
    // A window that normally draws directly is redrawn once its setting is back, so it appears
    // with the restored content.
    if (!offscreen)
        window->redraw(false);
    window->show();
    return window;
}

// The default stores whatever the window writes about itself. A false result, also for a null
// window, makes capture leave the window out.
bool UWindowFactory::saveWindowState(UWindow* window, FAttributes& attributes, CmObject*)
{
    return window && window->storeAttributes(attributes);
}

// ---- the process-wide manager ----

UWindowManager::UWindowManager()
{
    globalLayouts.setOwnership(CmContainer::kOwned);
    workspaces.setOwnership(CmContainer::kOwned);
    projectLayouts.setOwnership(CmContainer::kOwned);
    factories.setOwnership(CmContainer::kShared);
}

UWindowManager::UWindowManager(const UWindowManager& other)
    : CmObject(other), flags(other.flags), storedWord(other.storedWord), globalLayouts(other.globalLayouts),
      workspaces(other.workspaces), projectLayouts(other.projectLayouts), factories(other.factories),
      layoutContext(other.layoutContext)
{
    // The two pointers must refer to entries of the copy's own lists, so they are found again by
    // position instead of being copied. Without an active workspace or current layout the index is
    // -1 and the pointer stays null. A pending reuse note is not carried over.
    activeWorkspace = layoutAt(workspaces, other.getActiveWorkspaceIndex());
    const int32_t current = other.currentLayout ? const_cast<UWindowManager&>(other).getCurrentLayoutIndex() : -1;
    currentLayout = layoutAt(getCurrentList(), current);
}

UWindowManager::~UWindowManager()
{
    // Only the process-wide manager takes itself out of the command handlers and clears the global
    // pointer; a copy that dies leaves both alone.
    if (theManager == this) {
        if (GCommandManager* commands = GCommandManager::getGlobal())
            commands->removeHandler(this);
        theManager = nullptr;
    }
    if (reusedWindow)
        reusedWindow->release();
}

UWindowManager* UWindowManager::instance()
{
    if (!theManager) {
        theManager = new UWindowManager();
        // A manager made again after the installation answers the commands too.
        if (installed)
            if (GCommandManager* commands = GCommandManager::getGlobal())
                commands->addHandler(theManager);
    }
    return theManager;
}

UWindowManager* UWindowManager::peekInstance() { return theManager; }

void UWindowManager::destroyInstance()
{
    if (theManager)
        theManager->release();
    theManager = nullptr;
}

void UWindowManager::install()
{
    if (installed)
        return;
    // The manager is fetched before the mark is set. In the other order instance would add a newly
    // made manager as a handler, and the call below would add it a second time.
    UWindowManager* manager = instance();
    installed = true;
    if (GCommandManager* commands = GCommandManager::getGlobal())
        commands->addHandler(manager);
    registerCommands();
    UMenuBar::setWorkspacesMenuHook(&workspacesMenuOfInstalledManager);
    UMenu::setDestroyHook(&menuGone);
    FDefaultPool::addLoadCallback(&UWindowManager::loadSettingsFile);
    FDefaultPool::addSaveCallback(&UWindowManager::saveSettingsFile);
}

void UWindowManager::registerCommands()
{
    if (GCommandManager* commands = GCommandManager::getGlobal())
        commands->addCommands(kCommands, int32_t(sizeof kCommands / sizeof kCommands[0]));
}

bool UWindowManager::isInstalled() { return installed; }

void UWindowManager::loadSettingsFile()
{
    // Loading may create the manager, whereas saving works only with one that exists: otherwise a
    // fresh, empty manager could be written over the stored layouts.
    if (installed)
        loadObjectFromFile(kSettingsFileName, kSettingsRootName, *instance());
}

void UWindowManager::saveSettingsFile()
{
    if (installed && theManager && !saveObjectToFile(kSettingsFileName, kSettingsRootName, *theManager, false))
        reportObjectFileNotSaved(kSettingsFileName);
}

// ---- factories ----

void UWindowManager::addFactory(UWindowFactory* factory)
{
    // The order of registration matters, since both searches below return the first factory that
    // fits.
    if (factory)
        factories.append(factory);
}

bool UWindowManager::removeFactory(UWindowFactory* factory) { return factory && factories.removeElement(factory); }

UWindowFactory* UWindowManager::getFactory(int32_t index) const
{
    return index >= 0 && index < factories.count() ? static_cast<UWindowFactory*>(factories.at(index)) : nullptr;
}

UWindowFactory* UWindowManager::findFactory(const char* id) const
{
    if (!id)
        return nullptr;
    for (int32_t i = 0; i < factories.count(); ++i) {
        auto* factory = static_cast<UWindowFactory*>(factories.at(i));
        const char* own = factory->getFactoryId();
        // A factory without an id is skipped here, but can still be found through
        // findFactoryOfWindow.
        if (own && std::strcmp(own, id) == 0)
            return factory;
    }
    return nullptr;
}

UWindowFactory* UWindowManager::findFactoryOfWindow(UWindow* window) const
{
    // The null test sits in the loop condition, so no factory is asked about a null window and the
    // result is null.
    for (int32_t i = 0; window && i < factories.count(); ++i) {
        auto* factory = static_cast<UWindowFactory*>(factories.at(i));
        if (factory->ownsWindow(window))
            return factory;
    }
    return nullptr;
}

void UWindowManager::removeMenu(UMenu* menu)
{
    if (menu)
        workspaceMenus.removeElement(menu);
}

// ---- flags ----

void UWindowManager::enable()
{
    // Not marked as modified: the enabled state is not among the options that storeAttributes
    // writes.
    flags |= kEnabled;
    updateMenus();
}

void UWindowManager::disable()
{
    flags &= ~kEnabled;
    updateMenus();
}

void UWindowManager::setUseLayoutIds(bool on)
{
    // The option changes which shortcut belongs to which workspace, so the menus have to be built
    // again.
    setFlag(kUseLayoutIds, on);
    updateMenus();
    setModified();
}

void UWindowManager::setUseProjectLayouts(bool on)
{
    setFlag(kUseProjectLayouts, on);
    // The current layout belongs to the list in use until now. After the switch another list may
    // be in use, so the pointer is dropped rather than looked up there.
    currentLayout = nullptr;
    updateMenus();
    setModified();
}

void UWindowManager::setRestoring(bool on)
{
    setFlag(kRestoring, on);
    // The manager's flag and the one of the window class must agree, so restores switch both
    // through this method and not through setFlag alone.
    UWindow::setLayoutRestoring(on);
}

void UWindowManager::changedAndModified()
{
    updateMenus();
    setModified();
}

// ---- layouts ----

int32_t UWindowManager::getLayoutCount() { return getCurrentList().count(); }

UWindowLayout* UWindowManager::getLayout(int32_t index) { return layoutAt(getCurrentList(), index); }

FString UWindowManager::getLayoutName(int32_t index)
{
    UWindowLayout* layout = getLayout(index);
    // Always gives a text fit for display, so the result alone does not tell a missing layout from
    // one with that very name.
    return layout ? layout->getName() : FString(translateText("Not found"));
}

int32_t UWindowManager::getLayoutId(int32_t index)
{
    UWindowLayout* layout = getLayout(index);
    // -1 also is the id of a layout that was never given one.
    return layout ? layout->getId() : -1;
}

int32_t UWindowManager::findLayoutIndex(UWindowLayout* layout) { return layout ? getCurrentList().indexOf(layout) : -1; }

// The first test matters: with no current layout, an index outside the list would give null on
// both sides and compare as equal.
bool UWindowManager::isCurrentLayout(int32_t index) { return currentLayout && getLayout(index) == currentLayout; }

int32_t UWindowManager::getCurrentLayoutIndex() { return currentLayout ? findLayoutIndex(currentLayout) : -1; }

void UWindowManager::setCurrentLayout(UWindowLayout* layout)
{
    // Choosing the same layout again leaves the settings unmodified and the menus untouched.
    if (layout == currentLayout)
        return;
    currentLayout = layout;
    changedAndModified();
}

// Makes a layout from the windows now open and gives the caller its reference. Null comes back
// only if the allocation fails.
UWindowLayout* UWindowManager::snapshot(const FString& name, int32_t id, int16_t layoutFlags, bool recordScreenSize)
{
    auto* layout = new (std::nothrow) UWindowLayout(name, layoutFlags);
    if (!layout)
        return nullptr;
    layout->setId(id);
    // The switch is put back to its earlier value, not just turned off, because activateWorkspace
    // calls this while it has the switch on. A snapshot taken with false keeps a screen size of 0
    // by 0 and is later restored unscaled.
    const bool recording = isRecordingScreenSize();
    setRecordScreenSize(recordScreenSize);
    layout->capture(layoutContext);
    setRecordScreenSize(recording);
    return layout;
}

bool UWindowManager::askName(UWindowLayout* layout, const char* title)
{
    auto* dialog = new (std::nothrow) UNewLayoutDialog(layout, translateText(title));
    // A dialog that could not be made counts as a cancelled one, so callers change nothing in
    // either case.
    if (!dialog)
        return false;
    dialog->runModal();
    const bool accepted = dialog->isAccepted();
    dialog->release();
    return accepted;
}

int32_t UWindowManager::newLayout(bool ask)
{
    const FString name = fillPlaceholder("Layout %d", getLayoutCount() + 1);
    // The windows are captured before the dialog opens, so the dialog itself cannot become part of
    // the new layout.
    UWindowLayout* layout = snapshot(name, -1, 0, false);
    if (!layout)
        return -1;
    if (ask && !askName(layout, "New Window Layout")) {
        layout->release();
        return -1;
    }
    // appendTo has already released the layout when it fails, so there is nothing to clean up
    // here.
    if (!appendTo(getCurrentList(), layout))
        return -1;
    currentLayout = layout;
    changedAndModified();
    // The result depends on the way of asking: after a dialog it is 1, otherwise the new index.
    // With two layouts present an unasked call makes "Layout 3" and returns 2.
    return ask ? 1 : getCurrentList().indexOf(layout);
}

bool UWindowManager::recaptureLayout()
{
    if (!currentLayout || !askName(currentLayout, "Recapture Layout"))
        return false;
    // Runs after the dialog has closed, and changes the layout in place, so pointers to it stay
    // valid.
    currentLayout->capture(layoutContext);
    changedAndModified();
    return true;
}

bool UWindowManager::restoreLayout(int32_t index)
{
    UWindowLayout* layout = getLayout(index);
    if (!layout)
        return false;
    if (layout != currentLayout)
        setCurrentLayout(layout);
    layout->restore(nullptr);
    // An unlocked active workspace takes over the arrangement just applied, as a copy under its
    // own name. A locked one keeps what it has stored.
    if (activeWorkspace && !activeWorkspace->isLocked()) {
        const int32_t position = workspaces.indexOf(activeWorkspace);
        if (UWindowLayout* copy = copyAs(*layout, true)) {
            copy->setName(activeWorkspace->getName());
            // Replacing drops the list's old entry, so the active pointer must move to the copy at
            // once. If the list refuses, the old workspace stays active and the copy is released.
            if (workspaces.replaceAt(position, copy))
                activeWorkspace = copy;
            else
                copy->release();
        }
    }
    changed();
    return true;
}

bool UWindowManager::removeLayout(int32_t index)
{
    UWindowLayout* layout = getLayout(index);
    if (!layout)
        return false;
    // Cleared before the removal, because the list owns the layout and may delete it, which would
    // leave the pointer dangling.
    if (layout == currentLayout)
        currentLayout = nullptr;
    getCurrentList().removeAt(index);
    changedAndModified();
    return true;
}

void UWindowManager::renameLayout(int32_t index, const FString& text)
{
    if (UWindowLayout* layout = getLayout(index)) {
        layout->setName(text);
        changedAndModified();
    }
}

void UWindowManager::setLayoutId(int32_t index, int32_t id)
{
    if (UWindowLayout* layout = getLayout(index)) {
        layout->setId(id);
        changedAndModified();
    }
}

bool UWindowManager::toggleLayoutLock(int32_t index)
{
    UWindowLayout* layout = getLayout(index);
    if (!layout)
        return false;
    // The lock of a layout shows in no workspace menu, so the menus are not rebuilt, unlike in
    // toggleWorkspaceLock.
    layout->setFlag(UWindowLayout::kLocked, !layout->isLocked());
    setModified();
    changed();
    return true;
}

bool UWindowManager::layoutToWorkspace(int32_t index)
{
    UWindowLayout* layout = getLayout(index);
    // The workspace is an independent copy: changing it later does not alter the layout it came
    // from. A failed copy gives null, which appendTo turns into false.
    if (!layout || !appendTo(workspaces, copyAs(*layout, true)))
        return false;
    changedAndModified();
    return true;
}

int32_t UWindowManager::findIndexById(int32_t id, bool inWorkspaces)
{
    CmLinkedList& list = inWorkspaces ? workspaces : getCurrentList();
    // Ids need not be unique; the first match wins. When nothing matches, restoreLayout and
    // activateWorkspace take the -1 as an index without an entry and do nothing.
    for (int32_t i = 0; i < list.count(); ++i)
        if (static_cast<UWindowLayout*>(list.at(i))->getId() == id)
            return i;
    return -1;
}

// ---- workspaces ----

UWindowLayout* UWindowManager::getWorkspace(int32_t index) const { return layoutAt(workspaces, index); }

int32_t UWindowManager::getActiveWorkspaceIndex() const
{
    // -1 without an active workspace, which toggleWorkspaceLock and storeProjectLayouts can both
    // take as it is.
    return activeWorkspace ? workspaces.indexOf(activeWorkspace) : -1;
}

int32_t UWindowManager::getWorkspaceId(int32_t index) const
{
    UWindowLayout* w = getWorkspace(index);
    return w ? w->getId() : -1;
}

FString UWindowManager::getWorkspaceName(int32_t index) const
{
    UWindowLayout* w = getWorkspace(index);
    return w ? w->getName() : FString(translateText("Not found"));
}

int32_t UWindowManager::newWorkspace(bool ask)
{
    // The count before the append serves twice: with two workspaces present the new one is named
    // "Workspace 3" and its index, the result, is 2.
    const int32_t n = workspaces.count();
    const FString name = fillPlaceholder(translateText("Workspace %d"), n + 1);
    // The layout is not captured, so the restore in activateWorkspace refuses it and the open
    // windows stay as they are. The new workspace thus begins with what is on screen and is filled
    // when it is left or locked.
    auto* layout = new (std::nothrow) UWindowLayout(name, UWindowLayout::kWorkspace);
    if (!layout)
        return -1;
    if (ask && !askName(layout, "New Workspace")) {
        layout->release();
        return -1;
    }
    if (!appendTo(workspaces, layout))
        return -1;
    setModified();
    activateWorkspace(workspaces.count() - 1);
    return n;
}

bool UWindowManager::activateWorkspace(int32_t index)
{
    UWindowLayout* chosen = getWorkspace(index);
    // Choosing the active workspace again does nothing while it is unlocked. If it is locked, its
    // stored arrangement is applied once more, which undoes changes made on screen since.
    if (!chosen || (chosen == activeWorkspace && !chosen->isLocked()))
        return false;
    setRecordScreenSize(true);
    // The workspace being left is captured first, as the restore below rearranges the very windows
    // it would record. A locked one is left with its stored arrangement.
    if (activeWorkspace && activeWorkspace != chosen && !activeWorkspace->isLocked()) {
        const int32_t position = workspaces.indexOf(activeWorkspace);
        UWindowLayout* fresh =
            snapshot(activeWorkspace->getName(), activeWorkspace->getId(), UWindowLayout::kWorkspace, true);
        // From here the old pointer may refer to a deleted layout, since the list has dropped it.
        // Nothing may read activeWorkspace before the assignment below.
        if (fresh && !workspaces.replaceAt(position, fresh))
            fresh->release();
    }
    activeWorkspace = chosen;
    // The result is not checked: a workspace that holds no arrangement yet becomes active all the
    // same.
    chosen->restore(layoutContext);
    updateMenus();
    setRecordScreenSize(false);
    return true;
}

bool UWindowManager::toggleWorkspaceLock(int32_t index)
{
    UWindowLayout* w = getWorkspace(index);
    if (!w)
        return false;
    // Unlocking, and locking a workspace that is not active, only flips the flag. Locking the
    // active one replaces it by a fresh capture, so that the lock holds what is on screen now and
    // not what was stored when it was last left.
    if (w->isLocked() || w != activeWorkspace) {
        w->setFlag(UWindowLayout::kLocked, !w->isLocked());
    } else {
        UWindowLayout* fresh =
            snapshot(w->getName(), w->getId(), UWindowLayout::kWorkspace | UWindowLayout::kLocked, true);
        // The list entry has been replaced, so the active pointer follows. If no capture could be
        // made or stored, the workspace stays unlocked.
        if (fresh && workspaces.replaceAt(index, fresh))
            activeWorkspace = fresh;
        else if (fresh)
            fresh->release();
    }
    updateMenus();
    return true;
}

bool UWindowManager::removeWorkspace(int32_t index)
{
    UWindowLayout* w = getWorkspace(index);
    // The active workspace cannot be removed; another must be activated first. This differs from
    // removeLayout, which removes the current layout and clears the pointer.
    if (!w || w == activeWorkspace)
        return false;
    workspaces.removeAt(index);
    changedAndModified();
    return true;
}

void UWindowManager::renameWorkspace(int32_t index, const FString& text)
{
    if (UWindowLayout* w = getWorkspace(index)) {
        w->setName(text);
        changedAndModified();
    }
}

void UWindowManager::setWorkspaceId(int32_t index, int32_t id)
{
    if (UWindowLayout* w = getWorkspace(index)) {
        w->setId(id);
        changedAndModified();
    }
}

bool UWindowManager::workspaceToLayout(int32_t index)
{
    UWindowLayout* w = getWorkspace(index);
    if (!w)
        return false;
    UWindowLayout* added = nullptr;
    // A workspace that is locked or not active has its valid arrangement in the list, so a copy
    // without the workspace flag is enough.
    if (w != activeWorkspace || w->isLocked())
        added = copyAs(*w, false);
    else
        // The active workspace's stored arrangement may be stale.
        added = snapshot(w->getName(), w->getId(), 0, false);
    if (!appendTo(getCurrentList(), added))
        return false;
    changedAndModified();
    return true;
}

// ---- projects ----

void UWindowManager::resetWorkspaces(CmLinkedList* source)
{
    workspaces.removeAll();
    // Emptying the list invalidates the pointer, so it is cleared before anything else can use it.
    activeWorkspace = nullptr;
    if (source && source->count() > 0) {
        for (int32_t i = 0; i < source->count(); ++i)
            if (CmObject* layout = source->at(i)) {
                // The given layouts are shared with the source, not copied. appendTo uses up one
                // reference per layout, so one is added for it.
                layout->addRef();
                appendTo(workspaces, static_cast<UWindowLayout*>(layout));
            }
    } else if (isAutoInstantiating() && globalLayouts.count() > 0) {
        for (int32_t i = 0; i < globalLayouts.count(); ++i)
            appendTo(workspaces, copyAs(*layoutAt(globalLayouts, i), true));
    } else {
        appendTo(workspaces, new (std::nothrow) UWindowLayout(FString("Main"), UWindowLayout::kWorkspace));
    }
    // The first workspace becomes active without a restore, so the windows on screen are not
    // touched.
    activeWorkspace = getWorkspace(0);
    // The current layout may sit in the project list, which is emptied next.
    if (useProjectLayouts() && currentLayout) {
        currentLayout = nullptr;
        setModified();
    }
    projectLayouts.removeAll();
    for (int32_t i = 0; i < globalLayouts.count(); ++i) {
        CmObject* layout = globalLayouts.at(i);
        // The project list shares the global layouts at first: until restoreProjectLayouts puts
        // others in their place, renaming one shows in both lists.
        layout->addRef();
        if (!projectLayouts.append(layout))
            layout->release();
    }
    updateMenus();
}

void UWindowManager::autoInstantiate()
{
    if (!isAutoInstantiating() || workspaces.count() != 1 || globalLayouts.count() <= 1)
        return;
    // The one workspace present stands for the first global layout, so copying starts at the
    // second: three global layouts and one workspace end as three workspaces.
    for (int32_t i = 1; i < globalLayouts.count(); ++i)
        appendTo(workspaces, copyAs(*layoutAt(globalLayouts, i), true));
}

bool UWindowManager::storeProjectLayouts(FAttributes& a)
{
    auto* spaces = new (std::nothrow) FAttributes();
    auto* presets = new (std::nothrow) FAttributes();
    // Both sets are made before anything is stored, so a failed allocation leaves the caller's
    // attributes unchanged.
    if (!spaces || !presets) {
        if (spaces)
            spaces->release();
        if (presets)
            presets->release();
        return false;
    }
    // Stored as -1 when no workspace is active; on reading, getWorkspace turns that back into
    // null.
    spaces->setInt("Active Workspace Index", getActiveWorkspaceIndex());
    storeLayoutsInto(*spaces, workspaces);
    storeLayoutsInto(*presets, getCurrentList());
    a.setObject("Workspaces", spaces, true);
    a.setObject("Project Layouts", presets, true);
    return true;
}

bool UWindowManager::restoreProjectLayouts(FAttributes& a)
{
    FAttributes* spaces = a.getAttributes("Workspaces");
    // Without this entry nothing has been changed yet, and the workspaces present stay in use.
    if (!spaces)
        return false;
    workspaces.removeAll();
    activeWorkspace = nullptr;
    restoreLayoutsInto(*spaces, workspaces);
    // If the index is missing or beyond the restored list, no workspace is active afterwards. None
    // is activated on screen here either; only the pointer is set.
    int32_t active = -1;
    if (spaces->getInt32("Active Workspace Index", active))
        activeWorkspace = getWorkspace(active);
    // Without a "Project Layouts" entry the project list and the current layout stay as they are.
    if (FAttributes* presets = a.getAttributes("Project Layouts")) {
        projectLayouts.removeAll();
        restoreLayoutsInto(*presets, projectLayouts);
        if (currentLayout) {
            currentLayout = nullptr;
            changedAndModified();
        }
    }
    autoInstantiate();
    updateMenus();
    return true;
}

// ---- capture and restore for other code ----

UWindowLayout* UWindowManager::captureNewLayout(CmObject* context)
{
    auto* layout = new (std::nothrow) UWindowLayout();
    if (!layout)
        return nullptr;
    // The windows are captured together with the screen size, so the result can be scaled down on
    // a smaller screen. The caller owns the returned layout.
    setRecordScreenSize(true);
    layout->capture(context);
    setRecordScreenSize(false);
    return layout;
}

bool UWindowManager::applyLayout(CmObject* context, CmObject* object)
{
    auto* layout = cmCast<UWindowLayout>(object);
    if (!layout)
        return false;
    setRecordScreenSize(true);
    // False also for a layout without an arrangement, or if another restore is running; no window
    // is changed then.
    const bool done = layout->restore(context);
    setRecordScreenSize(false);
    return done;
}

bool UWindowManager::showWindowFromLayout(UWindow* window, CmObject* context, CmObject* object)
{
    // The result tells whether the placement came from the layout. If not, the window is still
    // shown and brought to the front where it is, so false does not mean that it stayed hidden.
    if (auto* layout = cmCast<UWindowLayout>(object)) {
        setRecordScreenSize(true);
        const bool done = layout->restoreWindow(context, window);
        setRecordScreenSize(false);
        if (done)
            return true;
    }
    if (window) {
        window->show();
        window->toFront();
    }
    return false;
}

UWindowLayout* UWindowManager::readLayout(FArchive& archive)
{
    CmLinkedList list;
    list.setOwnership(CmContainer::kOwned);
    FStream* stream = archive.getStream();
    // The index of the wanted layout follows the list in the stream, so the whole list has to be
    // read before one can be picked.
    int32_t position = -1;
    if (!readLayoutList(archive, list) || !stream || !stream->readInt32(&position))
        return nullptr;
    UWindowLayout* layout = layoutAt(list, position);
    if (layout)
        layout->addRef();
    return layout;
}

void UWindowManager::setReused(UWindow* window, CmObject* state)
{
    // The new window is referenced before the old one is released, so noting the same window again
    // cannot delete it. The state gets no reference: it is only compared by address, and must
    // outlive the note.
    if (window)
        window->addRef();
    if (reusedWindow)
        reusedWindow->release();
    reusedWindow = window;
    reusedState = state;
}

UWindow* UWindowManager::takeReusedWindow(CmObject* state)
{
    // A note for another state stays in place, so it waits for the right one to come along.
    if (!reusedWindow || state != reusedState)
        return nullptr;
    // The note's reference passes to the caller, who has to release it. The note is cleared before
    // the checks, so each one is used at most once.
    UWindow* window = reusedWindow;
    reusedWindow = nullptr;
    reusedState = nullptr;
    // A window closed since the note was made no longer stands for the state.
    UDesktop* desktop = UDesktop::getInstance();
    const int32_t plane = desktop ? desktop->findPlaneOf(window) : -1;
    // Also taken when there is no desktop: the window is then in no plane, and the reference is
    // dropped instead of handed on.
    if (plane != UDesktop::kDocPlane && plane != UDesktop::kPanelPlane) {
        window->release();
        return nullptr;
    }
    return window;
}

// ---- menus ----

UMenu* UWindowManager::createWorkspacesMenu()
{
    auto* menu = new (std::nothrow) UMenu(translateText("Workspaces"), UMenuItem::kNoTidy);
    if (!menu)
        return nullptr;
    fillWorkspacesMenu(menu);
    // Remembered so that updateMenus can refill it; the destroy hook set in install takes it out
    // again when the menu goes.
    workspaceMenus.append(menu);
    return menu;
}

void UWindowManager::fillWorkspacesMenu(UMenu* menu)
{
    if (!menu)
        return;
    const bool bind = applicationBindsCommands();
    // Prefers a command item. If the application binds no commands, the entry has none, or the
    // menu could not make one, a plain item sends its tag to this manager as "MenuSelect".
    auto add = [&](const char* title, int32_t tag, const char* command) -> UMenuItem* {
        if (bind && command)
            if (UMenuItem* item = menu->addCommandItem(kWorkspaces, command, title, -1, tag))
                return item;
        return menu->addItem(title, tag, this);
    };
    UMenuItem* lock = add(translateText(activeWorkspace && activeWorkspace->isLocked() ? "Unlock Active Workspace"
                                                                                      : "Lock Active Workspace"),
                          kTagLockWorkspace, "Lock/Unlock Active Workspace");
    // The entry stays visible but greyed when there is no workspace to lock.
    if (lock && !activeWorkspace)
        lock->setEnabled(false);
    add(translateText("New Workspace"), kTagNewWorkspace, "New");
    add(translateText("Organize..."), kTagOrganize, "Organize");
    menu->addItem(UMenuItem::kSeparatorTitle);
    for (int32_t i = 0; i < workspaces.count(); ++i) {
        const int32_t c = i + 1;
        // After the last listed workspace a single "More..." opens the organizer, through the same
        // tag as "Organize...".
        if (c > kListedWorkspaces) {
            add(translateText("More..."), kTagOrganize, nullptr);
            break;
        }
        UWindowLayout* w = layoutAt(workspaces, i);
        // A dot marks a locked workspace: the second one appears as "(2) - Name", or as "(2.) -
        // Name" when locked.
        FString title = fillPlaceholder(w->isLocked() ? "(%d.) - " : "(%d) - ", c);
        title.append(w->getName().text());
        // The shortcut must follow the rule by which interpretWorkspaceCommand resolves it. With
        // ids in use, a workspace at position 2 with id 5 gets "Workspace 5"; otherwise it gets
        // "Workspace 2". Numbers outside 1 to 9 have no command and leave a plain item.
        const int32_t shortcut = useLayoutIds() ? w->getId() : c;
        FString command;
        if (shortcut >= 1 && shortcut <= 9)
            command = fillPlaceholder("Workspace %d", shortcut);
        // menuSelect gets the index back by subtracting kTagFirstWorkspace, so that tag has to
        // come directly after kTagNewWorkspace.
        UMenuItem* item = add(title.text(), c + kTagNewWorkspace, command.length() ? command.text() : nullptr);
        if (item && w == activeWorkspace)
            item->setChecked(true);
    }
}

FString UWindowManager::composeWindowMenuTitle() const
{
    FString title(translateText("Window"));
    // For a locked second workspace the title reads "Window (2.)", and "Window (2)" when it is
    // unlocked. While disabled, or without an active workspace, it is the bare word.
    if (activeWorkspace && isEnabled())
        title.append(fillPlaceholder(activeWorkspace->isLocked() ? " (%d.)" : " (%d)", getActiveWorkspaceIndex() + 1)
                         .text());
    return title;
}

void UWindowManager::updateMenus()
{
    // Before installation neither menus nor observers are touched, so methods may call this at any
    // time.
    if (!installed)
        return;
    for (int32_t i = 0; i < workspaceMenus.count(); ++i) {
        // The menu objects stay and only their items are made again, so the menu bars that hold
        // them need no change. While disabled they are left empty.
        auto* menu = static_cast<UMenu*>(workspaceMenus.at(i));
        menu->removeAllItems();
        menu->setEnabled(isEnabled());
        if (isEnabled())
            fillWorkspacesMenu(menu);
    }
    const FString title = composeWindowMenuTitle();
    auto retitle = [&](UMenuBar* bar) {
        UWindowMenu* windowMenu = bar ? bar->getWindowMenu() : nullptr;
        // The title is set only if it differs, which avoids needless changes on the many calls
        // with the same workspace.
        if (windowMenu && std::strcmp(windowMenu->getTitle(), title.text()) != 0)
            windowMenu->setTitle(title.text());
    };
    UController* controller = UController::getInstance();
    // One menu bar with a window menu at the controller serves all windows. Where there is none,
    // each document window's own menu bar gets the title instead.
    if (controller && controller->getMenuBar() && controller->getMenuBar()->getWindowMenu()) {
        retitle(controller->getMenuBar());
    } else if (UDesktop* desktop = UDesktop::getInstance()) {
        for (UView* view : desktop->getPlane(UDesktop::kDocPlane)->getSubViews())
            retitle(static_cast<UWindow*>(view)->getMenu());
    }
    changed();
}

// ---- commands ----

void UWindowManager::interpretLayoutCommand(const FString& name)
{
    if (name.compare("New") == 0) {
        newLayout(true);
    } else if (name.compare("Recapture") == 0) {
        recaptureLayout();
    } else if (name.compare("Organize") == 0) {
        openOrganizer();
    } else if (std::strncmp(name.text(), "Layout", 6) == 0) {
        int32_t number = 0;
        // The number is a layout's id or its position counted from 1, depending on the option:
        // "Layout 3" means index 2 when ids are off. Zero and negative numbers are ignored.
        if (numberAfter(name, 7, number) && number > 0)
            restoreLayout(useLayoutIds() ? findIndexById(number, false) : number - 1);
    }
}

void UWindowManager::interpretWorkspaceCommand(const FString& name)
{
    if (name.compare("New") == 0) {
        newWorkspace(true);
    } else if (name.compare("Lock/Unlock Active Workspace") == 0) {
        // Without an active workspace the index is -1 and the call does nothing.
        toggleWorkspaceLock(getActiveWorkspaceIndex());
    } else if (name.compare("Organize") == 0) {
        openOrganizer();
    } else {
        int32_t number = 0;
        if (std::strncmp(name.text(), "Workspace", 9) != 0 || !numberAfter(name, 10, number))
            number = 0;
        int32_t position = 0;
        // Without a usable number the position stays 0, the first workspace. An id that matches
        // nothing gives -1 instead, and no workspace is activated.
        if (number > 0)
            position = useLayoutIds() ? findIndexById(number, true) : number - 1;
        activateWorkspace(position);
    }
}

void UWindowManager::menuSelect(int32_t tag)
{
    // Handles the items that carry a tag instead of a command. The layout and workspace ranges are
    // turned into list indexes; one beyond the end of the list is refused by the method called.
    if (tag == kTagNewLayout)
        newLayout(true);
    else if (tag == kTagOrganizeLayouts || tag == kTagOrganize)
        openOrganizer();
    else if (tag >= kTagFirstLayout && tag <= kTagLastLayout)
        restoreLayout(tag - kTagFirstLayout);
    else if (tag == kTagRecapture)
        recaptureLayout();
    else if (tag == kTagNewWorkspace)
        newWorkspace(true);
    else if (tag >= kTagFirstWorkspace && tag <= kTagLastWorkspace)
        activateWorkspace(tag - kTagFirstWorkspace);
    else if (tag == kTagLockWorkspace)
        toggleWorkspaceLock(getActiveWorkspaceIndex());
}

int32_t UWindowManager::notify(FMessage& message)
{
    if (!installed)
        return -1;
    if (message.isNamed("Interpret")) {
        // While disabled, commands give 0 and menu choices -1, and neither has any effect. The
        // result is 1 once a command of one of the two categories has been passed on, whether or
        // not it changed anything.
        if (!isEnabled())
            return 0;
        auto* action = cmCast<GAction>(message.getObjectAttribute("Action"));
        if (!action)
            return -1;
        if (action->getCategory().compare(kWindowLayout) == 0) {
            interpretLayoutCommand(action->getName());
            return 1;
        }
        if (action->getCategory().compare(kWorkspaces) == 0) {
            interpretWorkspaceCommand(action->getName());
            return 1;
        }
        return 0;
    }
    if (message.isNamed("MenuSelect")) {
        if (!isEnabled())
            return -1;
        menuSelect(int32_t(message.getIntAttribute("Tag")));
        return 1;
    }
    return 0;
}

// ---- stored forms ----

bool UWindowManager::storeAttributes(FAttributes& a)
{
    // Only the global layouts and the three options go into the settings. Workspaces and project
    // layouts are stored by storeProjectLayouts.
    storeLayoutsInto(a, globalLayouts);
    a.setInt("UseLayoutIDs", useLayoutIds() ? 1 : 0);
    a.setInt("UseProjectLayouts", useProjectLayouts() ? 1 : 0);
    a.setInt("AutoInstantiate", isAutoInstantiating() ? 1 : 0);
    return true;
}

bool UWindowManager::restoreAttributes(FAttributes& a)
{
    globalLayouts.setOwnership(CmContainer::kOwned);
    // Tested before the options are read, as the old flag tells which list the current layout is
    // in. If that is the global list, emptying it would leave the pointer dangling.
    if (!useProjectLayouts())
        currentLayout = nullptr;
    globalLayouts.removeAll();
    restoreLayoutsInto(a, globalLayouts);
    const struct
    {
        const char* key;
        int16_t bit;
    } options[] = {{"UseLayoutIDs", kUseLayoutIds},
                   {"UseProjectLayouts", kUseProjectLayouts},
                   {"AutoInstantiate", kAutoInstantiate}};
    for (const auto& o : options) {
        int32_t value = 0;
        // An option missing from the set keeps its present value, so settings that lack one do not
        // reset it.
        if (a.getInt32(o.key, value))
            setFlag(o.bit, value > 0);
    }
    updateMenus();
    return true;
}

bool UWindowManager::save(FArchive& archive)
{
    FStream* stream = archive.getStream();
    // Only the option bits are written, so passing states such as a running restore do not reach
    // the file. Load expects the same order: version, options, list, word.
    return stream && stream->writeInt32(1) && stream->writeInt16(int16_t(flags & kOptions)) &&
           writeLayoutList(archive, globalLayouts) && stream->writeInt16(storedWord);
}

bool UWindowManager::load(FArchive& archive)
{
    FStream* stream = archive.getStream();
    int32_t version = 0;
    if (!stream || !stream->readInt32(&version))
        return false;
    // An unknown version counts as success but changes nothing, and the rest of the data is left
    // unread.
    if (version != 1)
        return true;
    int16_t options = 0;
    if (!stream->readInt16(&options))
        return false;
    // Bit by bit, so the flags that are not options, such as the enabled one, keep their present
    // value.
    for (int16_t bit : {int16_t(kUseLayoutIds), int16_t(kUseProjectLayouts), int16_t(kAutoInstantiate)})
        setFlag(bit, options & bit);
    globalLayouts.setOwnership(CmContainer::kOwned);
    if (!useProjectLayouts())
        currentLayout = nullptr;
    globalLayouts.removeAll();
    // The result is kept until the end because the menus must be rebuilt even after a failed read:
    // the old layouts are already gone. The final word is read only if the list was.
    const bool listRead = readLayoutList(archive, globalLayouts);
    updateMenus();
    return listRead && stream->readInt16(&storedWord);
}

/*
 * Runs the application object: it starts and ends the program's shared services, answers the File
 * and Edit commands, opens and saves documents and keeps the menus up to date. Menu items are
 * bound to commands, whose actions come to notify as messages and go on through canInterpret and
 * interpret to the document methods or the current action processor. Changes of processor post an
 * update message that also returns to notify and refreshes the Undo and Redo titles. Settings
 * travel between the defaults pool and the members through installDefaults, readSettings and
 * storeSettings. Methods that return a document hand over a counted reference, which the caller
 * must release.
 */
#include "framework/app/GApplication.h"

#include "framework/app/GAction.h"
#include "framework/app/GActionProcessor.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/GEditController.h"
#include "framework/app/GPreferenceManager.h"
#include "framework/app/GRecentDocumentPaths.h"
#include "framework/core/CmClassRecord.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FFileType.h"
#include "framework/core/FInitializer.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FFileSystem.h"
#include "framework/persistence/FNFileSystem.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UMenuBar.h"
#include "framework/gui/window/UWindow.h"
#include "platform/Paths.h"

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace gapplication {

constexpr const char* kProjectPathKey = "Project";
// Item ids of the base menus.
constexpr int32_t kRevertItem = 6;
// These ids must agree with the bindings in createMenuBar, since updateMenuBarEditItems finds the
// Undo and Redo items by id alone.
constexpr int32_t kUndoItem = 8;
constexpr int32_t kRedoItem = 9;

// Shared by the whole process and null until a dialog opener is set; until then the "Key Commands"
// command is accepted but does nothing.
GApplication::KeyCommandsDialogOpener keyCommandsOpener = nullptr;

// May return null, so callers test the result before they use it.
UController* appController() { return UController::getInstance(); }

// Shows the wait cursor while it lives.
class WaitCursor
{
public:
    WaitCursor()
    {
        if (UController* c = appController())
            c->setWaitCursor(true);
    }
    // Clearing the cursor in the destructor covers each way out of a block, such as the early
    // returns in revertActiveDocument's neighbours and a load that fails.
    ~WaitCursor()
    {
        if (UController* c = appController())
            c->setWaitCursor(false);
    }
};

void releaseDocument(GDocument* document)
{
    if (document)
        document->release();
}

// The document file types for a dialog; the list does not own them.
void fileTypesFor(GApplication& application, bool forOpening, CmLinkedList& types)
{
    // Has to come before the list is filled: collectFileTypes adds the address of a static
    // FFileType, which the list must not delete.
    types.setOwnership(CmContainer::kNotOwned);
    application.collectFileTypes(forOpening, types);
}

// Offers the path in the save dialog; on a choice the path names it.
bool askForSavePath(GApplication& application, FNPath& path)
{
    CmLinkedList types;
    fileTypesFor(application, false, types);
    // The dialog starts from a copy, so the caller's path stays as it was when the user cancels.
    FNPath start(path);
    FPath* chosen =
        FNFileSystem::instance()->selectFileToSave(translateText("Save As"), &types, 0, &start, nullptr, nullptr, nullptr);
    if (!chosen)
        return false;
    // The dialog's result is counted. Its content is copied into the caller's path first, then the
    // reference is dropped.
    path.assign(*chosen);
    chosen->release();
    return true;
}

} // namespace gapplication

using namespace gapplication;

// Named by framework/app's link interface: the hook sets up the group's defaults.
extern "C" {
FInitializer tesselApplicationStartup(&GApplication::installDefaults, GApplication::kDefaultsGroup);
}

GApplication::GApplication(int32_t windowMode, const char* name, bool startHidden)
    : UApplication(windowMode, name, !startHidden)
{
    // Both ownership modes are set before the early return below, as the lists exist and are
    // destroyed even when the application has stopped during its base construction.
    recentMenus.setOwnership(CmContainer::kShared);
    usageProfile.setOwnership(CmContainer::kOwned);
    if (isStopped())
        return;
    // The new processor becomes the process-wide default, the fallback and the current one at
    // once. The one it replaces is remembered so that the destructor can put it back.
    defaultProcessor = new GActionProcessor;
    previousDefaultProcessor = GActionProcessor::defaultProcessor;
    GActionProcessor::defaultProcessor = defaultProcessor;
    currentProcessor = defaultProcessor;
    getRecentDocuments()->setApplication(this);
    if (!GPreferenceManager::getApplicationManager())
        GPreferenceManager::setApplicationManager(new GPreferenceManager);
    // A program's look: the colour themes its skins select, and the skins of
    // its "Skins" folder, the one named after the program the default.
    skinServices.install(getApplicationName().text());
}

GApplication::~GApplication()
{
    // What was posted to the application (edit-menu updates, start-up steps) must not reach it any more.
    if (FMessenger* messenger = FMessenger::getInstance())
        messenger->cancelMessages(this);
    if (UApplication::getInstance())
        if (UController* c = appController())
            c->removeIdleReceiver(this);
    if (defaultProcessor) {
        // The earlier default returns only if this application's processor is still the default;
        // one that was installed later is left in place.
        if (GActionProcessor::defaultProcessor == defaultProcessor)
            GActionProcessor::defaultProcessor = previousDefaultProcessor;
        defaultProcessor->release();
        defaultProcessor = nullptr;
    }
    // Neither pointer owns its processor, so they are cleared and not released. The current one
    // may be the default that was just released.
    currentProcessor = localProcessor = nullptr;
    if (GPreferenceManager* preferences = GPreferenceManager::getApplicationManager()) {
        // The global pointer is cleared before the release, so nothing that runs during the
        // manager's destruction can fetch it again.
        GPreferenceManager::setApplicationManager(nullptr);
        preferences->release();
    }
    // The list of recent documents is a static object that outlives the application, so its
    // pointer back must not stay behind. It is left alone if another application has taken the
    // list over.
    if (getRecentDocuments()->getApplication() == this)
        getRecentDocuments()->setApplication(nullptr);
    skinServices.release();
    setAttachedObject(nullptr);
    documents.removeAll();
    recentMenus.removeAll();
}

GApplication* GApplication::getInstance()
{
    UApplication* application = UApplication::getInstance();
    // The running application may be of another class, so the type is tested before the cast.
    // Callers such as storeSettings rely on null in that case.
    return application && application->isTypeOf(kClassName) ? static_cast<GApplication*>(application) : nullptr;
}

GRecentDocumentPaths* GApplication::getRecentDocuments()
{
    // Made at the first call and shared from then on. Being static, it needs no application to
    // exist.
    static GRecentDocumentPaths recent(GRecentDocumentPaths::kDefaultMaximum);
    return &recent;
}

void GApplication::setKeyCommandsDialogOpener(KeyCommandsDialogOpener opener) { keyCommandsOpener = opener; }

bool GApplication::isFrameless() const
{
    UController* c = appController();
    return c && c->getMode() == UController::kWindowMode;
}

// ---- settings ---------------------------------------------------------------------------------

bool GApplication::installDefaults()
{
    UController* c = appController();
    FDefaultPool* pool = getDefaultPool();
    // Programs whose application is not one of ours (the plug-in, the host) keep their settings as they are.
    if (!c || !pool || !getInstance())
        return true;
    if (!pool->getAutoSavers().containsIdentical(getRecentDocuments()))
        pool->addAutoSaver(getRecentDocuments());
    // This variable only receives what is found. The searches below serve to learn whether a key
    // exists, so that a value the user has stored is not overwritten by a default.
    int32_t value = 0;
    if (!pool->findInt(kDefaultsGroup, "Auto Save State", value))
        pool->setInt(kDefaultsGroup, "Auto Save State", 0);
    if (!pool->findInt(kDefaultsGroup, "Auto Save Interval", value))
        pool->setInt(kDefaultsGroup, "Auto Save Interval", 600000);
    if (!pool->findInt(kDefaultsGroup, "Startup Action", value))
        pool->setInt(kDefaultsGroup, "Startup Action",
                     c->getMode() == UController::kWindowMode ? kStartupOpenOptions : kStartupNothing);
    if (!pool->findInt(kDefaultsGroup, "Usage Profile", value))
        pool->setInt(kDefaultsGroup, "Usage Profile", 0);
    // Keeps the save callback from being added again when the defaults are installed more than
    // once. If adding it reports failure, the flag stays false and the next call tries again.
    static bool callbackAdded = false;
    if (!callbackAdded)
        callbackAdded = FDefaultPool::addSaveCallback(&GApplication::storeSettings);
    return true;
}

void GApplication::storeSettings()
{
    // The save callback is a plain function without an object, so the application is looked up
    // here, and nothing is written when there is none.
    GApplication* application = getInstance();
    FDefaultPool* pool = getDefaultPool();
    if (!application || !pool)
        return;
    pool->setInt(kDefaultsGroup, "Auto Save State", application->autoSave ? 1 : 0);
    pool->setInt(kDefaultsGroup, "Auto Save Interval", application->autoSaveInterval);
    pool->setInt(kDefaultsGroup, "Auto Save Files", application->autoSaveFiles);
    pool->setInt(kDefaultsGroup, "Startup Action", application->startupAction);
    pool->setInt(kDefaultsGroup, "Usage Profile", application->isUsageProfiling() ? 1 : 0);
    application->saveUsageProfile();
}

void GApplication::readSettings()
{
    FDefaultPool* pool = getDefaultPool();
    if (!pool)
        return;
    int32_t state = 0;
    pool->findInt(kDefaultsGroup, "Auto Save State", state);
    pool->findInt(kDefaultsGroup, "Auto Save Interval", autoSaveInterval);
    pool->findInt(kDefaultsGroup, "Auto Save Files", autoSaveFiles);
    pool->findInt(kDefaultsGroup, "Startup Action", startupAction);
    // Goes through setAutoSave instead of assigning the member, because the idle receiver has to
    // be added or removed along with the state.
    if ((state != 0) != autoSave)
        setAutoSave(state != 0);
    int32_t profiling = 0;
    pool->findInt(kDefaultsGroup, "Usage Profile", profiling);
    setUsageProfiling(profiling != 0);
    loadUsageProfile();
}

void GApplication::setAutoSave(bool state)
{
    // Returning on an unchanged state keeps the calls in pairs: the application is added as idle
    // receiver once for each time it is removed.
    if (state == autoSave)
        return;
    autoSave = state;
    if (UController* c = appController()) {
        if (state)
            c->addIdleReceiver(this);
        else
            c->removeIdleReceiver(this);
    }
}

// ---- start-up ---------------------------------------------------------------------------------

bool GApplication::waitForSkin()
{
    // The settings have to be read first, since the start-up action chosen below is one of them.
    readSettings();
    UApplication::waitForSkin();
    updateRecentMenus(nullptr);
    // A document that is already open, for instance one opened while the base class was waiting,
    // replaces the start-up action.
    if (documents.count() > 0)
        return true;
    UController* c = appController();
    int32_t action = startupAction + (isFrameless() ? 1 : 0);
    // Holding Ctrl at start-up asks for the options whatever is stored. The assignment comes after
    // the sum above, so this value is not raised in window mode.
    if (c && (c->updateModifiers() & kModifierCtrl))
        action = kStartupOpenOptions;
    runStartupAction(action);
    return true;
}

void GApplication::runStartupAction(int32_t action)
{
    // Nobody here keeps the document, so the reference that comes back is dropped at once.
    // releaseDocument takes the null that a cancelled dialog or a failed load gives.
    switch (action) {
    case kStartupNothing:
        break;
    case kStartupOpenLast:
        if (auto* last = cmCast<FNPath>(getRecentDocuments()->getAt(0))) {
            // Opening a document puts its path into the recent list, which may move or drop the
            // entry being read, so a copy is opened.
            FNPath copy(*last);
            releaseDocument(openDocument(&copy, false));
        }
        break;
    case kStartupOpenDefault:
        releaseDocument(openDocument(nullptr, true));
        break;
    case kStartupOpenDialog:
        releaseDocument(openDocument(nullptr, false));
        break;
    case kStartupTemplateDialog:
        releaseDocument(newDocument(nullptr));
        break;
    // Takes kStartupOpenOptions as well as any stored value that matches no case.
    default:
        showOpenOptions();
        break;
    }
}

void GApplication::postStartupDone()
{
    FMessenger* messenger = FMessenger::getInstance();
    UApplication* application = UApplication::getInstance();
    if (!messenger || !application)
        return;
    auto* message = new FMessage("StartupAction");
    // Type 2 leads to the last branch in notify: in window mode the open options appear again if
    // there is still no document, as after a cancelled dialog.
    message->setIntAttribute("Type", 2);
    messenger->postMessage(application, message);
    messenger->skipNextDispatch();
}

// ---- messages and commands ------------------------------------------------------------------

int32_t GApplication::notify(FMessage& message)
{
    if (message.isNamed("UpdateEditMenus")) {
        updateEditMenus();
        return 1;
    }
    if (message.isNamed("StartupAction")) {
        // Type 0 makes a new document, type 1 opens the given path or asks for one when there is
        // none, and any other type shows the open options when nothing is open in window mode.
        const int64_t type = message.getIntAttribute("Type");
        if (type == 0) {
            releaseDocument(newDocument(nullptr));
        } else if (type == 1) {
            auto* chosen = cmCast<FNPath>(message.getObjectAttribute("Path"));
            FNPath copy(chosen ? *chosen : FNPath(kPathFile));
            releaseDocument(openDocument(chosen ? &copy : nullptr, false));
            postStartupDone();
        } else if (isFrameless() && documents.count() == 0) {
            showOpenOptions();
        }
        return 1;
    }
    if (message.isNamed("ServiceAction")) {
        const char* command = message.getStringAttribute("Command");
        // Another service command is answered with 0 here and does not go on to the base class.
        // For "OpenFile" the answer is 1 whether or not the document could be opened.
        if (!command || std::strcmp(command, "OpenFile") != 0)
            return 0;
        if (auto* path = cmCast<FPath>(message.getObjectAttribute("Path")))
            openPath(*path);
        return 1;
    }
    const bool asking = message.isNamed("CanInterpret");
    if (asking || message.isNamed("Interpret")) {
        if (auto* action = cmCast<GAction>(message.getObjectAttribute("Action"))) {
            const char* category = action->getCategory().text();
            const char* name = action->getName().text();
            if (asking) {
                // A nonzero answer ends the search, and that includes -1, "known but not possible
                // now". Only 0 lets the base class be asked.
                if (const int32_t answer = canInterpret(category, name))
                    return answer;
            } else if (interpret(category, name)) {
                return 1;
            }
        }
    }
    return UApplication::notify(message);
}

int32_t GApplication::canInterpret(const char* category, const char* name)
{
    // Compares the text and not the pointers. Both arguments must be non-null, since a string_view
    // cannot be made from a null pointer.
    const std::string_view c(category), n(name);
    // Undo and Redo are accepted even with nothing to undo; whether their menu items are enabled
    // is decided in updateMenuBarEditItems. Other Edit commands, such as "Cut", give 0 and are
    // left to others.
    if (c == "Edit")
        return n == "Undo" || n == "Redo" ? 1 : 0;
    if (c != "File")
        return 0;
    if (n == "New" || n == "Open" || n == "Preferences" || n == "Key Commands" || n == "Quit")
        return 1;
    if (n == "Close") {
        UController* control = appController();
        UDesktop* desktop = control ? control->getDesktop() : nullptr;
        return desktop && desktop->getFrontDocWindow() ? 1 : -1;
    }
    if (n == "Save" || n == "Save New Version") {
        GDocument* document = getActiveDocument();
        return document && document->isModified() ? 1 : -1;
    }
    if (n == "Save As")
        return getActiveDocument() ? 1 : -1;
    if (n == "Revert") {
        GDocument* document = getActiveDocument();
        return document && document->getPath() ? 1 : -1;
    }
    return 0;
}

bool GApplication::interpret(const char* category, const char* name)
{
    // Only unknown commands are turned away. One that canInterpret answers with -1 still gets
    // through and counts as handled, which is why each branch below checks its document or window
    // again.
    if (canInterpret(category, name) == 0)
        return false;
    const std::string_view c(category), n(name);
    // After the test above an Edit command can only be "Undo" or "Redo", so the plain else stands
    // for "Redo". Past this block the category is "File".
    if (c == "Edit") {
        if (currentProcessor) {
            if (n == "Undo")
                currentProcessor->undo();
            else
                currentProcessor->redo();
        }
    } else if (n == "New") {
        releaseDocument(newDocument(nullptr));
    } else if (n == "Open") {
        WaitCursor wait;
        releaseDocument(openDocument(nullptr, false));
    } else if (n == "Close") {
        UController* control = appController();
        UDesktop* desktop = control ? control->getDesktop() : nullptr;
        if (UWindow* window = desktop ? desktop->getFrontDocWindow() : nullptr)
            window->close();
    } else if (n == "Save" || n == "Save New Version") {
        saveActiveDocument(n == "Save New Version");
    } else if (n == "Save As") {
        saveActiveDocumentAs();
    } else if (n == "Revert") {
        revertActiveDocument();
    } else if (n == "Preferences") {
        if (GPreferenceManager* preferences = GPreferenceManager::getApplicationManager())
            preferences->openEditor(nullptr);
    } else if (n == "Key Commands") {
        if (keyCommandsOpener)
            keyCommandsOpener();
    } else if (n == "Quit") {
        if (canQuit())
            if (UController* control = appController())
                control->requestQuit();
    }
    return true;
}

void GApplication::saveActiveDocument(bool newVersion)
{
    GDocument* document = getActiveDocument();
    if (!document || !document->isModified())
        return;
    FNPath target(kPathFile);
    // A document with a path is saved without a question, for a new version under a name made
    // unique. One that has never been saved gets a suggested path and the dialog, and a cancel
    // there leaves the document untouched.
    if (const FNPath* own = document->getPath()) {
        target = *own;
        if (newVersion)
            target.makeUnique();
    } else {
        document->getDefaultPath(target);
        if (!askForSavePath(*this, target))
            return;
    }
    // The path is set before saving because saveDocument, called without a path, writes to the
    // document's own and enters that in the recent list.
    document->setPath(&target);
    saveDocument(document, nullptr);
}

void GApplication::saveActiveDocumentAs()
{
    GDocument* document = getActiveDocument();
    if (!document)
        return;
    const FNPath* own = document->getPath();
    // The document's path object is not used after setPath has run, so the old path is copied and
    // a flag records whether there was one.
    const bool hadPath = own != nullptr;
    FNPath old(kPathFile);
    FNPath target(kPathFile);
    if (own) {
        old = *own;
        target = *own;
    } else {
        document->getDefaultPath(target);
    }
    if (!askForSavePath(*this, target))
        return;
    document->setPath(&target);
    // When the file cannot be written the document goes back to its former path, or to none, and
    // so does not claim a file it was never saved to.
    if (!saveDocument(document, nullptr))
        document->setPath(hadPath ? &old : nullptr);
}

void GApplication::revertActiveDocument()
{
    GDocument* document = getActiveDocument();
    if (!document || !document->getPath())
        return;
    if (showQuestionAlert(translateText("Revert to the previously saved version?"), translateText("Revert"),
                          translateText("Cancel")) != 1)
        return;
    WaitCursor wait;
    FNPath path(*document->getPath());
    // The saved version is loaded first and the old document discarded only after that has worked.
    // If the load fails, the user keeps the document with its changes.
    if (GDocument* fresh = openDocument(&path, true)) {
        document->discard();
        fresh->release();
    }
}

// ---- documents --------------------------------------------------------------------------------

GDocument* GApplication::openDocument(FNPath* path, bool reopen)
{
    FNPath* target = path;
    if (target) {
        // The extra reference lets the releases at the exits below serve a given path and a chosen
        // one alike. For a path on the caller's stack the count merely returns to its former
        // value.
        target->addReference();
    } else {
        FNPath start(kPathFolder);
        const bool hasStart = start.loadDefaultPath(kProjectPathKey);
        CmLinkedList types;
        fileTypesFor(*this, true, types);
        FPath* chosen = FNFileSystem::instance()->selectFileToOpen(translateText("Open"), &types, 0,
                                                                   hasStart ? &start : nullptr, nullptr, nullptr, nullptr);
        if (!chosen)
            return nullptr;
        target = cmCast<FNPath>(chosen);
        if (!target) {
            chosen->release();
            return nullptr;
        }
        // The folder is remembered as soon as a file is chosen, so the next dialog starts there
        // even if this document turns out not to load.
        FNPath folder(target->getFolderString().text(), kPathFolder);
        folder.storeDefaultPath(kProjectPathKey);
        // Only a path chosen in the dialog is compared with the open documents. A path passed in
        // is always read from disk, which revertActiveDocument needs to get a second copy of an
        // open document.
        if (!reopen) {
            for (int32_t i = 0; i < documents.count(); ++i) {
                auto* open = static_cast<GDocument*>(documents.at(i));
                const FNPath* openPath = open->getPath();
                if (openPath && openPath->isEqual(target)) {
                    target->release();
                    // The caller releases what it gets, so a document that was open already needs
                    // a reference of its own for this call.
                    open->addReference();
                    return open;
                }
            }
        }
    }
    FNFileSystem* files = FNFileSystem::instance();
    int32_t error = 0;
    FStream* stream = files->openStream(target, kOpenRead, &error);
    if (!stream) {
        target->release();
        return nullptr;
    }
    GDocument* document = nullptr;
    {
        // The inner block ends the archive before the stream it reads from is closed.
        FBinaryArchive archive(stream, false);
        document = static_cast<GDocument*>(archive.readObject(GDocument::kClassName));
    }
    if (document)
        document->setPath(target);
    files->closeStream(stream);
    target->release();
    if (!document)
        return nullptr;
    // A document can refuse its own content after loading. It is then released before
    // documentOpened is called and before its path reaches the recent list.
    if (!document->acceptLoaded()) {
        document->release();
        return nullptr;
    }
    document->documentOpened(0);
    if (const FNPath* own = document->getPath())
        addRecentDocument(own);
    return document;
}

bool GApplication::saveDocument(GDocument* document, FPath* path)
{
    if (!document)
        return false;
    // With a path given, the document is written there but keeps its own path, and the recent list
    // does not change. Without one it needs a path of its own, or nothing is saved.
    auto* given = cmCast<FNPath>(path);
    const FNPath* target = given ? given : document->getPath();
    if (!target)
        return false;
    FString text;
    if (!target->getFullPath(text) || text.isEmpty())
        return false;
    // The whole archive first: a document that cannot be written leaves the file alone.
    FMemoryStream memory;
    bool written = false;
    {
        // The block ends the archive before the memory is read below, so the bytes are taken from
        // a finished archive. Both the write result and the archive's status have to be good.
        FBinaryArchive archive(&memory, true);
        written = archive.writeObjectEx(document, true) && archive.getStatus() == FArchive::kOk;
    }
    if (!written || !platform::writeFileAtomically(
                        text.text(), std::string_view(reinterpret_cast<const char*>(memory.getData()),
                                                      size_t(memory.getSize()))))
        return false;
    if (!given)
        if (const FNPath* own = document->getPath())
            addRecentDocument(own);
    document->documentSaved();
    return true;
}

bool GApplication::openPath(const FPath& path)
{
    if (!canOpen(path))
        return false;
    auto* native = cmCast<FNPath>(const_cast<FPath*>(&path));
    // openDocument wants an FNPath it may count references on. Any other kind of path is
    // converted, and the caller's const path is not handed on.
    FNPath copy(kPathFile);
    if (native)
        copy = *native;
    else
        copy.assign(path);
    GDocument* document = openDocument(&copy, false);
    // Only the outcome is reported. The pointer is compared with null after the release but no
    // longer used to reach the document.
    releaseDocument(document);
    return document != nullptr;
}

bool GApplication::openDocument(const FPath& path, CmObject*) { return openPath(path); }

bool GApplication::canOpen(const FPath& path)
{
    FFileType type(path.peekFileType());
    // The extension is consulted only when the path itself brings no type information. One match
    // among the types offered for opening is enough.
    if (!type.hasTypeInfo()) {
        FString extension;
        if (path.getExtension(extension))
            type.setExtension(extension.text());
    }
    CmLinkedList types;
    fileTypesFor(*this, true, types);
    for (int32_t i = 0; i < types.count(); ++i)
        if (auto* candidate = cmCast<FFileType>(types.at(i)); candidate && candidate->matches(type))
            return true;
    return false;
}

void GApplication::collectFileTypes(bool, CmLinkedList& list) { list.add(const_cast<FFileType*>(&getDocumentFileType())); }

const FFileType& GApplication::getDocumentFileType()
{
    static FFileType type;
    return type;
}

void GApplication::addDocument(GDocument* document)
{
    if (document)
        documents.append(document);
}

void GApplication::removeDocument(GDocument* document) { documents.removeElement(document); }

void GApplication::setAttachedObject(CmObject* object)
{
    // The new object is counted before the old one is released, so setting the same object again
    // cannot destroy it in between. Passing null just drops the old one, as the destructor does.
    if (object)
        object->addReference();
    if (attachedObject)
        attachedObject->release();
    attachedObject = object;
}

bool GApplication::detachObject(CmObject* object)
{
    if (!object)
        return false;
    // The recent menus are tried first, then the command manager's macro menus. The result tells
    // whether either place gave the object up.
    if (recentMenus.removeElement(object))
        return true;
    if (auto* menu = cmCast<UMenu>(object))
        return GCommandManager::getGlobal()->removeMacroMenu(menu);
    return false;
}

bool GApplication::handleKey(const UKeyCode& key)
{
    // The application's own key handling comes first; a key command runs only for a key that was
    // not used there.
    return UApplication::handleKey(key) || GCommandManager::getGlobal()->executeKeyCommand(key);
}

// ---- commands and menus -----------------------------------------------------------------------

void GApplication::registerCommands()
{
    constexpr uint8_t ctrl = kModifierCtrl, alt = 2, shift = 1;
    // An entry with an empty UKeyCode registers a command without a key, and a repeated one, like
    // "Delete", gives the command a second key. Commands that interpret does not know, such as
    // "Cut" or those of "Navigate", are listed too: the table only makes them known, and others
    // carry them out.
    static const GCommandManager::TableEntry table[] = {
        {"File", "New", UKeyCode('N', 0, ctrl)},
        {"File", "Open", UKeyCode('O', 0, ctrl)},
        {"File", "Close", UKeyCode('W', 0, ctrl)},
        {"File", "Save", UKeyCode('S', 0, ctrl)},
        {"File", "Save New Version", UKeyCode('S', 0, ctrl | alt)},
        {"File", "Save As", UKeyCode('S', 0, ctrl | shift)},
        {"File", "Revert", UKeyCode()},
        {"File", "Quit", UKeyCode('Q', 0, ctrl)},
        {"File", "Preferences", UKeyCode()},
        {"File", "Key Commands", UKeyCode()},
        {"Edit", "Undo", UKeyCode('Z', 0, ctrl)},
        {"Edit", "Redo", UKeyCode('Z', 0, ctrl | shift)},
        {"Edit", "History", UKeyCode()},
        {"Edit", "Cut", UKeyCode('X', 0, ctrl)},
        {"Edit", "Copy", UKeyCode('C', 0, ctrl)},
        {"Edit", "Paste", UKeyCode('V', 0, ctrl)},
        {"Edit", "Delete", UKeyCode(0, 22, 0)},
        {"Edit", "Delete", UKeyCode(0, 1, 0)},
        {"Edit", "Select All", UKeyCode('A', 0, ctrl)},
        {"Edit", "Select None", UKeyCode('A', 0, ctrl | shift)},
        {"Navigate", "Left", UKeyCode(0, 11, 0)},
        {"Navigate", "Right", UKeyCode(0, 13, 0)},
        {"Navigate", "Up", UKeyCode(0, 12, 0)},
        {"Navigate", "Down", UKeyCode(0, 14, 0)},
        {"Navigate", "Add Left", UKeyCode(0, 11, shift)},
        {"Navigate", "Add Right", UKeyCode(0, 13, shift)},
        {"Navigate", "Add Up", UKeyCode(0, 12, shift)},
        {"Navigate", "Add Down", UKeyCode(0, 14, shift)},
        {"Navigate", "Top", UKeyCode(0, 10, 0)},
        {"Navigate", "Bottom", UKeyCode(0, 9, 0)},
    };
    GCommandManager::getGlobal()->addCommands(table, int32_t(std::size(table)));
}

CmObject* GApplication::createMenuBar()
{
    // The base class runs first, and the file and edit menus are read afterwards. If the bar or
    // either menu is missing, the result is returned without any command bound.
    CmObject* bar = UApplication::createMenuBar();
    auto* file = static_cast<UMenu*>(fileMenu);
    auto* edit = static_cast<UMenu*>(editMenu);
    if (!bar || !file || !edit)
        return bar;
    struct Binding
    {
        int32_t id;
        const char* category;
        const char* name;
    };
    // Ids up to 7 belong to the file menu and the rest to the edit menu, which the loop below
    // relies on. An id the menu does not contain is passed over by bindMenuItem.
    static constexpr Binding bindings[] = {
        {1, "File", "New"},    {2, "File", "Open"},     {3, "File", "Close"},      {4, "File", "Save"},
        {5, "File", "Save As"}, {6, "File", "Revert"},  {7, "File", "Quit"},       {8, "Edit", "Undo"},
        {9, "Edit", "Redo"},   {10, "Edit", "Cut"},     {11, "Edit", "Copy"},      {12, "Edit", "Paste"},
        {13, "Edit", "Delete"}, {14, "Edit", "Select All"}, {15, "Edit", "Select None"}};
    for (const Binding& b : bindings)
        bindMenuItem(b.id <= 7 ? file : edit, b.id, b.category, b.name);
    if (UMenuItem* revert = file->findItem(kRevertItem)) {
        // With Revert at index 5 the separator goes to 6, Preferences to 7 and Key Commands to 8,
        // and what followed Revert moves down by three.
        const int32_t at = file->indexOfItem(revert) + 1;
        file->insertItemAt(at, UMenuItem::kSeparatorTitle);
        if (UMenuItem* preferences =
                insertCommandItem(file, "File", "Preferences", translateText("Preferences..."), at + 1))
            preferences->setName("preferences item");
        insertCommandItem(file, "File", "Key Commands", translateText("Key Commands..."), at + 2);
    }
    return bar;
}

UMenuItem* GApplication::insertCommandItem(UMenu* menu, const char* category, const char* name, const char* title,
                                           int32_t position, int32_t tag, CmObject* icon, int32_t flags)
{
    if (!menu)
        return nullptr;
    UMenuItem* item = menu->insertItemAt(position, title, tag, nullptr, icon, flags);
    // Takes a null item without harm, so an insertion that gave nothing needs no test here.
    bindItemToCommand(item, category, name, title);
    return item;
}

UMenuItem* GApplication::bindMenuItem(UMenu* menu, int32_t id, const char* category, const char* name)
{
    UMenuItem* item = menu ? menu->findItem(id) : nullptr;
    if (item)
        bindItemToCommand(item, category, name, item->getTitle());
    return item;
}

void GApplication::bindItemToCommand(UMenuItem* item, const char* category, const char* name, const char* title)
{
    GCommandManager* manager = GCommandManager::getGlobal();
    GCommand* command = item ? manager->addCommand(category, name, title) : nullptr;
    if (!command)
        return;
    item->setTarget(command, false);
    if (!command->getAvailability())
        item->setFlag(UMenuItem::kFixedVisibility, true);
    if (!command->isEnabled())
        item->setEnabled(false);
    // A command may have several keys, but the item can show one, and the first in the list is
    // taken. Its character is put in upper case for display: 'z' is shown as 'Z', and the 0 of a
    // key without a character stays 0.
    CmLinkedList keys;
    if (manager->findKeyCommands(category, name, keys))
        if (auto* first = cmCast<GKeyCommand>(keys.at(0))) {
            UKeyCode key = first->getKey();
            key.character = uint8_t(std::toupper(key.character));
            item->setKey(key);
        }
}

// ---- action processors ------------------------------------------------------------------------

GActionProcessorBase* GApplication::getFallbackActionProcessor() const
{
    return localProcessor ? localProcessor : defaultProcessor;
}

void GApplication::setActionProcessor(GActionProcessorBase* processor)
{
    // Null stands for "back to the fallback", which is the local processor if one is set and the
    // default otherwise. When nothing changes, no menu update is posted.
    GActionProcessorBase* next = processor ? processor : getFallbackActionProcessor();
    if (next == currentProcessor)
        return;
    currentProcessor = next;
    GActionProcessorBase::postUpdateEditMenus(next);
}

void GApplication::setLocalActionProcessor(GActionProcessorBase* processor)
{
    GActionProcessorBase* previous = localProcessor;
    localProcessor = processor;
    GActionProcessorBase* next = currentProcessor;
    // The current processor follows only where it stood on a fallback: from the default to the new
    // local one, or from a removed local one back to the default. A processor chosen through
    // setActionProcessor, say that of a document in front, stays current.
    if (processor && currentProcessor == defaultProcessor)
        next = processor;
    else if (!processor && previous && currentProcessor == previous)
        next = defaultProcessor;
    if (next == currentProcessor)
        return;
    currentProcessor = next;
    GActionProcessorBase::postUpdateEditMenus(next);
}

void GApplication::updateEditMenus()
{
    UController* c = appController();
    if (!c)
        return;
    // Outside window mode one menu bar serves all documents, so it shows the current processor.
    if (!isFrameless()) {
        updateMenuBarEditItems(c->getMenuBar(), currentProcessor);
        return;
    }
    UDesktop* desktop = c->getDesktop();
    // In window mode each window can have its own menu bar, and its items follow the processor of
    // that window's edit controller, not the current one. Windows without a bar, an edit
    // controller or a processor are passed over.
    for (int32_t plane = UDesktop::kPopupPlane; desktop && plane <= UDesktop::kDocPlane; ++plane)
        for (UView* view : desktop->getPlane(plane)->getSubViews()) {
            auto* window = static_cast<UWindow*>(view);
            UMenuBar* bar = window->getMenu();
            IController* owner = window->getController();
            auto* edit = cmCast<GEditController>(owner ? owner->getObject() : nullptr);
            if (!bar || !edit)
                continue;
            if (GActionProcessorBase* processor = edit->getActionProcessor())
                updateMenuBarEditItems(bar, processor);
        }
}

void GApplication::updateMenuBarEditItems(UMenuBar* bar, GActionProcessorBase* processor)
{
    if (!bar)
        return;
    const FString undoText(translateText("Undo"));
    const FString redoText(translateText("Redo"));
    auto refresh = [processor](UMenuItem* item, const FString& text, bool undo) {
        // Only the beginning is compared, so "Undo Move" from an earlier refresh still counts as
        // the standard title and can be replaced.
        if (std::strncmp(item->getTitle(), text.text(), size_t(text.length())) != 0)
            return; // a title of the program's own
        GAction* action = nullptr;
        // A suspended processor refuses undo and redo, so its items are shown as if the stacks
        // were empty. With an action described as "Move" the title becomes "Undo Move"; without
        // one it returns to "Undo" and is disabled.
        if (processor && !processor->isSuspended())
            action = undo ? processor->getTopUndo() : processor->getTopRedo();
        FString title(text);
        if (action) {
            title.append(" ");
            title.append(action->getDescription().text());
        }
        item->setTitle(title.text());
        item->setEnabled(action != nullptr);
    };
    // Each flag is set at the first item found with its id, so later menus that use the same id
    // are not touched. The search ends once both are found.
    bool undoFound = false, redoFound = false;
    for (int32_t i = 0; i < bar->countMenus() && !(undoFound && redoFound); ++i) {
        UMenu* menu = bar->getMenu(i);
        if (!menu)
            continue;
        if (UMenuItem* undo = undoFound ? nullptr : menu->findItem(kUndoItem)) {
            undoFound = true;
            refresh(undo, undoText, true);
        }
        if (UMenuItem* redo = redoFound ? nullptr : menu->findItem(kRedoItem)) {
            redoFound = true;
            refresh(redo, redoText, false);
        }
    }
}

// ---- recent documents -------------------------------------------------------------------------

void GApplication::addRecentDocument(const FNPath* path)
{
    // The menus are rebuilt only when addPath returns true.
    if (getRecentDocuments()->addPath(path))
        updateRecentMenus(nullptr);
}

UMenu* GApplication::addRecentMenu(const char* title)
{
    auto* menu = new UMenu(title);
    // The list shares its menus and holds a reference of its own, which lets updateRecentMenus
    // reach the menu wherever it is placed.
    recentMenus.add(menu);
    UController* c = appController();
    auto* file = static_cast<UMenu*>(fileMenu);
    // Without a file menu in frame mode the menu is filled right away and left to the caller. One
    // placed in the file menu below gets its items when updateRecentMenus next runs for all menus,
    // as waitForSkin does.
    if (!c || c->getMode() != UController::kFrameMode || !file) {
        updateRecentMenus(menu);
        return menu; // the caller's reference: it places the menu
    }
    UMenuItem* quit = file->findItem(kCommandQuit);
    const int32_t quitAt = quit ? file->indexOfItem(quit) : -1;
    // Covers a missing Quit item as well as one in first place, which has no separator before it.
    // The recent menu then goes to the end.
    if (quitAt <= 0) {
        file->addItem(UMenuItem::kSeparatorTitle);
        file->insertItem(menu, -1);
    } else {
        // The end of the menu reads: separator, recent documents, separator, "Quit".
        file->insertItem(menu, quitAt - 1);
        // With a separator at 5 and Quit at 6, the menu goes in at 5 and pushes them to 6 and 7.
        // The new separator then takes 5, leaving separator, menu, separator and Quit at 5 to 8.
        file->insertItemAt(quitAt - 1, UMenuItem::kSeparatorTitle);
    }
    return menu;
}

void GApplication::updateRecentMenus(UMenu* menu)
{
    GRecentDocumentPaths* recent = getRecentDocuments();
    auto rebuild = [recent](UMenu* target) {
        // Every item is made anew because its tag is the index of its path in the list. After a
        // change in the order old items would stand for the wrong documents.
        target->removeAllItems();
        const CmLinkedList& paths = recent->getPaths();
        for (int32_t i = 0; i < paths.count(); ++i) {
            FString text;
            GRecentDocumentPaths::getEntryText(paths.at(i), text);
            FString title;
            // Numbers start at 1 while the tags start at 0: the first entry reads "1", carries tag
            // 0 and has '1' as its mnemonic.
            title.printf("%d %s", i + 1, text.text());
            if (title.length() > 511)
                title.resize(511);
            UCommandMenuItem* item = target->addItem(title.text(), i, recent);
            item->setMnemonic(int16_t('1' + i));
        }
        // An empty list leaves an empty menu, which is disabled so that it cannot be opened.
        target->setEnabled(paths.count() > 0);
    };
    // A given menu is rebuilt alone; null stands for all menus that addRecentMenu has registered.
    if (menu) {
        rebuild(menu);
        return;
    }
    for (int32_t i = 0; i < recentMenus.count(); ++i)
        rebuild(static_cast<UMenu*>(recentMenus.at(i)));
}

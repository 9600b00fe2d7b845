/*
 * Keeps the program's commands in categories, the keys bound to them, the handlers that answer
 * actions and the menus that list macros. A binding names its command by category and name instead
 * of pointing to it, so a pressed key is looked up first as a binding and then as a command.
 * Bindings read for a command that does not exist yet wait in a pending list until insertCommand
 * sees that command. Key commands are stored either as attribute sets, together with the macros,
 * or as binary records. The first manager constructed becomes the global one, and dispatch uses
 * that one's handlers whichever manager sends the action.
 */
#include "framework/app/GCommandManager.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/GMacroCommand.h"
#include "framework/core/CmClassRecord.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FStream.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FXmlArchive.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/window/UApplication.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UMenuBar.h"
#include "framework/gui/window/UWindow.h"
#include "platform/Thread.h"

CM_REGISTER_CLASS(GCommandManager);

namespace {

// Null before the global manager is made and again once it is destroyed; globalMade tells the two
// cases apart, as it stays true.
std::atomic<GCommandManager*> globalManager{nullptr};
std::atomic<bool> globalMade{false};

GCommandManager& staticManager()
{
    // Constructed at the first call, so code that asks during static start-up gets a finished
    // manager whatever the order of the source files.
    static GCommandManager manager;
    return manager;
}

// The program's manager exists before any code that runs after static start-up.
[[maybe_unused]] const bool kManagerMade = (staticManager(), true);

// A null text is compared as the empty string.
bool same(const FString& text, const char* other)
{
    return text.compare(other ? other : "") == 0;
}

// For display in menus only; the binding keeps its own character. 's' (115) becomes 'S' (83), and
// characters outside a to z stay as they are.
UKeyCode shownKey(UKeyCode key)
{
    if (key.character >= 'a' && key.character <= 'z')
        key.character = uint8_t(key.character - ('a' - 'A'));
    return key;
}

// Copies the pointers so that a loop may call code that changes the list. It takes no references:
// an object removed meanwhile is still in the copy, which is why dispatch checks membership again
// before each call.
std::vector<CmObject*> snapshot(const CmLinkedList& list)
{
    std::vector<CmObject*> out;
    out.reserve(size_t(list.count()));
    CmIterator* it = list.newIterator();
    while (CmObject* o = it->next())
        out.push_back(o);
    delete it;
    return out;
}

} // namespace

GCommandManager::GCommandManager()
{
    // An owning list takes over the reference of what is put into it and gives it up on removal.
    // Code that adds a new object therefore releases it only when the list refuses it.
    categories.setOwnership(CmContainer::kOwned);
    keyCommands.setOwnership(CmContainer::kOwned);
    pendingKeyCommands.setOwnership(CmContainer::kOwned);
    madeOnThread = platform::currentThreadId();
    // The exchange lets exactly one constructor see false, even when two threads make managers at
    // once.
    if (!globalMade.exchange(true)) {
        globalManager.store(this);
        // A stray release never reaches the static instance's destructor.
        addReference();
        // The global manager sits in its own handler list so that dispatch reaches its notify. The
        // deep searches below have to skip that entry.
        addHandler(this);
    }
}

GCommandManager::GCommandManager(const GCommandManager& other)
    : CmObject(other), categories(other.categories), macroMenus(other.macroMenus), keyCommands(other.keyCommands),
      pendingKeyCommands(other.pendingKeyCommands), flags(other.flags), madeOnThread(other.madeOnThread)
{
    // Wrappers of outside handlers belong to one list each: the copy gets its own.
    for (CmObject* handler : snapshot(other.handlers))
        if (handler->isTypeOf(GPlugCommandHandler::kClassName)) {
            // The clone's reference becomes the new list's own, which the destructor releases for
            // wrappers. Other handlers are shared with the original.
            if (CmObject* copy = handler->clone())
                handlers.append(copy);
        } else {
            handlers.append(handler);
        }
}

GCommandManager::~GCommandManager()
{
    // The exchange clears the global pointer only if it points to this manager, so destroying
    // another one leaves the global in place.
    GCommandManager* self = this;
    globalManager.compare_exchange_strong(self, nullptr);
    // The wrappers of outside handlers are the list's own.
    for (CmObject* handler : snapshot(handlers))
        if (handler->isTypeOf(GPlugCommandHandler::kClassName) && handlers.removeElement(handler))
            handler->release();
    handlers.removeAll();
    keyCommands.removeAll();
    pendingKeyCommands.removeAll();
    categories.removeAll();
}

GCommandManager* GCommandManager::getGlobal()
{
    // After the global manager is destroyed this gives null instead of making a second one;
    // callers such as dispatch and addCommandToList test for that.
    if (GCommandManager* manager = globalManager.load())
        return manager;
    // Asked for during static start-up, before this file's own start-up ran.
    return globalMade.load() ? nullptr : &staticManager();
}

bool GCommandManager::isGlobal() const
{
    return globalManager.load() == this;
}

uint32_t GCommandManager::addRef()
{
    // The global manager is not counted: both calls answer 1 and leave the count alone, so surplus
    // releases cannot delete it.
    return isGlobal() ? 1 : CmObject::addRef();
}

uint32_t GCommandManager::release()
{
    return isGlobal() ? 1 : CmObject::release();
}

// ---- flags ---------------------------------------------------------------------------------

void GCommandManager::setPersistent(bool state)
{
    flags = state ? (flags | kPersistent) : (flags & ~kPersistent);
}

void GCommandManager::setClosed(bool state)
{
    flags = state ? (flags | kClosed) : (flags & ~kClosed);
}

void GCommandManager::setMacrosEnabled(bool state)
{
    if (state != areMacrosEnabled())
        flags = state ? (flags | kMacros) : (flags & ~kMacros);
}

// ---- handlers ------------------------------------------------------------------------------

bool GCommandManager::addHandler(CmObject* handler)
{
    if (!handler)
        return false;
    // Adding a handler twice succeeds without a second entry, so one removeHandler call undoes it.
    return handlers.containsIdentical(handler) || handlers.append(handler);
}

bool GCommandManager::removeHandler(CmObject* handler)
{
    return handler && handlers.removeElement(handler);
}

bool GCommandManager::removeHandlerDeep(CmObject* handler)
{
    if (removeHandler(handler))
        return true;
    // Managers can be handlers of other managers, so the search goes down into them. Skipping this
    // manager matters because the global one is in its own list and would otherwise recurse
    // without end.
    for (CmObject* o : snapshot(handlers))
        if (o != this && o->isTypeOf(kClassName) && static_cast<GCommandManager*>(o)->removeHandlerDeep(handler))
            return true;
    return false;
}

bool GCommandManager::hasHandlerDeep(CmObject* handler) const
{
    if (handler && handlers.containsIdentical(handler))
        return true;
    for (CmObject* o : snapshot(handlers))
        if (o != this && o->isTypeOf(kClassName) && static_cast<GCommandManager*>(o)->hasHandlerDeep(handler))
            return true;
    return false;
}

// ---- categories ----------------------------------------------------------------------------

GCommandCategory* GCommandManager::findCategory(const char* name) const
{
    const int32_t index = indexOfCategory(name);
    return index < 0 ? nullptr : getCategoryAt(index);
}

// Gives the first match in the order of adding, or -1; a null name looks for an empty one.
int32_t GCommandManager::indexOfCategory(const char* name) const
{
    const int32_t n = categories.count();
    for (int32_t i = 0; i < n; ++i)
        if (same(getCategoryAt(i)->getName(), name))
            return i;
    return -1;
}

GCommandCategory* GCommandManager::getCategoryAt(int32_t index) const
{
    return static_cast<GCommandCategory*>(categories.at(index));
}

// Does not look for a category of the same name. insertCommand and restoreMacros search first and
// call this when they find none.
bool GCommandManager::addCategory(const char* name)
{
    if (isClosed())
        return false;
    auto* category = new GCommandCategory(name);
    if (!categories.append(category)) {
        category->release();
        return false;
    }
    return true;
}

bool GCommandManager::removeCategory(const char* name)
{
    if (GCommandCategory* category = findCategory(name)) {
        // Macros hold commands without references.
        for (GCommand* command : category->getCommands())
            GMacroCommand::removeFromAllMacros(command);
        categories.removeElement(category);
    }
    return false;
}

// ---- commands ------------------------------------------------------------------------------

GCommand* GCommandManager::findCommand(const char* category, const char* name) const
{
    GCommandCategory* c = findCategory(category);
    return c ? c->findCommand(name) : nullptr;
}

// On success the manager has taken over the caller's reference. On null the command still belongs
// to the caller, who has to release it, as addCommand does.
GCommand* GCommandManager::insertCommand(GCommand* command)
{
    if (!command || isClosed())
        return nullptr;
    GCommandCategory* category = findCategory(command->getCategory().text());
    if (!category) {
        if (!addCategory(command->getCategory().text()))
            return nullptr;
        // The category just made was appended, so it is the last one.
        category = getCategoryAt(categories.count() - 1);
    }
    category->addCommand(command);
    // Keys read from a file before the command existed take effect now; the
    // pending entries stay for a later registration.
    for (CmObject* o : snapshot(pendingKeyCommands)) {
        auto* pending = static_cast<GKeyCommand*>(o);
        if (pending->getCategory().compareString(command->getCategory()) == 0 &&
            pending->getName().compareString(command->getName()) == 0)
            addKeyCommand(pending->getCategory().text(), pending->getName().text(), pending->getKey());
    }
    deferChanged(kChanged);
    return command;
}

// An existing command is returned unchanged, with its old title, and also from a closed manager,
// since the lookup comes before that test.
GCommand* GCommandManager::addCommand(const char* category, const char* name, const char* title)
{
    if (GCommand* existing = findCommand(category, name))
        return existing;
    if (isClosed())
        return nullptr;
    auto* command = new GCommand(category, name, title);
    if (!insertCommand(command)) {
        command->release();
        return nullptr;
    }
    return command;
}

// Unlike addCommand this does not look for an existing command. With a default key the title is
// ignored, and the key is recorded in the command without being bound; registerCommandWithKey does
// both.
GCommand* GCommandManager::createCommand(const char* category, const char* name, const UKeyCode* defaultKey,
                                         const char* title)
{
    if (isClosed())
        return nullptr;
    auto* command = defaultKey ? new GCommand(category, name, *defaultKey) : new GCommand(category, name, title);
    if (!insertCommand(command)) {
        command->release();
        return nullptr;
    }
    return command;
}

GCommand* GCommandManager::registerCommandWithKey(const char* category, const char* name, const UKeyCode& key)
{
    if (GCommand* existing = findCommand(category, name)) {
        // The default key is recorded even if the binding below is refused because another command
        // holds the key. resetKeyCommands can then still give it to this command when it is free.
        existing->addDefaultKey(key);
        addKeyCommand(category, name, key);
        return existing;
    }
    if (isClosed())
        return nullptr;
    auto* command = new GCommand(category, name, key);
    if (!insertCommand(command)) {
        command->release();
        return nullptr;
    }
    addKeyCommand(category, name, key);
    return command;
}

// A key goes to the first table entry that claims it. If two entries name the same key, the second
// command gets it as a default key but no binding.
void GCommandManager::addCommands(const TableEntry* table, int32_t count)
{
    if (isClosed() || !table)
        return;
    for (int32_t i = 0; i < count; ++i) {
        const TableEntry& entry = table[i];
        if (GCommand* existing = findCommand(entry.category, entry.name)) {
            existing->addDefaultKey(entry.key);
            if (isClosed() || (!entry.key.character && !entry.key.code))
                continue;
            if (!hasKeyCode(GKeyCommand::keyCodeOf(entry.key)))
                addKeyCommand(entry.category, entry.name, entry.key);
            continue;
        }
        auto* command = new GCommand(entry.category, entry.name, entry.key);
        if (insertCommand(command))
            addKeyCommand(entry.category, entry.name, entry.key);
        else
            command->release();
    }
}

// Works on the global manager. The list receives the command whether it was found or newly made;
// without a global manager, or with a closed one that lacks the command, the list stays as it was
// and the result is null.
GCommand* GCommandManager::addCommandToList(CmContainer& list, const char* category, const char* name,
                                            const char* title)
{
    GCommandManager* global = getGlobal();
    GCommand* command = global ? global->addCommand(category, name, title) : nullptr;
    if (command)
        list.add(command);
    return command;
}

// Cuts every tie before the last release, since that may delete the command: the keys, which need
// its names, then macros and menu items, then the category. Callers pass false for withKeyCommands
// when the bindings are already gone, or when a replacement of the same name is to inherit them.
void GCommandManager::dropCommand(GCommandCategory* category, GCommand* command, bool withKeyCommands)
{
    if (withKeyCommands)
        removeKeyCommands(command->getCategory().text(), command->getName().text());
    // Macros and menu entries hold commands without references.
    GMacroCommand::removeFromAllMacros(command);
    forEachMenuItem([command](UMenuItem* item) {
        if (item->getTarget() == command)
            if (auto* entry = cmCast<UCommandMenuItem>(item))
                entry->setTarget(nullptr, false);
    });
    // Detaching does not release the command, so the reference the category held is given up here.
    if (category->detachCommand(command))
        command->release();
}

void GCommandManager::removeCommand(const char* category, const char* name)
{
    GCommandCategory* c = findCategory(category);
    if (!c)
        return;
    if (GCommand* command = c->findCommand(name)) {
        dropCommand(c, command, true);
        deferChanged(kChanged);
    }
    // Runs even if no command of that name was found; the refill merely builds the same menus
    // again.
    if (FString(category).compare("Macro", kCompareExact) == 0 && areMacrosEnabled())
        refreshMacroMenus();
}

void GCommandManager::renameCommand(const char* category, const char* oldName, const char* newName)
{
    GCommandCategory* c = findCategory(category);
    if (!c)
        return;
    // The key commands first, while they still carry the old name.
    std::vector<GKeyCommand*> renamed;
    // Walks backwards so that a removal does not shift the entries still to be visited.
    for (int32_t i = keyCommands.count() - 1; i >= 0; --i) {
        auto* k = static_cast<GKeyCommand*>(keyCommands.at(i));
        if (same(k->getCategory(), category) && same(k->getName(), oldName)) {
            // The owning list releases what it removes, so this reference keeps the binding alive
            // while its name changes. It passes to the list again when the binding is added back.
            // Renaming it in place would leave it at the position of its old name, where findIndex
            // would no longer look for it.
            k->addReference();
            keyCommands.removeIdentical(k);
            k->setName(newName);
            // Inserting at the front undoes the backward walk: found as second, then first, they
            // end up as first, second.
            renamed.insert(renamed.begin(), k);
        }
    }
    // Placed again in order, in their old order among themselves.
    for (GKeyCommand* k : renamed)
        if (!keyCommands.add(k))
            k->release();
    // Goes over a copy, so the loop does not depend on the category's list staying still during
    // the renaming. The title is overwritten with the new name too.
    for (GCommand* command : std::vector<GCommand*>(c->getCommands()))
        if (same(command->getName(), oldName)) {
            command->setName(newName);
            command->setTitle(newName);
            if (!renamed.empty())
                updateMenuKey(command, renamed.front()->getKey());
        }
}

// The bindings go first and in one step, which is why dropCommand is told not to look for them
// command by command. Pending keys are dropped as well, so commands registered later start without
// them.
void GCommandManager::removeAllCommands()
{
    keyCommands.removeAll();
    pendingKeyCommands.removeAll();
    bool hadMacros = false;
    // Takes the first entry until none is left, relying on a null answer for an empty list. Each
    // pass has to remove what it took, or the loop would not end.
    while (GCommandCategory* category = getCategoryAt(0)) {
        if (category->getName().compare("Macro", kCompareExact) == 0)
            hadMacros = true;
        while (GCommand* command = category->getCommandAt(0)) {
            dropCommand(category, command, false);
            deferChanged(kChanged);
        }
        categories.removeElement(category);
    }
    if (hadMacros && areMacrosEnabled())
        refreshMacroMenus();
}

GMacroCommand* GCommandManager::addMacro(const char* name, const char* title)
{
    if (isClosed() || !areMacrosEnabled())
        return nullptr;
    if (GCommand* existing = findCommand("Macro", name))
        return cmCast<GMacroCommand>(existing);
    auto* macro = new GMacroCommand(name, title);
    if (!insertCommand(macro)) {
        macro->release();
        return nullptr;
    }
    refreshMacroMenus();
    return macro;
}

// ---- dispatch ------------------------------------------------------------------------------

int32_t GCommandManager::dispatch(GAction*, FMessage& message)
{
    UController* controller = UController::getInstance();
    if (UDesktop* desktop = controller ? controller->getDesktop() : nullptr) {
        if (UWindow* modal = desktop->getModalWindow())
            return modal->notify(message);
        if (UWindow* panel = desktop->getFrontPanel())
            if (int32_t answer = panel->notify(message))
                return answer;
        if (UWindow* document = desktop->getFrontDocWindow())
            if (int32_t answer = document->notify(message))
                return answer;
    }
    if (GCommandManager* global = getGlobal()) {
        // A handler may leave the list while the chain runs; one that left is not asked.
        for (CmObject* handler : snapshot(global->handlers))
            if (global->handlers.containsIdentical(handler))
                if (int32_t answer = handler->notify(message))
                    return answer;
    }
    UApplication* application = UApplication::getInstance();
    return application ? application->notify(message) : 0;
}

int32_t GCommandManager::sendInterpret(GAction* action)
{
    if (FMessenger* messenger = FMessenger::getInstance()) {
        // setBlocked returns the former state, so the state is read by setting it and putting it
        // back at once. While messages are blocked the action is not sent and the answer is -1.
        const bool blocked = messenger->setBlocked(true);
        messenger->setBlocked(blocked);
        if (blocked)
            return -1;
    }
    FMessage interpret("Interpret");
    interpret.setObjectAttribute("Action", action, false);
    return dispatch(action, interpret);
}

bool GCommandManager::sendCanInterpret(GAction* action)
{
    FMessage ask("CanInterpret");
    ask.setObjectAttribute("Action", action, false);
    // Only a positive answer counts as yes; 0 from nobody and -1 from a refusal are both no.
    return dispatch(action, ask) > 0;
}

int32_t GCommandManager::notify(FMessage& message)
{
    const bool interpret = message.isNamed("Interpret");
    if (interpret || message.isNamed("CanInterpret")) {
        auto* action = cmCast<GAction>(message.getObjectAttribute("Action"));
        // Other actions get 0, so dispatch goes on to the next handler.
        if (!action || !same(action->getName(), "Toggle Alternate Key Commands"))
            return 0;
        if (!interpret)
            return 1;
        AlternateKeyCommandsToggle toggle = getAlternateKeyCommandsToggle();
        // A missing toggle, or one that returns false, gives -1 instead of 0: the action was
        // recognised and must not travel further.
        return toggle && toggle() ? 1 : -1;
    }
    if (message.isNamed("PerformAction")) {
        if (auto* action = cmCast<GAction>(message.getObjectAttribute("Action")))
            sendInterpret(action);
        // Answers 1 whatever became of the action; its own result is not passed back.
        return 1;
    }
    return notifyOutside(message);
}

namespace {
std::atomic<GCommandManager::AlternateKeyCommandsToggle> alternateToggle{nullptr};
}

void GCommandManager::setAlternateKeyCommandsToggle(AlternateKeyCommandsToggle toggle)
{
    alternateToggle.store(toggle);
}

GCommandManager::AlternateKeyCommandsToggle GCommandManager::getAlternateKeyCommandsToggle()
{
    return alternateToggle.load();
}

// ---- key commands --------------------------------------------------------------------------

bool GCommandManager::hasKeyCode(int32_t code) const
{
    return indexOfKeyCode(code) >= 0;
}

// Looks at one binding after another, because the list is ordered by command and not by key.
int32_t GCommandManager::indexOfKeyCode(int32_t code) const
{
    const int32_t n = keyCommands.count();
    for (int32_t i = 0; i < n; ++i)
        if (static_cast<GKeyCommand*>(keyCommands.at(i))->getKeyCode() == code)
            return i;
    return -1;
}

GKeyCommand* GCommandManager::getKeyCommandAt(int32_t index) const
{
    return static_cast<GKeyCommand*>(keyCommands.at(index));
}

GKeyCommand* GCommandManager::getPendingKeyCommandAt(int32_t index) const
{
    return static_cast<GKeyCommand*>(pendingKeyCommands.at(index));
}

// Keeps the rule that a key belongs to one binding at most. A taken key is refused, not moved;
// code that wants to move it calls removeKeyCommandByKey first, as the file readers do.
bool GCommandManager::addKeyCommand(const char* category, const char* name, const UKeyCode& key)
{
    if (isClosed())
        return false;
    // A key without character and code counts as success though nothing is bound, so true does not
    // prove that a binding exists. Modifiers alone are blank in this sense.
    if (!key.character && !key.code)
        return true;
    if (hasKeyCode(GKeyCommand::keyCodeOf(key)))
        return false;
    auto* binding = new GKeyCommand(category, name, key);
    if (!keyCommands.add(binding)) {
        binding->release();
        return false;
    }
    return true;
}

bool GCommandManager::findKeyCommands(const char* category, const char* name, CmContainer& out) const
{
    // The probe carries no key because bindings compare by category and name. It equals every
    // binding of the command, and these stand side by side in the ordered list: if the first is at
    // 4 and there are three, the loop adds 4, 5 and 6 and stops at 7.
    GKeyCommand probe(category, name, UKeyCode());
    int32_t index = keyCommands.findIndex(&probe);
    if (index < 0)
        return false;
    const int32_t n = keyCommands.count();
    bool found = false;
    for (; index < n && keyCommands.at(index)->isEqual(&probe); ++index) {
        out.add(keyCommands.at(index));
        found = true;
    }
    return found;
}

GKeyCommand* GCommandManager::findKeyCommandByKey(const UKeyCode& key) const
{
    const int32_t index = indexOfKeyCode(GKeyCommand::keyCodeOf(key));
    return index < 0 ? nullptr : getKeyCommandAt(index);
}

bool GCommandManager::removeKeyCommandByKey(const UKeyCode& key)
{
    const int32_t index = indexOfKeyCode(GKeyCommand::keyCodeOf(key));
    return index >= 0 && keyCommands.removeAt(index);
}

bool GCommandManager::removeKeyCommands(const char* category, const char* name)
{
    GKeyCommand probe(category, name, UKeyCode());
    bool removed = false;
    // Searches again after each removal, since the following binding moves up into the freed
    // index.
    for (int32_t index = keyCommands.findIndex(&probe); index >= 0; index = keyCommands.findIndex(&probe)) {
        keyCommands.removeAt(index);
        removed = true;
    }
    return removed;
}

bool GCommandManager::removeAllKeyCommands()
{
    keyCommands.removeAll();
    pendingKeyCommands.removeAll();
    return true;
}

// Rebuilds the bindings from the commands' default keys in category and command order. When two
// commands share a default key, the earlier one gets it. Menus keep the keys they show until
// updateMenuKeys or updateMenuKey runs.
bool GCommandManager::resetKeyCommands()
{
    keyCommands.removeAll();
    pendingKeyCommands.removeAll();
    const int32_t categoryCount = categories.count();
    for (int32_t c = 0; c < categoryCount; ++c) {
        GCommandCategory* category = getCategoryAt(c);
        for (GCommand* command : category->getCommands())
            for (int32_t k = 0; k < command->getDefaultKeyCount(); ++k) {
                const UKeyCode key = command->getDefaultKeyAt(k);
                if (isClosed() || (!key.character && !key.code) || hasKeyCode(GKeyCommand::keyCodeOf(key)))
                    continue;
                auto* binding = new GKeyCommand(category->getName().text(), command->getName().text(), key);
                if (!keyCommands.add(binding))
                    binding->release();
            }
    }
    return true;
}

bool GCommandManager::executeKeyCommand(const UKeyCode& key)
{
    // A modifier key alone does nothing.
    if (key.code == 0x36 || key.code == 0x37 || key.code == 0x38)
        return false;
    const int32_t index = indexOfKeyCode(GKeyCommand::keyCodeOf(key));
    if (index < 0)
        return false;
    GKeyCommand* binding = getKeyCommandAt(index);
    // The binding may outlive its command, as it holds names only. The key still counts as handled
    // then and the result is true.
    GCommand* command = findCommand(binding->getCategory().text(), binding->getName().text());
    if (!command)
        return true;
    // Held while it runs: a handler may remove it from the manager.
    command->addReference();
    const int32_t result = command->fire(key.toInt());
    command->release();
    if (result != 0)
        return true;
    // When nothing answered the command, the key is reported as handled only if Alt was held;
    // otherwise the caller may use it for something else.
    return (key.modifiers & kModifierAlt) != 0;
}

bool GCommandManager::findPendingKeyCommands(const char* category, const char* name, CmContainer& out) const
{
    bool found = false;
    // Pending bindings are appended as they are read and not kept in order, so the whole list is
    // searched instead of a run of neighbours.
    for (CmObject* o : snapshot(pendingKeyCommands)) {
        auto* k = static_cast<GKeyCommand*>(o);
        if (same(k->getCategory(), category) && same(k->getName(), name)) {
            out.add(k);
            found = true;
        }
    }
    return found;
}

// Two keys give a text such as "(F2, F3)". Without keys the result is false and out stays
// untouched; otherwise its old content is replaced, not extended.
bool GCommandManager::getKeyListText(const char* category, const char* name, FString& out) const
{
    CmLinkedList found;
    if (!findKeyCommands(category, name, found))
        return false;
    FString text("(");
    for (int32_t i = 0; i < found.count(); ++i) {
        if (i > 0)
            text.append(", ");
        FString keyText;
        static_cast<GKeyCommand*>(found.at(i))->getKey().toString(keyText, false, false);
        text.appendString(keyText);
    }
    text.append(")");
    out = text;
    return true;
}

// ---- menus ---------------------------------------------------------------------------------

UMenu* GCommandManager::createMacroMenu()
{
    if (!areMacrosEnabled())
        return nullptr;
    const char* title = translateText("Macros");
    auto* menu = new UMenu(title ? title : "Macros");
    // Remembered so that refreshMacroMenus can refill it. A menu that goes away should be taken
    // out with removeMacroMenu first, since the refresh calls into every menu listed here.
    macroMenus.append(menu);
    fillMacroMenu(menu);
    return menu;
}

void GCommandManager::fillMacroMenu(UMenu* menu)
{
    if (!menu)
        return;
    // The menu is built from nothing each time, so a removed or renamed macro leaves no old entry.
    // It is emptied even when macros are switched off.
    menu->removeAllItems();
    if (!areMacrosEnabled())
        return;
    GCommandCategory* macros = findCategory("Macro");
    if (!macros)
        return;
    for (GCommand* command : macros->getCommands()) {
        UCommandMenuItem* item = menu->addItem(command->getTitle().text(), 0, command);
        if (!item)
            continue;
        // The entry keeps its macro alive, also when the macro menu is not refilled in time.
        command->addReference();
        item->setTarget(command, true);
        GKeyCommand probe("Macro", command->getName().text(), UKeyCode());
        // The index is that of the macro's first binding; further keys are not shown. A macro
        // without a binding keeps an item without a key.
        const int32_t index = keyCommands.findIndex(&probe);
        if (index >= 0)
            item->setKey(shownKey(getKeyCommandAt(index)->getKey()));
    }
}

void GCommandManager::refreshMacroMenus()
{
    if (!areMacrosEnabled())
        return;
    for (CmObject* menu : snapshot(macroMenus))
        fillMacroMenu(static_cast<UMenu*>(menu));
}

bool GCommandManager::removeMacroMenu(UMenu* menu)
{
    return menu && macroMenus.removeElement(menu);
}

namespace {

template <class Visitor>
void visitMenu(UMenu* menu, Visitor& visit, int32_t depth)
{
    // The limit ends the descent through menus that contain one another, which the test for a menu
    // holding itself does not catch.
    if (!menu || depth > 32)
        return;
    for (int32_t i = 0; i < menu->countEntries(); ++i) {
        UMenuItem* item = menu->getItem(i);
        if (!item)
            continue;
        // An item that opens a submenu is not visited itself, only what lies inside. An item whose
        // submenu is its own menu is treated as a plain one.
        if (UMenu* sub = item->getSubMenu(); sub && sub != menu)
            visitMenu(sub, visit, depth + 1);
        else
            visit(item);
    }
}

template <class Visitor>
void visitBar(UMenuBar* bar, Visitor& visit)
{
    if (!bar)
        return;
    for (int32_t i = 0; i < bar->countMenus(); ++i)
        visitMenu(bar->getMenu(i), visit, 0);
}

} // namespace

// Visits the items of the controller's menu bar and then those of the windows on the planes from
// popup to document. Windows that share the controller's bar are skipped so its items are not
// visited twice. The visitor should not assume an item has a target.
template <class Visitor>
void GCommandManager::forEachMenuItem(Visitor visit)
{
    UController* controller = UController::getInstance();
    if (!controller)
        return;
    visitBar(controller->getMenuBar(), visit);
    if (UDesktop* desktop = controller->getDesktop())
        for (int32_t p = UDesktop::kPopupPlane; p <= UDesktop::kDocPlane; ++p)
            if (UWindowPlane* plane = desktop->getPlane(p))
                for (UView* view : std::vector<UView*>(plane->getSubViews()))
                    if (view->isTypeOf("UWindow") && static_cast<UWindow*>(view)->getMenu() != controller->getMenuBar())
                        visitBar(static_cast<UWindow*>(view)->getMenu(), visit);
}

void GCommandManager::updateMenuKeys()
{
    forEachMenuItem([this](UMenuItem* item) {
        auto* command = cmCast<GCommand>(item->getTarget());
        if (!command)
            return;
        GKeyCommand probe(command->getCategory().text(), command->getName().text(), UKeyCode());
        const int32_t index = keyCommands.findIndex(&probe);
        // A command without a binding gets a blank key, which clears one shown before.
        item->setKey(index >= 0 ? shownKey(getKeyCommandAt(index)->getKey()) : UKeyCode());
    });
}

// Sets the key in the items of one command without looking at the bindings, so the caller has to
// pass the right one. A null command is accepted, as load passes on the result of findCommand
// untested.
void GCommandManager::updateMenuKey(GCommand* command, const UKeyCode& key)
{
    if (!command)
        return;
    forEachMenuItem([command, key](UMenuItem* item) {
        if (item->getTarget() == command)
            item->setKey(shownKey(key));
    });
}

void GCommandManager::invalidateMenu(UWindow* window)
{
    UController* controller = UController::getInstance();
    if (!controller)
        return;
    // The window's own menu is tidied only where the controller has no menu bar.
    if (controller->getMenuBar())
        controller->queueMenuTidy(controller->getMenuBar());
    else if (window && window->getMenu())
        controller->queueMenuTidy(window->getMenu());
}

// ---- files ---------------------------------------------------------------------------------

namespace {

// The fewest bytes a record can take, 11 in sum. load divides by it to judge a record count before
// reading.
constexpr int32_t kRecordMinimumSize = 4 + 4 + 3;

// The limit is counted in bytes and includes kMaxNameLength itself; null is refused.
bool isNameAcceptable(const char* text)
{
    return text && std::strlen(text) <= size_t(GKeyCommand::kMaxNameLength);
}

// A key text as the key-command files write it: modifier names joined by
// "+", then a key name or one character. Anything else is not a key.
bool parseKeyText(const char* text, UKeyCode& key)
{
    if (!text || !*text || std::strlen(text) > 64)
        return false;
    // A text that yields modifiers but neither character nor code is refused, because it could not
    // be bound.
    return key.fromString(text, false) && (key.character != 0 || key.code != 0);
}

void alertUnreadable()
{
    const char* text = translateText("Could not read keycommands");
    showQuestionAlert(text ? text : "Could not read keycommands", "OK", nullptr);
}

} // namespace

bool GCommandManager::storeAttributes(FAttributes& attributes)
{
    storeKeyCommands(attributes);
    storeMacros(attributes);
    return true;
}

bool GCommandManager::restoreAttributes(FAttributes& attributes)
{
    // Macros come first: their keys are stored like those of other commands, and
    // restoreKeyCommands would take a macro not yet there for an unknown command. The menus follow
    // last, when commands and bindings are in place.
    restoreMacros(attributes);
    restoreKeyCommands(attributes);
    if (areMacrosEnabled())
        refreshMacroMenus();
    updateMenuKeys();
    deferChanged(kChanged);
    return true;
}

bool GCommandManager::storeKeyCommands(FAttributes& attributes)
{
    const int32_t categoryCount = categories.count();
    for (int32_t c = 0; c < categoryCount; ++c) {
        GCommandCategory* category = getCategoryAt(c);
        auto* categorySet = new FAttributes;
        categorySet->setString("Name", category->getName().text());
        // Commands without keys are written too. Such a set without "Key" tells restoreKeyCommands
        // to leave the command unbound.
        for (GCommand* command : category->getCommands()) {
            auto* commandSet = new FAttributes;
            storeCommandKeys(*command, *commandSet);
            categorySet->addToSubList("Commands", commandSet);
        }
        attributes.addToSubList("Categories", categorySet);
    }
    return true;
}

void GCommandManager::storeCommandKeys(const GCommand& command, FAttributes& commandSet) const
{
    commandSet.setString("Name", command.getName().text());
    CmLinkedList keys;
    findKeyCommands(command.getCategory().text(), command.getName().text(), keys);
    for (int32_t k = 0; k < keys.count(); ++k) {
        FString text;
        static_cast<GKeyCommand*>(keys.at(k))->getKey().toString(text, false, false);
        // One key is stored as a plain string and several as a list under the same name;
        // restoreKeyCommands tries both forms. No key stores no entry at all.
        if (keys.count() == 1)
            commandSet.setString("Key", text.text());
        else
            commandSet.appendString("Key", text.text());
    }
}

bool GCommandManager::restoreKeyCommands(FAttributes& attributes)
{
    // Keys of commands that do not exist yet are kept only from the first file read.
    const bool keepPending = pendingKeyCommands.count() == 0;
    while (FAttributes* categorySet = attributes.nextFromSubList("Categories")) {
        // Releases the set at the end of the pass, also when the loop continues early or the
        // method returns.
        releaseObjectPointer holdCategory(categorySet);
        const char* categoryName = categorySet->getCString("Name");
        if (!categoryName)
            return false;
        if (!isNameAcceptable(categoryName))
            continue;
        if (FString(categoryName).compare("Macro", kCompareExact) == 0 && !areMacrosEnabled())
            continue;
        while (FAttributes* commandSet = categorySet->nextFromSubList("Commands")) {
            releaseObjectPointer holdCommand(commandSet);
            const char* commandName = commandSet->getCString("Name");
            if (!commandName)
                return false;
            if (!isNameAcceptable(commandName))
                continue;
            GCommand* command = findCommand(categoryName, commandName);
            if (command)
                removeKeyCommands(categoryName, commandName);
            std::vector<std::string> texts;
            if (const char* single = commandSet->getCString("Key")) {
                texts.emplace_back(single);
            } else {
                FString text;
                while (commandSet->nextString("Key", text))
                    texts.emplace_back(text.text());
            }
            for (const std::string& text : texts) {
                UKeyCode key;
                if (!parseKeyText(text.c_str(), key))
                    continue;
                // The key is taken from its present holder first, so the later entry wins: if two
                // commands in the file both list F2, the second one has it at the end.
                removeKeyCommandByKey(key);
                auto* binding = new GKeyCommand(categoryName, commandName, key);
                // A binding of a known command goes live, one of an unknown command waits in the
                // pending list if this is the first file. If neither list takes it, it is released
                // below.
                if ((command && keyCommands.add(binding)) || (!command && keepPending && pendingKeyCommands.append(binding)))
                    continue;
                binding->release();
            }
        }
    }
    return true;
}

bool GCommandManager::storeMacros(FAttributes& attributes)
{
    GCommandCategory* macros = areMacrosEnabled() ? findCategory("Macro") : nullptr;
    if (!macros)
        return true;
    return storeMacros(attributes, macros->getCommands());
}

bool GCommandManager::storeMacros(FAttributes& attributes, const std::vector<GCommand*>& macros)
{
    if (!areMacrosEnabled())
        return true;
    for (GCommand* command : macros) {
        // A macro is found again by its name, so one without a name is not written.
        if (command->getName().isEmpty())
            continue;
        auto* macroSet = new FAttributes;
        macroSet->setString("Name", command->getName().text());
        if (auto* macro = cmCast<GMacroCommand>(command))
            for (int32_t i = 0; i < macro->getCommandCount(); ++i) {
                // Steps are stored as category and name. Reading them back needs the commands
                // registered by then, as unknown steps are dropped.
                GCommand* step = macro->getCommandAt(i);
                auto* stepSet = new FAttributes;
                stepSet->setString("Category", step->getCategory().text());
                stepSet->setString("Name", step->getName().text());
                macroSet->addToSubList("Commands", stepSet);
            }
        attributes.addToSubList("Macros", macroSet);
    }
    return true;
}

bool GCommandManager::restoreMacros(FAttributes& attributes)
{
    if (!areMacrosEnabled() || isClosed())
        return true;
    // Holds one reference to each macro and each set until the loop at the end, so both survive
    // whether or not the category could be made.
    std::vector<std::pair<GMacroCommand*, FAttributes*>> read;
    while (FAttributes* macroSet = attributes.nextFromSubList("Macros")) {
        const char* name = macroSet->getCString("Name");
        if (!isNameAcceptable(name)) {
            macroSet->release();
            continue;
        }
        // The file holds no title, so none is passed on.
        read.emplace_back(new GMacroCommand(name, nullptr), macroSet);
    }
    if (read.empty())
        return true;
    GCommandCategory* category = findCategory("Macro");
    if (!category && addCategory("Macro"))
        category = getCategoryAt(categories.count() - 1);
    if (category) {
        for (const auto& [macro, set] : read)
            while (GCommand* replaced = category->findCommand(macro->getName().text()))
                dropCommand(category, replaced, false);
        // All of them first, so that a macro finds the ones read after it.
        for (const auto& [macro, set] : read) {
            // One more reference for the category; the one from new is given up at the end.
            macro->addReference();
            category->addCommand(macro);
        }
        for (const auto& [macro, set] : read)
            while (FAttributes* stepSet = set->nextFromSubList("Commands")) {
                releaseObjectPointer holdStep(stepSet);
                const char* stepCategory = stepSet->getCString("Category");
                const char* stepName = stepSet->getCString("Name");
                // The same test decides here what a macro may contain, so a file cannot bring in a
                // step it forbids.
                if (!stepCategory || !stepName || !GCommand::isAllowedInMacro(stepCategory, stepName))
                    continue;
                if (GCommand* step = findCommand(stepCategory, stepName))
                    macro->addCommand(step);
            }
    }
    for (const auto& [macro, set] : read) {
        macro->release();
        set->release();
    }
    return true;
}

// Writes a count and then the records: first the bindings whose command exists, then a record
// without a key for each command that has none. Three bindings and two unbound commands give a
// count of 5. The keyless records make load clear keys that those commands would otherwise keep
// from their defaults.
bool GCommandManager::save(FArchive& archive)
{
    FStream* stream = archive.getStream();
    if (!stream)
        return false;
    std::vector<GKeyCommand*> records;
    std::vector<GKeyCommand*> made;
    for (int32_t i = 0; i < keyCommands.count(); ++i) {
        GKeyCommand* k = getKeyCommandAt(i);
        if (findCommand(k->getCategory().text(), k->getName().text()))
            records.push_back(k);
    }
    for (int32_t c = 0; c < categories.count(); ++c)
        for (GCommand* command : getCategoryAt(c)->getCommands()) {
            GKeyCommand probe(command->getCategory().text(), command->getName().text(), UKeyCode());
            if (keyCommands.findIndex(&probe) < 0)
                made.push_back(new GKeyCommand(probe));
        }
    records.insert(records.end(), made.begin(), made.end());
    bool ok = stream->writeInt32(int32_t(records.size()));
    // After the first failure no further record is written.
    for (GKeyCommand* record : records)
        ok = ok && record->save(archive);
    // The keyless records were made for this call and belong to no list.
    for (GKeyCommand* k : made)
        k->release();
    if (!ok)
        archive.setStatus(FArchive::kReadError);
    return archive.getStatus() == FArchive::kOk;
}

bool GCommandManager::load(FArchive& archive)
{
    FStream* stream = archive.getStream();
    int32_t count = 0;
    if (!stream || !stream->readInt32(&count)) {
        archive.setStatus(FArchive::kReadError);
        alertUnreadable();
        return false;
    }
    // A count of zero or less is an empty file and changes nothing.
    if (count <= 0)
        return true;
    // Checked against what the stream holds before a single record is read.
    const int64_t here = stream->tell();
    // Measures the rest of the stream by going to its end and back. With 110 bytes left at most 10
    // records fit, so a count of 11 is refused before anything changes. A stream that cannot
    // return to its place is refused as well.
    const int64_t end = stream->seek(0, FStreamer::kSeekEnd);
    if (here < 0 || end < here || stream->seek(here, FStreamer::kSeekSet) != here ||
        int64_t(count) > (end - here) / kRecordMinimumSize) {
        archive.setStatus(FArchive::kReadError);
        alertUnreadable();
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        GKeyCommand record;
        // A record that cannot be read ends the loading, but the bindings of the records before it
        // stay in effect.
        if (!record.load(archive)) {
            archive.setStatus(FArchive::kReadError);
            alertUnreadable();
            return false;
        }
        const char* category = record.getCategory().text();
        const char* name = record.getName().text();
        const UKeyCode& key = record.getKey();
        const bool noKey = !key.character && !key.code;
        if (findCommand(category, name)) {
            // A record with neither key nor modifiers stands for a command without keys. One that
            // has modifiers but no key is passed over.
            if (noKey && !key.modifiers) {
                removeKeyCommands(category, name);
            } else if (!noKey) {
                // Takes the key from whichever command holds it, since a key has one binding. The
                // command's other keys stay, unlike in restoreKeyCommands, which clears them
                // first.
                removeKeyCommandByKey(key);
                // A copy, because record ends with this pass of the loop.
                auto* binding = new GKeyCommand(record);
                if (!keyCommands.add(binding))
                    binding->release();
            }
        } else if (!noKey && *category && *name) {
            // Waits for insertCommand to register the command. Records with an empty category or
            // name are dropped, and a keyless one has nothing to wait for.
            pendingKeyCommands.append(new GKeyCommand(record));
        }
    }
    for (int32_t i = 0; i < keyCommands.count(); ++i) {
        GKeyCommand* k = getKeyCommandAt(i);
        // Menus show a command's first key. Bindings of one command are neighbours and compare
        // equal, so the second and later ones are skipped here.
        if (i > 0 && getKeyCommandAt(i - 1)->isEqual(k))
            continue;
        updateMenuKey(findCommand(k->getCategory().text(), k->getName().text()), k->getKey());
    }
    return archive.getStatus() == FArchive::kOk;
}

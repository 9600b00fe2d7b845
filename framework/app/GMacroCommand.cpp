/*
 * Replays a list of commands as if they were one, and keeps that list valid while commands come
 * and go. Each constructor enters the macro in a global list guarded by a mutex, and the
 * destructor takes it out, so that removeFromAllMacros can reach every macro. The outermost fire
 * opens the group that collects the recorded actions and closes it afterwards; a macro fired
 * inside it finds the group already open and records into it. Adding and inserting both pass
 * through wouldCycle, which searches the nested macros for this one.
 */
#include "framework/app/GMacroCommand.h"

#include "framework/app/GAction.h"
#include "framework/app/GActionProcessor.h"
#include "framework/app/GCommandManager.h"
#include "framework/core/CmClassRecord.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"

#include <algorithm>
#include <mutex>
#include <vector>

CM_REGISTER_CLASS(GMacroCommand);

namespace {

// How many macro replays are running inside each other.
int32_t replayDepth = 0;

// Every macro in existence, so that a command that goes can leave all of
// them. Never destroyed: static commands go at exit after any order of
// static destruction.
std::mutex& macrosLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}
// The caller must hold macrosLock for as long as it uses the list.
std::vector<GMacroCommand*>& liveMacros()
{
    static auto* macros = new std::vector<GMacroCommand*>;
    return *macros;
}
void enlist(GMacroCommand* macro)
{
    std::lock_guard<std::mutex> hold(macrosLock());
    liveMacros().push_back(macro);
}
void delist(GMacroCommand* macro)
{
    std::lock_guard<std::mutex> hold(macrosLock());
    auto& macros = liveMacros();
    macros.erase(std::remove(macros.begin(), macros.end(), macro), macros.end());
}

} // namespace

GMacroCommand::GMacroCommand() { enlist(this); }

GMacroCommand::GMacroCommand(const char* name, const char* title) : GCommand("Macro", name, title) { enlist(this); }

GMacroCommand::GMacroCommand(const char* name, const UKeyCode& defaultKey) : GCommand("Macro", name, defaultKey)
{
    enlist(this);
}

// A copy holds the same bare pointers, so it has to be enlisted too, or a removed command would
// stay in it.
GMacroCommand::GMacroCommand(const GMacroCommand& other) : GCommand(other), commands(other.commands) { enlist(this); }

GMacroCommand::~GMacroCommand()
{
    // Leaving the list first keeps the loop below from visiting the dying macro. Both calls take
    // the lock themselves, and std::mutex is not recursive, so neither may run while it is held.
    delist(this);
    removeFromAllMacros(this);
    commands.removeAll();
}

int32_t GMacroCommand::fire(int32_t keyCode)
{
    UDesktop* desktop = UDesktop::getInstance();
    if ((desktop && desktop->getModalWindow()) || commands.isEmpty())
        return 0;
    // Macros hold no cycles, but a nesting this deep would still be a runaway.
    if (replayDepth >= kMaxNesting)
        return -1;

    GAction* group = nullptr;
    if (!GActionProcessor::recordingAction) {
        group = new (std::nothrow) GAction(getCategory().text(), getName().text());
        if (!group)
            return 0;
        group->setDescription(getTitle().isEmpty() ? getName().text() : getTitle().text());
        GActionProcessor::recordingAction = group;
        // Cleared so that a processor found here after the replay was set during it.
        GActionProcessor::recordingProcessor = nullptr;
    }

    // A command of the replay may remove this macro from the manager.
    addReference();
    UController* controller = UController::getInstance();
    // The former state is kept and put back after the loop, so a nested replay does not end the
    // suspension of the outer one.
    const bool tracking = controller ? controller->suspendMouseOver(true) : false;
    ++replayDepth;
    int32_t result = 0;
    // By index: a fired command may edit this list; the list never holds
    // a command the manager has let go.
    for (int32_t index = 0; index < commands.count(); ++index) {
        auto* command = static_cast<GCommand*>(commands.at(index));
        result = command->fire(keyCode);
        if (result == -1)
            break;
        // Idle work runs between commands and not after the last: three commands give at most two
        // calls.
        if (controller && index + 1 < commands.count())
            controller->onIdle(false);
    }
    --replayDepth;
    if (controller)
        controller->suspendMouseOver(tracking);

    if (group) {
        GActionProcessorBase* processor = GActionProcessor::recordingProcessor;
        // Recording is closed before the group is handed over, so that nothing more is collected
        // into it.
        GActionProcessor::recordingAction = nullptr;
        GActionProcessor::recordingProcessor = nullptr;
        // An empty group is dropped without an undo step, and the last command's answer stands. A
        // filled one gives 1 even when a command stopped the replay with -1.
        if (group->countSubActions(false) > 0) {
            group->setDone(true);
            if (processor)
                processor->record(group);
            result = 1;
        }
        group->removeReference();
    }
    removeReference();
    return result;
}

bool GMacroCommand::canExecute(FMessage*)
{
    GCommand* first = getCommandAt(0);
    return first && first->canExecute(nullptr);
}

bool GMacroCommand::addCommand(GCommand* command)
{
    if (!command || wouldCycle(command))
        return false;
    return commands.append(command);
}

bool GMacroCommand::insertCommandAt(int32_t index, GCommand* command)
{
    if (!command || index < 0 || index > commands.count() || wouldCycle(command))
        return false;
    return commands.insertAt(index, command);
}

bool GMacroCommand::removeCommand(GCommand* command)
{
    return command && commands.removeElement(command);
}

bool GMacroCommand::removeCommandAt(int32_t index)
{
    CmObject* command = commands.at(index);
    return command && commands.removeElement(command);
}

bool GMacroCommand::wouldCycle(const GCommand* command) const
{
    if (command == this)
        return true;
    auto* macro = cmCast<GMacroCommand>(command);
    if (!macro)
        return false;
    // Example: A lists B, and A is to be added to B. The search starts at A, meets B in its list
    // and refuses the addition.
    CmLinkedList visited;
    return macro->reaches(this, visited);
}

bool GMacroCommand::reaches(const GCommand* target, CmLinkedList& visited) const
{
    visited.append(const_cast<GMacroCommand*>(this));
    for (CmLinkedListIterator it(&commands); CmObject* entry = it.next();) {
        if (entry == target)
            return true;
        // A macro reached along two paths is searched once; the visited list also ends the
        // recursion.
        auto* macro = cmCast<GMacroCommand>(entry);
        if (macro && !visited.containsIdentical(macro) && macro->reaches(target, visited))
            return true;
    }
    return false;
}

void GMacroCommand::removeFromAllMacros(const GCommand* command)
{
    if (!command)
        return;
    std::lock_guard<std::mutex> hold(macrosLock());
    for (GMacroCommand* macro : liveMacros()) {
        // A macro may list the command several times, so removal repeats until no entry is left.
        while (macro->commands.removeElement(const_cast<GCommand*>(command))) {
        }
    }
}

GCommand* GCommandManager::addMacroWithKey(const char* name, const UKeyCode& key)
{
    if (isClosed() || !areMacrosEnabled())
        return nullptr;
    // A macro of that name is reused: it gains the key as a further default key, and its command
    // list is left alone.
    if (GCommand* existing = findCommand("Macro", name)) {
        existing->addDefaultKey(key);
        addKeyCommand("Macro", name, key);
        return existing;
    }
    auto* macro = new (std::nothrow) GMacroCommand(name, key);
    if (!macro)
        return nullptr;
    // A macro the manager did not take still belongs to this method and is released here.
    if (!insertCommand(macro)) {
        macro->release();
        return nullptr;
    }
    addKeyCommand("Macro", name, key);
    refreshMacroMenus();
    return macro;
}

// The command layer sits above the GUI layers, which declare hooks for it:
// the lookup of commands by name (command values), the entries of menus bound
// to named commands, the actions of switches, the key hook of every GUI
// controller and the commands of skin scripts. They are installed while the
// program starts, before any of them can be asked; the global command
// manager exists by then.
//
// Nothing calls into this file; framework/app's link interface names the
// symbol below, so every binary linking the library keeps it.

#include <cctype>

#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/GKeyCommand.h"
#include "framework/core/CmLinkedList.h"
#include "framework/gui/controls/UTextEditorView.h"
#include "framework/gui/controls/USwitchBase.h"
#include "framework/gui/skin/FScriptObject.h"
#include "framework/gui/value/GCommandValue.h"
#include "framework/gui/window/IMenu.h"
#include "framework/gui/window/UController.h"

namespace {

CmObject* findCommandByName(const char* category, const char* name)
{
    GCommandManager* manager = GCommandManager::getGlobal();
    return manager ? manager->findCommand(category, name) : nullptr;
}

// Menu entries bound to commands: made on demand, titled, enabled and keyed by the command.
class MenuCommands final : public IMenuCommands
{
public:
    CmObject* addCommand(const char* category, const char* name) override
    {
        GCommandManager* manager = GCommandManager::getGlobal();
        return manager ? manager->addCommand(category, name, nullptr) : nullptr;
    }
    const char* getDisplayTitle(CmObject* command) override
    {
        auto* c = cmCast<GCommand>(command);
        return c ? c->getTitle().text() : nullptr;
    }
    bool isAvailable(CmObject* command) override
    {
        auto* c = cmCast<GCommand>(command);
        return c && c->getAvailability();
    }
    bool isEnabled(CmObject* command) override
    {
        auto* c = cmCast<GCommand>(command);
        return c && c->isEnabled();
    }
    bool getActionNames(CmObject* object, const char*& category, const char*& name) override
    {
        auto* action = cmCast<GAction>(object);
        if (!action)
            return false;
        category = action->getCategory().text();
        name = action->getName().text();
        return true;
    }
    CmObject* addTitledCommand(const char* category, const char* name, const char* title) override
    {
        GCommandManager* manager = GCommandManager::getGlobal();
        return manager ? manager->addCommand(category, name, title) : nullptr;
    }
    bool addCommandKey(const char* category, const char* name, const UKeyCode& key) override
    {
        GCommandManager* manager = GCommandManager::getGlobal();
        if (!manager)
            return false;
        CmLinkedList found;
        manager->findKeyCommands(category, name, found);
        for (int32_t i = 0; i < found.count(); ++i)
            if (static_cast<GKeyCommand*>(found.at(i))->getKey().equals(key))
                return false;
        return manager->addKeyCommand(category, name, key);
    }
    bool addCommandHandler(CmObject* handler) override
    {
        GCommandManager* manager = GCommandManager::getGlobal();
        return manager && manager->addHandler(handler);
    }
    bool removeCommandHandler(CmObject* handler) override
    {
        GCommandManager* manager = GCommandManager::getGlobal();
        return manager && manager->removeHandler(handler);
    }
    bool findKeyCommand(const char* category, const char* name, UKeyCode& key) override
    {
        GCommandManager* manager = GCommandManager::getGlobal();
        CmLinkedList found;
        if (!manager || !manager->findKeyCommands(category, name, found))
            return false;
        key = static_cast<GKeyCommand*>(found.at(0))->getKey();
        return true;
    }
};

// Every key press is offered to the key commands first.
class KeyCommandHook final : public IKeyHook
{
public:
    bool onKeyDown(UKeyCode key) override
    {
        GCommandManager* manager = GCommandManager::getGlobal();
        return manager && manager->executeKeyCommand(key);
    }
    bool onKeyUp(UKeyCode) override { return false; }
};

CmObject* newSwitchAction(const char* category, const char* name)
{
    return new GAction(category, name);
}

void renameSwitchAction(CmObject* object, const char* category, const char* name)
{
    if (auto* action = cmCast<GAction>(object)) {
        action->setCategory(category);
        action->setName(name);
    }
}

int32_t sendSwitchAction(CmObject* object)
{
    auto* action = cmCast<GAction>(object);
    GCommandManager* manager = GCommandManager::getGlobal();
    return action && manager ? manager->sendInterpret(action) : 0;
}

// Skin scripts ask whether a command can run, or run it.
bool scriptCommand(const char* category, const char* name, bool execute)
{
    GCommandManager* manager = GCommandManager::getGlobal();
    if (!manager)
        return false;
    GAction action(category, name);
    return execute ? manager->sendInterpret(&action) > 0 : manager->sendCanInterpret(&action);
}

// The text editor asks which keys its Find commands have and hands such keys on.
void findEditorKeys(const char* category, const char* name, std::vector<UKeyCode>& keys)
{
    GCommandManager* manager = GCommandManager::getGlobal();
    CmLinkedList found;
    if (!manager || !manager->findKeyCommands(category, name, found))
        return;
    for (int32_t i = 0; i < found.count(); ++i)
        keys.push_back(static_cast<GKeyCommand*>(found.at(i))->getKey());
}

bool executeEditorKey(const UKeyCode& key)
{
    GCommandManager* manager = GCommandManager::getGlobal();
    return manager && manager->executeKeyCommand(key);
}

MenuCommands menuCommands;
KeyCommandHook keyHook;

bool installCommandHooks()
{
    setCommandFinder(&findCommandByName);
    setMenuCommands(&menuCommands);
    UController::setKeyCommandHook(&keyHook);
    setKeyCommandHooks({&findEditorKeys, &executeEditorKey});
    USwitchBase::hooks.newAction = &newSwitchAction;
    USwitchBase::hooks.renameAction = &renameSwitchAction;
    USwitchBase::hooks.sendInterpret = &sendSwitchAction;
    USApplication::setCommandHook(&scriptCommand);
    return true;
}

} // namespace

extern "C" const bool tesselCommandHooksInstalled = (GCommandManager::getGlobal(), installCommandHooks());

/*
 * Turns a command into an action that is sent along the command manager's chain, and keeps
 * commands grouped in categories. Menus arrive through notify(), values through update() and both
 * end in fire(), which dispatches an "Interpret" message at once or posts the action for later.
 * canExecute() sends the same kind of action with "CanInterpret" and performs nothing. Category
 * and name are what identifies a command to the handlers; the title is for people.
 */
#include "framework/app/GCommand.h"

#include <algorithm>

#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/core/CmClassRecord.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UApplication.h"
#include "framework/gui/window/UController.h"

CM_REGISTER_CLASS(GCommand);
CM_REGISTER_CLASS(GCommandCategory);

namespace {

// Falls back step by step: the translation, then the name itself, then an empty text for a null
// name, so the result is never null.
const char* translatedName(const char* name)
{
    const char* translated = name ? translateText(name) : nullptr;
    return translated ? translated : (name ? name : "");
}

bool isKey(const UKeyCode& key)
{
    return key.character || key.code || key.modifiers;
}

bool textIs(const FString& text, const char* other)
{
    return text.compare(other) == 0;
}

} // namespace

// ---- GCommand ------------------------------------------------------------------------------

GCommand::GCommand() = default;

// A title that is given is taken as it is, without translation. Inside the initializers "name"
// means the parameter, which may be null.
GCommand::GCommand(const char* category, const char* name, const char* title)
    : category(category ? category : ""), name(name ? name : ""), title(title ? title : translatedName(name))
{
}

GCommand::GCommand(const char* category, const char* name, const UKeyCode& defaultKey)
    : category(category ? category : ""), name(name ? name : ""), title(translatedName(name))
{
    // An all-zero key is refused by addDefaultKey(), so passing one gives a command without
    // default keys.
    addDefaultKey(defaultKey);
}

GCommand::GCommand(const GCommand& other)
    : CmObject(other), category(other.category), name(other.name), title(other.title), defaultKeys(other.defaultKeys),
      flags(other.flags)
{
}

GCommand::~GCommand() = default;

GCommand& GCommand::assign(const GCommand& other)
{
    // Reached when the object from getLastCommand() is itself fired, since fire() assigns the
    // command to that object.
    if (&other == this)
        return *this;
    category = other.category;
    name = other.name;
    title = other.title;
    defaultKeys = other.defaultKeys;
    flags = other.flags;
    return *this;
}

UKeyCode GCommand::getDefaultKeyAt(int32_t index) const
{
    return index >= 0 && index < getDefaultKeyCount() ? defaultKeys[size_t(index)] : UKeyCode();
}

bool GCommand::addDefaultKey(const UKeyCode& key)
{
    if (!isKey(key))
        return false;
    defaultKeys.push_back(key);
    return true;
}

// One shared object that holds texts, keys and flags. As it is a plain GCommand, firing it repeats
// the action by category and name but not a derived class's own fire().
GCommand& GCommand::getLastCommand()
{
    static GCommand last;
    return last;
}

bool GCommand::isAllowedInMacro(const char* category, const char* name)
{
    const FString c(category ? category : ""), n(name ? name : "");
    if (c.compare("Edit", kCompareExact) != 0)
        return true;
    return n.compare("Undo", kCompareExact) != 0 && n.compare("Redo", kCompareExact) != 0;
}

// Remembers the command, tests the enabled bit, counts the use and then dispatches. A disabled
// command is thus remembered but not counted, and the count says nothing about whether a handler
// performed it.
int32_t GCommand::fire(int32_t keyCode)
{
    if (!textIs(category, "File") && !textIs(name, "Key Commands"))
        getLastCommand().assign(*this);
    if (!isEnabled())
        return -1;
    if (UApplication* application = UApplication::getInstance()) {
        // Usage is grouped by category: "Edit" and "Copy" are counted as "Copy" under
        // "GCommandFire-Edit".
        FString group("GCommandFire-");
        group.appendString(category);
        application->countUsage(group.text(), name.text(), 1);
    }

    // On the heap and reference counted, because a posted message can need the action after this
    // call has returned.
    auto* action = new GAction(category.text(), name.text());
    action->setDescription(title.isEmpty() ? name.text() : title.text());
    if (keyCode != 0)
        action->setInt("KeyCommand", keyCode);

    GCommandManager* manager = GCommandManager::getGlobal();
    FMessenger* messenger = FMessenger::getInstance();
    UController* controller = UController::getInstance();
    int32_t result;
    if (!manager) {
        result = 0; // the program is ending
    } else if (controller && controller->isInIdleDispatch() && messenger) {
        // Not in the middle of the idle receivers: the action runs when the message arrives.
        auto* perform = new FMessage("PerformAction");
        // The message gets a reference of its own, since the release at the end drops the one held
        // here. The result 1 means posted; what the handlers later answer is not known yet.
        action->addReference();
        perform->setObjectAttribute("Action", action, true);
        messenger->postMessage(manager, perform);
        messenger->skipNextDispatch();
        result = 1;
    } else {
        // Finds out whether the messenger is blocked by setting the state and at once putting the
        // old one back.
        const bool blocked = messenger && messenger->setBlocked(true);
        if (messenger)
            messenger->setBlocked(blocked);
        if (blocked) {
            result = -1;
        } else {
            FMessage interpret("Interpret");
            // No reference is handed over here, as the action outlives this message, which ends
            // with the block.
            interpret.setObjectAttribute("Action", action, false);
            result = manager->dispatch(action, interpret);
        }
    }
    action->release();
    return result;
}

bool GCommand::canExecute(FMessage* message)
{
    // Action and message both live on the stack, hence the false for ownership: handlers may look
    // at them during the dispatch but must not keep them.
    GAction action(category.text(), name.text());
    if (message)
        if (CmObject* item = message->getObjectAttribute("MenuItem"))
            action.setObject("CommandMenuItem", item, false);
    FMessage ask("CanInterpret");
    ask.setObjectAttribute("Action", &action, false);
    GCommandManager* manager = GCommandManager::getGlobal();
    return manager && manager->dispatch(&action, ask) > 0;
}

bool GCommand::getAvailability()
{
    if (!hasStaticMenuState())
        return false;
    static const char* const fileNames[] = {"PageSetup", "Print", "Close", "New", "Open", "Save", "Save As",
                                            "Revert", "Preferences", "Key Commands", "Quit"};
    static const char* const editNames[] = {"Undo", "Redo", "Cut", "Copy", "Paste"};
    // The listed names answer false, the rest of the category true: "File" with "Save" is
    // unavailable here, "File" with another name is available.
    if (textIs(category, "File"))
        return std::none_of(std::begin(fileNames), std::end(fileNames), [this](const char* n) { return textIs(name, n); });
    if (textIs(category, "Edit"))
        return std::none_of(std::begin(editNames), std::end(editNames), [this](const char* n) { return textIs(name, n); });
    return true;
}

// "MenuSelect" counts as handled whatever fire() returned. For "MenuCanSelect" the -1 is a clear
// no, while 0 means that the message is not for a command.
int32_t GCommand::notify(FMessage& message)
{
    if (message.isNamed("MenuSelect")) {
        fire(0);
        return 1;
    }
    if (message.isNamed("MenuCanSelect"))
        return canExecute(&message) ? 1 : -1;
    return 0;
}

void GCommand::update(CmObject* sender, int32_t code)
{
    // A value going back to 0 does not fire, so a button that is pressed and released starts the
    // command once.
    if (sender && sender->isTypeOf("UValue") && static_cast<UValue*>(sender)->getValue() != 0)
        fire(0);
}

bool GCommand::updateEnabled(bool force)
{
    const bool available = getAvailability();
    setEnabled(!available || force);
    return available;
}

// ---- GCommandCategory ----------------------------------------------------------------------

GCommandCategory::GCommandCategory(const char* name) : name(name ? name : ""), title(translatedName(name)) {}

// The copy owns clones, so changes to its commands do not reach the original. A command whose
// clone() gives null is left out, and later indexes then move down.
GCommandCategory::GCommandCategory(const GCommandCategory& other)
    : CmObject(other), name(other.name), title(other.title)
{
    commands.reserve(other.commands.size());
    for (GCommand* command : other.commands)
        if (CmObject* copy = command->clone())
            commands.push_back(static_cast<GCommand*>(copy));
}

GCommandCategory::~GCommandCategory()
{
    // The list is emptied before the releases, so code that runs during a release finds an empty
    // category and not half-released commands.
    std::vector<GCommand*> held;
    held.swap(commands);
    for (GCommand* command : held)
        command->release();
}

GCommand* GCommandCategory::getCommandAt(int32_t index) const
{
    return index >= 0 && index < getCommandCount() ? commands[size_t(index)] : nullptr;
}

namespace {

// Walks a category's commands by index.
class CommandIterator final : public CmIterator
{
public:
    explicit CommandIterator(const GCommandCategory* category) : CmIterator(nullptr), category(category) {}
    // Position 0 to count - 1 is valid; an empty category is done at once, since last() then gives
    // -1.
    bool done() const override { return position < 0 || position >= category->getCommandCount(); }
    CmObject* next() override { return done() ? nullptr : category->getCommandAt(position++); }
    // Returns the current command and then steps back. After a forward walk to the end the
    // position equals the count, so last() has to come before a backward walk.
    CmObject* previous() override { return done() ? nullptr : category->getCommandAt(position--); }
    CmObject* current() const override { return done() ? nullptr : category->getCommandAt(position); }
    void first() override { position = 0; }
    void last() override { position = category->getCommandCount() - 1; }

private:
    const GCommandCategory* category;
    int32_t position = 0;
};

} // namespace

CmIterator* GCommandCategory::newCommandIterator() const { return new CommandIterator(this); }

// A null name searches for an empty one. Names may repeat, and the earliest added wins.
GCommand* GCommandCategory::findCommand(const char* commandName) const
{
    for (GCommand* command : commands)
        if (command->getName().compare(commandName ? commandName : "") == 0)
            return command;
    return nullptr;
}

// Compares pointers, not names, so an equal copy of a command is not found.
int32_t GCommandCategory::indexOf(const GCommand* command) const
{
    auto it = std::find(commands.begin(), commands.end(), command);
    return it == commands.end() ? -1 : int32_t(it - commands.begin());
}

// Duplicates are not checked. The destructor releases once per entry, so each call has to bring
// one reference, even for the same command.
bool GCommandCategory::addCommand(GCommand* command)
{
    if (!command)
        return false;
    commands.push_back(command);
    return true;
}

bool GCommandCategory::detachCommand(GCommand* command)
{
    auto it = std::find(commands.begin(), commands.end(), command);
    if (it == commands.end())
        return false;
    // Erased without a release, because the reference passes to the caller. Later commands move
    // down by one index.
    commands.erase(it);
    return true;
}
